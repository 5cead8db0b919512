/*
 * Gives the output at a new time as a line in the still unknown input, using a running integral of
 * the past input. Start sets the resting state, Accept appends a sample with its integral, and At
 * needs a time later than the last sample, because Convolve divides by that step. Start and Accept
 * change the history, so both drop the cached line.
 */
#include "engine/laplace/convolver.h"

#include <algorithm>

namespace orvane {

// The first area is 0, so areas_[k] ends at points[k]: lags 0, 1, 3 with steps 0, 2, 2 give 0, 1,
// 5.
Convolver::Convolver(ImpulseResponse response) : response_(std::move(response)), areas_(1) {
  const auto& points = response_.points;
  for (size_t k = 1; k < points.size(); ++k) {
    areas_.push_back(areas_.back() + (points[k].lag - points[k - 1].lag) * (points[k].step + points[k - 1].step) / 2);
  }
  Start(0);
}

void Convolver::Start(double input) {
  rest_ = response_.dcGain ? input : 0;
  history_ = {{0, input - rest_, 0}};
  cursors_.assign(response_.points.size(), 0);
  cachedTime_ = -1;
}

void Convolver::Accept(double time, double input) {
  const Sample last = history_.back();
  const double value = input - rest_;
  const long double integral = last.integral + (static_cast<long double>(time) - last.time) * (value + last.value) / 2;
  const bool staysLevel = history_.size() > 1 && value == last.value && value == history_.end()[-2].value;
  // Of three equal values the middle one goes, so a level input takes two samples however long it
  // lasts.
  if (staysLevel) history_.pop_back();
  history_.push_back({time, value, integral});
  cachedTime_ = -1;
  Trim();
}

// Drops what the response no longer reaches, once that is half of the history.
void Convolver::Trim() {
  const size_t half = (history_.size() - 1) / 2;
  if (half == 0 || history_[half].time >= history_.back().time - response_.points.back().lag) return;
  history_.erase(history_.begin(), history_.begin() + half);
  // With 9 samples 4 go: a cursor at 6 moves to 2, one at 3 stops at 0.
  for (size_t& cursor : cursors_) cursor -= std::min(cursor, half);
}

Convolver::Line Convolver::At(double time) {
  if (time != cachedTime_) cached_ = Convolve(time);
  cachedTime_ = time;
  return cached_;
}

// The early returns keep the cursor's walk inside the history.
long double Convolver::IntegralAt(long double time, size_t& cursor) const {
  if (time <= history_.front().time) return history_.front().integral;
  if (time >= history_.back().time) return history_.back().integral;
  while (history_[cursor].time >= time) --cursor;
  while (history_[cursor + 1].time < time) ++cursor;
  const Sample& from = history_[cursor];
  const Sample& to = history_[cursor + 1];
  const double span = static_cast<double>(time - from.time);
  return from.integral + span * (from.value + span * (to.value - from.value) / (2 * (to.time - from.time)));
}

// On each line of the step response the impulse response is constant, and weighs the integral of the input.
Convolver::Line Convolver::Convolve(double time) {
  const auto& points = response_.points;
  const Sample& last = history_.back();
  const double timeStep = time - last.time;
  const auto slopeBefore = [&](size_t k) {
    return k == points.size() ? 0 : (points[k].step - points[k - 1].step) / (points[k].lag - points[k - 1].lag);
  };

  // The lags within the present step see the line from the last accepted input to the new one.
  size_t next = std::ranges::upper_bound(points, timeStep, {}, &ImpulseResponse::Point::lag) - points.begin();
  const auto [lag, step] = points[next - 1];
  const double stepAtEnd = step + slopeBefore(next) * (timeStep - lag);
  // By parts, a straight input weighs the step response by its mean over the step. For points (0,
  // 0), (1, 1) and a step of 0.5, stepAtEnd is 0.5 and meanStep 0.25.
  const double meanStep = (areas_[next - 1] + (timeStep - lag) * (step + stepAtEnd) / 2) / timeStep;
  const double gain = meanStep + response_.derivativeGain / timeStep;
  double offset = (stepAtEnd - gain) * last.value + (response_.dcGain.value_or(0) - gain) * rest_;

  // Older lags start where the present step ends, at the last sample. Once the newer edge lies
  // before time 0 the values are 0, and nothing more adds up.
  for (long double newer = last.integral; next < points.size() && points[next - 1].lag < time; ++next) {
    const long double older = IntegralAt(static_cast<long double>(time) - points[next].lag, cursors_[next]);
    offset += slopeBefore(next) * static_cast<double>(newer - older);
    newer = older;
  }
  return {gain, offset};
}

}  // namespace orvane
