// The analog types of the special-function devices, the counter and the converters.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/devices/special/special_loader.h"
#include "foundation/numbers.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The largest code, 255, gives 50 uA.
constexpr Real kSpiDacAmpsPerCode = 1.96078431372549e-07;
// The two lowest bits are dropped before scaling, so the largest value is 252, which gives 100 uA.
constexpr Real kSmbusDacAmpsPerCode = 3.96825396825397e-07;
constexpr Real kCounterCurrent = 1e-3;

// Indexed by the code. The values do not rise throughout: entry 15 is 17777.78 and entry 16 is
// 16842.11, so the order must be kept.
constexpr Real kDac5Table[32] = {6666.67,  6956.52,  7272.73,  7619.05,  8000,     8421.05,  8888.89,  9411.76,
                                 10000,    10666.67, 11428.57, 12307.69, 13333.33, 14545.45, 16000,    17777.78,
                                 16842.11, 17777.78, 18823.53, 20000,    21333.33, 22857.14, 24615.38, 26666.67,
                                 29090.91, 32000,    35555.56, 40000,    45714.29, 53333.33, 64000,    80000};

// The % operator keeps the sign of the dividend, so a negative value needs the second round:
// Residue(-1, 4) is 3. The modulus must be positive.
int Residue(int value, int modulus) { return ((value % modulus) + modulus) % modulus; }

// Any value in [0, 1) that is the same for the same index.
Real NoiseSample(long index) {
  // The index is scrambled without any stored state, so repeated iterations at one count get the
  // same sample. The top 53 bits are kept, as many as a double holds exactly.
  uint64_t x = static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  return static_cast<Real>(x >> 11) / static_cast<Real>(1ull << 53);
}

}  // namespace

void SpecialFunctionLoader::Amp() {
  st_.s7 = 0.5 + 0.5 * std::tanh(a_.gain * (V(2) - V(1) + a_.ref.value_or(0)));
  st_.s6 = 0;
}

void SpecialFunctionLoader::OtaInputs(Real& x1, Real& x2) {
  // Each kind of iteration linearises about other voltages: those stored, those of the last
  // accepted point, zero, a prediction, or the present solution.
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
    // Limits how far the input may move in one iteration, so that tanh is not thrown into its flat
    // part. With a gain of 100, a change of 1 V is cut to 0.001 * ln(100), about 4.6 mV. The
    // solution then no longer matches the point of linearisation, so convergence is refused.
    const Real k = a_.asym ? (a_.gain + a_.lowerGain) / 2 : a_.gain;
    const Real change = x1 - st_.x1;
    if (std::abs(k * change) > 0.5) {
      x1 = st_.x1 + std::copysign((0.1 / k) * Max(Real{1}, std::log(std::abs(k * change))), change);
      w_.ReportNonConvergence();
    }
  }
  // Saved after the limiting: the next iteration measures its change from here.
  st_.x1 = x1;
  st_.x2 = x2;
}

