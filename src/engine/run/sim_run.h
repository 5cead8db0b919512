// What lasts for a whole run, across the circuits of its steps: settings, log, window and figures.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/common/run_inputs.h"
#include "engine/common/run_log.h"
#include "engine/output/engine_listener.h"
#include "engine/output/plot_request.h"
#include "engine/run/run_options.h"
#include "settings/settings.h"
#include "waveform/power_report.h"

namespace orvane {

class NetlistReader;

// Thrown when the user stops the run. What was computed so far is kept.
struct RunCanceled {};

// What the end of the log reports.
struct RunFigures {
  int unknowns = 0;
  std::int64_t fillins = 0;
  std::int64_t points = 0;
  std::int64_t rejected = 0;
  std::int64_t iterations = 0;
  int threads = 1;
  IntegrationMethod method = IntegrationMethod::kModifiedTrap;
  MatrixCompilerMode matrixMode = MatrixCompilerMode::kOff;
};

class SimRun {
 public:
  SimRun(const Settings& settings, RunLog& log, EngineGuiFlags& gui) : settings(settings), log(log), gui(gui) {}

  // For every long loop: waits while the run is paused, and throws RunCanceled when it is stopped.
  void Poll() {
    if (gui.Paused() || gui.Canceled()) ServePauseAndCancel();
  }

  void ShowStatus(std::string text);
  // True a few times a second while a window is attached, so that a fast loop seldom formats its status.
  bool StatusIsDue() { return gui.HasWindow() && StatusIntervalHasPassed(); }

  // Without the time spent paused, or waiting for the window.
  double ElapsedSeconds() const;
  void DiscountSeconds(double seconds) { waitedSeconds_ += seconds; }

  bool IsStepped() const { return step.has_value(); }

  const Settings& settings;
  RunLog& log;
  EngineGuiFlags& gui;
  NetlistReader* reader = nullptr;
  std::string netlistFolder;
  RunInputs inputs;
  std::string rawPath;
  PowerReport power;  // Of the last transient that made one.
  std::optional<PlotStep> step;
  RunFigures figures;
  bool leftIterationsToView = false;  // By the option debugop, after the operating point failed.
  bool processEndsWithRun = false;    // See RunRequest.

 private:
  using Clock = std::chrono::steady_clock;

  void ServePauseAndCancel();
  bool StatusIntervalHasPassed() const;

  Clock::time_point start_ = Clock::now();
  double waitedSeconds_ = 0;
  Clock::time_point lastStatus_ = start_;
};

}  // namespace orvane
