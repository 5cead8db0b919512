// The special-function devices between loads: time steps that land on their edges, the history of accepted points,
// the small-signal model, the noise of the ota, the convergence test and the probes.
#include <cmath>

#include "engine/devices/special/special_function.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using I = SpecialFunctionInstance;

// Around the loads, this code steers the time axis and reads results back.
// SpecialFunctionTruncError shortens steps so that points fall on predicted edges, the convergence
// test rejects a logic change found with too long a step, and SpecialFunctionAccept moves
// counters, steering and edge history on once a point is final. The predictions use samples and
// times that the loads left in the state history. The AC load, the noise and the probes rely on
// the conductances and gains of the last load, so they need a solved operating point first.
constexpr unsigned kTransitionLimited =
    kAnd | kOr | kSchmitt | kXor | kSrFlop | kDFlop | kSwitchyard | kCounter | kTimer | kOscillator | kCycle;
// Unlike the set above, this leaves out the switchyard and the counter: their output transitions
// limit the step, but a change of their logic is not tested against it.
constexpr unsigned kLogicTested = kAnd | kOr | kSchmitt | kXor | kSrFlop | kDFlop | kTimer | kOscillator | kCycle;
constexpr Real kNever = 1e308;

bool LogicOfState(Real value) { return value > 0.5; }

bool InTrouble(const SimCircuit& circuit) { return circuit.InMode(kModeDc) || circuit.InMode(kModeInitJunction); }

// Holds the step while an output is between its 10 % and 90 % levels.
void LimitTransition(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  if (!(a.tripTime < kNever)) return;
  // Output 7 is watched, or output 6 if 7 is tied. Between 0 V and 5 V the step is held while the
  // output lies between 0.5 V and 4.5 V.
  const int terminal = a.Tied(7) ? 6 : 7;
  if (a.Tied(terminal)) return;
  const Real high = a.vhigh.value_or(1), low = a.vlow.value_or(0);
  const Real v = a.V(circuit, terminal);
  const Real margin = 0.1 * (high - low);
  if (v > low + margin && v < high - margin) worker.LimitStep(a.tripTime);
}

// The time until a sampled quantity reaches `target`, from its present value and that of two points back.
std::optional<Real> Extrapolate(Real now, Real nowTime, Real before, Real beforeTime, Real target) {
  // A zero time marks a sample that was not yet taken, and equal samples have no slope. From 1 V
  // at 8 us to 0.4 V at 10 us, a target of 0 is reached 1.33 us later; a quantity moving away from
  // its target gives no prediction.
  if (beforeTime == 0 || now == before) return std::nullopt;
  const Real rate = (nowTime - beforeTime) / (now - before);
  const Real time = (target - now) * rate;
  return time > 0 ? std::optional(time) : std::nullopt;
}

void LimitByCharges(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker, const ChargeTolerances& tol) {
  const SpecialFunctionState& st = StateOf(a, circuit);
  if (!a.Tied(6)) TruncationTimestep(st.q6, circuit, worker, tol);
  if (!a.Tied(7)) TruncationTimestep(st.q7, circuit, worker, tol);
}

// Three accepted points with the same logic value mean that no edge lies between the samples, so a
// straight line through them makes sense. The nonzero sample time shows that the history goes back
// far enough.
bool ThreeAgree(const SpecialFunctionState& st, const SimCircuit& circuit) {
  const SpecialFunctionState& one = circuit.states.Previous(st);
  const SpecialFunctionState& two = circuit.states.Previous(st, 2);
  const SpecialFunctionState& three = circuit.states.Previous(st, 3);
  return LogicOfState(one.logic) == LogicOfState(two.logic) && LogicOfState(two.logic) == LogicOfState(three.logic) &&
         three.sampleTime != 0;
}

