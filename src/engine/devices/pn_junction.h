// The laws of a pn junction that the semiconductor devices share: its current, its depletion charge, and how both
// follow the temperature.
#pragma once

#include "engine/core/device.h"
#include "engine/core/dual.h"
#include "engine/core/limiters.h"

namespace orvane::ORVANE_PRECISION {

// saturation·exp(voltage·inverseVt) up to `largestExponent`, and on its tangent beyond it: the law by which every
// junction's current goes on where its conductance would pass gmax, or where a double would overflow.
template <int N>
Dual<N> TangentExponential(Real saturation, const Dual<N>& voltage, Real inverseVt, Real largestExponent) {
  const Real exponent = voltage.value * inverseVt;
  const Real beyond = Max(exponent - largestExponent, 0);
  const Real onCurve = saturation * std::exp(exponent - beyond);
  return voltage.Chain(onCurve + onCurve * beyond, onCurve * inverseVt);
}

// The ideal diode law of a junction whose thermal voltage (with its emission coefficient) and its inverse are handed
// in, so that junctions that share them, as a MOSFET's two, keep them once. Above its largest conductance it continues
// on its tangent, so a bad Newton guess cannot overflow.
class ExponentialLaw {
 public:
  ExponentialLaw() = default;
  ExponentialLaw(Real saturationCurrent, Real vt, Real largestConductance, Real zcrit);

  bool Conducts() const { return saturationCurrent != 0; }

  template <int N>
  Dual<N> Current(const Dual<N>& voltage, Real inverseVt) const {
    return Injection(voltage, inverseVt) - saturationCurrent;
  }

  // Current, for a junction that often has no voltage at all, as one whose ends the circuit joins: there the
  // exponential is 1 and is not computed. The result is the same to the bit.
  template <int N>
  Dual<N> CurrentOftenAtZero(const Dual<N>& voltage, Real inverseVt) const {
    if (voltage.value == 0 && largestExponent_ >= 0 && Conducts()) {
      return voltage.Chain(saturationCurrent, saturationCurrent * inverseVt) - saturationCurrent;
    }
    return Current(voltage, inverseVt);
  }

  // The current without its constant part.
  template <int N>
  Dual<N> Injection(const Dual<N>& voltage, Real inverseVt) const {
    if (!Conducts()) return 0;
    return ConductingInjection(voltage, inverseVt);
  }

  // Current and Injection, for a junction that is known to conduct.
  template <int N>
  Dual<N> ConductingCurrent(const Dual<N>& voltage, Real inverseVt) const {
    return ConductingInjection(voltage, inverseVt) - saturationCurrent;
  }
  template <int N>
  Dual<N> ConductingInjection(const Dual<N>& voltage, Real inverseVt) const {
    if (voltage.value * inverseVt < kLeastExponent) {
      const Real onCurve = saturationCurrent * kLeastPower;
      return voltage.Chain(onCurve, onCurve * inverseVt);
    }
    return TangentExponential(saturationCurrent, voltage, inverseVt, largestExponent_);
  }

  Real Limit(Real proposed, Real old, Real vt, bool& limited) const {
    return LimitJunctionVoltage(proposed, old, vt, vcrit, limited);
  }

  Real saturationCurrent = 0;
  Real vcrit = 0;

 private:
  // Far in reverse the exponential is lost beside 1 and need not be computed.
  static constexpr Real kLeastExponent = -80;
  static constexpr Real kLeastPower = 1.8048513878454153e-35;

  Real largestExponent_ = 0;
};

// The ideal diode law of a junction that keeps its own thermal voltage. `vt` includes the emission coefficient.
class ExponentialJunction : public ExponentialLaw {
 public:
  ExponentialJunction() = default;
  ExponentialJunction(Real saturationCurrent, Real vt, Real largestConductance, Real zcrit)
      : ExponentialLaw(saturationCurrent, vt, largestConductance, zcrit), vt(vt), inverseVt_(1 / vt) {}
  ExponentialJunction(Real saturationCurrent, Real vt, const RunOptions& options)
      : ExponentialJunction(saturationCurrent, vt, options.gmax, options.zcrit) {}

  template <int N>
  Dual<N> Current(const Dual<N>& voltage) const {
    return ExponentialLaw::Current(voltage, inverseVt_);
  }
  template <int N>
  Dual<N> CurrentOftenAtZero(const Dual<N>& voltage) const {
    return ExponentialLaw::CurrentOftenAtZero(voltage, inverseVt_);
  }
  template <int N>
  Dual<N> Injection(const Dual<N>& voltage) const {
    return ExponentialLaw::Injection(voltage, inverseVt_);
  }
  template <int N>
  Dual<N> ConductingCurrent(const Dual<N>& voltage) const {
    return ExponentialLaw::ConductingCurrent(voltage, inverseVt_);
  }
  Real Limit(Real proposed, Real old, bool& limited) const {
    return ExponentialLaw::Limit(proposed, old, vt, limited);
  }

