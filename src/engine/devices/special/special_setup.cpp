// The set-up of the special-function devices: what the card leaves out of the output stage and of each type's
// values, the stamps and the expressions.
#include <algorithm>
#include <numbers>

#include "engine/devices/special/special_function.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Setup first gives each model its type, then completes each instance in a fixed order. The output
// stage is reduced to a conductance and a current for its low and its high side, either plain or
// slewing a capacitor. The digital types then derive their thresholds from that stage, while most
// analog types go back to the card's own values and apply their own defaults. Matrix elements,
// state and expressions are bound last, and TableValue serves the types that look values up in a
// table.
constexpr Real kTwoPi = 2 * std::numbers::pi_v<Real>;
// Stands for a trip time that the card did not give. The step control compares tripTime with a
// constant of its own, so the two must stay equal.
constexpr Real kNever = 1e308;

using I = SpecialFunctionInstance;

// Zero on the card counts as not given.
std::optional<Real> NonZero(std::optional<Real> value) { return value && *value != 0 ? value : std::nullopt; }
// Keeps an explicit zero, unlike GivenNonZero, which replaces it with the fallback. The choice
// between the two decides whether a zero on the card has a meaning.
Real Given(std::optional<Real> value, Real fallback) { return value.value_or(fallback); }
Real GivenNonZero(std::optional<Real> value, Real fallback) { return NonZero(value).value_or(fallback); }

// One side as a conductance with a parallel current; without a load the output sits at current /
// conductance.
struct NortonSide {
  Real conductance;
  Real current;
};

// Completes a side of the output from what the card gives of its voltage, current and resistance.
NortonSide OhmTriple(Real defaultVoltage, std::optional<Real> v, std::optional<Real> i, std::optional<Real> r) {
  // With 5 V and 10 ohms this gives 0.1 S and 0.5 A. A zero resistance yields a side that carries
  // nothing instead of a division by zero.
  if (v && r) return {*r == 0 ? 0 : 1 / *r, *r == 0 ? 0 : *v / *r};
  // A level of 0 V with a current gives a pure current source, with no conductance.
  if (v && i) return {*v / *i == 0 ? 0 : *i / *v, *i};
  if (v) return {1, *v};
  if (i && r) return {1 / *r, *i};
  if (i) return {*i / defaultVoltage, *i};
  if (r) return {1 / *r, defaultVoltage / *r};
  return {1, defaultVoltage};
}

// One side of the output: a current source at its level behind a resistance, clamped when all three are given.
void CompleteSide(I& a, Real defaultVoltage, std::optional<Real>& v, std::optional<Real> i, std::optional<Real> r,
                  Real& conductance, Real& current) {
  // With all three given the voltage no longer shapes the source: it stays in v as the clamp
  // level, and the output stage gains a clamp conductance, from 1 ohm unless the card says
  // otherwise.
  if (v && i && r) {
    conductance = 1 / *r;
    current = *i;
    a.rclamp = GivenNonZero(a.rclamp, 1);
    a.clampConductance = 1 / *a.rclamp;
    return;
  }
  const NortonSide side = OhmTriple(defaultVoltage, v, i, r);
  conductance = side.conductance;
  current = side.current;
  // The level is written back because later defaults read it: 2 mA behind 1 kilohm gives 2 V,
  // which then enters the midpoint used as the logic threshold.
  if (!v) v = conductance != 0 ? current / conductance : defaultVoltage;
}

void PlainOutputStage(I& a) {
  CompleteSide(a, 0, a.vlow, a.isink, a.rlow, a.gLow, a.iLow);
  CompleteSide(a, 1, a.vhigh, a.isource, a.rhigh, a.gHigh, a.iHigh);
}

