// The load of the special-function devices: each type turns its inputs into the states of its two outputs, which one
// output stage then stamps as Norton sources against terminal 8. Here are the edges and latches, the logic types and
// the output stage.
#include "engine/devices/special/special_loader.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Each load builds one short-lived loader per instance and calls Run, which evaluates the device's
// type and then stamps outputs 6 and 7. The evaluation leaves its result in the state record as s6
// and s7, and StampOutput blends the low and high side of the output by these numbers, so the
// logic code never touches the matrix. Logic types pass their new value through Latch where flips
// between iterations must be damped, then through SetLogicOutputs, which applies the delay td.
// What must hold still during the iterations of a time point is compared with the previous point's
// state or kept in the instance.
constexpr unsigned kIcAtOperatingPoint =
    kSrFlop | kDFlop | kAmp | kPhaseDetector | kSpiDac | kSmbusDac | kTimer | kCycle;
constexpr unsigned kLatched = kSchmitt | kSrFlop | kDFlop | kPhaseDetector | kCycle;
// For these types the high clamp acts only while the output state is high and the low clamp only
// while it is low.
constexpr unsigned kSidedClamp = kDelayedEdgeGroup | kCycle;

}  // namespace

void SpecialFunctionLoader::Run() {
  // Read before ResetToIc and the evaluation overwrite st_.logic, because Latch and the hold
  // branches of the flip-flops need the value that this load started from.
  previous_ = LogicOf(st_.logic);
  if (StartingUp() && !(type_ & (kAnd | kOr | kSchmitt))) ResetToIc();
  // The edge bookkeeping and the latch count changes within one time point, so they are cleared on
  // its first iteration and must survive the later ones.
  if (FirstIterationOfPoint()) {
    a_.changedThisPoint = false;
    a_.stateLatched = false;
    if ((type_ & kDelayedEdgeGroup) && Td() != 0) ResolvePendingEdge();
  }
  // An amp is held at its initial condition only if the card gave one; the other types of the
  // group are held in every operating point, at 0 if need be.
  const bool heldAtIc = type_ == kAmp ? a_.icGiven : (type_ & kIcAtOperatingPoint) != 0;
  if (heldAtIc && InOperatingPoint()) {
    HoldAtIc();
  } else {
    Evaluate();
  }
  const bool sided = (type_ & kSidedClamp) != 0;
  StampOutput(6, st_.s6, sided, High(), Low(), a_.total6, st_.clamp6);
  StampOutput(7, st_.s7, sided, High(), Low(), a_.total7, st_.clamp7);
}

void SpecialFunctionLoader::ResetToIc() {
  const int logic = LogicOf(a_.ic.value_or(0));
  // The previous point's record is written as well, so that the first comparison with it finds no
  // false change.
  for (EdgeHistory* edges : {&st_.edges, &c_.states.Previous(st_).edges}) {
    *edges = {.lastTime = Now(),
              .pendingTime = -1,
              .requested = logic,
              .pendingValue = logic,
              .delayed = logic,
              .changeTime = -1,
              .logic = logic};
  }
  for (SpecialFunctionState* state : {&st_, &c_.states.Previous(st_)}) {
    state->logic = state->s7 = a_.ic.value_or(0);
    state->forcedTime = Now();
    state->enable = state->go = 0;
  }
}

void SpecialFunctionLoader::HoldAtIc() {
  const Real ic = a_.ic.value_or(0);
  st_.s7 = st_.logic = ic;
  // Output 6 takes the complement of the thresholded value, while s7 keeps the fraction: an ic of
  // 0.7 gives s7 = 0.7 and s6 = 0.
  st_.s6 = LogicOf(ic) == 0 ? 1 : 0;
  st_.forcedTime = 0;
  if (type_ == kTimer && Floating() && !a_.Tied(6) && a_.maxon.value_or(0) != 0 && a_.minoff.value_or(0) != 0) {
    st_.s6 = -1;
  }
  const int logic = LogicOf(ic);
  st_.edges.requested = st_.edges.pendingValue = st_.edges.delayed = st_.edges.logic = logic;
  if (type_ == kPhaseDetector) a_.phaseState = 0;
}