void SpecialFunctionLoader::Ota() {
  Real x1 = 0, x2 = 0;
  OtaInputs(x1, x2);
  const bool enabled = a_.inputs.enabled;
  Real m = 1;
  if (a_.T(3) != a_.T(4)) {
    m = x2;
    // The divisor is kept at least 0.001 from zero with its sign, so a reciprocal of 2 gives at
    // most 2000 in magnitude.
    if (a_.reciprocal.value_or(0) != 0) m = *a_.reciprocal / (std::abs(x2) < 0.001 ? std::copysign(0.001, x2) : x2);
  }
  a_.muxInUse = 0;
  if (a_.muxConductance != 0) {
    // In the junction start both inputs are zero, which would switch the output off, so it is
    // taken as on there.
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
    // With m = reciprocal / x2, the derivative of m by x2 is -m * m / reciprocal; without a
    // reciprocal it is 1. The linear case uses the same rule.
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
    // Maps iLow to 0 and iHigh to 1, so rest is not at one half: with limits of -1 mA and 2 mA,
    // zero input gives 1/3.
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
  // With both terminals on one node there is no second control voltage, and the multiplier was
  // left at 1.
  if (a_.T(3) == a_.T(4)) gm2 = 0;
  a_.gm1 = enabled ? a_.m * gm1 : 0;
  a_.gm2 = enabled ? a_.m * gm2 : 0;
  if (enabled) {
    // The conductances act on the full control voltages, so their share at the point of
    // linearisation is taken off here. Both must use the same x1 and x2, or the converged current
    // would be wrong.
    w_.AddCurrent(a_.T(8), a_.T(7), -(a_.gm1 * x1 + a_.gm2 * x2) + a_.m * a_.ioffset.value_or(0));
    a_.control1.Add(w_, a_.gm1);
    if (a_.control2.IsBound()) a_.control2.Add(w_, a_.gm2);
    if (a_.muxInUse != 0) a_.out7.Add(w_, a_.muxInUse);
  }
  st_.s6 = 0;
}

void SpecialFunctionLoader::Varistor() {
  const Real x = V(2) - V(1);
  Real level = 0, slope = 0;
  if (a_.table.empty()) {
    const Real d = x - a_.ref.value_or(0);
    const Real g = *a_.g;
    if (a_.reciprocal.value_or(0) != 0) {
      // The floor keeps the division finite when the input sits exactly at the reference.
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
  // The clamp acts outside the band from -level to level. Only its dependence on the input is
  // added here; the sign turns over on the lower side, where the limit is -level and moves the
  // other way.
  if (slope != 0 && a_.clampConductance != 0 && (vo > level || vo < -level)) {
    const Real g = (vo > level ? slope : -slope) * a_.m * a_.clampConductance;
    a_.control1.Add(w_, g);
    w_.AddCurrent(a_.T(8), a_.T(7), -x * g);
    a_.gm1 = g;
  }
  st_.s6 = st_.s7 = 0;
}

void SpecialFunctionLoader::SampleHold() {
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
      // Terminal 3 samples on an edge, judged against the last accepted level so that every
      // iteration of a point sees the same edge. Terminal 4, used when 3 is tied, samples for as
      // long as it is active.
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
      // An earlier iteration took a noticeably different sample and this one does not, so the
      // iterations disagree and the point may not converge yet.
      if (a_.stateLatched) w_.ReportNonConvergence();
      st_.sample = held;
      st_.sampleTime = heldTime;
      // The droop is applied after the undiminished sample is stored and counts from the sampling
      // time, so it is not compounded from step to step. One tau later, 0.368 of the sample is
      // left.
      if (a_.tau.value_or(0) > 0) held *= std::exp((heldTime - Now()) / *a_.tau);
    }
  }
  // Solves held = current / conductance for the output state, both being interpolated between
  // their low and high values. With conductances of 1, currents of 0 and 5 and a held value of 2,
  // the state is -2 / -5 = 0.4.
  const Real denominator = held * (a_.gHigh - a_.gLow) - (a_.iHigh - a_.iLow);
  st_.s7 = denominator != 0 ? (a_.iLow - a_.gLow * held) / denominator : 0;
  st_.s6 = 0;
}

void SpecialFunctionLoader::Modulator() {
  const bool enabled = a_.Tied(3) || IsHigh(3);
  if (!enabled) {
    st_.s6 = st_.s7 = 0;
    return;
  }
  const Real A = a_.Tied(1) ? 1 : V(1);
  const Real B = a_.Tied(2) ? 1 : V(2);
  constexpr Real kTwoPi = 6.283185307179586;
  // The mark and space values are used as radians per second, while a table gives hertz. With
  // space 100, mark 300 and an input of 0.5, omega is 200.
  const Real omega = a_.table.empty() ? a_.space.value_or(0) + (a_.mark.value_or(0) - a_.space.value_or(0)) * A
                                      : kTwoPi * TableValue(a_.table, A);
  const EdgeHistory& accepted = c_.states.Previous(st_).edges;
  // The phase grows from the last accepted point, so it stays continuous when the frequency
  // changes, and repeated iterations do not add the same interval twice.
  const Real phase = (Now() - accepted.lastTime) * omega + accepted.phase;
  st_.s7 = (1 + B * std::sin(phase)) / 2;
  st_.s6 = a_.Tied(6) ? 0 : (1 + B * std::cos(phase)) / 2;
  st_.edges.lastTime = Now();
  st_.edges.phase = phase;
  st_.edges.omega = omega;
}

void SpecialFunctionLoader::PhaseDetector() {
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
  // An edge moves the state one way, through 0: a reference edge takes -1 to 0 and anything else
  // to 1, and a feedback edge does the reverse. Edges that come together cancel to 0.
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
  // The first edge that changes the state is latched with its reason. If a later iteration sees
  // other edges, the latch is released, the state is altered and another iteration is forced.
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

void SpecialFunctionLoader::Counter() {
  const bool clock = IsHigh(1);
  const bool reset = IsHigh(2);
  const bool edge = clock && !c_.states.Previous(st_).edges.inputLevel;
  st_.edges.inputLevel = clock;
  // Only the request is noted here, as this may run many times at one point; the position itself
  // is not moved.
  a_.countingEdge = edge && !reset;
  a_.resetRequest = reset;
  const int N = a_.inputs.cycles;
  const int p = a_.position;
  // Without a duty the halving rounds down: a count of 5 is high for 2 positions.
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
    // Each further output lags by the offset. With N = 4, an offset of 1 and position 1, the first
    // two are high, while the third has residue 3 and is low.
    st_.s6 = Residue(p - o, N) < half ? 1 : 0;
    if (a_.pseudo.value_or(0) == 0) {
      if (Residue(p - a_.inputs.clockOffset, N) < half) InjectInto(5, kCounterCurrent);
    } else {
      // The sample changes once per `pseudo` counts: with 4, totals 8 to 11 share index 2.
      InjectInto(5, a_.iout.value_or(0) * NoiseSample(a_.total / *a_.pseudo));
    }
    if (Residue(p - 2 * o, N) < half) InjectInto(4, kCounterCurrent);
  }
  st_.logic = st_.s7;
}

void SpecialFunctionLoader::Dac5() {
  int code = 0;
  // Terminal 1 is the lowest bit: terminals 1 and 3 high give code 5, or 8421.05 from the built-in
  // table. In a shorter table of the user, codes past its end take the last entry.
  for (int bit = 0; bit < 5; ++bit) code |= AtOrAbove(bit + 1) ? 1 << bit : 0;
  const Real resistance = a_.table.empty()
                              ? kDac5Table[code % 32]
                              : a_.table[std::min<size_t>(static_cast<size_t>(code), a_.table.size() - 1)];
  a_.resistance = resistance;
  st_.s6 = st_.s7 = 0;
}

void SpecialFunctionLoader::SpiDac() {
  const bool enabled = DacEnabled();
  st_.edges.inputLevel = IsHigh(2);
  st_.edges.dataLevel = IsHigh(3);
  st_.edges.steer = IsHigh(1);
  Real readback = 0;
  // The highest bit is shown first: index 0 reads bit 7. Once eight bits have been counted, the
  // readback is 0.
  if (enabled && a_.bitCount < 8 && a_.readbackIndex < 8) readback = (a_.code >> (7 - a_.readbackIndex)) & 1;
  if (enabled) InjectInto(5, a_.code * kSpiDacAmpsPerCode);
  st_.logic = st_.s7 = readback;
  st_.s6 = 0;
}

void SpecialFunctionLoader::SmbusDac() {
  const bool enabled = DacEnabled();
  st_.edges.dataLevel = IsHigh(1);
  st_.edges.inputLevel = IsHigh(2);
  st_.edges.steer = IsHigh(3);
  // The top bit of the command byte switches the current off and clears the logic output, whereas
  // a missing enable stops only the current.
  const bool on = (a_.commandByte & 0x80) == 0;
  if (on && enabled) InjectInto(5, (a_.outputByte & ~3) * kSmbusDacAmpsPerCode);
  st_.logic = st_.s7 = on ? 1 : 0;
  st_.s6 = 0;
}

}  // namespace orvane::ORVANE_PRECISION
