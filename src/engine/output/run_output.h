// The output stage of a run: the raw file, the .wav files and the live display.
#pragma once

#include <complex>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/output/circuit_view.h"
#include "engine/output/plot_request.h"

namespace orvane {

class EngineGuiFlags;
class RunInputs;
class RunLog;
struct Settings;

struct OutputSetup {
  std::string title;
  std::string rawPath;
  std::string netlistFolder;
  // The run's control cards, or just .save, .probe, .print and .wave among them. File names keep their letter case.
  std::vector<std::string> controlCards;
  std::vector<std::pair<std::string, std::string>> backAnnotations;
  bool extendedPrecision = false;
  // Called as the raw file is begun, when the results of an earlier run that go with it are to be removed.
  std::function<void()> beforeRawFile;
  // The files that the run reads, which no .wav file replaces; may be null.
  const RunInputs* inputs = nullptr;
};

// One for each raw file: the plots of a stepped run go to the same object one after the other, and an operating point
// beside another analysis has an object of its own. Every problem ends the run through FatalError.
class RunOutput {
 public:
  // The references must outlive the object.
  RunOutput(OutputSetup setup, const Settings& settings, RunLog& log, EngineGuiFlags& gui);
  // A plot that is still open, as after a fatal error, is finished as well as can be, and keeps its points.
  ~RunOutput();

  // `circuit` must last until EndPlot; the destructor does not touch it.
  void BeginPlot(const CircuitView& circuit, const PlotRequest& request);

  // Hands over an accepted point. `reference` is its time, frequency or swept value; the first time of a transient
  // becomes the file's offset. `atBreakpoint` spares a corner of the waveform from smoothing.
  void OutputDataPoint(double reference, std::span<const double> solution, bool atBreakpoint = false);
  void OutputDataPoint(double reference, std::span<const long double> solution, bool atBreakpoint = false);
  void OutputDataPoint(double frequency, std::span<const std::complex<double>> solution);
  void OutputDataPoint(double frequency, std::span<const std::complex<long double>> solution);

  // Of an open, real plot: a line with the name, value and type of each saved variable.
  std::string ListLastPoint() const;

  // Drops the points of the present plot, so that the next one is its first. Earlier steps stay.
  void ClearWaveformPast();
  // Of a transient: drops the points of the present plot before the time `from`. The first that stays is at time 0,
  // and the file's offset says when that was. Earlier steps stay.
  void KeepWaveformFrom(double from);
  // The user has cleared the waveforms of the present plot, which then does without any clearing of its own.
  bool ClearedByUser() const;

  // Afterwards the raw file is complete on the disk and can be read.
  void EndPlot();
  // A run whose measurements read the raw file stores its waveforms unthinned, so that they measure what the solver
  // computed; this thins them afterwards, as the run's compression settings ask, and closes the file.
  void ThinAfterMeasuring();

  // The time for which the run has waited for the window to reload the file; it is no part of the elapsed time.
  double SecondsWaitingForGui() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane
