// The controllers of switching regulators among the special-function devices: the timer, the oscillator and the
// cycle-by-cycle controller.
#include <cmath>

#include "engine/devices/special/special_loader.h"

namespace orvane::ORVANE_PRECISION {

// Between vt - vh and vt + vh the slot keeps its value: with vt = 1 and vh = 0.1 it switches at
// 1.1 and 0.9, and 1.0 changes nothing. With vh = 0 and v equal to vt both tests hit and the
// second wins.
void SpecialFunctionLoader::Hysteresis(Real& slot, int terminal, Real vt, Real vh, bool inverted) {
  const Real v = V(terminal);
  if (v >= vt + vh) slot = inverted ? 0 : 1;
  if (v <= vt - vh) slot = inverted ? 1 : 0;
}

Real SpecialFunctionLoader::OffTime() const {
  const Real minoff = a_.minoff.value_or(0) * a_.inputs.frequency;
  if (a_.Tied(2)) return minoff;
  return a_.inputs.offTime;
}

// The on state and its change time come from the accepted point, so each iteration decides from
// the same history. The minimum time is tested first, then maxon, and only then the inputs.
void SpecialFunctionLoader::Timer() {
  const EdgeHistory& accepted = c_.states.Previous(st_).edges;
  const Real F = a_.inputs.frequency;
  // A change is dated to the middle of the step, between the last accepted point and now.
  const Real tm = (Now() + accepted.lastTime) / 2;
  const Real elapsed = tm - accepted.changeTime;
  const bool wasOn = accepted.logic != 0;
  const Real offTime = OffTime();
  const Real x = V(3) - a_.ref.value_or(0);
  st_.sample = x;
  st_.sampleTime = Now();
  if (!a_.Tied(1)) Hysteresis(st_.go, 1, a_.vtgo.value_or(0), a_.vhgo.value_or(0), a_.invgo);
  if (!a_.Tied(4)) Hysteresis(st_.enable, 4, a_.vt.value_or(0), a_.vh.value_or(0), a_.invburst);
  int on = wasOn ? 1 : 0;
  Real changeTime = accepted.changeTime;
  const Real minimum = wasOn ? F * a_.minon.value_or(0) : offTime;
  if (elapsed >= minimum) {
    if (wasOn && a_.maxon.value_or(0) > 0 && elapsed > F * *a_.maxon) {
      on = 0;
      changeTime = tm;
    } else {
      const bool go = a_.Tied(1) || st_.go > 0.5;
      const bool trip = !a_.Tied(3) && x > 0;
      // Burst only blocks a new pulse; one under way is ended by go, trip or maxon.
      const bool burst = !a_.Tied(4) && st_.enable < 0.5;
      st_.sample2 = V(4);
      if (wasOn && (!go || trip)) {
        on = 0;
        changeTime = tm;
      } else if (!wasOn && go && !trip && !burst) {
        on = 1;
        changeTime = tm;
      }
    }
  }
  if (Floating() && on != previous_) w_.ReportNonConvergence();
  st_.edges.changeTime = changeTime;
  st_.edges.logic = on;
  const int delayed = DelayEdge(on);
  st_.logic = on;
  st_.s7 = delayed;
  st_.s6 = 0;
  // The ramp rises from -1 to 1 over the scaled maxon and falls back over the off time: with F = 1
  // and maxon = 10 us, 5 us after turn-on gives 0. The clamp holds -1 when the off state outlasts
  // offTime, and the zero tests guard both divisions.
  if (!a_.Tied(6) && a_.maxon.value_or(0) != 0 && offTime != 0) {
    const Real ramp = on ? 2 * (Now() - changeTime) / (F * *a_.maxon) - 1 : 1 - 2 * (Now() - changeTime) / offTime;
    st_.s6 = Clamp(ramp, Real{-1}, Real{1});
  }
}

void SpecialFunctionLoader::Oscillator() {
  if (c_.InMode(kModeDc)) a_.ct.Add(w_, 10 * c_.options.gmin);
  st_.enable = 1;
  if (!a_.Tied(4)) {
    st_.enable = c_.states.Previous(st_).enable;
    Hysteresis(st_.enable, 4, a_.vt.value_or(0), a_.vh.value_or(0), a_.invburst);
  }
  if (!a_.Tied(5)) {
    Hysteresis(st_.go, 5, a_.vtgo.value_or(0), a_.vhgo.value_or(0), a_.invgo);
    // This zero is stored, so with terminal 4 in use its hysteresis starts from low at the next
    // point.
    if (!(st_.go > 0.5)) st_.enable = 0;
  }
  const bool running = st_.enable >= 0.5;
  const Real foldback = a_.inputs.foldback;
  const Real F = a_.inputs.frequency;
  Real reference = 1;
  if (!a_.Tied(2)) {
    a_.rext.AddNorton(w_, 0.01 * a_.m, -0.01 * a_.m * *a_.vextres);
    reference = 0.01 * (*a_.vextres - V(2));
  }
  const Real vc = V(1);
  const Real upper = a_.capUpper, lower = a_.capLower;
  int discharging = LogicOf(st_.logic);
  Real current = 0;
  const Real scale = std::abs(F * reference);
  if (running) {
    if (vc >= upper) discharging = 1;
    if (vc <= lower) discharging = 0;
    current = discharging ? -scale * *a_.idischarge : scale * std::abs(*a_.icharge);
  } else {
    // A restart above the lower threshold thus resumes in the discharging phase until vc gets down
    // to it.
    discharging = 1;
    current = vc > lower ? -scale * *a_.idischarge * (vc - lower) / (upper - lower) : 0;
  }
  if (foldback > 0 && current > 0) current *= foldback;
  if (foldback < 0 && current < 0) current *= -foldback;
  if (c_.InMode(kModeDcOp | kModeTransientOp)) current = 0;
  InjectInto(1, current);
  a_.capacitorCurrent = a_.m * current;
  st_.sample = vc;
  st_.sampleTime = Now();
  st_.logic = st_.s6 = discharging;
  st_.s7 = 1 - discharging;
}

void SpecialFunctionLoader::Cycle() {
  const EdgeHistory& accepted = c_.states.Previous(st_).edges;
  const Real ramp = a_.clkoffsetExpr ? a_.inputs.clkoffset : V(4);
  const Real error = a_.verrExpr ? a_.inputs.verr : V(5);
  const Real comparison = ramp - error + V(2) - V(3) - a_.vt.value_or(0);
  st_.sample = comparison;
  st_.sampleTime = Now();
  // The edge and the stored level must come from the real clock, before cycles can hold it high
  // below.
  bool clock = IsHigh(1);
  const bool edge = clock && !accepted.inputLevel;
  st_.edges.inputLevel = clock;
  a_.countingEdge = edge;
  const int cycles = a_.inputs.cycles;
  // With cycles = 2, positions 0 and 1 ignore a low clock and position 2 obeys it; -1 ignores it
  // at every position.
  if (a_.cyclesExpr && (cycles > a_.position || cycles == -1)) clock = true;
  a_.resetRequest = comparison > 0;
  const bool set = edge && (comparison <= 0 || a_.forceon);
  int logic = previous_;
  unsigned reason = kHold;
  // The order is the priority: a low clock ends the pulse even within minon, whereas minon masks
  // the comparison.
  if (!clock && !(a_.fullduty && comparison <= 0)) {
    logic = 0;
    reason = kReset;
  } else if (const SpecialFunctionState& accepted = c_.states.Previous(st_);
             accepted.logic > 0.5 && Now() - accepted.forcedTime < a_.minon.value_or(0)) {
    reason = kTimed;
  } else if (set) {
    logic = 1;
    st_.forcedTime = Now();
    st_.edges.changeTime = Now();
    reason = kClockedHigh;
  } else if (comparison >= 0) {
    logic = 0;
    reason = kClockedLow;
  }
  logic = Latch(logic, reason);
  st_.logic = logic;
  st_.edges.logic = st_.edges.requested = st_.edges.delayed = logic;
  st_.s7 = logic;
  st_.s6 = 1 - logic;
}

}  // namespace orvane::ORVANE_PRECISION