// A current source that slews the output capacitance, clamped at the levels.
void SlewLimitedOutputStage(I& a) {
  // Reached with at least one nonzero time, so a time given as zero becomes a millionth of the
  // other and the currents below stay finite.
  if (Given(a.trise, 0) == 0) a.trise = 1e-6 * *a.tfall;
  if (Given(a.tfall, 0) == 0) a.tfall = 1e-6 * *a.trise;
  a.vlow = Given(a.vlow, 0);
  const Real high = Given(a.vhigh, 1);
  a.cout = GivenNonZero(a.cout, 1e-7);
  // The charge that moves the capacitor over the full swing. Divided by the rise or fall time it
  // gives the slewing current: 1e-7 F over 1 V in 1 us needs 0.1 A, and a fall in 2 us needs 0.05
  // A.
  const Real charge = *a.cout * (high - *a.vlow);
  a.rlow = GivenNonZero(a.rlow, 1e12);
  a.rhigh = GivenNonZero(a.rhigh, 1e12);
  a.gLow = 1 / *a.rlow;
  a.gHigh = 1 / *a.rhigh;
  a.isink = a.iLow = -charge / *a.tfall;
  a.isource = a.iHigh = charge / *a.trise;
  a.rclamp = GivenNonZero(a.rclamp, 0.1 * (high - *a.vlow) / (*a.isource - *a.isink));
  a.clampConductance = 1 / *a.rclamp;
  // The levels are moved inward by the drop across the clamp, so that the clamp takes the whole
  // slewing current just at the level asked for. With 0.1 A, −0.05 A and a swing of 1 V, rclamp is
  // 0.667 ohm and the clamp starts at 0.933 V; at 1 V it draws 0.1 A and the output stops there.
  a.vhigh = high - *a.isource * *a.rclamp;
  a.vlow = *a.vlow - *a.isink * *a.rclamp;
}

// A table is a flat list of x and y in turn, and interpolation needs two points. The kDac5 type is
// exempt from the pairing.
void CheckTable(const I& a) {
  if (a.table.empty() || a.Type() == kDac5) return;
  if (a.table.size() % 2 != 0) FatalError("%s: a table needs to be followed by pairs of numbers", a.DisplayName());
  if (a.table.size() < 4) {
    FatalError("%s: a table needs to be followed by at least two pairs of numbers", a.DisplayName());
  }
}

void DigitalDefaults(I& a) {
  const unsigned type = a.Type();
  // The threshold defaults to the middle of the completed levels, 0.5 V for 0 V and 1 V, so this
  // must run after the output stage.
  if (!a.ref) a.ref = type == kTimer ? 0 : (*a.vhigh + *a.vlow) / 2;
  // The card's ic is a voltage here; it is compared with the threshold and stored as a logic
  // value, so ref must be known first.
  a.ic = a.ic && *a.ic > *a.ref ? 1 : 0;
  if (a.tau) {
    if (a.cout) FatalError("Please specify only one of Cout and Tau: %s", a.DisplayName());
    if (Given(a.trise, 0) != 0) {
      FatalError("Time constants and rise/fall times cannot be specified for the same part: %s", a.DisplayName());
    }
    // The capacitance that gives the time constant with the mean of the two conductances: 1 us
    // with 1 S on both sides gives 1 uF.
    a.cout = *a.tau * (a.gLow + a.gHigh) / 2;
  }
  if (type == kTimer && !a.maxon) a.maxon = kInfinity;
  if (type == kSwitchyard || type == kCycle) {
    if (a.td) {
      FatalError(type == kSwitchyard ? "%s: The switch yard supplies no delay" : "%s: No delay available",
                 a.DisplayName());
    }
    a.ic = 0;
  }
  if (type == kSchmitt) {
    a.vt = Given(a.vt, *a.ref);
    a.vh = Given(a.vh, 0.05 * *a.vt);
  }
  if (type == kCounter && !a.cyclesExpr) FatalError("%s: Missing value of cycles", a.DisplayName());
}

// The amp becomes a state that runs from 0 at vlow to 1 at vhigh, with output conductance and
// capacitance behind it.
void AmpDefaults(I& a) {
  a.ref = Given(a.ref, 0);
  a.vtgo = Given(a.vtgo, *a.ref);
  a.gbw = Given(a.gbw, 1e6);
  a.avol = Given(a.avol, 3e5);
  a.vhigh = Given(a.vhigh, 10);
  a.vlow = Given(a.vlow, -*a.vhigh);
  a.rout = NonZero(a.rout).value_or(1);
  const Real g = 1 / *a.rout;
  a.gLow = a.gHigh = g;
  a.iHigh = *a.vhigh * g;
  a.iLow = *a.vlow * g;
  // Converts the voltage gain to a gain relative to half the current range: with 3e5, 1 S and ±10
  // A the result is 3e4.
  a.gain = *a.avol * g / (0.5 * (a.iHigh - a.iLow));
  // Places the pole of rout and cout at gbw / avol, so that the gain falls to one at gbw. The
  // defaults give about 0.048 F and a pole near 3.3 Hz.
  a.cout = *a.avol / (kTwoPi * *a.rout * *a.gbw);
  // The initial output voltage becomes a state between 0 and 1: 4 V between −10 V and 10 V gives
  // 0.7.
  a.ic = (Given(a.ic, 0) - *a.vlow) / (*a.vhigh - *a.vlow);
}

