/*
 * Stamps the equations of lines that are split into modes, and carries each mode's past from one
 * time point to the next. AddMode gives a mode two rows, whose fixed factors hold the whole model
 * at DC; in a transient they shrink to the current's own −1, and the mode adds the gains of its
 * convolutions. Accept at time 0 must come first, because it starts the history that each step
 * looks back into. After that, the first load of a time point fixes the sources, and Accept moves
 * the convolutions on with the solved values.
 */
#include "engine/models/lines/modal_line.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kPicosecond = 1e-12;

LineState Blend(const LineState& from, const LineState& to, Real fraction) {
  LineState state;
  for (const int end : {0, 1}) {
    state[end] = {std::lerp(from[end].voltage, to[end].voltage, fraction),
                  std::lerp(from[end].current, to[end].current, fraction)};
  }
  return state;
}

}  // namespace

LineMode::LineMode(SimCircuit& circuit, const LineWave& wave, AtBothEnds<Equation> voltages,
                   AtBothEnds<Equation> currents)
    : delay_(wave.delay),
      voltages_(voltages),
      currents_(currents),
      admittance_(std::array{wave.admittance}),
      transfers_(std::array{wave.transfer, wave.propagation}) {
  // An end's three elements share the row of its own current; their columns are its own voltage,
  // the other voltage and the other current.
  for (const int end : {0, 1}) {
    ownVoltage_[end].Bind(circuit, currents[end], voltages[end]);
    otherVoltage_[end].Bind(circuit, currents[end], voltages[OtherPort(end)]);
    otherCurrent_[end].Bind(circuit, currents[end], currents[OtherPort(end)]);
  }
}

void LineMode::LookBack(Real now) {
  const Real then = now - delay_;
  const auto after = std::ranges::lower_bound(history_, then, {}, &Sample::time);
  presentShare_ = 0;
  if (after == history_.end()) {
    // The delayed time is later than the newest sample. With that sample at 10 ps, now at 14 ps
    // and a delay of 1 ps, it is 13 ps and the share is 3/4. Blending with a zero state leaves 1/4
    // of the newest state in delayed_, and the 3/4 goes into the matrix.
    presentShare_ = (then - history_.back().time) / (now - history_.back().time);
    delayed_ = Blend(history_.back().state, {}, presentShare_);
  } else if (after == history_.begin()) {
    // Before its first sample the line is taken to have been at rest in that state.
    delayed_ = after->state;
  } else {
    // Here before.time < then <= after->time, so the divisor below is positive.
    const Sample& before = after[-1];
    delayed_ = Blend(before.state, after->state, (then - before.time) / (after->time - before.time));
  }
}

// The delayed inputs have corners where the samples of the history arrive, which the transfers must follow.
void LineMode::BeginStep(Real now) {
  LookBack(now);
  const Real start = history_.back().time;
  // The port's own voltage runs straight over the whole step, so this convolution has no corners
  // within it.
  admittance_.BeginStep({}, now - start);
  stretches_.clear();
  Real corner = start;
  // With a delay of 10 ps, a step from 20 to 25 ps and samples at 12 and 14 ps, the corners are at
  // 22 and 24 ps: two stretches of 2 ps and a rest of 1 ps. A corner exactly at the start or the
  // end of the step needs no stretch.
  for (auto sample = std::ranges::upper_bound(history_, start - delay_, {}, &Sample::time);
       sample != history_.end() && sample->time + delay_ < now; ++sample) {
    const Real length = sample->time + delay_ - corner;
    const auto& [near, far] = sample->state;
    stretches_.push_back({length, {{{near.voltage, near.current}, {far.voltage, far.current}}}});
    corner = sample->time + delay_;
  }
  transfers_.BeginStep(stretches_, now - corner);
  for (const int end : {0, 1}) {
    const int other = OtherPort(end);
    // This is the current's equation with its known terms moved to the right. As the row holds −I,
    // the transfers come in with a plus and the admittance's memory with a minus.
    sources_[end] = transfers_.Memory(other) + transfers_.Gain(0) * delayed_[other].voltage +
                    transfers_.Gain(1) * delayed_[other].current - admittance_.Memory(end);
  }
}

void LineMode::LoadTransient(const SimCircuit& circuit, WorkerThreadRecord& worker) {
  // Later loads of the same time point reuse the sources, the gains and the share found here.
  if (StartsTimePoint(circuit)) BeginStep(circuit.time);
  for (const int end : {0, 1}) {
    ownVoltage_[end].Add(worker, admittance_.Gain(0));
    otherVoltage_[end].Add(worker, -presentShare_ * transfers_.Gain(0));
    otherCurrent_[end].Add(worker, -presentShare_ * transfers_.Gain(1));
    worker.AddRhs(currents_[end], sources_[end]);
  }
}

