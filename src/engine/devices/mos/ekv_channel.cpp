// The equations of the EKV MOSFET. The small constants under the roots keep them smooth and real.
#include "engine/devices/mos/ekv.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kLeastPotential = 1e-6;  // V

// About x where that is positive and 0 elsewhere, with a bend as wide as the root of `smoothing`.
MosQuantity PositivePart(const MosQuantity& x, Real smoothing) { return (x + Sqrt(Square(x) + smoothing)) / 2; }

// Both give a normalised current from a voltage over kT/q: exponential below 0, and a square above.
MosQuantity EkvInterpolateLog(const MosQuantity& voltage) {
  const Real half = voltage.value / 2;
  if (half > 20) return voltage.Chain(Square(half), half);
  const Real power = std::exp(half);
  const Real root = std::log1p(power) + 1e-32;
  return voltage.Chain(Square(root), root * power / (1 + power));
}

// The solution of v = 2q + ln q, by two refinements of a first guess.
Real NormalisedCharge(Real v) {
  if (v <= -23) return std::exp(v) + 1e-64;
  if (v <= -15) return 1 / (std::exp(-v) + 2);
  const Real guess = v <= -0.35 ? 1.55 + std::exp(-v) : 2 / (1.3 + v - std::log(v + 1.6));
  const Real inverse = (2 + guess) / (1 + v + std::log(guess));
  return (1 + v + std::log(inverse)) / (2 + inverse);
}

MosQuantity EkvInterpolateCharge(const MosQuantity& voltage) {
  const Real charge = NormalisedCharge(voltage.value);
  return voltage.Chain((1 + charge) * charge, charge);
}

// One evaluation. Voltages are against the bulk.
class EkvEquations {
 public:
  EkvEquations(const EkvModel& model, const EkvInstance& mos, const MosVoltages& at)
      : model_(model),
        mos_(mos),
        vt_(mos.vt),
        gamma_(*model.gamma),
        depthScale_(kEkvSiliconPermittivity / model.cox),
        lengthScale_(std::sqrt(depthScale_ * model.xj)),
        source_(-at.Vbs()),
        halfVds_(at.Vds() / 2) {
    const MosQuantity drain = at.Vds() - at.Vbs();
    const MosQuantity gate = PositivePart(at.Vgs() - at.Vbs() + mos.gateOffset, 32 * Square(vt_));
    sharedGamma_ = ChargeSharingGamma(gate, drain);
    pinchOff_ = SurfacePotential(gate, sharedGamma_) - mos.phi;
    forward_ = Interpolate(pinchOff_ - source_);
    reverse_ = Interpolate(pinchOff_ - drain);
  }

  Real ForwardLevel() const { return forward_.value; }
  Real ReverseLevel() const { return reverse_.value; }

  MeyerEvaluation Currents(Real vgs) const {
    const MosQuantity rootForward = Sqrt(forward_);
    const MosQuantity vdss = HalfSaturationVoltage(rootForward);
    const MosQuantity smoothing = 16 * Square(vt_) * (model_.lambda * (rootForward - vdss / vt_) + Real{1} / 64);
    const MosQuantity beta = Gain(EquivalentLength(LevelledOff(vdss, smoothing)));

    const MosQuantity reverseVdss =
        HalfSaturationVoltage(rootForward - 0.75 * Log(forward_)) + vt_ * (std::log(CriticalVoltage() / (2 * vt_)) - 1);
    const MosQuantity reverse = Interpolate(pinchOff_ - source_ - (halfVds_ + LevelledOff(reverseVdss, smoothing)));
    const MosQuantity slopeFactor = 1 + gamma_ / (2 * Sqrt(pinchOff_ + mos_.phi + 4 * vt_));
    const MosQuantity current = 2 * Square(vt_) * slopeFactor * beta * (forward_ - reverse);

    MeyerEvaluation evaluation;
    evaluation.substrateCurrent = current * IonisationFactor(vdss);
    evaluation.channel.current = current + evaluation.substrateCurrent;
    evaluation.channel.von = vgs - slopeFactor.value * (pinchOff_.value - source_.value);
    evaluation.channel.vdsat = vdss.value;
    return evaluation;
  }

  // The slopes of the gate's charge.
  GateCapacitances EkvGateCapacitances() const {
    const MosQuantity slopeFactor = 1 + sharedGamma_ / (2 * Sqrt(pinchOff_ / 2 + mos_.phi));
    const MosQuantity charge = -(InversionCharge(slopeFactor) + BulkCharge(sharedGamma_, slopeFactor));
    const auto [byVgs, byVds, byVbs] = (mos_.capacitances->oxide * charge).slope;
    return {.source = byVgs + byVds + byVbs, .drain = -byVds, .bulk = -byVbs};
  }

 private:
  static MosQuantity SurfacePotential(const MosQuantity& gate, const MosQuantity& gamma) {
    return gate - gamma * (Sqrt(gate + Square(gamma) / 4) - gamma / 2);
  }

