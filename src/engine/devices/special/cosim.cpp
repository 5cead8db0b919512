// The co-simulation device: a 32-terminal element whose behaviour is one of two built-in controllers. Each is a logic
// core that reads terminal voltages, keeps a record of flags, counters and event times, and drives its outputs with
// fixed currents. The record changes only at accepted points; meanwhile the step is held short while it would change.
#include <array>
#include <cmath>

#include "engine/core/device.h"
#include "foundation/text.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kCosimTerminals = 32;
constexpr Real kOutputCurrent = 1e-3;
// Changes of a record are resolved to this step. The truncation check asks for it while a change
// is due, and the convergence test lets a change pass at this step or a shorter one.
constexpr Real kShortestStep = 2e-9;

// The words of a controller, then its event times.
struct ControllerRecord {
  // Both controllers keep their outputs in words 0 to 3, the gate commands behind them in 4 to 7,
  // then clock, phase and kCyc. From word 11 on, a number means different things to the two, so a
  // record must be read only with the constants of its own controller.
  std::array<int, 19> w{};
  std::array<Real, 6> t{};
};

// Words of the first controller.
constexpr int kO1 = 0, kG1 = 4, kClk = 8, kPh = 9, kCyc = 10, kSkip = 11, kOv = 12, kOvt = 13, kW14 = 14;
constexpr int kNeg = 15, kCnt = 16, kMode = 17, kLowV = 18;
constexpr int kTov = 0, kT1 = 1, kTclk = 5;
// Words and times of the second controller that differ.
constexpr int kW11 = 11, kW12 = 12, kLl = 13, kW15 = 15, kCnt2 = 16;
// kKx shares the array of event times but holds no time: it keeps the ramp value K of the moment a
// gate was turned off, which LoadB turns into a current.
constexpr int kTclk2 = 4, kKx = 5;

struct CosimInstance : DeviceInstance {
  std::vector<Equation> moreNodes;
  // Terminals count from 1. Those beyond the room in `nodes` continue in `moreNodes`, so both
  // parts must be filled before anything asks for terminal 32, the reference of all the voltages
  // here.
  Equation Terminal(int k) const { return k <= kTerminals ? nodes[k - 1] : moreNodes[k - kTerminals - 1]; }
  Real V(const SimCircuit& circuit, const std::vector<Real>& solution, int k) const {
    (void)circuit;
    return solution[Terminal(k)] - solution[Terminal(kCosimTerminals)];
  }

  // The record of the last accepted point. The logic reads it and returns a new one; only the
  // set-up and CosimAccept write it, so a rejected point leaves no trace.
  ControllerRecord stored;
};

struct CosimModel;
using CosimModels = ModelList<CosimModel, CosimInstance>;

struct Controller {
  std::string_view name;
  ControllerRecord (*logic)(const CosimInstance&, const SimCircuit&);
  bool (*differs)(const ControllerRecord&, const ControllerRecord&);
  void (*load)(const CosimInstance&, SimCircuit&, WorkerThreadRecord&);
};

struct CosimModel : DeviceModel {
  const Controller* controller = nullptr;
};

// The present time, the time stamp of an event in this step, and the time that has passed since one.
struct Clock {
  Real now, step;
  // An event seen at this point happened somewhere within the step, so it is stamped at the
  // middle. Since() adds half of the present step back: with a 2 ns step, an event stamped now is
  // already 2 ns old. Outside a transient both terms are 0.
  Real Stamp() const { return now - 0.5 * step; }
  Real Since(Real stamp) const { return now - stamp + 0.5 * step; }
};

Clock ClockOf(const SimCircuit& circuit) {
  return {circuit.InMode(kModeTransient) ? circuit.time : 0,
          circuit.InMode(kModeTransient) ? circuit.integrator.step : 0};
}

