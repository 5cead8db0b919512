/*
 * Holds what lines with two ports have in common. Each port's current is an unknown of its own,
 * whose row carries the port's equation in the voltages and currents of both ports. Setup makes
 * these unknowns and binds the matrix elements, which the load functions then fill with a line's
 * factors and sources. The rest helps with time steps: it limits them by the delay, carries
 * corners from one port to the other, and interpolates between samples.
 */
#include "engine/models/lines/two_port.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kNegligibleDelay = 1e-6;  // Of the stop time.

// The values are taken in the order v1, i1, v2, i2. Two of them set only the first port and leave
// the second as it was; none at all, or more than four, are refused.
bool SetInitialConditions(TwoPortLine& line, ParamValue& value, RunLog&) {
  const std::array members = {&line.v1, &line.i1, &line.v2, &line.i2};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) *members[i] = value.reals[i];
  return true;
}

// The solved current flows into the positive terminal of the port, so a Sign of −1 gives the one
// into its negative terminal.
template <int Port, int Sign>
Real PortCurrent(const TwoPortLine& line, const SimCircuit& circuit) {
  return Sign * circuit.solution[line.branches[Port]];
}

template <int Port, int Sign>
Complex PortAcCurrent(const TwoPortLine& line, const SimCircuit& circuit) {
  return Real{Sign} * circuit.acSolution[line.branches[Port]];
}

// Calls add(element, value) for the factors of one port's equation.
template <class T>
void ForEachFactor(const TwoPortLine& line, int port, const PortEquation<T>& equation, auto add) {
  // `port` chooses the row and `source` the port whose voltage and current are multiplied. A
  // voltage is the difference of two nodes, so its factor goes in twice, with opposite signs.
  for (const int source : {0, 1}) {
    const PortPair<T>& factors = source == port ? equation.own : equation.other;
    const TwoPortLine::Coupling& coupling = line.couplings[port][source];
    add(coupling.positive, factors.voltage);
    add(coupling.negative, -factors.voltage);
    add(coupling.current, factors.current);
  }
}

// Terminals 0 and 2 are the positive ones. The current that enters there leaves at 1 or 3.
constexpr Real TerminalSign(int terminal) { return terminal % 2 == 0 ? 1 : -1; }

}  // namespace

void TwoPortLine::Setup(SimCircuit& circuit) {
  // The branches must exist before anything is bound, as they give both rows and columns to the
  // elements below.
  branches = {circuit.unknowns.MakeBranchEquation(*this, "i1"), circuit.unknowns.MakeBranchEquation(*this, "i2")};
  for (int terminal = 0; terminal < 4; ++terminal)
    terminals[terminal].Bind(circuit, nodes[terminal], branches[terminal / 2]);
  for (const int port : {0, 1}) {
    const Equation positive = nodes[2 * port];
    const Equation negative = nodes[2 * port + 1];
    circuit.topology.RecordNodePair(positive, negative);
    for (const int equation : {0, 1}) {
      // The row comes first in the index, as ForEachFactor expects.
      Coupling& coupling = couplings[equation][port];
      coupling.positive.Bind(circuit, branches[equation], positive);
      coupling.negative.Bind(circuit, branches[equation], negative);
      coupling.current.Bind(circuit, branches[equation], branches[port]);
    }
  }
}

void TwoPortLine::LoadTerminals(WorkerThreadRecord& worker) const {
  for (int terminal = 0; terminal < 4; ++terminal) terminals[terminal].Add(worker, TerminalSign(terminal));
}

void TwoPortLine::LoadEquation(WorkerThreadRecord& worker, int port, const PortEquation<Real>& equation) const {
  ForEachFactor(*this, port, equation, [&](const ElementStamp& element, Real value) { element.Add(worker, value); });
}

void TwoPortLine::LoadSources(WorkerThreadRecord& worker) const {
  for (const int port : {0, 1}) {
    // An infinite or NaN source would spoil the whole solution, so the step is rejected instead.
    if (std::isfinite(sources[port])) {
      worker.AddRhs(branches[port], sources[port]);
    } else {
      worker.RejectStep();
    }
  }
}

// The equations have no right side here, because the delayed wave is a complex factor on the other
// port and not a source.
void TwoPortLine::AcLoad(const std::array<PortEquation<Complex>, 2>& equations) const {
  for (int terminal = 0; terminal < 4; ++terminal) terminals[terminal].AddAc(TerminalSign(terminal));
  for (const int port : {0, 1}) {
    ForEachFactor(*this, port, equations[port],
                  [](const ElementStamp& element, Complex value) { element.AddAc(value); });
  }
}

LineState TwoPortLine::State(const SimCircuit& circuit) const {
  return {{{circuit.Voltage(nodes[0], nodes[1]), circuit.solution[branches[0]]},
           {circuit.Voltage(nodes[2], nodes[3]), circuit.solution[branches[1]]}}};
}