void SampleHoldDefaults(I& a) {
  // Terminals 3 and 4 are two alternative controls, and exactly one of them must be connected.
  if (a.Tied(3) && a.Tied(4)) FatalError("%s: either the S/H or CLK input must be connected", a.DisplayName());
  if (!a.Tied(3) && !a.Tied(4)) {
    FatalError("%s: only one of S/H and CLK inputs must be connected, not both", a.DisplayName());
  }
  a.ref = Given(a.ref, 0.5);
  a.vhigh = Given(a.vhigh, 10);
  a.vlow = Given(a.vlow, -10);
  a.rout = NonZero(a.rout).value_or(1000);
  // A given iout sets both limits symmetrically unless isource or isink overrides it; otherwise
  // the source limit follows from the level and resistance, 10 V / 1 kilohm = 10 mA.
  if (a.iout) {
    a.isource = Given(a.isource, *a.iout);
    a.isink = Given(a.isink, -*a.iout);
  } else {
    a.isource = Given(a.isource, *a.vhigh / *a.rout);
    a.isink = Given(a.isink, -*a.isource);
  }
  a.gLow = a.gHigh = 1 / *a.rout;
  a.iHigh = *a.isource;
  a.iLow = *a.isink;
  a.gain = Given(a.g, 1) / (0.5 * (a.iHigh - a.iLow));
  a.rclamp = GivenNonZero(a.rclamp, 0.001 * *a.rout);
  a.clampConductance = 1 / *a.rclamp;
}

void OtaDefaults(I& a, const SimCircuit& circuit) {
  a.g = Given(a.g, 1);
  a.ref = Given(a.ref, 0);
  a.vhigh = Given(a.vhigh, 2);
  a.vlow = Given(a.vlow, 0);
  a.rout = NonZero(a.rout).value_or(1 / circuit.options.gmin);
  if (a.linear) {
    if (!a.table.empty()) FatalError("Both Linear and TBL given for OTA \"%s\"", a.DisplayName());
    // With limits of ±g the gain computed below comes out as 1 in the symmetric case.
    a.isource = *a.g;
    a.isink = -*a.g;
  } else if (a.iout) {
    a.isource = Given(a.isource, *a.iout);
    a.isink = Given(a.isink, -*a.iout);
  } else {
    a.isource = Given(a.isource, 1e-5);
    a.isink = Given(a.isink, -*a.isource);
  }
  a.iHigh = *a.isource;
  a.iLow = *a.isink;
  // The symmetric case shares one gain and one half range; the asymmetric one keeps a pair for
  // each direction, with the lower pair made positive. A limit of the wrong sign gives that side
  // zero gain, and two such sides are an error.
  if (!a.asym) {
    const Real difference = a.iHigh - a.iLow;
    a.gain = difference != 0 ? *a.g / (0.5 * difference) : 0;
    a.halfRange = difference / 2;
  } else {
    a.gain = a.iHigh > 0 ? *a.g / a.iHigh : 0;
    a.lowerGain = a.iLow < 0 ? -*a.g / a.iLow : 0;
    if (a.gain == 0 && a.lowerGain == 0) {
      FatalError("%s: Invalid asymmetrical OTA transfer function.\n", a.DisplayName());
    }
    a.halfRange = a.iHigh;
    a.lowerHalfRange = -a.iLow;
  }
  a.gLow = a.gHigh = *a.rout != 0 ? 1 / *a.rout : 0;
  if (a.table.empty()) a.ic = Given(a.ic, 0) / *a.g + 0.5;
  a.rclamp = GivenNonZero(a.rclamp, 1);
  a.clampConductance = 1 / *a.rclamp;
  if (!a.table.empty()) {
    // With these limits StampOutput's blend returns the state itself as the current, so a table
    // value can serve as the state. This comes after the gain and half range, which need the real
    // limits.
    a.iHigh = 1;
    a.iLow = 0;
  }
}