void TimerSteps(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const SpecialFunctionState& st = StateOf(a, circuit);
  const Real t = circuit.time;
  // The time of the last logic change, which SpecialFunctionAccept carries from point to point.
  // The on and off times below count from it.
  const Real tc = circuit.states.Previous(st).edges.changeTime;
  const RunOptions& options = circuit.options;
  if (a.cout.value_or(0) != 0 && !a.Tied(7)) {
    TruncationTimestep(st.q7, circuit, worker, {0.002, options.abstol, options.chgtol});
  }
  const SpecialFunctionState& two = circuit.states.Previous(st, 2);
  if (st.logic <= 0.5) {
    const Real off = a.Tied(2) ? a.minoff.value_or(0) * a.inputs.frequency : a.inputs.offTime;
    const bool go = a.Tied(1) || ((a.V(circuit, 1) > a.vtgo.value_or(0)) != a.invgo);
    const bool burstAllows = a.Tied(4) || st.enable >= 0.5;
    if (off > 0 && std::isfinite(off) && go && burstAllows) {
      // Two limits work together: no step above a tenth of the off time, and a point right at its
      // end. With 2 us off since 10 us, at 11.5 us the step is at most 0.2 us and the next one at
      // most 0.5 us.
      worker.LimitStep(0.1 * off);
      if (tc + off - t > 1e-9) worker.LimitNextStep(tc + off - t);
    }
  } else {
    const Real minon = a.minon.value_or(0);
    const Real remaining = minon > 0 && std::isfinite(minon) ? tc + minon - t : 0;
    Real predicted = kInfinity;
    if (!a.Tied(3) && ThreeAgree(st, circuit) && circuit.states.Previous(st).logic > 0.5) {
      // The sample has reached zero within the voltage tolerance, so there is no crossing left to
      // predict and the rest of the minimum on-time sets the step.
      if (-st.sample <= options.vntol) {
        if (remaining > 1e-9) worker.LimitNextStep(remaining);
      } else if (auto when = Extrapolate(st.sample, st.sampleTime, two.sample, two.sampleTime, 0)) {
        predicted = *when;
      }
    }
    const Real maxon = a.maxon.value_or(0);
    if (maxon > 0 && std::isfinite(maxon)) {
      worker.LimitStep(0.1 * maxon);
      // The end of the maximum on-time caps the prediction, and it also serves when no crossing
      // can be predicted.
      if (tc + maxon - t > 1e-9) predicted = Min(predicted, tc + maxon - t);
    }
    // A crossing that falls inside the remaining minimum on-time sets no limit: with 0.6 us left,
    // one expected in 0.3 us is passed over.
    if (predicted > remaining) worker.LimitNextStep(predicted);
  }
  if (!a.Tied(4) && ThreeAgree(st, circuit) && st.enable < 0.5) {
    // While the burst input holds the timer off, the threshold that enables it again is the upper
    // one, or the lower one if the input is inverted.
    const Real target = a.invburst ? a.vt.value_or(0) - a.vh.value_or(0) : a.vt.value_or(0) + a.vh.value_or(0);
    if (std::abs(target - st.sample2) > options.vntol) {
      if (auto when = Extrapolate(st.sample2, st.sampleTime, two.sample2, two.sampleTime, target); when && *when > 1e-9)
        worker.LimitNextStep(*when);
    }
  }
}

void OscillatorSteps(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const SpecialFunctionState& st = StateOf(a, circuit);
  const SpecialFunctionState& accepted = circuit.states.Previous(st);
  const SpecialFunctionState& two = circuit.states.Previous(st, 2);
  if (ThreeAgree(st, circuit)) {
    // In the high state the capacitor heads for the lower threshold, in the low state for the
    // upper one; the defaults are 1.0 V and 1.7 V.
    const Real target = accepted.logic > 0.5 ? a.capLower : a.capUpper;
    if (std::abs(target - accepted.sample) > circuit.options.vntol) {
      if (auto when = Extrapolate(accepted.sample, accepted.sampleTime, two.sample, two.sampleTime, target)) {
        // Closer crossings are ignored, so the predictions cannot shrink the step towards nothing
        // at the threshold itself.
        if (*when > 2e-10) worker.LimitNextStep(*when);
      }
    }
  }
  if (a.cout.value_or(0) != 0)
    LimitByCharges(a, circuit, worker, {0.002, circuit.options.abstol, circuit.options.chgtol});
}

void CycleSteps(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const SpecialFunctionState& st = StateOf(a, circuit);
  const SpecialFunctionState& accepted = circuit.states.Previous(st);
  const SpecialFunctionState& two = circuit.states.Previous(st, 2);
  const bool pastMinimum = circuit.time - st.forcedTime > a.minon.value_or(0);
  // A crossing matters only while the output is on, after the minimum on-time and with the sample
  // still below zero.
  if (st.logic > 0.5 && pastMinimum && ThreeAgree(st, circuit) && accepted.sample < 0) {
    if (auto when = Extrapolate(accepted.sample, accepted.sampleTime, two.sample, two.sampleTime, 0)) {
      if (*when > 2e-10) worker.LimitNextStep(*when);
    }
  }
  if (a.cout.value_or(0) != 0)
    LimitByCharges(a, circuit, worker, {0.002, circuit.options.abstol, circuit.options.chgtol});
}

void ModulatorSteps(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const EdgeHistory& edges = StateOf(a, circuit).edges;
  if (edges.omega == 0) return;
  // A step of 0.2 radian, about 31 steps per period. At zero frequency there is no period to
  // resolve, hence the early return.
  const Real base = std::abs(0.2 / edges.omega);
  if (!a.Tied(6) && !a.Tied(7)) {
    if (base > 1e-10) worker.LimitStep(base);
  } else if (!a.Tied(7)) {
    // With a single output the step may grow to four times the base, 0.8 radian, where the cosine
    // peaks, and shrinks to the base where it is zero. With both outputs in use there is no such
    // stretch, because sine and cosine do not peak together.
    const Real step = base * (1 + 3 * std::abs(std::cos(edges.phase)));
    if (step > 1e-12) worker.LimitStep(step);
  } else if (!a.Tied(6)) {
    const Real step = base * (1 + 3 * std::abs(std::sin(edges.phase)));
    if (step > 1e-12) worker.LimitStep(step);
  }
}

// Predicts when the reset input reaches its threshold, which is where the sample is zero. It needs
// a rise of more than 1e-4 V over more than 1e-8 s. From −0.3 V to −0.1 V in 1 us, the crossing is
// expected 0.5 us ahead.
void SrFlopSteps(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const SpecialFunctionState& st = StateOf(a, circuit);
  if (!a.areset || st.logic <= 0.5 || a.Tied(2)) return;
  const EdgeHistory& two = circuit.states.Previous(st, 2).edges;
  const Real v = st.sample, t = st.sampleTime, w = two.sampleValue, u = two.sampleTime;
  if (u == 0 || !(v - w > 1e-4) || !(t - u > 1e-8)) return;
  const Real predicted = -v * (t - u) / (v - w);
  if (predicted > 1e-9) worker.LimitNextStep(predicted);
}

void TypeSteps(const I& a, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const unsigned type = a.Type();
  const Real cout = a.cout.value_or(0);
  switch (type) {
    case kAmp:
      if (cout != 0) TruncationTimestep(StateOf(a, circuit).q7, circuit, worker);
      return;
    // Breaks instead of returning, so that the flop also gets the charge limits after the switch;
    // the types that return have limits of their own.
    case kSrFlop: SrFlopSteps(a, circuit, worker); break;
    case kModulator: return ModulatorSteps(a, circuit, worker);
    case kTimer: return TimerSteps(a, circuit, worker);
    case kOscillator: return OscillatorSteps(a, circuit, worker);
    case kCycle: return CycleSteps(a, circuit, worker);
    default: break;
  }
  // The tolerances follow the size of the output: a swing of 5 V with 1 nF gives 2e-5 for the
  // current and 2e-14 for the charge.
  if (cout != 0) LimitByCharges(a, circuit, worker, {0.002, 4e-6 * a.swing, 4e-6 * a.swing * cout});
}

}  // namespace

void SpecialFunctionTruncError(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const SpecialFunctionModel&, const I& a) {
    const unsigned type = a.Type();
    if (type & kTransitionLimited) LimitTransition(a, circuit, worker);
    const EdgeHistory& edges = StateOf(a, circuit).edges;
    const Real td = a.td.value_or(0);
    if ((type & kDelayedEdgeGroup) && td != 0 && edges.pendingTime > 0) {
      // The time left until the delayed edge comes out, counted from the moment at which the edge
      // was dated.
      const Real dt = edges.pendingTime + td - circuit.time;
      // A point just before the edge keeps the output's jump as short as the edge's own tolerance.
      if (dt > 0.002 * td) worker.LimitNextStep(dt - 0.001 * td);
      // After the point just before the edge, dt is 0.001 td and fails the test above, so this
      // limit alone brings the next point onto the edge. With td = 1 us and 0.3 us left, the steps
      // end 0.299 us and then 0.3 us ahead.
      if (dt > 0) worker.LimitNextStep(dt);
    }
    TypeSteps(a, circuit, worker);
  });
}

// Runs once a time point is accepted. Counters, steering and phase state move here and not in the
// load, because the load may see the same edge in many iterations.
void SpecialFunctionAccept(SpecialFunctionModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const SpecialFunctionModel&, I& a) {
    SpecialFunctionState& st = circuit.states[a.state];
    EdgeHistory& edges = st.edges;
    const EdgeHistory& accepted = circuit.states.Previous(st).edges;
    const unsigned type = a.Type();
    const Real now = circuit.InMode(kModeTransient) ? circuit.time : 0;
    // Without a change of logic the old change time is carried on; otherwise the value left by the
    // load stands.
    if (type == kTimer && edges.logic == accepted.logic) edges.changeTime = accepted.changeTime;
    edges.lastTime = now;
    // The falling edge turns the steering over, so successive pulses go to outputs 6 and 7 in
    // turn.
    if (type == kSwitchyard && accepted.requested == 1 && edges.requested == 0) edges.steer = !accepted.steer;
    if (type == kSwitchyard && !(accepted.requested == 1 && edges.requested == 0)) edges.steer = accepted.steer;
    if (type == kPhaseDetector && (a.phaseEdges[0] || a.phaseEdges[1])) {
      a.phaseState = static_cast<int>(std::lround(st.logic));
      a.phaseEdges = {};
    }
    if ((type == kCounter || type == kCycle) && circuit.InMode(kModeTransient)) {
      if (a.countingEdge) {
        ++a.total;
        ++a.position;
        // The two types wrap differently. With 4 cycles the counter runs 0, 1, 2, 3, 0, while
        // kCycle runs 1, 2, 3, 4, 1.
        if (type == kCounter && a.position >= a.inputs.cycles) a.position = 0;
        if (type == kCycle && a.position > a.inputs.cycles) a.position = 1;
      }
      // Handled after the count, so a reset wins over an edge at the same point; the running total
      // is not reset.
      if (type == kCounter && a.resetRequest) {
        a.position = 0;
        a.resetRequest = false;
      }
      a.countingEdge = false;
    }
    if (type == kSpiDac || type == kSmbusDac) SerialDacAccept(a, circuit);
    const Real td = a.td.value_or(0);
    if ((type & kDelayedEdgeGroup) && td != 0 && edges.pendingTime >= 0) {
      Real margin = 0;
      const Real ttol = a.ttol.value_or(0);
      if (ttol > 0 && std::isfinite(ttol)) {
        // The breakpoint is set ahead of the edge by the tolerance plus a twentieth of the step.
        // For an edge due at 4 us, with ttol = 10 ns and a step of 100 ns, it falls at 3.985 us.
        margin = ttol + 0.05 * circuit.integrator.step;
      } else if (a.tripTime > 0 && a.tripTime < kNever) {
        margin = 0.3 * a.tripTime;
      }
      const Real when = edges.pendingTime + td - margin;
      // A breakpoint within 10 ns of the present time is not set; the step limits of
      // SpecialFunctionTruncError still apply there.
      if (when - now > 1e-8) circuit.SetBreakpoint(when);
    }
  });
}

void SpecialFunctionConvergenceTest(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // In these modes there is no earlier time point with which a change could be compared.
  if (InTrouble(circuit)) return;
  const Real step = circuit.integrator.step;
  ForEachInstance(models, worker, [&](const SpecialFunctionModel&, const I& a) {
    if (worker.findings.unconverged) return;
    const SpecialFunctionState& st = StateOf(a, circuit);
    const SpecialFunctionState& accepted = circuit.states.Previous(st);
    const bool changed = LogicOfState(st.logic) != LogicOfState(accepted.logic);
    const unsigned type = a.Type();
    bool failed = false;
    if (type == kTimer) {
      // The timer's edge lies somewhere between the two sample times, so their distance bounds its
      // error and is held against the tolerance.
      failed = changed && std::abs(st.sampleTime - accepted.sampleTime) > a.edgeTolerance;
    } else if (type == kPhaseDetector) {
      // The detector's state is rounded instead of thresholded, so that a move between states on
      // the same side of 0.5 counts as a change too.
      failed = std::lround(st.logic) != std::lround(accepted.logic) && a.tripTime < step;
    }
    if (!failed && (type & kLogicTested) && changed) {
      const Real td = a.td.value_or(0);
      // A logic change is refused if the step was too coarse to place it. With td = 100 ns the
      // limit is 180 ns, so a step of 200 ns fails, as does one above the trip time.
      failed = (td != 0 && 1.8 * td < step) || a.tripTime < step;
    }
    if (failed) worker.ReportNonConvergence();
  });
}

