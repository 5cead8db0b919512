/*
 * Simulates sources whose voltage or current is an expression of the circuit's unknowns. Each load
 * replaces the expression by its tangent at the present solution, passes that through an output
 * law (transfer, source factor, initial value) and stamps the result. The tangent stays in the
 * source, where the next load, the convergence test and the current probe read it, so a load must
 * come before them. The serial load comes first, for it refreshes what the expressions share. The
 * AC load likewise leaves gains behind for the AC current.
 */
#include "engine/devices/behavioral/behavioral_source.h"

#include "engine/netlist/expression/expr_math.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// A Newton step is shortened when a current grows this much beyond its tangent, as only an exponential does.
constexpr Real kRunawayGrowth = 100;
// For exp(k * x) the slope times the move, divided by the value, is k times the move: the number
// of e-foldings. A cubic that starts from zero gives just 3, so it stays below this bound.
constexpr Real kRunawayEFoldings = 10;
constexpr Real kHarmlessCurrent = 0.01;  // A
constexpr int kMostBisections = 60;

constexpr Real kFirstPowerShare = 1e-6;

// A source that drives a current has no branch unknown, and answers with ground.
Equation BehavioralSourceFindBranch(BehavioralSource& source, SimCircuit& circuit) {
  return source.DrivesVoltage() ? source.voltage.MakeBranch(source, circuit) : kGround;
}

void BehavioralSourceFixedLoad(BehavioralSources& sources, SimCircuit&, WorkerThreadRecord& worker) {
  ForEachInstance(sources, worker, [&](const DeviceModel&, const BehavioralSource& source) {
    source.DrivesVoltage() ? source.voltage.AddFixed(worker) : source.shunt.AddFixed(worker);
  });
}

// Before the threads share the instances out: the shared temporaries, and what other devices carry.
void BehavioralSourceSerialLoad(BehavioralSources& sources, SimCircuit& circuit, WorkerThreadRecord& worker) {
  BoundExpr::RefreshSharedTemporaries(circuit);
  ForEachInstance(sources, worker,
                  [&](const DeviceModel&, BehavioralSource& source) { source.expr.ReadDeviceCurrents(circuit); });
}

// The expression's value as the last load's tangent has it.
Real TangentValue(const BehavioralSource& source, const std::vector<Real>& solution) {
  // With x * x last evaluated at 2, value and slope are both 4, so a solution of 2.1 gives 4.4
  // where the expression itself gives 4.41.
  Real value = source.value;
  for (const BehavioralTerm& term : source.terms) value += term.slope * (solution[term.equation] - term.point);
  return value;
}

// Like the limiting of a junction: on the way from the last point to the new one, finds where the current is about
// what the tangent promised. Returns whether it did, with the expression evaluated there.
bool LimitRunawayCurrent(BehavioralSource& source, const SimCircuit& circuit, Real& value) {
  // Currents under 1 A return here, before the tangent is worked out.
  if (std::abs(value) < kRunawayGrowth * kHarmlessCurrent) return false;
  // The source still holds the last load's value, points and slopes, since the caller overwrites
  // them only after this call. The factor of 2 leaves room for ordinary growth.
  const Real promised = Max(2 * MaxMagnitude(TangentValue(source, circuit.solution), source.value), kHarmlessCurrent);
  if (std::abs(value) < kRunawayGrowth * promised) return false;
  ExprEvaluator<Real>& evaluator = source.expr.evaluator;
  Real rise = 0;
  for (const BehavioralTerm& term : source.terms) {
    rise += evaluator.Derivative(term.operand) * (circuit.solution[term.equation] - term.point);
  }
  // `rise` takes the slopes at the new point, so the caller must have evaluated the derivatives
  // already. A value near the largest that an expression can give is limited whatever its shape.
  if (!(rise / value > kRunawayEFoldings) && std::abs(value) < kLargestExprValue / kRunawayGrowth) return false;

  Real low = 0;
  Real high = 1;
  // `low` is a share of the way where the current is still below the promise, `high` one where it
  // is not. The search stops between one and three times the promise: for 0.02 A, anywhere from
  // 0.02 A to just under 0.06 A. Where the expression jumps over that window, the bound on the
  // rounds ends it.
  for (int round = 0; round < kMostBisections; ++round) {
    const Real share = (low + high) / 2;
    for (const BehavioralTerm& term : source.terms) {
      evaluator.Operand(term.operand) = std::lerp(term.point, circuit.solution[term.equation], share);
    }
    value = source.expr.EvaluateAsSet(circuit);
    if (std::abs(value) >= promised && std::abs(value) < 3 * promised) break;
    (std::abs(value) < promised ? low : high) = share;
  }
  // The operands now lie at the shortened point, and the slopes must belong to the same point as
  // the value.
  evaluator.EvaluateDerivatives();
  return true;
}

