// The load of the special-function devices: each type turns its inputs into the states of its two outputs, which one
// output stage then stamps as Norton sources against terminal 8.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/devices/special/special_function.h"
#include "foundation/numbers.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using I = SpecialFunctionInstance;

constexpr unsigned kIcAtOperatingPoint =
    kSrFlop | kDFlop | kAmp | kPhaseDetector | kSpiDac | kSmbusDac | kTimer | kCycle;
constexpr unsigned kLatched = kSchmitt | kSrFlop | kDFlop | kPhaseDetector | kCycle;
constexpr unsigned kSidedClamp = kDelayedEdgeGroup | kCycle;
constexpr Real kSpiDacAmpsPerCode = 1.96078431372549e-07;
constexpr Real kSmbusDacAmpsPerCode = 3.96825396825397e-07;
constexpr Real kCounterCurrent = 1e-3;

constexpr Real kDac5Table[32] = {6666.67,  6956.52,  7272.73,  7619.05,  8000,     8421.05,  8888.89,  9411.76,
                                 10000,    10666.67, 11428.57, 12307.69, 13333.33, 14545.45, 16000,    17777.78,
                                 16842.11, 17777.78, 18823.53, 20000,    21333.33, 22857.14, 24615.38, 26666.67,
                                 29090.91, 32000,    35555.56, 40000,    45714.29, 53333.33, 64000,    80000};

int Residue(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }
int LogicOf(Real value) { return value > 0.5 ? 1 : 0; }

// One instance in one load.
class Loader {
 public:
  Loader(I& a, SimCircuit& circuit, WorkerThreadRecord& worker)
      : a_(a), c_(circuit), w_(worker), st_(circuit.states[a.state]), type_(a.Type()) {}