// A negative pendingTime means that no edge is under way. An edge is dated half way between two
// time points: between 10 ns and 12 ns it counts as 11 ns, and with td = 5 ns the delayed value
// follows at 16 ns.
void SpecialFunctionLoader::ResolvePendingEdge() {
  EdgeHistory& e = st_.edges;
  const Real now = Now();
  if (e.pendingTime < 0) {
    if (e.requested != e.delayed) {
      e.pendingValue = e.requested;
      e.pendingTime = (now + e.lastTime) / 2;
      if (Td() - now + e.pendingTime <= 0) {
        e.pendingTime = -1;
        e.delayed = e.requested;
      }
    }
  } else if (Td() - now + e.pendingTime <= 0) {
    // If the request has turned round since the edge was queued, the edge is dropped and the
    // output stays as it was.
    if (e.pendingValue == e.requested) e.delayed = e.requested;
    e.pendingTime = -1;
  }
}

int SpecialFunctionLoader::DelayEdge(int logic) {
  EdgeHistory& e = st_.edges;
  if (Td() == 0) {
    // Without a delay the output follows at once, so a change while iterating calls for one more
    // iteration with the new output.
    if (Floating() && logic != previous_) w_.ReportNonConvergence();
    e.requested = e.delayed = logic;
    return logic;
  }
  if (c_.InMode(kModeDc) || c_.InMode(kModeInitJunction)) {
    e.pendingTime = e.changeTime = -1;
    e.requested = e.pendingValue = e.delayed = logic;
    a_.saved = e;
    // A DC solution has no edges under way; three points of history are levelled so that the
    // transient starts from a settled past.
    for (int age = 1; age <= 3; ++age) c_.states.Previous(st_, age).edges = e;
    return logic;
  }
  if (logic != e.requested) {
    if (!a_.changedThisPoint) {
      // Kept so that a second flip in the same time point can undo the first, including its queued
      // or cancelled edge.
      a_.saved = e;
      if (e.pendingTime < 0) {
        e.requested = e.pendingValue = logic;
        e.pendingTime = (c_.states.Previous(st_).edges.lastTime + Now()) / 2;
        // With td below half the step the edge is already due: from 10 ns to 12 ns with td = 0.5
        // ns, 11 + 0.5 − 12 is negative, and the output switches in this very iteration.
        if (e.pendingTime + Td() - Now() <= 0) {
          e.pendingTime = -1;
          e.delayed = logic;
          w_.ReportNonConvergence();
        }
      } else {
        // The input went back before the queued edge came out, so a pulse shorter than td
        // vanishes.
        e.pendingTime = -1;
      }
      a_.changedThisPoint = true;
    } else {
      a_.changedThisPoint = false;
      e = a_.saved;
    }
  }
  e.requested = logic;
  return e.delayed;
}

// The first change in a time point is recorded with its reason. If a later iteration gives another
// reason, the latch opens, another iteration is requested and the opposite of the new value is
// returned. A set that takes the flop from 0 to 1 and then disappears arrives here as a hold of 1,
// and the result falls back to 0.
int SpecialFunctionLoader::Latch(int logic, unsigned reason) {
  if (!(type_ & kLatched) || (type_ == kSchmitt && c_.InMode(kModeDc))) return logic;
  if (!a_.stateLatched) {
    if (logic != previous_) {
      a_.stateLatched = true;
      a_.latchReason = reason;
    }
    return logic;
  }
  if (reason == a_.latchReason) return logic;
  a_.stateLatched = false;
  w_.ReportNonConvergence();
  return 1 - logic;
}