// The mode, kCyc and the event times survive. The clock word is cleared too, so a clock that is
// high at the next evaluation counts as a new rising edge.
void ClearFlags(ControllerRecord& r) {
  for (const int word : {0, 1, 2, 3, 4, 5, 6, 7, kPh, kSkip, kClk, kCnt, kOv, kOvt, kLowV, kW14, kNeg}) r.w[word] = 0;
}

// A negative argument leaves that gate as it is, so a caller can switch one pair without
// disturbing the other.
void SetGates(ControllerRecord& r, int g1, int g2, int g3, int g4) {
  if (g1 >= 0) r.w[kG1] = g1;
  if (g2 >= 0) r.w[kG1 + 1] = g2;
  if (g3 >= 0) r.w[kG1 + 2] = g3;
  if (g4 >= 0) r.w[kG1 + 3] = g4;
}

// Stamps the turn-on of each command and lets the output follow after its dead time.
void DeadTimes(ControllerRecord& r, const ControllerRecord& s, const Clock& clock, std::array<Real, 4> delays,
               int firstTime) {
  for (int k = 0; k < 4; ++k) {
    if (r.w[kG1 + k] && !s.w[kG1 + k]) r.t[firstTime + k] = clock.Stamp();
    // Turning off is immediate, as the command itself is a factor; only turning on waits. The
    // stamp is set one line earlier, so a fresh command is measured from this step and not from
    // its previous turn-on.
    r.w[kO1 + k] = r.w[kG1 + k] && clock.Since(r.t[firstTime + k]) >= delays[k];
  }
}

