// The frequency response of a switching supply's loop: a stimulus of many tones in series with a source, the samples
// of the input and the output, and the transfer function that they give.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "engine/core/sim_circuit.h"

namespace orvane::ORVANE_PRECISION {

// The transfer function out/in at the frequencies k/(N·period), k = 0 .. N/(2·oversample) − 1, from N samples of each;
// `referenceVoltage` is added to the input first. Smoothed over neighbouring frequencies, by the input's weight;
// `unsmoothed` receives it as it was before.
std::vector<std::complex<double>> FrequencyResponseOfSamples(std::vector<std::complex<double>> input,
                                                             std::vector<std::complex<double>> output,
                                                             double referenceVoltage, int oversample,
                                                             std::vector<std::complex<double>>* unsmoothed = nullptr);

// Writes the response in the ASCII layout of a raw file, with the frequency step df.
void WriteFrequencyResponseFile(const std::string& path, const std::string& title,
                                const std::vector<std::complex<double>>& response, double df, bool extendedPrecision);

// The samples of the input and the output, each averaged over one sample period.
class FrequencyResponseRun {
 public:
  explicit FrequencyResponseRun(SimCircuit& circuit);

  bool Started() const { return startTime_ >= 0; }
  bool Done() const { return index_ >= count_; }

  void Start(double now);

  // Returns true when the waveform before this point is no longer wanted: the settling is over.
  bool Sample(double now);
  // Writes the response and opens it.
  void Finish(const std::string& rawPath, const std::string& title, bool extended);

 private:
  // The samples, and the response before it was smoothed, as text for a plotting program.
  void WriteInspectionFiles(const std::string& folder, const std::vector<std::complex<double>>& response) const;
  Equation NodeOf(const std::string& name) const;
  // The branch of the voltage source at the input, in series with which the stimulus is applied.
  Equation FindSource() const;

  double Voltage(Equation node) const { return static_cast<double>(circuit_.solution[node]); }
  double SampleEnd() const { return startTime_ + (index_ + 1) * period_; }

  SimCircuit& circuit_;
  Equation input_ = kGround, output_ = kGround;
  Equation branch_ = kGround;  // of the source in series with the stimulus
  int count_ = 0;
  int tones_ = 1;
  double period_ = 0;
  double amplitude_ = 0;
  double startTime_ = -1;
  int index_ = -1;  // -1 until the settling is over
  double inAccumulator_ = 0, outAccumulator_ = 0;
  double lastTime_ = 0, lastIn_ = 0, lastOut_ = 0;
  std::vector<double> inputs_, outputs_;
};

}  // namespace orvane::ORVANE_PRECISION