  Real vt = 0;

 private:
  Real inverseVt_ = 0;
};

// The current of a junction that breaks down: `kneeCurrent` flows backwards at -`breakdownVoltage`.
struct JunctionBreakdown {
  JunctionBreakdown() = default;
  JunctionBreakdown(Real breakdownVoltage, Real kneeCurrent, Real vt, const RunOptions& options);

  Dual<1> Current(const Dual<1>& voltage) const { return -mirror.Injection(-breakdownVoltage - voltage); }
  bool IsNear(Real voltage) const { return mirror.Conducts() && voltage < Min(0, 10 * mirror.vt - breakdownVoltage); }
  // For a proposed voltage that is near.
  Real Limit(Real proposed, Real old, bool& limited) const {
    const Real beyond = -breakdownVoltage - proposed;
    const Real allowed = mirror.Limit(beyond, -breakdownVoltage - old, limited);
    return allowed == beyond ? proposed : -breakdownVoltage - allowed;
  }

  Real breakdownVoltage = 0;
  ExponentialJunction mirror;
};

// The charge of C = c0·(1 − v/potential)^−grading. Above fc·potential the capacitance continues on its tangent.
class DepletionLayer {
 public:
  DepletionLayer() = default;
  DepletionLayer(Real zeroBiasCapacitance, Real potential, Real grading, Real fc);

  bool HoldsCharge() const { return zeroBiasCapacitance_ != 0; }

  template <int N>
  Dual<N> StoredCharge(const Dual<N>& voltage) const {
    if (!HoldsCharge()) return 0;
    const Dual<1> charge = ChargeAt(voltage.value);
    return voltage.Chain(charge.value, charge.slope[0]);
  }

 private:
  Dual<1> ChargeAt(Real voltage) const;
  Dual<1> ChargeBelowKnee(Real voltage) const;

  Real zeroBiasCapacitance_ = 0;
  Real potential_ = 1;
  Real grading_ = 0;
  Real knee_ = 0;
  Dual<1> chargeAtKnee_;
  Real capacitanceSlope_ = 0;
};

// The factor on a recombination current for the width of the depletion layer.
template <int N>
Dual<N> GenerationFactor(const Dual<N>& voltage, Real potential, Real grading) {
  constexpr Real kSmoothing = 0.005;
  return Pow(Square(1 - voltage / potential) + kSmoothing, grading / 2);
}

// A device's temperature against that at which its model was measured, in kelvin.
struct JunctionTemperature {
  static constexpr Real kReference = 300.15;

  // Of silicon, in volts.
  static Real BandGap(Real kelvin) { return 1.16 - 7.02e-4 * Square(kelvin) / (kelvin + 1108); }
  // The part of a silicon junction's potential that is not in proportion to the temperature; 0 at the reference.
  static Real PotentialShift(Real kelvin);

  Real Rise() const { return kelvin - nominal; }
  Real Ratio() const { return kelvin / nominal; }
  Real Vt() const { return ThermalVoltage(kelvin); }

  // The factor on a saturation current, for the band gap `eg` in volts and the emission coefficient `n`.
  Real SaturationFactor(Real eg, Real xti, Real n = 1) const {
    return std::exp(((Ratio() - 1) * eg / Vt() + xti * std::log(Ratio())) / n);
  }

  // A potential is carried from the nominal temperature to the reference, and from there to the device's.
  Real ReferencePotential(Real potential, Real shift) const { return (potential - shift) * kReference / nominal; }
  Real WarmPotential(Real referencePotential, Real shift) const {
    return referencePotential * kelvin / kReference + shift;
  }
  // The zero-bias capacitance at a temperature and its potential there, over that at the reference.
  static Real CapacitanceFactor(Real kelvin, Real potential, Real referencePotential, Real grading);

  Real kelvin;
  Real nominal;
};

// A junction's zero-bias capacitance and potential at the device's temperature.
struct WarmJunction {
  // `nominalShift` is the PotentialShift that the card's potential is taken to hold.
  WarmJunction(Real cardCapacitance, Real cardPotential, Real grading, const JunctionTemperature& temperature,
               Real nominalShift);

  Real capacitance;
  Real potential;
  bool potentialWasRaised;  // It had fallen to almost nothing.
};

}  // namespace orvane::ORVANE_PRECISION