ControllerRecord LogicA(const CosimInstance& a, const SimCircuit& circuit) {
  const std::vector<Real>& x = circuit.solution;
  const auto V = [&](int k) { return a.V(circuit, x, k); };
  const Clock clock = ClockOf(circuit);
  const ControllerRecord& s = a.stored;
  ControllerRecord r = s;
  Real d = V(4);
  // Below 0.56 V on terminal 5 the target shrinks in proportion, but not under 0.8 V nor over
  // V(4). With V(5) = 0.28 and V(4) = 2 it is 2.4 * 0.5 = 1.2.
  if (V(5) < 0.56 && V(9) > 2.4) d = Min(Max(2.4 * (V(5) * 1.7857142857142856), Real{0.8}), V(4));
  const auto mode = [&] {
    const int m = V(6) < 0.8 ? 0 : V(6) < V(10) - 0.8 ? 1 : 2;
    if (m != s.w[kMode]) ClearFlags(r);
    r.w[kMode] = m;
  };
  if (V(1) < 0.5) {
    ClearFlags(r);
    mode();
    return r;
  }
  r.w[kClk] = V(2) > 0.5;
  const Real hs = (V(8) - V(7)) * 10.8;
  // The whole pass works with the mode of the last accepted point; a new mode is noted at the end
  // and rules from the next evaluation.
  const int m = s.w[kMode];
  if (!s.w[kClk] && r.w[kClk]) {
    r.t[kTclk] = clock.Stamp();
    // A skip request from the cycle before is honoured only here, so the phase changes on a rising
    // edge of the clock. The gates below are then chosen by the new phase.
    if (s.w[kSkip]) {
      r.w[kPh] = !r.w[kPh];
      r.w[kSkip] = r.w[kLowV] = 0;
    }
    if (r.w[kPh]) {
      if (m == 1) {
        r.w[kLowV] ? SetGates(r, 0, 1, 0, -1) : SetGates(r, 1, 0, 1, -1);
        r.w[kG1 + 3] = 0;
      } else {
        SetGates(r, 1, 0, 1, 0);
      }
    } else {
      SetGates(r, 0, 1, 0, 1);
    }
    // Cleared at both clock edges, so that the first look at the comparison in the next high
    // period can be told from the later ones.
    r.w[kCyc] = r.w[kW14] = r.w[kNeg] = 0;
  } else if (s.w[kClk] && !r.w[kClk]) {
    r.t[kTclk] = clock.Stamp();
    if (r.w[kPh]) {
      if (m == 0) SetGates(r, 1, 0, 0, 1);
      if (m == 1) (r.w[kLowV] || !r.w[kG1 + 2]) ? SetGates(r, 0, 1, 0, 0) : SetGates(r, 1, 0, 0, 1);
    } else if (m == 1) {
      // kNeg still holds what the high period found, so it has to be read before it is cleared
      // below.
      r.w[kNeg] ? SetGates(r, 0, -1, -1, 1) : SetGates(r, 1, -1, -1, 1);
      SetGates(r, -1, 0, 0, -1);
    } else {
      SetGates(r, 1, 0, 0, 1);
    }
    r.w[kCyc] = r.w[kW14] = r.w[kNeg] = 0;
    // The short circuit matters: falling edges in the phase with kLowV set are not counted. On the
    // tenth counted edge the pair that the phase leaves alone is overridden, after the normal
    // choice above has been made.
    if (!(r.w[kLowV] && r.w[kPh]) && ++r.w[kCnt] == 10) {
      r.w[kCnt] = 0;
      r.w[kPh] ? SetGates(r, 0, 1, -1, -1) : SetGates(r, -1, -1, 1, 0);
    }
  } else if (r.w[kClk]) {
    const Real j = V(3) > 0 ? 0.5555555555555555 * V(3) * V(3) : 0;
    // This branch needs a clock that was high before and still is, so the stored stamp is that of
    // the rising edge, although falling edges write the same word.
    const Real e = clock.Since(s.t[kTclk]);
    if (r.w[kPh]) {
      // The comparison that ends the pulse: with V(3) = 0.9, j is 0.45, and at hs = 0 any target d
      // up to about 1.2 ends it. It is obeyed only after a blanking time, 280 ns in this phase.
      const bool ends = j + 0.75 + hs - d >= 0;
      if (m == 0 && e >= 2.8e-7) {
        r.w[kCyc] = 1;
        if (ends) {
          SetGates(r, -1, -1, 0, 1);
          // If the comparison has already tripped at the first look after blanking, this phase has
          // nothing to do, and a change of phase is asked for at the next rising edge.
          if (!s.w[kCyc]) r.w[kSkip] = 1;
        }
      } else if (m == 1) {
        // Hysteresis: the flag is set below 1.05 V and cleared above 1.1 V, and between them it
        // keeps its value. Testing the stored flag in both lines prevents setting and clearing in
        // one pass.
        if (s.w[kLowV] && V(4) > 1.1) r.w[kLowV] = 0;
        if (!s.w[kLowV] && V(4) < 1.05) r.w[kLowV] = 1;
        if (r.w[kLowV] && !s.w[kLowV]) {
          SetGates(r, 0, 1, 0, 0);
          r.w[kCnt] = 0;
        } else if (!s.w[kLowV] && !r.w[kLowV] && s.w[kO1 + 2] && s.w[kG1 + 2] && e >= 2.8e-7) {
          r.w[kCyc] = 1;
          if (ends) {
            SetGates(r, -1, -1, 0, 1);
            if (!s.w[kCyc]) r.w[kSkip] = 1;
          }
        }
      } else if (m == 2 && e >= 2.8e-7) {
        r.w[kCyc] = 1;
        if (ends) {
          SetGates(r, -1, -1, 0, V(4) > 1.2);
          if (!s.w[kCyc]) r.w[kSkip] = 1;
        }
      }
    } else {
      const bool ends = j + d - 0.7 + hs >= 0;
      if (m == 0 && e >= 2.6e-7) {
        r.w[kCyc] = 1;
        if (ends) {
          SetGates(r, 1, 0, -1, -1);
          if (!s.w[kCyc]) r.w[kSkip] = 1;
        }
      } else if (m == 1 && e >= 1.8e-7) {
        // Latched until the next clock edge, so gate 2 stays off even if hs falls below -0.15
        // again.
        if (hs > -0.15) r.w[kNeg] = 1;
        if (r.w[kNeg]) r.w[kG1 + 1] = 0;
        if (e >= 4.4e-7) {
          r.w[kCyc] = 1;
          if (ends) {
            SetGates(r, 1, 0, -1, -1);
            if (!s.w[kCyc]) r.w[kSkip] = 1;
          }
          if (hs > 0) r.w[kG1 + 1] = 0;
        }
      } else if (m == 2 && e >= 2.6e-7) {
        r.w[kCyc] = 1;
        if (ends) {
          SetGates(r, 1, 0, -1, -1);
          if (!s.w[kCyc]) {
            r.w[kSkip] = 1;
            if (!(V(4) >= 1.2)) r.w[kG1 + 3] = 0;
          }
        }
        if (hs > 0.05) r.w[kG1 + 1] = 0;
      }
    }
  }
  // This part follows the clock logic so that its gates win over those chosen above for as long as
  // V(5) exceeds 0.86.
  r.w[kOv] = V(5) > 0.86;
  if (r.w[kOv] && !s.w[kOv]) {
    r.w[kPh] = r.w[kOvt] = 0;
    SetGates(r, 0, 1, 0, 1);
    r.t[kTov] = clock.Stamp();
  } else if (r.w[kOv]) {
    // The pairs swap when hs reaches 1.3, but not sooner than 260 ns after the last swap; the new
    // stamp starts that wait again.
    if (clock.Since(s.t[kTov]) >= 2.6e-7 && hs >= 1.3) {
      r.w[kOvt] = !r.w[kOvt];
      r.t[kTov] = clock.Stamp();
    }
    SetGates(r, r.w[kOvt], !r.w[kOvt], r.w[kOvt], !r.w[kOvt]);
  } else if (s.w[kOv]) {
    r.w[kPh] ? SetGates(r, 1, 0, -1, -1) : SetGates(r, -1, -1, 0, 1);
  }
  if (r.w[kOv]) r.w[kLowV] = 0;
  // Output 2 waits 260 ns instead of 80 ns in mode 1 outside the phase.
  const Real o2 = m == 1 && !r.w[kPh] ? 2.6e-7 : 8e-8;
  DeadTimes(r, s, clock, {8e-8, o2, 8e-8, 8e-8}, kT1);
  // This comes last because a change of mode wipes gates and outputs; done earlier, the branches
  // above could set them again.
  mode();
  return r;
}

