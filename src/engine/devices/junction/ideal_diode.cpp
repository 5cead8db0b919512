#include "engine/devices/junction/ideal_diode.h"

namespace orvane::ORVANE_PRECISION {

IdealDiodeSide::IdealDiodeSide(const Shape& shape) : shape_(shape) {
  if (shape.kneeWidth <= 0 || shape.onConductance == 0) return;
  shift_ = FindShift();
  const Real conductanceAtEnd = OnCurrent(Dual<1>::Variable(0, shape.kneeWidth - shift_)).slope[0];
  curvature_ = (conductanceAtEnd - shape.offConductance) / (2 * shape.kneeWidth);
}

Dual<1> IdealDiodeSide::Current(const Dual<1>& voltage) const {
  const Dual<1> overdrive = voltage - shape_.threshold;
  if (!IsOn(voltage.value)) return shape_.offConductance * voltage;
  if (overdrive.value < shape_.kneeWidth) return shape_.offConductance * voltage + curvature_ * Square(overdrive);
  return shape_.offConductance * shape_.threshold + OnCurrent(overdrive - shift_);
}

Dual<1> IdealDiodeSide::OnCurrent(const Dual<1>& overdrive) const {
  const Dual<1> unlimited = shape_.onConductance * overdrive;
  return shape_.currentLimit > 0 ? shape_.currentLimit * Tanh(unlimited / shape_.currentLimit) : unlimited;
}

// A parabola rises by its width times the mean of its end slopes. The further the on line is moved, the less it has
// risen at the end of the knee, so bisection finds where the two agree.
Real IdealDiodeSide::FindShift() const {
  const Real width = shape_.kneeWidth;
  if (shape_.currentLimit <= 0) return width / 2 * (1 - shape_.offConductance / shape_.onConductance);
  Real low = 0;
  Real high = width;
  for (int bit = 0; bit < std::numeric_limits<Real>::digits; ++bit) {
    const Real middle = (low + high) / 2;
    const Dual<1> atEnd = OnCurrent(Dual<1>::Variable(0, width - middle));
    (atEnd.value > width * (atEnd.slope[0] + shape_.offConductance) / 2 ? low : high) = middle;
  }
  return low;
}

}  // namespace orvane::ORVANE_PRECISION