void LineariseExpression(BehavioralSource& source, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  ExprEvaluator<Real>& evaluator = source.expr.evaluator;
  Real value = source.expr.EvaluateShared(circuit);
  evaluator.EvaluateDerivatives();
  // Limiting needs a tangent from an earlier iteration to compare with, hence not in the first
  // one.
  const bool mayLimit = !source.DrivesVoltage() && !source.noJacobian && circuit.newtonIteration > 0 &&
                        circuit.InMode(kModeInitFix | kModeInitFloat);
  // A limited tangent belongs to a point that is not the solution, so the iteration cannot count
  // as converged.
  if (mayLimit && LimitRunawayCurrent(source, circuit, value)) worker.ReportNonConvergence();
  source.value = value;
  for (BehavioralTerm& term : source.terms) {
    // Read back from the evaluator and not from the solution, because limiting may have moved the
    // operands.
    term.point = evaluator.Operand(term.operand);
    term.slope = evaluator.Derivative(term.operand);
  }
}

// How far a source with an initial value has let go of it: not at all in the operating point, and then over the
// start-up interval.
Real ReleasedShare(const SimCircuit& circuit) {
  // The ramp is centred on the interval's end: with an interval of 2 us the share is 0 up to 1 us,
  // 0.5 at 2 us, and 1 from 3 us on.
  if (circuit.InMode(kModeTransient)) return Clamp(circuit.time / circuit.startupInterval - Real{0.5}, 0, 1);
  return circuit.InMode(kModeDcOp | kModeTransientOp | kModeInitJunction) ? 0 : 1;
}

Linearised OutputLaw(BehavioralSource& source, const SimCircuit& circuit) {
  // The law is a straight line, gain * value + offset; without a transfer it passes the value
  // through.
  Linearised law = source.transfer ? source.transfer->Linearise(circuit) : Linearised{1, 0};
  law.gain *= circuit.sourceFactor;
  // A power is drawn at a high voltage or at a low one. Starting almost unloaded leads to the high one.
  if (source.powerExpr && circuit.InMode(kModeInitJunction) && !circuit.InMode(kModeUseIc))
    law.gain *= kFirstPowerShare;
  if (!source.ic) return law;
  const Real released = ReleasedShare(circuit);
  // Blends the law with the initial value: gain 2, offset 0, an initial value of 5 and a share of
  // 0.25 give gain 0.5 and offset 3.75. At share 0 the gain vanishes, and the terms stamp nothing
  // but zeros.
  return {released * law.gain, released * law.offset + (1 - released) * *source.ic};
}

void BehavioralSourceLoad(BehavioralSources& sources, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(sources, worker, [&](const DeviceModel&, BehavioralSource& source) {
    LineariseExpression(source, circuit, worker);
    source.output = OutputLaw(source, circuit);
    // The state keeps the output itself, which the truncation pass compares with the previous
    // point. `constant` goes on to become what the tangent gives with all unknowns at zero: for x
    // * x at 3 with gain 1, it is 9 - 6 * 3 = -9, and the stamp of 6 brings back 9 at x = 3.
    Real constant = circuit.states[source.state] = source.output.At(source.value);
    for (const BehavioralTerm& term : source.terms) {
      const Real gain = source.output.gain * term.slope;
      term.stamp.Add(worker, gain);
      constant -= gain * term.point;
    }
    if (source.DrivesVoltage()) {
      worker.AddRhs(source.voltage.Branch(), constant);
    } else {
      worker.AddCurrent(source.nodes[0], source.nodes[1], constant);
    }
  });
}

// The new solution must give what the solve took the source to be.
void BehavioralSourceConvergenceTest(BehavioralSources& sources, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const RunOptions& options = circuit.options;
  ForEachInstance(sources, worker, [&](const DeviceModel&, BehavioralSource& source) {
    // `circuit.rhs` holds the new solution here. Both values pass through the output law of the
    // last load, so they differ only by the expression's curvature since then.
    const Real assumed = source.output.At(TangentValue(source, circuit.rhs));
    const Real actual = source.output.At(source.expr.Evaluate(circuit, circuit.rhs));
    const Real floor = source.DrivesVoltage() ? options.vntol : options.abstol;
    if (std::abs(actual - assumed) > options.reltol * MaxMagnitude(actual, assumed) + floor)
      worker.ReportNonConvergence();
  });
}

// A step longer than tripdt must change the output by less than tripdv.
void BehavioralSourceTruncError(BehavioralSources& sources, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const Real step = circuit.integrator.step;
  ForEachInstance(sources, worker, [&](const DeviceModel&, const BehavioralSource& source) {
    if (source.transfer || source.tripVoltage <= 0 || source.tripTime <= 0) return;
    const Real& output = circuit.states[source.state];
    const Real change = std::abs(output - circuit.states.Previous(output));
    if (4 * change < source.tripVoltage) return;
    // The step at which the same rate of change would give 90 % of the trip voltage.
    const Real allowed = Real{0.9} * step * source.tripVoltage / change;
    if (change >= source.tripVoltage && step > source.tripTime) {
      // At most half the step just taken: with a step of 4 ns, a trip voltage of 1 V and a trip
      // time of 1 ns, a change of 2 V allows 1.8 ns, while a change of 1 V would allow 3.6 ns and
      // is cut to 2 ns.
      worker.LimitStep(Min(Max(allowed, source.tripTime), step / 2));
    } else {
      // The present step stands, and only the next one is bounded, never below the trip time.
      worker.LimitNextStep(Max(allowed, source.tripTime));
    }
  });
}