ControllerRecord LogicB(const CosimInstance& a, const SimCircuit& circuit) {
  const std::vector<Real>& x = circuit.solution;
  const auto V = [&](int k) { return a.V(circuit, x, k); };
  const Clock clock = ClockOf(circuit);
  const ControllerRecord& s = a.stored;
  ControllerRecord r = s;
  // An empty record also resets the event times, unlike the disabled state of the first
  // controller.
  if (V(1) < 0.5) return {};
  r.w[kClk] = V(2) > 0.5;
  // A parabola that starts at the last rising edge and runs on after the clock falls, since only
  // rising edges write this stamp. With V(9) = 1 it is about 0.13 after 1 us and 1.2 after 3 us.
  const Real K = 1.2 * Square(333333 * V(9) * (clock.now - s.t[kTclk2]));
  const bool ph = s.w[kPh];
  if (!s.w[kClk] && r.w[kClk]) {
    r.t[kTclk2] = clock.Stamp();
    // kW12 is this controller's request to change phase, and the rising edge uses it up.
    if (s.w[kW12]) {
      r.w[kW12] = 0;
      r.w[kPh] = !r.w[kPh];
    }
    if (r.w[kPh]) {
      r.w[kLl] = V(18) < 0.8 || (V(6) > 0.5 && V(16) < 0.85 * V(17));
      // The count runs 0, 1, 2, 3 over the rising edges of both phases. While V(3) is not above
      // 3.6, a count of 0 turns gate 2 on, so one edge in four does; a count of 1 afterwards marks
      // the cycle in which that pulse must be ended.
      if (r.w[kCnt2] != 0 || V(3) > 3.6) {
        SetGates(r, 1, 0, -1, -1);
        r.w[kCnt2] = (r.w[kCnt2] + 1) % 4;
      } else {
        SetGates(r, 0, 1, -1, -1);
        r.w[kCnt2] = 1;
      }
      if (!r.w[kLl] || V(4) - 1.5 > 8.33 * V(8)) SetGates(r, -1, -1, 1, 0);
    } else {
      r.w[kLl] = V(18) < 0.8 || (V(6) > 0.5 && V(17) < 0.85 * V(16));
      if (r.w[kCnt2] != 0 || V(10) > 3.6) {
        SetGates(r, -1, -1, 0, 1);
        r.w[kCnt2] = (r.w[kCnt2] + 1) % 4;
      } else {
        SetGates(r, -1, -1, 1, 0);
        r.w[kCnt2] = 1;
      }
      if ((r.w[kLl] && r.w[kG1]) || !r.w[kLl]) SetGates(r, 0, 1, -1, -1);
    }
    // kW15 remembers whether kW14 was set in the cycle just over, so it must be copied before the
    // flags are cleared.
    r.w[kW15] = r.w[kW14];
    r.w[kCyc] = r.w[kW11] = r.w[kW12] = r.w[kW14] = 0;
  } else if (s.w[kClk] && !r.w[kClk]) {
    if (ph) {
      if (r.w[kG1 + 2]) {
        // K is kept only where a conducting gate is turned off. Each such place changes a gate
        // word as well, which lets DiffersB notice a change that it could not see in the times.
        r.t[kKx] = K;
        SetGates(r, -1, -1, 0, 1);
      }
    } else {
      if (r.w[kG1 + 1]) {
        r.t[kKx] = K;
        r.w[kG1 + 1] = 0;
      }
      if (!r.w[kLl]) r.w[kG1] = 1;
    }
  } else if (!r.w[kClk]) {
    if (r.w[kLl]) {
      if (ph) {
        if (V(7) < 0) r.w[kG1 + 3] = 0;
      } else if (!(r.w[kG1 + 1] == 0 && r.w[kG1] == 1)) {
        if (K > V(4) - 1.4) {
          if (V(8) > 0) r.w[kG1 + 1] = 0;
        } else {
          SetGates(r, 1, 0, -1, -1);
        }
      }
    }
  } else {
    const Real h = clock.now - s.t[kTclk2];
    const Real M = Max(Real{0}, V(5));
    Real vc = V(4);
    // Both intervals scale with 1 / V(9): at V(9) = 1, n is 250 ns and settle is 1 us.
    const Real n = 1 / (V(9) * 3999996.0);
    const Real settle = 1e-6 / V(9);
    // Ends the one-in-four pulse after n. It concerns the pair that the present phase does not
    // regulate.
    if (r.w[kCnt2] == 1 && h >= n) ph ? SetGates(r, 1, 0, -1, -1) : SetGates(r, -1, -1, 0, 1);
    const Real xr = (h - 1e-6) * 333333 * V(9);
    if (ph) {
      // Lowers the level by up to 0.83 as V(5) goes from 0.55 to 0: at V(5) = 0.275 the shift is
      // -0.415.
      if (V(18) > 0.8 && M < 0.55) vc += (1 - 1.8181818181818181 * M) * (-0.83);
      // With a change of phase pending, the other pair is started within the same clock cycle. If
      // its own comparison has already tripped at the first look, at about 1.295 us for V(9) = 1,
      // the request is withdrawn and the phase stays.
      if (r.w[kW12]) {
        if (h >= settle && !r.w[kW14]) {
          SetGates(r, 0, 1, -1, -1);
          r.w[kW14] = 1;
        } else if (h >= settle && r.w[kW14] && h >= n + settle + 4.5e-8) {
          r.w[kW11] = 1;
          if (!(vc - 1.4 < -9.2 * V(8) - 1.2 * xr * xr)) {
            SetGates(r, 1, 0, -1, -1);
            if (!s.w[kW11]) r.w[kW12] = 0;
          }
        }
      } else if (h >= n + 4.5e-8) {
        r.w[kCyc] = 1;
        const bool q = vc - 1.5 > K + 8.33 * V(8);
        if (!s.w[kCyc] && !q) r.w[kW12] = 1;
        // After a cycle that set kW14, a later look can ask for the change too, but only up to 45
        // ns + 3 n, which is 795 ns at V(9) = 1.
        if ((s.w[kCyc] || q) && !q && s.w[kW15] && r.w[kG1 + 2] && h <= 4.5e-8 + 3 * n) r.w[kW12] = 1;
        if (r.w[kG1 + 2] && !q) {
          r.t[kKx] = K;
          SetGates(r, -1, -1, 0, 1);
        } else if (!r.w[kG1 + 2] && r.w[kLl] && V(7) < 0) {
          r.w[kG1 + 3] = 0;
        }
        if (r.w[kLl] && V(18) > 0.8) r.w[kW12] = 0;
      }
    } else {
      if (V(18) > 0.8 && M < 0.25) vc += (1 - 4 * M) * (-0.414);
      if (r.w[kW12]) {
        if (h >= settle && !r.w[kW14]) {
          SetGates(r, -1, -1, 1, 0);
          r.w[kW14] = 1;
        } else if (h >= settle && r.w[kW14] && h >= n + settle + 4.5e-8) {
          r.w[kW11] = 1;
          if (!(vc - 1.5 > 8.33 * V(8) + 1.2 * xr * xr)) {
            SetGates(r, -1, -1, 0, 1);
            if (!s.w[kW11]) r.w[kW12] = 0;
          }
        }
      } else if (h >= n + 4.5e-8) {
        r.w[kCyc] = 1;
        const bool q = -9.2 * V(8) - K > vc - 1.4;
        if (!s.w[kCyc] && !q) r.w[kW12] = 1;
        if ((s.w[kCyc] || q) && !q && s.w[kW15] && r.w[kG1] && h <= 4.5e-8 + 3 * n) r.w[kW12] = 1;
        if (r.w[kLl]) {
          if (!q) {
            r.w[kG1] = 1;
          } else if (!(V(8) <= 0)) {
            if (r.w[kG1 + 1]) r.t[kKx] = K;
            r.w[kG1 + 1] = 0;
          }
        } else if (r.w[kG1 + 1] && !q) {
          r.t[kKx] = K;
          SetGates(r, 1, 0, -1, -1);
        }
      }
    }
  }
  DeadTimes(r, s, clock, {4.5e-8, 4.5e-8, 4.5e-8, 4.5e-8}, 0);
  return r;
}