void VaristorDefaults(I& a) {
  a.g = Given(a.g, 1);
  a.ic = 0.5;
  a.rclamp = GivenNonZero(a.rclamp, 1);
  a.clampConductance = 1 / *a.rclamp;
  // Both sides are equal, so the state has no effect on the stage; without rout just the clamp at
  // the varistor's level conducts.
  a.iHigh = a.iLow = 0;
  a.gLow = a.gHigh = NonZero(a.rout) ? 1 / *a.rout : 0;
}

void OscillatorDefaults(I& a) {
  if (!a.ref) a.ref = (*a.vhigh + *a.vlow) / 2;
  a.ic = a.ic && *a.ic > *a.ref ? 1 : 0;
  a.vtcap = Given(a.vtcap, 1.35);
  a.vhcap = Given(a.vhcap, 0.35);
  a.capUpper = *a.vtcap + *a.vhcap;
  a.capLower = *a.vtcap - *a.vhcap;
  // Kept away from 0 and 1, since both duty − 1 and 1 / duty are used as divisors or quotients
  // below.
  const Real duty = Clamp(std::abs(Given(a.duty, 0.9)), 1e-4, 0.9999);
  a.duty = duty;
  Real charge = 1;
  // The ratio of the currents sets the duty. With 0.9 the discharge is −9 times the charge, so
  // over the same voltage swing charging takes nine times as long, 90 % of the period.
  Real discharge = duty / (duty - 1);
  const bool hasCharge = NonZero(a.icharge).has_value();
  const bool hasDischarge = NonZero(a.idischarge).has_value();
  if (hasCharge && !hasDischarge) {
    charge = *a.icharge;
    discharge = *a.icharge * duty / (duty - 1);
  } else if (hasDischarge && !hasCharge) {
    discharge = *a.idischarge;
    charge = (1 - 1 / duty) * *a.idischarge;
  } else if (hasCharge && hasDischarge) {
    charge = *a.icharge;
    discharge = *a.idischarge;
  }
  // The signs are fixed here whatever the card used: discharge positive, charge negative.
  a.idischarge = std::abs(discharge);
  a.icharge = -std::abs(charge);
  a.vextres = GivenNonZero(a.vextres, 1.69);
}

void ModulatorDefaults(I& a) {
  a.ref = Given(a.ref, 0.5);
  a.vhigh = Given(a.vhigh, 1);
  a.vlow = Given(a.vlow, -1);
  a.rout = NonZero(a.rout).value_or(1);
  // The frequencies come either from the table or from mark and space; without a table both of the
  // latter are required.
  if (!a.table.empty() && (a.mark || a.space)) {
    FatalError("%s: Either specify mark and space frequencies or use a look-up table, not both", a.DisplayName());
  }
  if (a.table.empty() && !a.mark) FatalError("%s: Missing mark frequency", a.DisplayName());
  if (a.table.empty() && !a.space) FatalError("%s: Missing space frequency", a.DisplayName());
  const Real g = 1 / *a.rout;
  a.gLow = a.gHigh = g;
  a.iHigh = *a.vhigh * g;
  a.iLow = *a.vlow * g;
}

void PhaseDetectorDefaults(I& a) {
  a.ref = Given(a.ref, 0.5);
  a.iHigh = GivenNonZero(a.iout, 1e-4);
  a.iLow = 0;
  a.rout = GivenNonZero(a.rout, 1e10);
  a.gLow = a.gHigh = 1 / *a.rout;
  // The clamp exists only if the card names a level or a clamp resistance, which is why the card's
  // own levels must have been restored by then.
  if (a.vhigh || a.vlow || NonZero(a.rclamp)) {
    a.rclamp = GivenNonZero(a.rclamp, 10);
    a.clampConductance = 1 / *a.rclamp;
    a.vhigh = Given(a.vhigh, 2);
    a.vlow = Given(a.vlow, 0);
  } else {
    a.clampConductance = 0;
  }
}

// What the card itself gives of the values that the output stage completes.
struct CardLevels {
  std::optional<Real> vlow, vhigh, isource, isink, rclamp;
};