void SpecialFunctionLoader::SetLogicOutputs(int logic) {
  // Set before DelayEdge, whose DC branch copies the whole edge record into the older points.
  st_.edges.logic = logic;
  const int delayed = DelayEdge(logic);
  st_.logic = logic;
  st_.s7 = delayed;
  st_.s6 = 1 - delayed;
}

void SpecialFunctionLoader::Evaluate() {
  switch (type_) {
    case kAnd: return Gate(All());
    case kOr: return Gate(Any());
    // Exactly one high input gives 1; this is not parity, so three high inputs give 0.
    case kXor: return Gate(Count() == 1 ? 1 : 0);
    case kSchmitt: return Schmitt();
    case kSrFlop: return SrFlop();
    case kDFlop: return DFlop();
    case kSwitchyard: return Switchyard();
    case kAmp: return Amp();
    case kOta: return Ota();
    case kVaristor: return Varistor();
    case kSampleHold: return SampleHold();
    case kModulator: return Modulator();
    case kPhaseDetector: return PhaseDetector();
    case kCounter: return Counter();
    case kDac5: return Dac5();
    case kSpiDac: return SpiDac();
    case kSmbusDac: return SmbusDac();
    case kTimer: return Timer();
    case kOscillator: return Oscillator();
    case kCycle: return Cycle();
    default: break;
  }
}

// Tied inputs are skipped, so a gate with no connected input yields 1 here, but 0 in Any.
int SpecialFunctionLoader::All() const {
  for (int k = 1; k <= 5; ++k) {
    if (!a_.Tied(k) && !IsHigh(k)) return 0;
  }
  return 1;
}

int SpecialFunctionLoader::Any() const {
  for (int k = 1; k <= 5; ++k) {
    if (IsHigh(k)) return 1;
  }
  return 0;
}

int SpecialFunctionLoader::Count() const {
  int count = 0;
  for (int k = 1; k <= 5; ++k) count += IsHigh(k) ? 1 : 0;
  return count;
}

void SpecialFunctionLoader::Gate(int logic) {
  if (a_.icGiven && InOperatingPoint()) logic = LogicOf(*a_.ic);
  SetLogicOutputs(logic);
}

// Between the two thresholds st_.enable keeps its value. With vt = 2.5 and vh = 0.125 it rises at
// 2.625 V, falls at 2.375 V and holds in between.
void SpecialFunctionLoader::Schmitt() {
  const Real x = V(1) - V(2);
  const Real vt = a_.vt.value_or(0);
  const Real vh = a_.vh.value_or(0);
  unsigned reason = kHold;
  if (x >= vt + vh) {
    st_.enable = 1;
    reason = kSet;
  } else if (x <= vt - vh) {
    st_.enable = 0;
    reason = kReset;
  }
  if (a_.icGiven && InOperatingPoint()) st_.enable = *a_.ic;
  SetLogicOutputs(Latch(LogicOf(st_.enable), reason));
}

void SpecialFunctionLoader::SrFlop() {
  const bool set = IsHigh(1);
  const bool reset = IsHigh(2);
  int logic = previous_;
  unsigned reason = kHold;
  // Reset is tested first and wins when both inputs are high.
  if (reset) {
    logic = 0;
    reason = kReset;
  } else if (set) {
    logic = 1;
    reason = kSet;
  }
  if (!a_.Tied(2)) {
    // The distance of the reset input from its threshold, from which SrFlopSteps predicts the
    // crossing.
    st_.edges.sampleValue = st_.sample = V(2) - a_.ref.value_or(0);
    st_.edges.sampleTime = st_.sampleTime = Now();
  }
  SetLogicOutputs(Latch(logic, reason));
}