bool DiffersA(const ControllerRecord& a, const ControllerRecord& b) {
  // The phase, the skip request and the count (9, 11 and 16) are left out, as are the times: a
  // change in these alone neither shortens the step nor holds up convergence.
  for (const int word : {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14, 15, 17, 18}) {
    if (a.w[word] != b.w[word]) return true;
  }
  return false;
}

bool DiffersB(const ControllerRecord& a, const ControllerRecord& b) {
  // Words 15 and 16 are not compared; they are written on rising edges, where the clock word
  // differs anyway.
  for (int word = 0; word <= 14; ++word) {
    if (a.w[word] != b.w[word]) return true;
  }
  return false;
}

// Each output sources or sinks its current, which terminal 32 returns.
void LoadOutputs(const CosimInstance& a, WorkerThreadRecord& worker) {
  // The outputs come from the stored record, so their currents stay the same through all
  // iterations of a point and need no conductance.
  for (int k = 1; k <= 4; ++k) {
    worker.AddCurrent(a.Terminal(kCosimTerminals), a.Terminal(11 + k),
                      a.stored.w[kO1 + k - 1] ? kOutputCurrent : -kOutputCurrent);
  }
}

void LoadA(const CosimInstance& a, SimCircuit&, WorkerThreadRecord& worker) { LoadOutputs(a, worker); }