// The digital types build on the completed output stage; the others have defaults of their own for what the card
// leaves out.
void TypeDefaults(I& a, const CardLevels& card, const SimCircuit& circuit) {
  // The oscillator is the one type outside the digital group that keeps the completed levels,
  // because OscillatorDefaults takes its threshold from them.
  const unsigned type = a.Type();
  if (type & kDigitalGroup) return DigitalDefaults(a);
  if (type != kOscillator) {
    a.vlow = card.vlow;
    a.vhigh = card.vhigh;
    a.isource = card.isource;
    a.isink = card.isink;
    a.rclamp = card.rclamp;
  }
  switch (type) {
    case kAmp: return AmpDefaults(a);
    case kSampleHold: return SampleHoldDefaults(a);
    case kOta: return OtaDefaults(a, circuit);
    case kVaristor: return VaristorDefaults(a);
    case kOscillator: return OscillatorDefaults(a);
    case kModulator: return ModulatorDefaults(a);
    case kPhaseDetector: return;  // after the matrix, below
    default: FatalError("--- Internal Error %d ---", 24);
  }
}

void BindStamps(I& a, SimCircuit& circuit) {
  const unsigned type = a.Type();
  if (!a.Tied(6)) a.out6.Bind(circuit, a.T(6), a.T(8));
  if (!a.Tied(7)) a.out7.Bind(circuit, a.T(7), a.T(8));
  if (type == kOta || type == kVaristor) {
    a.control1.Bind(circuit, a.T(7), a.T(8), a.T(1), a.T(2));
    // Left unbound when terminals 3 and 4 share a node; the AC load and the current probe test for
    // this.
    if (type == kOta && a.T(3) != a.T(4)) a.control2.Bind(circuit, a.T(7), a.T(8), a.T(4), a.T(3));
  }
  if (type == kOscillator) {
    if (!a.Tied(1)) a.ct.Bind(circuit, a.T(1), a.T(8));
    if (!a.Tied(2)) a.rext.Bind(circuit, a.T(2), a.T(8));
  }
  // A diagonal element is requested for each connected terminal, even if no stamp of this device
  // uses it.
  for (int terminal = 1; terminal <= 7; ++terminal) {
    if (!a.Tied(terminal)) circuit.GetMatrixElement(a.T(terminal), a.T(terminal));
  }
  circuit.GetMatrixElement(a.T(8), a.T(8));
}

void BindExpressions(I& a, SimCircuit& circuit) {
  const auto bind = [&](const ExpressionPtr& expression, BoundExpr& bound, const char* place) {
    if (expression) bound = BoundExpr(*expression, a, circuit, {.place = place});
  };
  // Noise densities are bound with the frequency as their free variable, which
  // SpecialFunctionNoise sets before each evaluation.
  const auto bindNoise = [&](const ExpressionPtr& expression, BoundExpr& bound) {
    if (expression) {
      bound = BoundExpr(*expression, a, circuit, {.variable = ExprOperand::Kind::kFreq, .place = "noise density"});
    }
  };
  auto& bound = a.bound;
  bindNoise(a.enExpr, bound.en);
  bindNoise(a.inExpr, bound.in);
  bindNoise(a.incmExpr, bound.incm);
  bind(a.clkoffsetExpr, bound.clkoffset, "expression");
  bind(a.verrExpr, bound.verr, "expression");
  bind(a.cyclesExpr, bound.cycles, "expression");
  bind(a.offsetExpr, bound.offset, "expression");
  bind(a.freqmultExpr, bound.freqmult, "expression");
  bind(a.powerupExpr, bound.powerup, "expression");
  bind(a.foldbackExpr, bound.foldback, "expression");
  bind(a.ibuckExpr, bound.ibuck, "expression");
}

void RecordTopology(const I& a, SimCircuit& circuit) {
  const unsigned type = a.Type();
  Topology& topology = circuit.topology;
  const auto pair = [&](int terminal) {
    if (!a.Tied(terminal)) topology.RecordNodePair(a.T(terminal), a.T(8));
  };
  if (type == kOscillator) {
    pair(1);
    pair(2);
  }
  if (type & (kDigitalGroup | kAmp | kOta | kSampleHold | kModulator | kOscillator)) {
    pair(6);
    pair(7);
  }
  if ((type == kVaristor && Given(a.rlow, 0) > 0) || type == kVaristor || type == kPhaseDetector) pair(7);
}

