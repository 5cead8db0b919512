// The idealised diode: straight lines that meet in knees, which may be rounded and whose currents may be limited.
#pragma once

#include "engine/core/dual.h"

namespace orvane::ORVANE_PRECISION {

// One of the two conducting sides, seen in its own direction.
class IdealDiodeSide {
 public:
  struct Shape {
    Real threshold = kInfinity;
    Real onConductance = 0;
    Real offConductance = 0;
    Real currentLimit = 0;  // 0: none.
    Real kneeWidth = 0;     // In volts; 0: a sharp knee.
  };

  IdealDiodeSide() = default;
  explicit IdealDiodeSide(const Shape& shape);

  bool IsOn(Real voltage) const { return voltage >= shape_.threshold; }
  // Also below the threshold.
  Dual<1> Current(const Dual<1>& voltage) const;
  // A limited current is flat on both sides of its steepest point, so Newton's method would leap to and fro across it.
  // A step that crosses that point ends on it.
  Real LimitStep(Real proposed, Real old) const {
    const Real steepest = shape_.threshold + shape_.kneeWidth;
    return shape_.currentLimit > 0 && (proposed - steepest) * (old - steepest) < 0 ? steepest : proposed;
  }

 private:
  Dual<1> OnCurrent(const Dual<1>& overdrive) const;
  Real FindShift() const;

  Shape shape_;
  // The knee is a parabola that leaves the off line without a kink, and meets the on line, moved by `shift_`, likewise.
  Real curvature_ = 0;
  Real shift_ = 0;
};

struct IdealDiode {
  Dual<1> Current(const Dual<1>& voltage) const {
    return !forward.IsOn(voltage.value) && reverse.IsOn(-voltage.value) ? -reverse.Current(-voltage)
                                                                        : forward.Current(voltage);
  }

  Real LimitStep(Real proposed, Real old) const { return -reverse.LimitStep(-forward.LimitStep(proposed, old), -old); }

  IdealDiodeSide forward;
  IdealDiodeSide reverse;
};

}  // namespace orvane::ORVANE_PRECISION