void LoadB(const CosimInstance& a, SimCircuit&, WorkerThreadRecord& worker) {
  LoadOutputs(a, worker);
  const Real kx = a.stored.t[kKx];
  // With a kept value of 0.5, the current is 3.1662 mA in the phase and 1.728 mA outside it.
  const Real ramp = a.stored.w[kPh] ? 0.001 * (kx + 2.6662) : 0.001 * (2.228 - kx);
  worker.AddCurrent(a.Terminal(kCosimTerminals), a.Terminal(11), ramp);
}

constexpr Controller kControllers[] = {
    {"xkr4100", LogicA, DiffersA, LoadA},
    {"xkr4200", LogicB, DiffersB, LoadB},
};

// The result points into a constant table, so a model can keep it for the whole run.
const Controller* FindCosimModel(std::string_view name) {
  for (const Controller& controller : kControllers) {
    if (EqualsNoCase(controller.name, name)) return &controller;
  }
  return nullptr;
}

// Evaluates the logic on the present solution and throws the result away; the instance is
// untouched, so this may be called any number of times at a point.
bool WouldChange(const CosimInstance& a, const SimCircuit& circuit) {
  const Controller& controller = *ModelOf<CosimModel>(a).controller;
  return controller.differs(controller.logic(a, circuit), a.stored);
}