void SetUpInstance(I& a, SimCircuit& circuit) {
  const unsigned type = a.Type();
  CheckTable(a);
  // Must be noted before the defaults run, since they fill in ic and the difference between given
  // and assumed would be lost.
  a.icGiven = a.ic.has_value();
  a.inputs.enabled = !a.powerupExpr;
  a.muxConductance = NonZero(a.rmux) ? 1 / *a.rmux : 0;
  a.tripTime = NonZero(a.tripdt).value_or(kNever);
  // A zero resistance counts as absent here, so rout can stand in for whichever side the card left
  // open.
  a.rout = NonZero(a.rout);
  a.rlow = NonZero(a.rlow);
  a.rhigh = NonZero(a.rhigh);
  if (a.rout) {
    if (!a.rlow) a.rlow = a.rout;
    if (!a.rhigh) a.rhigh = a.rout;
  }
  if (NonZero(a.trise) && !a.tfall) a.tfall = a.trise;
  if (NonZero(a.tfall) && !a.trise) a.trise = a.tfall;
  // Taken before the output stage overwrites these fields; TypeDefaults puts them back for the
  // types with their own rules.
  const CardLevels card{a.vlow, a.vhigh, a.isource, a.isink, a.rclamp};
  if (Given(a.trise, 0) == 0 && Given(a.tfall, 0) == 0) {
    PlainOutputStage(a);
  } else {
    SlewLimitedOutputStage(a);
  }
  if (type == kTimer || type == kOscillator) a.internalFlag = true;
  if (type == kOscillator && a.Tied(1)) {
    FatalError("%s: Missing connection on the Ct pin on the external oscillator device", a.DisplayName());
  }
  a.position = 0;
  a.total = 0;
  TypeDefaults(a, card, circuit);
  // The distance between the two unloaded output voltages, a side without conductance counting as
  // 0 V. The step control scales its tolerances by it.
  a.swing = std::abs((a.gHigh != 0 ? a.iHigh / a.gHigh : 0) - (a.gLow != 0 ? a.iLow / a.gLow : 0));
  BindStamps(a, circuit);
  // Without ttol the tolerance is infinite, and the timer's test of its edge time cannot fail.
  a.edgeTolerance = NonZero(a.ttol).value_or(kInfinity);
  circuit.states.Allocate(a.state);
  BindExpressions(a, circuit);
  // Comes after the stamps are bound and replaces the conductances and currents of the general
  // output stage.
  if (type == kPhaseDetector) PhaseDetectorDefaults(a);
  if (type == kSpiDac) a.code = 128;
  if (type == kSmbusDac) a.code = 64;
  RecordTopology(a, circuit);
}

}  // namespace

void SpecialFunctionSetup(SpecialFunctionModels& models, SimCircuit& circuit) {
  for (SpecialFunctionModel& model : models.models) {
    model.type = SpecialFunctionTypeBit(model.name);
    if (model.type == 0) FatalError("Unknown special function name: \"%s\"", model.DisplayName());
  }
  ForEachInstance(models, [&](const SpecialFunctionModel&, I& a) { SetUpInstance(a, circuit); });
}

// Linear interpolation over x values in rising order; outside the table the end value holds with
// slope 0. For the points (0, 0), (1, 10) and (2, 30), x = 1.5 gives 20 with slope 20. At x = 1
// the segment on the left applies, with slope 10.
Real TableValue(const std::vector<Real>& table, Real x, Real* slope) {
  if (slope) *slope = 0;
  const size_t pairs = table.size() / 2;
  if (pairs == 0) return 0;
  if (x <= table[0]) return table[1];
  for (size_t k = 1; k < pairs; ++k) {
    const Real x0 = table[2 * k - 2], x1 = table[2 * k];
    if (x <= x1) {
      const Real y0 = table[2 * k - 1], y1 = table[2 * k + 1];
      if (x1 == x0) return y1;
      const Real s = (y1 - y0) / (x1 - x0);
      if (slope) *slope = s;
      return y0 + s * (x - x0);
    }
  }
  return table[2 * pairs - 1];
}

}  // namespace orvane::ORVANE_PRECISION