  // The body factor of a channel that is narrow, or short.
  MosQuantity ChargeSharingGamma(const MosQuantity& gate, const MosQuantity& drain) const {
    const auto rootAt = [&](const MosQuantity& end) { return Sqrt(PositivePart(end + mos_.phi, 16 * Square(vt_))); };
    const MosQuantity narrow = 3 * model_.weta / mos_.weff * Sqrt(SurfacePotential(gate, gamma_) + 0.1 * vt_);
    const MosQuantity shared = model_.leta / mos_.leff * (rootAt(source_) + rootAt(drain));
    return PositivePart(gamma_ + depthScale_ * (narrow - shared), 0.1 * vt_);
  }

  MosQuantity Interpolate(const MosQuantity& voltage) const {
    return model_.ekvint == 0 ? EkvInterpolateCharge(voltage / vt_) : EkvInterpolateLog(voltage / vt_);
  }

  // The drain voltage that would take the carriers to their saturation velocity.
  Real CriticalVoltage() const { return mos_.ucrit * mos_.leff; }

  MosQuantity HalfSaturationVoltage(const MosQuantity& level) const {
    return CriticalVoltage() * (Sqrt(0.25 + vt_ / CriticalVoltage() * level) - 0.5);
  }

  // Follows half of vds up to `vdss`, and turns back beyond it; so the two together level off at twice `vdss`.
  MosQuantity LevelledOff(const MosQuantity& vdss, const MosQuantity& smoothing) const {
    return Sqrt(Square(vdss) + smoothing) - Sqrt(Square(halfVds_ - vdss) + smoothing);
  }

  // With its modulation, and with the velocity saturation as an extra length.
  MosQuantity EquivalentLength(const MosQuantity& levelledOff) const {
    MosQuantity length = mos_.leff + (halfVds_ + levelledOff) / mos_.ucrit;
    if (lengthScale_ > 0) {
      length -= model_.lambda * lengthScale_ * Log(1 + (halfVds_ - levelledOff) / (lengthScale_ * mos_.ucrit));
    }
    return PositivePart(length, Square(0.1 * mos_.leff));
  }

  // The two charges are per unit of oxide capacitance.
  MosQuantity InversionCharge(const MosQuantity& slopeFactor) const {
    const MosQuantity atSource = Sqrt(0.25 + forward_);
    const MosQuantity atDrain = Sqrt(0.25 + reverse_);
    const MosQuantity sum = atSource + atDrain;
    return -vt_ * slopeFactor * (4 * (sum - atSource * atDrain / sum) / 3 - 1);
  }

  MosQuantity BulkCharge(const MosQuantity& gamma, const MosQuantity& slopeFactor) const {
    return -gamma * Sqrt(pinchOff_ + mos_.phi + kLeastPotential) - InversionCharge(slopeFactor) * (1 - 1 / slopeFactor);
  }

  // With the mobility that the field across the channel leaves.
  MosQuantity Gain(const MosQuantity& length) const {
    const MosQuantity gain = mos_.beta * mos_.leff / length;
    if (model_.e0 == 0) return gain / (1 + model_.theta * PositivePart(pinchOff_, 2 * Square(vt_)));
    const Real inversionWeight = model_.polarity > 0 ? 0.5 : Real{1} / 3;
    const Real perVolt = 1 / (depthScale_ * model_.e0);
    const MosQuantity slopeFactor = 1 + gamma_ / (2 * Sqrt(pinchOff_ + mos_.phi + kLeastPotential));
    const MosQuantity charge = BulkCharge(gamma_, slopeFactor) + inversionWeight * InversionCharge(slopeFactor);
    return gain * (1 + perVolt * gamma_ * mos_.rootPhi) / (1 + perVolt * Abs(charge));
  }

  // The substrate current of impact ionisation, over the channel's.
  MosQuantity IonisationFactor(const MosQuantity& vdss) const {
    const Real rate = QuotientOrZero(model_.iba, mos_.ibb);
    const MosQuantity beyond = 2 * (halfVds_ - model_.ibn * vdss);
    if (rate <= 0 || beyond.value <= 0) return 0;
    return rate * beyond * Exp(-mos_.ibb * lengthScale_ / beyond);
  }

  const EkvModel& model_;
  const EkvInstance& mos_;
  const Real vt_;
  const Real gamma_;
  const Real depthScale_;   // The silicon that has the capacitance of the oxide.
  const Real lengthScale_;  // Of the field at the drain.
  const MosQuantity source_;
  const MosQuantity halfVds_;
  MosQuantity sharedGamma_;
  MosQuantity pinchOff_;
  MosQuantity forward_;  // The normalised currents of the source's end and of the drain's.
  MosQuantity reverse_;
};

}  // namespace

MeyerEvaluation EkvEvaluate(const EkvModel& model, EkvInstance& mos, const MosVoltages& at, bool withCapacitances) {
  const EkvEquations equations(model, mos, at);
  mos.forwardLevel = equations.ForwardLevel();
  mos.reverseLevel = equations.ReverseLevel();
  MeyerEvaluation evaluation = equations.Currents(at.vgs);
  if (withCapacitances) evaluation.gate = equations.EkvGateCapacitances();
  return evaluation;
}

}  // namespace orvane::ORVANE_PRECISION