void CosimSetup(CosimModels& models, SimCircuit&) {
  // An unknown name leaves a null pointer, which every later function would follow. The check goes
  // over instances, so a model that no device uses is no error.
  for (CosimModel& model : models.models) model.controller = FindCosimModel(model.name);
  // The card parser refuses an unknown name, except in an enciphered library, whose names must not be shown.
  ForEachInstance(models, [](const CosimModel& model, const CosimInstance& a) {
    if (!model.controller) FatalError("%s: Unknown model of a co-simulation device", a.DisplayName());
  });
  ForEachInstance(models, [](const CosimModel&, CosimInstance& a) { a.stored = {}; });
}

void CosimLoad(CosimModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker,
                  [&](const CosimModel& model, const CosimInstance& a) { model.controller->load(a, circuit, worker); });
}

void CosimTruncError(CosimModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const CosimModel&, const CosimInstance& a) {
    if (WouldChange(a, circuit)) worker.LimitStep(kShortestStep);
  });
}

void CosimConvergenceTest(CosimModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  if (circuit.InMode(kModeDc) || circuit.InMode(kModeInitJunction)) return;
  // With a longer step, a point that would change the record is not allowed to converge. At the
  // shortest step it is, or the change could never be accepted.
  if (!(circuit.integrator.step > kShortestStep)) return;
  ForEachInstance(models, worker, [&](const CosimModel&, const CosimInstance& a) {
    if (!worker.findings.unconverged && WouldChange(a, circuit)) worker.ReportNonConvergence();
  });
}

void CosimAccept(CosimModels& models, SimCircuit& circuit) {
  // The logic reads the old record while it builds its own copy, and the assignment follows its
  // return. Running it twice at one point would advance the record twice.
  ForEachInstance(models,
                  [&](const CosimModel& model, CosimInstance& a) { a.stored = model.controller->logic(a, circuit); });
}

// A card names one of the controllers; an enciphered library's names are checked by the set-up, which keeps them out
// of its message.
bool IsControllerName(std::string_view name) { return FindCosimModel(name) != nullptr; }

}  // namespace

DeviceType CosimType() {
  return {
      .kind = DeviceKind::kCosim,
      .makeList = CosimModels::Make,
      .hasBuiltInType = IsControllerName,
      .setup = CosimSetup,
      .isNonlinear = AlwaysNonlinear,
      .serialLoad = CosimLoad,
      .convergenceTest = CosimConvergenceTest,
      .truncError = CosimTruncError,
      .accept = CosimAccept,
  };
}

}  // namespace orvane::ORVANE_PRECISION