void SpecialFunctionLoader::DFlop() {
  const bool data = a_.Tied(1) || IsHigh(1);
  const bool clock = IsHigh(3);
  const bool preset = IsHigh(4);
  const bool clear = IsHigh(5);
  // The clock is compared with the previous point, not the previous iteration, so the edge stays
  // visible through all iterations of its time point.
  const bool edge = clock && !c_.states.Previous(st_).edges.inputLevel;
  st_.edges.inputLevel = clock;
  int logic = previous_;
  unsigned reason = kHold;
  if (!preset && !clear) {
    if (edge) {
      // With the data input wired to output 6, the data changes as soon as the flop toggles. The
      // value seen at the edge is therefore frozen, or the iterations would toggle without end.
      if (a_.T(1) == a_.T(6)) {
        if (a_.toggleMemory < 0 || FirstIterationOfPoint()) a_.toggleMemory = data ? 1 : 0;
        logic = a_.toggleMemory;
        reason = kToggled;
      } else {
        logic = data ? 1 : 0;
        reason = data ? kClockedHigh : kClockedLow;
      }
    } else {
      a_.toggleMemory = -1;
    }
  } else if (clear && !preset) {
    logic = 0;
    reason = kCleared;
  } else if (preset && !clear) {
    logic = 1;
    reason = kPreset;
  }
  SetLogicOutputs(Latch(logic, reason));
}

void SpecialFunctionLoader::Switchyard() {
  const int logic = IsHigh(1) ? 1 : 0;
  if (Floating() && logic != previous_) w_.ReportNonConvergence();
  st_.logic = logic;
  st_.edges.requested = logic;
  st_.edges.logic = logic;
  // The steering comes from the previous point and is changed in SpecialFunctionAccept, so it
  // cannot move while the solver iterates.
  const bool steer = c_.states.Previous(st_).edges.steer != 0;
  st_.s7 = steer ? logic : 0;
  st_.s6 = steer ? 0 : logic;
}

void SpecialFunctionLoader::StampOutput(int terminal, Real s, bool sided, Real high, Real low, Real& total, Real& clampSlot) {
  clampSlot = 0;
  total = 0;
  if (a_.Tied(terminal)) return;
  const ConductanceStamp& stamp = terminal == 6 ? a_.out6 : a_.out7;
  const Real vo = V(terminal);
  if (type_ == kVaristor && terminal == 7) {
    high = varistorLevel_;
    low = -varistorLevel_;
  }
  const Real gc = a_.m * a_.clampConductance;
  if (gc != 0 && (type_ != kVaristor || terminal == 7)) {
    int clamp = 0;
    if (sided) {
      if (s > 0.5 && vo >= high) clamp = 1;
      if (s < 0.5 && vo <= low) clamp = -1;
    } else if (vo >= high) {
      clamp = 1;
    } else if (vo <= low) {
      clamp = -1;
    }
    if (clamp != 0) {
      const Real level = clamp > 0 ? high : low;
      stamp.AddNorton(w_, gc, -level * gc);
      total += gc;
    }
    clampSlot = clamp;
  }
  // With s = 1 the stage is the high side, with s = 0 the low side; analog types use the values
  // between. The unloaded output settles at i / g.
  Real g = a_.gLow + s * (a_.gHigh - a_.gLow);
  Real i = a_.iLow + s * (a_.iHigh - a_.iLow);
  if (type_ == kDac5) {
    g = 1 / a_.resistance;
    i = 0;
  }
  g *= a_.m;
  i *= a_.m;
  stamp.AddNorton(w_, g, -i);
  total += g;
  const Real cout = a_.m * a_.cout.value_or(0);
  if (cout != 0) {
    Charge& charge = terminal == 6 ? st_.q6 : st_.q7;
    const Norton companion = ChargeCompanion(c_, charge, cout * vo, cout, vo);
    stamp.AddNorton(w_, companion.conductance, companion.current);
    // Kept for the current probe of terminal 7; outside a transient the capacitor carries nothing.
    if (terminal == 7) a_.capacitor7 = c_.InMode(kModeTransient) ? companion : Norton{};
  }
}

void SpecialFunctionLoad(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const SpecialFunctionModel&, SpecialFunctionInstance& a) {
    SpecialFunctionLoader(a, circuit, worker).Run();
  });
}

}  // namespace orvane::ORVANE_PRECISION