// The conductances and gains are those of the last load. total6 and total7 already contain an
// active clamp, while the multiplexer conductance is added on its own.
void SpecialFunctionAcLoad(SpecialFunctionModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const SpecialFunctionModel&, const I& a) {
    const unsigned type = a.Type();
    if (type == kOta || type == kVaristor) {
      a.control1.AddAc(a.gm1);
      if (type == kOta && a.control2.IsBound()) a.control2.AddAc(a.gm2);
      if (type == kOta && a.muxInUse != 0) a.out7.AddAc(a.muxInUse);
    }
    const Real capacitance = a.m * a.cout.value_or(0);
    if (!a.Tied(6)) a.out6.AddAc({a.total6, circuit.omega * capacitance});
    if (!a.Tied(7)) a.out7.AddAc({a.total7, circuit.omega * capacitance});
  });
}

void SpecialFunctionNoise(SpecialFunctionModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const SpecialFunctionModel&, I& a) {
    if (a.Type() != kOta || !(a.enExpr || a.inExpr || a.incmExpr)) return;
    const Real f = noise.frequency;
    const auto density = [&](BoundExpr& expression) {
      if (!expression) return Real{0};
      expression.SetVariable(f);
      return expression.Evaluate(circuit);
    };
    const Real en = density(a.bound.en), in = density(a.bound.in), incm = density(a.bound.incm);
    // The bracket adds the 1/f part: with enk = 1 kHz it is 11 at 100 Hz and close to 1 far above.
    // The input voltage noise is turned into an output current by gm1, squared because powers are
    // added.
    const Real enTerm = (a.enk / f + 1) * Square(a.gm1) * noise.NoiseGainSquared(a.T(7), a.T(8)) * Square(en);
    const Real inTerm = (a.ink / f + 1) * noise.NoiseGainSquared(a.T(1), a.T(2)) * Square(in);
    // The same source drives both inputs, so the two transfers are added as complex numbers before
    // squaring; separate squares would lose their phase relation.
    const Complex common = noise.Transfer(a.T(1), a.T(8)) + noise.Transfer(a.T(2), a.T(8));
    const Real icmTerm = (a.incmk / f + 1) * std::norm(common) * Square(incm);
    noise.AddSources(a, {{".en", enTerm}, {".in", inTerm}, {".icm", icmTerm}});
  });
}

bool SpecialFunctionStateHigh(const I& a, const SimCircuit& circuit) { return StateOf(a, circuit).logic > 0.5; }

bool SpecialFunctionOutputHigh(const I& a, const SimCircuit& circuit) {
  const SpecialFunctionState& st = StateOf(a, circuit);
  // For these two types the output follows enable, so this can differ from
  // SpecialFunctionStateHigh.
  if (a.Type() == kTimer || a.Type() == kOscillator) return st.enable >= 0.5;
  return st.logic > 0.5;
}

// Probes: the currents into the terminals.

// The current of one output's stage at its state s, and of its clamp when `clamp` is set.
Real StageCurrent(const I& a, const SimCircuit& circuit, int terminal, Real s, Real clamp) {
  // Repeats the blend of StampOutput for the present voltage; a change to one needs the same
  // change in the other, or the probes will disagree with the solved circuit.
  Real g = a.gLow + s * (a.gHigh - a.gLow);
  Real i = a.iLow + s * (a.iHigh - a.iLow);
  if (a.Type() == kDac5) {
    g = 1 / a.resistance;
    i = 0;
  }
  if (clamp != 0) {
    g += a.clampConductance;
    i += a.clampConductance * (clamp > 0 ? a.vhigh.value_or(1) : a.vlow.value_or(0));
  }
  return a.m * (g * a.V(circuit, terminal) - i);
}

