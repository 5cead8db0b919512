// The past of all lossy lines of one model, on one time axis, so that they share their convolution weights.
#pragma once

#include <optional>
#include <vector>

#include "engine/models/lines/two_port.h"

namespace orvane::ORVANE_PRECISION {

enum class LtraInterpolation { kLinear, kQuadratic, kMixed };

class LtraHistory {
 public:
  // Returns the number of the new line.
  size_t AddLine();

  // Starts a sample, for which Record must follow for every line. A sample at time 0 starts anew.
  void AddTime(Real time);
  void Record(size_t line, const LineState& state) { lines_[line].push_back(state); }
  // Now and then drops the samples at which every quantity of every line lies on a straight line.
  void Compact(const RunOptions& tolerances);

  std::span<const Real> Times() const { return times_; }
  std::span<const LineState> Samples(size_t line) const { return lines_[line]; }
  LineState At(size_t line, Real time, LtraInterpolation interpolation) const;

 private:
  // The share of the tolerances that the dropped samples may stray from a straight run from `first` to `last`, or
  // nothing when that is more than all of them.
  std::optional<Real> StraightRunStrays(size_t first, size_t last, const RunOptions& tolerances) const;

  std::vector<Real> times_;
  std::vector<std::vector<LineState>> lines_;
  // From each sample to the next. A stretch whose samples were dropped runs straight, where a curve through three
  // samples would bend; and when it is straightened further, what its dropped samples strayed by adds up.
  struct Stretch {
    bool straightened = false;
    Real strays = 0;  // A share of the tolerances.
  };
  std::vector<Stretch> stretches_;
  size_t compactStart_ = 0;  // Samples before this one have been judged.
};

}  // namespace orvane::ORVANE_PRECISION