  void Run() {
    previous_ = LogicOf(st_.logic);
    if (StartingUp() && !(type_ & (kAnd | kOr | kSchmitt))) ResetToIc();
    if (FirstIterationOfPoint()) {
      a_.changedThisPoint = false;
      a_.stateLatched = false;
      if ((type_ & kDelayedEdgeGroup) && Td() != 0) ResolvePendingEdge();
    }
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

 private:
  // Modes.
  bool InOperatingPoint() const { return c_.InMode(kModeDcOp | kModeTransientOp | kModeInitJunction); }
  bool StartingUp() const { return c_.InMode(kModeInitTransient | kModeInitJunction | kModeInitFix); }
  bool FirstIterationOfPoint() const {
    return c_.InMode(kModeTransient) && c_.InMode(kModeInitPredictor | kModeInitTransient);
  }
  bool Floating() const { return c_.InMode(kModeInitFloat); }
  Real Now() const { return c_.InMode(kModeTransient) ? c_.time : 0; }
  Real Td() const { return a_.td.value_or(0); }
  Real High() const { return a_.vhigh.value_or(1); }
  Real Low() const { return a_.vlow.value_or(0); }

  // Inputs.
  Real V(int terminal) const { return a_.V(c_, terminal); }
  bool IsHigh(int terminal) const { return !a_.Tied(terminal) && V(terminal) >= a_.ref.value_or(0); }
  // Without the exception for a terminal tied to terminal 8.
  bool AtOrAbove(int terminal) const { return V(terminal) >= a_.ref.value_or(0); }

  void ResetToIc() {
    const int logic = LogicOf(a_.ic.value_or(0));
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

  void HoldAtIc() {
    const Real ic = a_.ic.value_or(0);
    st_.s7 = st_.logic = ic;
    st_.s6 = LogicOf(ic) == 0 ? 1 : 0;
    st_.forcedTime = 0;
    if (type_ == kTimer && Floating() && !a_.Tied(6) && a_.maxon.value_or(0) != 0 && a_.minoff.value_or(0) != 0) {
      st_.s6 = -1;
    }
    const int logic = LogicOf(ic);
    st_.edges.requested = st_.edges.pendingValue = st_.edges.delayed = st_.edges.logic = logic;
    if (type_ == kPhaseDetector) a_.phaseState = 0;
  }

  void ResolvePendingEdge() {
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
      if (e.pendingValue == e.requested) e.delayed = e.requested;
      e.pendingTime = -1;
    }
  }

  // The delayed logic value.
  int DelayEdge(int logic) {
    EdgeHistory& e = st_.edges;
    if (Td() == 0) {
      if (Floating() && logic != previous_) w_.ReportNonConvergence();
      e.requested = e.delayed = logic;
      return logic;
    }
    if (c_.InMode(kModeDc) || c_.InMode(kModeInitJunction)) {
      e.pendingTime = e.changeTime = -1;
      e.requested = e.pendingValue = e.delayed = logic;
      a_.saved = e;
      for (int age = 1; age <= 3; ++age) c_.states.Previous(st_, age).edges = e;
      return logic;
    }
    if (logic != e.requested) {
      if (!a_.changedThisPoint) {
        a_.saved = e;
        if (e.pendingTime < 0) {
          e.requested = e.pendingValue = logic;
          e.pendingTime = (c_.states.Previous(st_).edges.lastTime + Now()) / 2;
          if (e.pendingTime + Td() - Now() <= 0) {
            e.pendingTime = -1;
            e.delayed = logic;
            w_.ReportNonConvergence();
          }
        } else {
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

  // A logic change is accepted only while what caused it lasts through the iterations of the time point.
  int Latch(int logic, unsigned reason) {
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

  void SetLogicOutputs(int logic) {
    st_.edges.logic = logic;
    const int delayed = DelayEdge(logic);
    st_.logic = logic;
    st_.s7 = delayed;
    st_.s6 = 1 - delayed;
  }

  void Evaluate() {
    switch (type_) {
      case kAnd: return Gate(All());
      case kOr: return Gate(Any());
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

  // Logic types.
  int All() const {
    for (int k = 1; k <= 5; ++k) {
      if (!a_.Tied(k) && !IsHigh(k)) return 0;
    }
    return 1;
  }
  int Any() const {
    for (int k = 1; k <= 5; ++k) {
      if (IsHigh(k)) return 1;
    }
    return 0;
  }
  int Count() const {
    int count = 0;
    for (int k = 1; k <= 5; ++k) count += IsHigh(k) ? 1 : 0;
    return count;
  }

  void Gate(int logic) {
    if (a_.icGiven && InOperatingPoint()) logic = LogicOf(*a_.ic);
    SetLogicOutputs(logic);
  }

  void Schmitt() {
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

  void SrFlop() {
    const bool set = IsHigh(1);
    const bool reset = IsHigh(2);
    int logic = previous_;
    unsigned reason = kHold;
    if (reset) {
      logic = 0;
      reason = kReset;
    } else if (set) {
      logic = 1;
      reason = kSet;
    }
    if (!a_.Tied(2)) {
      st_.edges.sampleValue = st_.sample = V(2) - a_.ref.value_or(0);
      st_.edges.sampleTime = st_.sampleTime = Now();
    }
    SetLogicOutputs(Latch(logic, reason));
  }

  void DFlop() {
    const bool data = a_.Tied(1) || IsHigh(1);
    const bool clock = IsHigh(3);
    const bool preset = IsHigh(4);
    const bool clear = IsHigh(5);
    const bool edge = clock && !c_.states.Previous(st_).edges.inputLevel;
    st_.edges.inputLevel = clock;
    int logic = previous_;
    unsigned reason = kHold;
    if (!preset && !clear) {
      if (edge) {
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

  void Switchyard() {
    const int logic = IsHigh(1) ? 1 : 0;
    if (Floating() && logic != previous_) w_.ReportNonConvergence();
    st_.logic = logic;
    st_.edges.requested = logic;
    st_.edges.logic = logic;
    const bool steer = c_.states.Previous(st_).edges.steer != 0;
    st_.s7 = steer ? logic : 0;
    st_.s6 = steer ? 0 : logic;
  }

  // Analog types.
  void Amp() {
    st_.s7 = 0.5 + 0.5 * std::tanh(a_.gain * (V(2) - V(1) + a_.ref.value_or(0)));
    st_.s6 = 0;
  }

  void OtaInputs(Real& x1, Real& x2) {
    if (c_.InMode(kModeInitSmallSignal)) {
      x1 = st_.x1;
      x2 = st_.x2;
    } else if (c_.InMode(kModeInitTransient)) {
      x1 = c_.states.Previous(st_).x1;
      x2 = c_.states.Previous(st_).x2;
    } else if (c_.InMode(kModeInitJunction)) {
      x1 = x2 = 0;
    } else if (c_.InMode(kModeInitPredictor)) {
      x1 = c_.PredictState(st_.x1);
      x2 = c_.PredictState(st_.x2);
    } else {
      x1 = V(2) - V(1);
      x2 = V(3) - V(4);
    }
    if (c_.InMode(kModeInitFix) && !a_.linear && a_.table.empty()) {
      const Real k = a_.asym ? (a_.gain + a_.lowerGain) / 2 : a_.gain;
      const Real change = x1 - st_.x1;
      if (std::abs(k * change) > 0.5) {
        x1 = st_.x1 + std::copysign((0.1 / k) * Max(Real{1}, std::log(std::abs(k * change))), change);
        w_.ReportNonConvergence();
      }
    }
    st_.x1 = x1;
    st_.x2 = x2;
  }

  void Ota() {
    Real x1 = 0, x2 = 0;
    OtaInputs(x1, x2);
    const bool enabled = a_.inputs.enabled;
    Real m = 1;
    if (a_.T(3) != a_.T(4)) {
      m = x2;
      if (a_.reciprocal.value_or(0) != 0) m = *a_.reciprocal / (std::abs(x2) < 0.001 ? std::copysign(0.001, x2) : x2);
    }
    a_.muxInUse = 0;
    if (a_.muxConductance != 0) {
      const bool on = c_.InMode(kModeInitJunction) || m >= 0.5;
      m = on ? 1 : 0;
      if (on) a_.muxInUse = a_.m * a_.muxConductance;
    }
    const Real u = x1 + a_.ref.value_or(0);
    const Real k = a_.gain;
    Real gm1 = 0, gm2 = 0;
    if (a_.icGiven && InOperatingPoint()) {
      st_.s7 = *a_.ic;
    } else if (!enabled) {
      st_.s7 = a_.table.empty() ? 0.5 : 0;
    } else if (!a_.table.empty()) {
      Real slope = 0;
      const Real value = TableValue(a_.table, u, &slope);
      st_.s7 = m * value;
      gm1 = m * slope;
      gm2 = a_.reciprocal.value_or(0) != 0 ? -value * m * m / *a_.reciprocal : value;
    } else if (a_.linear) {
      st_.s7 = 0.5 + 0.5 * k * m * u;
      gm1 = m * *a_.g;
      gm2 = a_.reciprocal.value_or(0) != 0 ? -m * m * u * *a_.g / *a_.reciprocal : u * *a_.g;
    } else if (a_.asym) {
      const Real factor = u >= 0 ? a_.gain : a_.lowerGain;
      const Real range = u >= 0 ? a_.iHigh : -a_.iLow;
      const Real t = std::tanh(factor * m * u);
      const Real current = range * t;
      st_.s7 = (current - a_.iLow) / (a_.iHigh - a_.iLow);
      const Real sech2 = 1 - t * t;
      gm1 = range * factor * m * sech2;
      gm2 = range * factor * u * sech2;
    } else {
      const Real K = m * k;
      const Real t = std::tanh(K * u);
      st_.s7 = 0.5 + 0.5 * t;
      const Real sech2 = 1 - t * t;
      gm1 = K * a_.halfRange * sech2;
      gm2 = a_.halfRange * u * k * sech2;
    }
    if (a_.T(3) == a_.T(4)) gm2 = 0;
    a_.gm1 = enabled ? a_.m * gm1 : 0;
    a_.gm2 = enabled ? a_.m * gm2 : 0;
    if (enabled) {
      w_.AddCurrent(a_.T(8), a_.T(7), -(a_.gm1 * x1 + a_.gm2 * x2) + a_.m * a_.ioffset.value_or(0));
      a_.control1.Add(w_, a_.gm1);
      if (a_.control2.IsBound()) a_.control2.Add(w_, a_.gm2);
      if (a_.muxInUse != 0) a_.out7.Add(w_, a_.muxInUse);
    }
    st_.s6 = 0;
  }

  void Varistor() {
    const Real x = V(2) - V(1);
    Real level = 0, slope = 0;
    if (a_.table.empty()) {
      const Real d = x - a_.ref.value_or(0);
      const Real g = *a_.g;
      if (a_.reciprocal.value_or(0) != 0) {
        const Real magnitude = Max(std::abs(d), Real{1e-30});
        level = g * *a_.reciprocal / magnitude;
        slope = -std::copysign(g * *a_.reciprocal / (magnitude * magnitude), d);
      } else {
        level = g * std::abs(d);
        slope = d >= 0 ? g : -g;
      }
      if (a_.vt.value_or(0) != 0 && std::abs(x) < *a_.vt) level = slope = 0;
    } else {
      level = TableValue(a_.table, x, &slope);
    }
    varistorLevel_ = level;
    a_.gm1 = 0;
    const Real vo = V(7);
    if (slope != 0 && a_.clampConductance != 0 && (vo > level || vo < -level)) {
      const Real g = (vo > level ? slope : -slope) * a_.m * a_.clampConductance;
      a_.control1.Add(w_, g);
      w_.AddCurrent(a_.T(8), a_.T(7), -x * g);
      a_.gm1 = g;
    }
    st_.s6 = st_.s7 = 0;
  }

  void SampleHold() {
    const Real x = V(1) - V(2);
    const auto& accepted = c_.states.Previous(st_);
    Real held = accepted.sample;
    Real heldTime = accepted.sampleTime;
    if (InOperatingPoint()) {
      held = a_.ic.value_or(0);
      st_.edges.inputLevel = IsHigh(3);
      st_.sample = held;
      st_.sampleTime = 0;
    } else {
      bool take = false;
      if (!a_.Tied(3)) {
        const bool level = IsHigh(3) != a_.invgo;
        take = level && !accepted.edges.inputLevel;
        st_.edges.inputLevel = level;
      } else {
        take = IsHigh(4) != a_.invgo;
      }
      if (take) {
        const Real moved = std::abs(x - accepted.sample);
        if (moved > c_.options.reltol * MaxMagnitude(x, accepted.sample) + c_.options.vntol) a_.stateLatched = true;
        held = st_.sample = x;
        heldTime = st_.sampleTime = Now();
      } else {
        if (a_.stateLatched) w_.ReportNonConvergence();
        st_.sample = held;
        st_.sampleTime = heldTime;
        if (a_.tau.value_or(0) > 0) held *= std::exp((heldTime - Now()) / *a_.tau);
      }
    }
    const Real denominator = held * (a_.gHigh - a_.gLow) - (a_.iHigh - a_.iLow);
    st_.s7 = denominator != 0 ? (a_.iLow - a_.gLow * held) / denominator : 0;
    st_.s6 = 0;
  }

  void Modulator() {
    const bool enabled = a_.Tied(3) || IsHigh(3);
    if (!enabled) {
      st_.s6 = st_.s7 = 0;
      return;
    }
    const Real A = a_.Tied(1) ? 1 : V(1);
    const Real B = a_.Tied(2) ? 1 : V(2);
    constexpr Real kTwoPi = 6.283185307179586;
    const Real omega = a_.table.empty() ? a_.space.value_or(0) + (a_.mark.value_or(0) - a_.space.value_or(0)) * A
                                        : kTwoPi * TableValue(a_.table, A);
    const EdgeHistory& accepted = c_.states.Previous(st_).edges;
    const Real phase = (Now() - accepted.lastTime) * omega + accepted.phase;
    st_.s7 = (1 + B * std::sin(phase)) / 2;
    st_.s6 = a_.Tied(6) ? 0 : (1 + B * std::cos(phase)) / 2;
    st_.edges.lastTime = Now();
    st_.edges.phase = phase;
    st_.edges.omega = omega;
  }

  void PhaseDetector() {
    const bool enabled = a_.Tied(3) || IsHigh(3);
    if (!enabled) {
      st_.s6 = st_.s7 = 0;
      return;
    }
    const EdgeHistory& accepted = c_.states.Previous(st_).edges;
    const bool reference = AtOrAbove(1);
    const bool feedback = AtOrAbove(2);
    st_.edges.inputLevel = reference;
    st_.edges.steer = feedback;
    const bool referenceEdge = reference && !accepted.inputLevel;
    const bool feedbackEdge = feedback && !accepted.steer;
    a_.phaseEdges = {referenceEdge, feedbackEdge};
    const int P = a_.phaseState;
    int S = static_cast<int>(std::lround(st_.logic));
    unsigned reason = 0;
    if (referenceEdge && feedbackEdge) {
      S = 0;
      reason = kBothEdges;
    } else if (referenceEdge) {
      S = P == -1 ? 0 : 1;
      reason = kReferenceEdge;
    } else if (feedbackEdge) {
      S = P == 1 ? 0 : -1;
      reason = kFeedbackEdge;
    }
    if (!a_.stateLatched) {
      if (reason != 0 && S != static_cast<int>(std::lround(c_.states.Previous(st_).logic))) {
        a_.stateLatched = true;
        a_.latchReason = reason;
      }
    } else if (reason != a_.latchReason) {
      S = S == 0 ? 1 : 0;
      a_.stateLatched = false;
      w_.ReportNonConvergence();
    }
    st_.logic = st_.s7 = S;
    st_.s6 = 0;
  }

  void InjectInto(int terminal, Real current) {
    if (!a_.Tied(terminal)) w_.AddCurrent(a_.T(8), a_.T(terminal), a_.m * current);
  }

  void Counter() {
    const bool clock = IsHigh(1);
    const bool reset = IsHigh(2);
    const bool edge = clock && !c_.states.Previous(st_).edges.inputLevel;
    st_.edges.inputLevel = clock;
    a_.countingEdge = edge && !reset;
    a_.resetRequest = reset;
    const int N = a_.inputs.cycles;
    const int p = a_.position;
    const int half = a_.duty ? RoundToInt(N * *a_.duty) : N / 2;
    if (N == 1 && a_.div1clk) {
      st_.s7 = clock && !reset ? 1 : 0;
      st_.s6 = 1 - st_.s7;
      if (st_.s7 == 1) InjectInto(5, kCounterCurrent);
    } else if (N <= 0) {
      st_.s6 = st_.s7 = 0;
    } else {
      const int o = a_.inputs.offset;
      st_.s7 = Residue(p, N) < half ? 1 : 0;
      st_.s6 = Residue(p - o, N) < half ? 1 : 0;
      if (a_.pseudo.value_or(0) == 0) {
        if (Residue(p - a_.inputs.clockOffset, N) < half) InjectInto(5, kCounterCurrent);
      } else {
        InjectInto(5, a_.iout.value_or(0) * NoiseSample(a_.total / *a_.pseudo));
      }
      if (Residue(p - 2 * o, N) < half) InjectInto(4, kCounterCurrent);
    }
    st_.logic = st_.s7;
  }

  // Any value in [0, 1) that is the same for the same index.
  static Real NoiseSample(long index) {
    uint64_t x = static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return static_cast<Real>(x >> 11) / static_cast<Real>(1ull << 53);
  }

  void Dac5() {
    int code = 0;
    for (int bit = 0; bit < 5; ++bit) code |= AtOrAbove(bit + 1) ? 1 << bit : 0;
    const Real resistance = a_.table.empty()
                                ? kDac5Table[code % 32]
                                : a_.table[std::min<size_t>(static_cast<size_t>(code), a_.table.size() - 1)];
    a_.resistance = resistance;
    st_.s6 = st_.s7 = 0;
  }

  bool DacEnabled() const { return a_.Tied(4) || IsHigh(4); }

  // The serial DACs take their clock edges at accepted points (SerialDacAccept); here they only drive.
  void SpiDac() {
    const bool enabled = DacEnabled();
    st_.edges.inputLevel = IsHigh(2);
    st_.edges.dataLevel = IsHigh(3);
    st_.edges.steer = IsHigh(1);
    Real readback = 0;
    if (enabled && a_.bitCount < 8 && a_.readbackIndex < 8) readback = (a_.code >> (7 - a_.readbackIndex)) & 1;
    if (enabled) InjectInto(5, a_.code * kSpiDacAmpsPerCode);
    st_.logic = st_.s7 = readback;
    st_.s6 = 0;
  }

  void SmbusDac() {
    const bool enabled = DacEnabled();
    st_.edges.dataLevel = IsHigh(1);
    st_.edges.inputLevel = IsHigh(2);
    st_.edges.steer = IsHigh(3);
    const bool on = (a_.commandByte & 0x80) == 0;
    if (on && enabled) InjectInto(5, (a_.outputByte & ~3) * kSmbusDacAmpsPerCode);
    st_.logic = st_.s7 = on ? 1 : 0;
    st_.s6 = 0;
  }

  // Controllers.
  // Sets the slot to 1 above vt + vh and to 0 below vt − vh; the flag swaps them.
  void Hysteresis(Real& slot, int terminal, Real vt, Real vh, bool inverted) {
    const Real v = V(terminal);
    if (v >= vt + vh) slot = inverted ? 0 : 1;
    if (v <= vt - vh) slot = inverted ? 1 : 0;
  }

  Real OffTime() const {
    const Real minoff = a_.minoff.value_or(0) * a_.inputs.frequency;
    if (a_.Tied(2)) return minoff;
    return a_.inputs.offTime;
  }

  void Timer() {
    const EdgeHistory& accepted = c_.states.Previous(st_).edges;
    const Real F = a_.inputs.frequency;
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
    if (!a_.Tied(6) && a_.maxon.value_or(0) != 0 && offTime != 0) {
      const Real ramp = on ? 2 * (Now() - changeTime) / (F * *a_.maxon) - 1 : 1 - 2 * (Now() - changeTime) / offTime;
      st_.s6 = Clamp(ramp, Real{-1}, Real{1});
    }
  }

  void Oscillator() {
    if (c_.InMode(kModeDc)) a_.ct.Add(w_, 10 * c_.options.gmin);
    st_.enable = 1;
    if (!a_.Tied(4)) {
      st_.enable = c_.states.Previous(st_).enable;
      Hysteresis(st_.enable, 4, a_.vt.value_or(0), a_.vh.value_or(0), a_.invburst);
    }
    if (!a_.Tied(5)) {
      Hysteresis(st_.go, 5, a_.vtgo.value_or(0), a_.vhgo.value_or(0), a_.invgo);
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

  void Cycle() {
    const EdgeHistory& accepted = c_.states.Previous(st_).edges;
    const Real ramp = a_.clkoffsetExpr ? a_.inputs.clkoffset : V(4);
    const Real error = a_.verrExpr ? a_.inputs.verr : V(5);
    const Real comparison = ramp - error + V(2) - V(3) - a_.vt.value_or(0);
    st_.sample = comparison;
    st_.sampleTime = Now();
    bool clock = IsHigh(1);
    const bool edge = clock && !accepted.inputLevel;
    st_.edges.inputLevel = clock;
    a_.countingEdge = edge;
    const int cycles = a_.inputs.cycles;
    if (a_.cyclesExpr && (cycles > a_.position || cycles == -1)) clock = true;
    a_.resetRequest = comparison > 0;
    const bool set = edge && (comparison <= 0 || a_.forceon);
    int logic = previous_;
    unsigned reason = kHold;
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

  // The output stage of one output with state s, which runs from 0 low to 1 high.
  void StampOutput(int terminal, Real s, bool sided, Real high, Real low, Real& total, Real& clampSlot) {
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
      if (terminal == 7) a_.capacitor7 = c_.InMode(kModeTransient) ? companion : Norton{};
    }
  }

  I& a_;
  SimCircuit& c_;
  WorkerThreadRecord& w_;
  SpecialFunctionState& st_;
  const unsigned type_;
  int previous_ = 0;
  Real varistorLevel_ = 0;
};

}  // namespace

void SpecialFunctionLoad(SpecialFunctionModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const SpecialFunctionModel&, I& a) { Loader(a, circuit, worker).Run(); });
}

}  // namespace orvane::ORVANE_PRECISION
