/*
 * Each update publishes the raw file, then either hands the window the new records or has it load
 * the file again. The window's reply chooses the mode of the next update, and SetMode makes the
 * file collect records only while they are to be appended. Clearing and cutting fall back to a
 * reload.
 */
#include "engine/output/live_feed.h"

namespace orvane {
namespace {

constexpr auto kUpdateInterval = std::chrono::milliseconds(40);
// A stretch shorter than this share of the one before counts as cleared again soon.
constexpr double kShortStretchShare = 0.75;

}  // namespace

LiveFeed::LiveFeed(RawFileWriter& file, EngineGuiFlags& gui, bool marching)
    : file_(file), gui_(gui), mode_(marching ? LiveMode::kReload : LiveMode::kOff) {}

void LiveFeed::Update() {
  file_.Publish();
  if (mode_ == LiveMode::kIncremental) Append();
  // Tested after the append, not instead of it: a window found out of step is reloaded within the
  // same update.
  if (mode_ == LiveMode::kReload && file_.PointCount() > 1) Reload();
  nextUpdate_ = Clock::now() + kUpdateInterval;
}

void LiveFeed::UpdateWhenDue() {
  if (Clock::now() >= nextUpdate_) Update();
}

void LiveFeed::BeforeClearing(double elapsed) {
  // After a stretch of 10, one of 7 counts as soon (below 7.5) and one of 8 does not.
  const bool againSoon = elapsed < kShortStretchShare * previousClearElapsed_;
  previousClearElapsed_ = elapsed;
  if (mode_ == LiveMode::kOff) return;
  gui_.Listener().EndLiveDisplay(againSoon, false);
  SetMode(LiveMode::kReload);
}

void LiveFeed::BeforeCutting() {
  if (mode_ == LiveMode::kOff) return;
  gui_.Listener().EndLiveDisplay(true, true);
  SetMode(LiveMode::kReload);
}

void LiveFeed::Append() {
  if (newRecords_.empty()) return;
  const LiveReply reply =
      gui_.Listener().AppendLivePoints(newRecords_, newRecords_.size() / file_.Layout().BinarySize());
  const bool outOfStep = reply.mode == LiveMode::kIncremental && reply.pointCount != file_.PointCount();
  SetMode(outOfStep ? LiveMode::kReload : reply.mode);
}

void LiveFeed::Reload() {
  const Clock::time_point start = Clock::now();
  LiveReply reply = gui_.Listener().LoadLiveDisplay();
  if (reply.mode != LiveMode::kOff && reply.pointCount != file_.PointCount()) reply = gui_.Listener().LoadLiveDisplay();
  SetMode(reply.mode);
  reloading_ += Clock::now() - start;
}

void LiveFeed::SetMode(LiveMode mode) {
  mode_ = mode;
  newRecords_.clear();
  file_.CopyRecordsTo(mode == LiveMode::kIncremental ? &newRecords_ : nullptr);
}

}  // namespace orvane
