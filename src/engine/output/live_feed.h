// Keeps the raw file on the disk, and the waveform window, up to date with a run.
#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

#include "engine/output/engine_listener.h"
#include "engine/output/raw_file_writer.h"

namespace orvane {

class LiveFeed {
 public:
  // Without `marching`, only the file is kept up to date.
  LiveFeed(RawFileWriter& file, EngineGuiFlags& gui, bool marching);

  // Publishes the file's new records and hands them to the window.
  void Update();
  // The same, unless that was done a moment ago: a fast run should not spend its time on waiting for the window.
  void UpdateWhenDue();
  // To be called before records are dropped from the file. `elapsed` is the stretch of time that they cover.
  void BeforeClearing(double elapsed);
  // To be called before the records of a finished plot are rewritten: the window drops what it holds of them.
  void BeforeCutting();
  void ReadBackFailed() { gui_.Listener().ReadBackFailed(); }

  double SecondsReloading() const { return reloading_.count(); }

 private:
  using Clock = std::chrono::steady_clock;

  void Append();
  void Reload();
  void SetMode(LiveMode mode);

  RawFileWriter& file_;
  EngineGuiFlags& gui_;
  LiveMode mode_;
  std::vector<std::byte> newRecords_;
  Clock::time_point nextUpdate_;
  std::chrono::duration<double> reloading_{};
  double previousClearElapsed_ = 0;
};

}  // namespace orvane