Real SpecialFunctionCurrentI7(const I& a, const SimCircuit& circuit) {
  if (a.Tied(7)) return 0;
  const SpecialFunctionState& st = StateOf(a, circuit);
  const Real v = a.V(circuit, 7);
  Real current = StageCurrent(a, circuit, 7, st.s7, st.clamp7) + a.capacitor7.CurrentAt(v) + a.muxInUse * v;
  if (a.inputs.enabled) current -= a.m * a.ioffset.value_or(0);
  // The gm1 terms cancel when st.x1 equals V(2) − V(1), so what remains is the effect of inputs
  // that moved away from the stored value.
  if (a.Type() == kOta && a.inputs.enabled) current -= a.gm1 * (a.V(circuit, 2) - a.V(circuit, 1)) - a.gm1 * st.x1;
  return current;
}

Real SpecialFunctionEvalCurrent(const I& a, const SimCircuit& circuit) {
  if (a.Tied(7)) return 0;
  // A device that is not powered up reports its low-side current, whatever the terminal voltage.
  if (!a.inputs.enabled) return a.m * a.iLow;
  const Real v = a.V(circuit, 7);
  // Passes no clamp, so unlike SpecialFunctionCurrentI7 this omits the clamp current; it adds
  // ibuck instead.
  return StageCurrent(a, circuit, 7, StateOf(a, circuit).s7, 0) - a.m * a.ioffset.value_or(0) + a.muxInUse * v +
         a.capacitor7.CurrentAt(v) + a.inputs.ibuck;
}

Real SpecialFunctionCurrentI6(const I& a, const SimCircuit& circuit) {
  if (a.Tied(6)) return 0;
  const SpecialFunctionState& st = StateOf(a, circuit);
  return StageCurrent(a, circuit, 6, st.s6, st.clamp6) + st.q6.current;
}

Real SpecialFunctionCurrentI2(const I& a, const SimCircuit& circuit) {
  if (a.Type() != kOscillator || a.Tied(2)) return 0;
  // The pin behaves as 100 ohms to vextres: at 1.59 V against 1.69 V it gives −1 mA per unit of m.
  return a.m * (0.01 * a.V(circuit, 2) - 0.01 * a.vextres.value_or(0));
}

Real SpecialFunctionCurrentI1(const I& a, const SimCircuit&) {
  return a.Type() == kOscillator && !a.Tied(1) ? -a.capacitorCurrent : 0;
}

Real SpecialFunctionCurrentI8(const I& a, const SimCircuit& circuit) {
  // Terminal 8 is the common return, so its current is the negative sum of the others reported
  // here.
  return -(SpecialFunctionCurrentI7(a, circuit) + SpecialFunctionCurrentI6(a, circuit) +
           SpecialFunctionCurrentI2(a, circuit) + SpecialFunctionCurrentI1(a, circuit));
}

Complex SpecialFunctionAcCurrentI7(const I& a, const SimCircuit& circuit) {
  if (a.Tied(7)) return 0;
  const ComplexVector& v = circuit.acSolution;
  // Has to use the same conductance and capacitance as SpecialFunctionAcLoad, so that the probe
  // agrees with the solved AC system.
  Complex current = Complex(a.total7, circuit.omega * a.m * a.cout.value_or(0)) * v.Between(a.T(7), a.T(8));
  if (a.Type() == kOta) {
    current += a.gm1 * v.Between(a.T(1), a.T(2));
    if (a.control2.IsBound()) current += a.gm2 * v.Between(a.T(4), a.T(3));
    if (a.muxInUse != 0) current += a.muxInUse * v.Between(a.T(7), a.T(8));
  }
  if (a.Type() == kVaristor) current += a.gm1 * v.Between(a.T(1), a.T(2));
  return current;
}

Complex SpecialFunctionAcCurrentI6(const I& a, const SimCircuit& circuit) {
  if (a.Tied(6)) return 0;
  return Complex(a.total6, circuit.omega * a.m * a.cout.value_or(0)) * circuit.acSolution.Between(a.T(6), a.T(8));
}

Complex SpecialFunctionAcCurrentI8(const I& a, const SimCircuit& circuit) {
  return -(SpecialFunctionAcCurrentI6(a, circuit) + SpecialFunctionAcCurrentI7(a, circuit));
}

}  // namespace orvane::ORVANE_PRECISION