// Old samples are dropped only while the next one is also at least a delay old, so one stays at or
// before the delayed time for interpolation. With a delay of 10 ps at 30 ps, samples at 15, 18 and
// 22 ps lose just the first.
void LineMode::Accept(SimCircuit& circuit) {
  const bool isFirst = circuit.time == 0;
  if (isFirst) history_.clear();
  LineState& state = history_.emplace_back(Sample{circuit.time}).state;
  for (const int end : {0, 1}) state[end] = {circuit.solution[voltages_[end]], circuit.solution[currents_[end]]};
  corners_.Accept(circuit, delay_, state);

  // The present sample is in the history by now, so with a positive delay nothing is left to solve
  // for: delayed_ becomes the full input at the end of the step, which the convolutions need.
  LookBack(circuit.time);
  const auto take = isFirst ? &RecursiveConvolution::Settle : &RecursiveConvolution::Advance;
  for (const int end : {0, 1}) {
    (admittance_.*take)(end, {state[end].voltage});
    (transfers_.*take)(end, {delayed_[end].voltage, delayed_[end].current});
  }
  while (history_.size() > 1 && history_[1].time <= circuit.time - delay_) history_.pop_front();
}

void ModalLine::AddFactor(SimCircuit& circuit, Equation row, Equation column, Real atDc, Real inTransient) {
  if (atDc != 0 || inTransient != 0)
    factors_.emplace_back(Factor{{}, atDc, inTransient}).element.Bind(circuit, row, column);
}

void ModalLine::AddConductor(SimCircuit& circuit, AtBothEnds<Equation> nodes, AtBothEnds<Equation> branches) {
  for (const int end : {0, 1}) AddFactor(circuit, nodes[end], branches[end], 1, 1);
  circuit.topology.RecordNodePair(nodes[0], nodes[1]);
}

void ModalLine::AddMode(SimCircuit& circuit, const LineWave& wave, Real resistance, Real leakage,
                        AtBothEnds<Equation> voltages, AtBothEnds<Equation> currents) {
  // The chain matrix of the line at DC: the near row balances the currents, and the far row is Ohm's law; without
  // leakage the currents are opposite.
  constexpr Real kNegligible = 1e-10;
  const Real decay = std::sqrt(resistance * leakage);
  const Real cosh = std::cosh(decay);
  // Without leakage the quotient would divide by zero, so its limit is used. A resistance of 100
  // and no leakage give cosh = 1, series = 100 and shunt = 0, and the rows read I1 + I2 = 0 and V1
  // − V2 + 100·I2 = 0.
  const Real series = leakage <= kNegligible ? resistance : std::sinh(decay) * std::sqrt(resistance / leakage);
  const Real shunt = leakage <= kNegligible ? leakage : std::sinh(decay) * std::sqrt(leakage / resistance);
  const auto [near, far] = currents;
  AddFactor(circuit, near, near, 1, -1);
  AddFactor(circuit, near, far, cosh, 0);
  AddFactor(circuit, near, voltages[1], -shunt, 0);
  AddFactor(circuit, far, far, series, -1);
  AddFactor(circuit, far, voltages[0], 1, 0);
  AddFactor(circuit, far, voltages[1], -cosh, 0);
  modes_.emplace_back(circuit, wave, voltages, currents);
}

Real ModalLine::ShortestDelay() const {
  Real shortest = kInfinity;
  for (const LineMode& mode : modes_) shortest = Min(shortest, mode.Delay());
  // Rounds 3.7 ps down to 3 ps and raises 0.4 ps to 1 ps. Without modes the result stays infinite,
  // which limits nothing.
  return Max(std::floor(shortest / kPicosecond), 1) * kPicosecond;
}

void ModalLine::Load(const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const bool isDc = circuit.InMode(kModeDc);
  for (const Factor& factor : factors_) factor.element.Add(worker, isDc ? factor.atDc : factor.inTransient);
  if (isDc) return;
  for (LineMode& mode : modes_) mode.LoadTransient(circuit, worker);
}

void ModalLine::Accept(SimCircuit& circuit) {
  for (LineMode& mode : modes_) mode.Accept(circuit);
}

void ModalLine::AcLoad(const SimCircuit& circuit) const {
  // A line without modes has just its conductors, whose factors hold at any frequency.
  if (circuit.omega != 0 && !modes_.empty()) {
    FatalError("%s: TXL and CPL lines have no small-signal model. Use an LTRA or a lossless line.", DisplayName());
  }
  for (const Factor& factor : factors_) factor.element.AddAc(factor.atDc);
}

}  // namespace orvane::ORVANE_PRECISION
