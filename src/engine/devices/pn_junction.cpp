/*
 * Works out ahead of time the constants that the inline laws of the header read at each
 * evaluation. The constructors turn a card's values into voltage and exponent limits and into the
 * charge at a knee, and WarmJunction carries a potential and a capacitance to the device's
 * temperature. A depletion charge is returned with its capacitance as the slope, so the two cannot
 * drift apart.
 */
#include "engine/devices/pn_junction.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kLargestExponent = 709;  // Beyond it a double overflows.
constexpr Real kLargestFc = 0.9999;
// A grading this close to 1 gives a logarithmic charge.
constexpr Real kUnitGradingTolerance = 1e-5;
constexpr Real kLeastPotentialShare = 0.01;

}  // namespace

ExponentialLaw::ExponentialLaw(Real saturationCurrent, Real vt, Real largestConductance, Real zcrit)
    : saturationCurrent(saturationCurrent), largestExponent_(kLargestExponent) {
  if (saturationCurrent <= 0) return;
  vcrit = CriticalVoltage(vt, saturationCurrent, zcrit);
  if (largestConductance > 0) {
    // The slope of the exponential is saturationCurrent / vt · exp(x), which reaches the largest
    // conductance at this x. With 1e-14 A, 0.025 V and 1 S it is ln(2.5e12), about 28.5, or 0.71
    // V.
    largestExponent_ = Min(std::log(largestConductance * vt / saturationCurrent), kLargestExponent);
  }
}

JunctionBreakdown::JunctionBreakdown(Real breakdownVoltage, Real kneeCurrent, Real vt, const RunOptions& options)
    : breakdownVoltage(breakdownVoltage), mirror(breakdownVoltage != 0 ? kneeCurrent : 0, vt, options) {
  // A knee current of many milliamperes puts the critical voltage below 0, which would switch the limit off.
  mirror.vcrit = Max(mirror.vcrit, vt);
}

// The members are initialized in the order of their declaration, and ChargeBelowKnee reads the
// first three, so they must stay ahead of chargeAtKnee_. The cap on fc keeps potential − knee_
// from becoming 0 in the last divisor.
DepletionLayer::DepletionLayer(Real zeroBiasCapacitance, Real potential, Real grading, Real fc)
    : zeroBiasCapacitance_(zeroBiasCapacitance),
      potential_(potential),
      grading_(grading),
      knee_(Min(fc, kLargestFc) * potential),
      chargeAtKnee_(ChargeBelowKnee(knee_)),
      capacitanceSlope_(chargeAtKnee_.slope[0] * grading / (potential - knee_)) {}

Dual<1> DepletionLayer::ChargeAt(Real voltage) const {
  if (voltage < knee_) return ChargeBelowKnee(voltage);
  const auto beyond = Dual<1>::Variable(0, voltage - knee_);
  return chargeAtKnee_.value + (chargeAtKnee_.slope[0] + capacitanceSlope_ / 2 * beyond) * beyond;
}

Dual<1> DepletionLayer::ChargeBelowKnee(Real voltage) const {
  const Real barrier = 1 - voltage / potential_;
  const Real narrowing = grading_ == 0.5 ? 1 / std::sqrt(barrier) : std::exp(-grading_ * std::log(barrier));
  // The integral of barrier^−grading from 0 V, in units of the potential. At grading 0.5,
  // potential 1 V and −3 V the barrier is 4, the narrowing 0.5 and the integral (1 − 2) / 0.5 =
  // −2.
  const Real integral =
      std::abs(1 - grading_) <= kUnitGradingTolerance ? -std::log(barrier) : (1 - barrier * narrowing) / (1 - grading_);
  return Dual<1>::Variable(0, voltage)
      .Chain(zeroBiasCapacitance_ * potential_ * integral, zeroBiasCapacitance_ * narrowing);
}

Real JunctionTemperature::PotentialShift(Real kelvin) {
  constexpr Real kBandGapAtReference = 1.1150877;  // V
  const Real ratio = kelvin / kReference;
  return BandGap(kelvin) - kBandGapAtReference * ratio - 3 * ThermalVoltage(kelvin) * std::log(ratio);
}

Real JunctionTemperature::CapacitanceFactor(Real kelvin, Real potential, Real referencePotential, Real grading) {
  constexpr Real kPermittivityDrift = 4e-4;  // 1/K
  return 1 + grading * (kPermittivityDrift * (kelvin - kReference) - (potential / referencePotential - 1));
}

WarmJunction::WarmJunction(Real cardCapacitance, Real cardPotential, Real grading,
                           const JunctionTemperature& temperature, Real nominalShift) {
  const Real reference = temperature.ReferencePotential(cardPotential, nominalShift);
  potential = temperature.WarmPotential(reference, JunctionTemperature::PotentialShift(temperature.kelvin));
  potentialWasRaised = potential < kLeastPotentialShare * cardPotential;
  // The floor comes before the capacitance, whose factor must use the potential that the junction
  // really gets.
  if (potentialWasRaised) potential = kLeastPotentialShare * cardPotential;
  capacitance = cardCapacitance == 0
                    ? 0
                    : cardCapacitance *
                          temperature.CapacitanceFactor(temperature.kelvin, potential, reference, grading) /
                          temperature.CapacitanceFactor(temperature.nominal, cardPotential, reference, grading);
}

}  // namespace orvane::ORVANE_PRECISION
