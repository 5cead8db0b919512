// The .wave statement: writes node voltages and device currents of a transient as a PCM sound file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/common/run_inputs.h"
#include "engine/output/circuit_view.h"
#include "engine/output/output_file.h"
#include "engine/output/plot_request.h"

namespace orvane {

struct WaveStatement {
  std::string fileName;
  int bits = 0;
  std::int32_t sampleRate = 0;
  std::vector<std::string> traceNames;  // One for each channel, in lower case.
  std::vector<std::string> writtenNames;  // The same as the card has them, for messages.
};

std::vector<WaveStatement> ParseWaveStatements(std::span<const std::string> controlCards, bool accept3k4);

class WaveFile {
 public:
  // The file replaces none of the `inputs` of the run.
  WaveFile(const WaveStatement& statement, const std::string& netlistFolder, const CircuitView& circuit,
           std::span<const SolutionVariable> variables, const RunInputs* inputs = nullptr);

  // Writes the samples that are due up to an accepted point. `time` counts from the plot's first point.
  template <class Real>
  void AddPoint(double time, std::span<const Real> solution) {
    for (Channel& channel : channels_) {
      if (channel.solutionIndex >= 0) channel.value = static_cast<double>(solution[channel.solutionIndex]);
    }
    WriteSamples(time);
  }

  void Close();

 private:
  // With neither an index nor a probe, it is ground.
  struct Channel {
    int solutionIndex = -1;
    std::optional<ProbeRef> probe;
    double value = 0;
    double lastValue = 0;
  };

  std::string Header() const;
  void WriteSamples(double time);
  void WriteSample(double value);

  const CircuitView* circuit_;
  int bits_;
  int bytesPerSample_;
  std::int32_t sampleRate_;
  std::vector<Channel> channels_;
  std::unique_ptr<OutputFile> file_;
  std::int64_t sampleCount_ = 0;
  double lastTime_ = 0;
};

}  // namespace orvane