LineState TwoPortLine::StartingState(const SimCircuit& circuit) const {
  return circuit.InMode(kModeUseIc) ? LineState{{{v1, i1}, {v2, i2}}} : State(circuit);
}

ParamTable<TwoPortLine> TwoPortInitialConditions() {
  return {
      {"v1", &TwoPortLine::v1},
      {"v2", &TwoPortLine::v2},
      {"i1", &TwoPortLine::i1},
      {"i2", &TwoPortLine::i2},
      {"ic", ParamType::kRealVector, SetInitialConditions},
  };
}

std::vector<PowerProbe> TwoPortProbes() {
  return {
      {"Ia", PortCurrent<0, 1>, PortAcCurrent<0, 1>, "V1", TerminalVoltage<1, 2>},
      {"Ib", PortCurrent<1, 1>, PortAcCurrent<1, 1>, "V2", TerminalVoltage<3, 4>},
      {"Ic", PortCurrent<0, -1>, PortAcCurrent<0, -1>},
      {"Id", PortCurrent<1, -1>, PortAcCurrent<1, -1>},
  };
}

// For a stop time of 1 µs, a delay of up to 1 ps is negligible.
bool DelayIsNegligible(const SimCircuit& circuit, Real delay) { return delay <= kNegligibleDelay * circuit.stopTime; }

void LimitStepByDelay(const SimCircuit& circuit, Real delay, TransientLimits& limits) {
  // A step of half such a delay would need two million steps or more for the run.
  if (DelayIsNegligible(circuit, delay)) return;
  limits.maxStep = Min(limits.maxStep, delay / 2);
}

// Watches the breakpoints of the run. Whether one is a corner shows only at the next point, when
// the slopes on both sides are known; if it bends, a breakpoint is set for its arrival at the
// other end. A breakpoint at 5 ns with a delay of 3 ns is judged at the point after it, and leads
// to one at 8 ns.
void CornerRelay::Accept(SimCircuit& circuit, Real delay, const LineState& state) {
  if (DelayIsNegligible(circuit, delay)) return;
  if (circuit.time == 0) {
    corner_.reset();
    previous_ = {-delay, state};  // At rest before.
  }
  // A waiting corner must be judged before the present point can replace it below.
  if (corner_ && circuit.time > corner_->time) {
    if (Bends(circuit, state)) circuit.SetBreakpoint(corner_->time + delay);
    corner_.reset();
  }
  if (circuit.atBreakpoint) {
    corner_ = Sample{circuit.time, state};
    beforeCorner_ = previous_;
  }
  // This comes last, so that beforeCorner_ above receives the point before the corner and not the
  // corner itself.
  previous_ = {circuit.time, state};
}

// A corner that changes the slope by about as much as the slope itself, and that would stand out of a straight step.
bool CornerRelay::Bends(const SimCircuit& circuit, const LineState& after) const {
  const Real earlierStep = corner_->time - beforeCorner_.time;
  const Real laterStep = circuit.time - corner_->time;
  // Without a positive step on both sides there are no slopes to compare.
  if (!(earlierStep > 0 && laterStep > 0)) return false;
  constexpr Real kShareOfSlope = 0.5;
  const RunOptions& options = circuit.options;
  const auto bends = [&](Real before, Real corner, Real after, Real tolerance) {
    const Real earlierSlope = (corner - before) / earlierStep;
    const Real laterSlope = (after - corner) / laterStep;
    const Real change = std::abs(laterSlope - earlierSlope);
    // Slopes of 0 and then 1 change by 1, more than half of the larger, and pass the first test; 1
    // and then 1.6 change by 0.6, less than 0.8, and do not. The second test measures how far the
    // old straight line would miss after the shorter of the two steps.
    return change > kShareOfSlope * MaxMagnitude(laterSlope, earlierSlope) &&
           change * Min(earlierStep, laterStep) > tolerance + options.reltol * std::abs(corner);
  };
  for (const int port : {0, 1}) {
    const PortState& before = beforeCorner_.state[port];
    const PortState& corner = corner_->state[port];
    if (bends(before.voltage, corner.voltage, after[port].voltage, options.vntol)) return true;
    if (bends(before.current, corner.current, after[port].current, options.abstol)) return true;
  }
  return false;
}

// The weights of the parabola through three samples, which add up to 1. The three times must
// differ. For samples at 0, 1 and 2 and t = 1.5 they are −0.125, 0.75 and 0.375; at the time of a
// sample, that one gets 1 and the others 0.
std::array<Real, 3> ParabolaWeights(Real t, Real t1, Real t2, Real t3) {
  return {(t - t2) * (t - t3) / ((t1 - t2) * (t1 - t3)), (t - t1) * (t - t3) / ((t2 - t1) * (t2 - t3)),
          (t - t1) * (t - t2) / ((t3 - t1) * (t3 - t2))};
}

}  // namespace orvane::ORVANE_PRECISION