void BehavioralSourceAccept(BehavioralSources& sources, SimCircuit& circuit) {
  ForEachInstance(sources, [&](const DeviceModel&, BehavioralSource& source) {
    if (source.transfer) {
      // Read again, so that the value handed to the transfer belongs to the accepted point. The
      // transfer takes it before the expression accepts the point itself.
      source.expr.ReadDeviceCurrents(circuit);
      source.transfer->Accept(circuit, source.expr.Evaluate(circuit));
    }
    source.expr.Accept(circuit);
  });
}

void BehavioralSourceAcLoad(BehavioralSources& sources, SimCircuit& circuit) {
  std::vector<Complex> gains;
  ForEachInstance(sources, [&](const DeviceModel&, BehavioralSource& source) {
    source.DrivesVoltage() ? source.voltage.AddAc() : source.shunt.AddAc();
    // The vector serves all sources in turn. Gains are indexed by operand, which is why each term
    // looks up its own.
    gains.resize(source.expr.OperandCount());
    source.expr.evaluator.SmallSignalGains(circuit.omega, gains);
    const Complex response = source.transfer ? source.transfer->Response(circuit.omega) : 1;
    for (BehavioralTerm& term : source.terms) {
      term.acGain = response * gains[term.operand];
      term.stamp.AddAc(term.acGain);
    }
  });
}

void BehavioralSourceNoise(BehavioralSources& sources, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(sources, [&](const DeviceModel&, const BehavioralSource& source) {
    const Real conductance = source.shunt.Conductance();
    // A stepped run lists the shunt even at zero conductance, so there the list of noise sources
    // does not depend on its value.
    if (source.DrivesVoltage() || (conductance == 0 && !circuit.run.IsStepped())) return;
    noise.AddSource(source,
                    noise.ThermalNoiseDensity(source.nodes[0], source.nodes[1], conductance, circuit.temperature));
  });
}

// Takes the first probe of the capacitor's type as its current. The source must have a capacitor,
// which both callers check.
const PowerProbe& CapacitorProbe(const BehavioralSource& source) {
  return source.capacitor->model->type->probes.front();
}

Real BehavioralSourceCurrent(const BehavioralSource& source, const SimCircuit& circuit) {
  if (source.DrivesVoltage()) return circuit.solution[source.voltage.Branch()];
  // Uses the tangent and not the expression, since that is the current the solved equations
  // contain. The shunt and the capacitor count as part of the source.
  const Real current = source.output.At(TangentValue(source, circuit.solution)) + source.shunt.Current(circuit);
  return source.capacitor ? current + CapacitorProbe(source).current(*source.capacitor, circuit) : current;
}

Complex BehavioralSourceAcCurrent(const BehavioralSource& source, const SimCircuit& circuit) {
  if (source.DrivesVoltage()) return circuit.acSolution[source.voltage.Branch()];
  Complex current = source.shunt.AcCurrent(circuit);
  // These gains are from the last AC load, so that must have run at the same frequency.
  for (const BehavioralTerm& term : source.terms) current += term.acGain * circuit.acSolution[term.equation];
  return source.capacitor ? current + CapacitorProbe(source).acCurrent(*source.capacitor, circuit) : current;
}

}  // namespace

// Binds the functions above to the device kind. Probe and dissipation share one current function
// and one pair of terminals, so the reported power agrees with the reported current and voltage.
DeviceType BehavioralSourceType() {
  return {
      .kind = DeviceKind::kBehavioralSource,
      .makeList = BehavioralSources::Make,
      .instanceParams = BehavioralSourceParams(),
      .setup = BehavioralSourceSetup,
      .checkTopology = BehavioralSourceWarnDangling,
      .isNonlinear = AlwaysNonlinear,
      .fixedLoad = BehavioralSourceFixedLoad,
      .serialLoad = BehavioralSourceSerialLoad,
      .load = BehavioralSourceLoad,
      .convergenceTest = BehavioralSourceConvergenceTest,
      .truncError = BehavioralSourceTruncError,
      .accept = BehavioralSourceAccept,
      .acLoad = BehavioralSourceAcLoad,
      .noise = BehavioralSourceNoise,
      .findBranch = BehavioralSourceFindBranch,
      .probes = {{"I", BehavioralSourceCurrent, BehavioralSourceAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{BehavioralSourceCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
