// The non-linear capacitor: a charge given by an expression of x, the voltage across it.
#include "engine/devices/behavioral/bound_expr.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The voltage is kept beside the charge so that the next time point can be predicted from it.
struct NlcState {
  Real voltage;
  Charge charge;  // Of one of the m.
};

// The capacitance and the companion are left by NlcLoad for one of the m devices. The AC load, the
// probes and the dissipation read them later and multiply by m themselves.
struct NlcInstance : DeviceInstance {
  BoundExpr charge;
  ConductanceStamp stamp;
  StateSlot<NlcState> state;
  // Of the last load.
  Real capacitance = 0;
  Norton companion;

  ExpressionPtr chargeExpr;
  std::optional<Real> ic;
};

using NlcModels = ModelList<DeviceModel, NlcInstance>;

// The position in this list is the template argument of Ignore in the table below: Ignore<3>
// reports Rser. Inserting a name in the middle would shift the messages of those after it.
constexpr const char* kIgnoredNames[] = {"capacitance", "width", "length",  "Rser", "Lser",
                                         "Rpar",        "Cpar",  "Rlshunt", "temp", "tc"};

template <int index>
bool Ignore(NlcInstance&, ParamValue&, RunLog& log) {
  log.Notice("Ignoring %s for arbitrary capacitance device.\n", kIgnoredNames[index]);
  return true;
}

const ParamTable<NlcInstance> kNlcParams = {
    {"q", &NlcInstance::chargeExpr},
    {"ic", &NlcInstance::ic},
    {"capacitance", ParamType::kReal, Ignore<0>},
    {"w", ParamType::kReal, Ignore<1>},
    {"l", ParamType::kReal, Ignore<2>},
    {"rser", ParamType::kReal, Ignore<3>},
    {"lser", ParamType::kReal, Ignore<4>},
    {"rpar", ParamType::kReal, Ignore<5>},
    {"cpar", ParamType::kReal, Ignore<6>},
    {"rlshunt", ParamType::kReal, Ignore<7>},
    {"temp", ParamType::kReal, Ignore<8>},
    {"tc", ParamType::kRealVector, Ignore<9>},
    {"noiseless", ParamType::kFlag},
};

void NlcSetup(NlcModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, NlcInstance& nlc) {
    if (!nlc.chargeExpr) FatalError("%s: Trouble parsing charge expression", nlc.DisplayName());
    // All derivatives are asked for, because x and the time are read as well as the unknowns: x
    // for the capacitance, the time for the step limit.
    nlc.charge = BoundExpr(*nlc.chargeExpr, nlc, circuit,
                           {ExprDerivatives::kAll, ExprOperand::Kind::kX, "non-linear capacitor"});
    nlc.stamp.Bind(circuit, nlc.nodes[0], nlc.nodes[1]);
    circuit.states.Allocate(nlc.state);
  });
}

// Fills in the currents of other devices ahead of NlcLoad, which then works from the copies in its
// own evaluator.
void NlcReadCurrents(NlcModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker,
                  [&](const DeviceModel&, NlcInstance& nlc) { nlc.charge.ReadDeviceCurrents(circuit); });
}

// The expression may name the voltage as x, or by the device's own nodes.
Real IncrementalCapacitance(NlcInstance& nlc) {
  // The derivatives belong to the operands of the last evaluation, so ChargeAt must run first.
  nlc.charge.evaluator.EvaluateDerivatives();
  Real byTerminals = 0;
  int terminals = 0;
  for (const auto [operand, equation] : nlc.charge.Unknowns()) {
    if (equation != nlc.nodes[0] && equation != nlc.nodes[1]) continue;
    // For q = 2n * (V(a) - V(b)) the derivatives are 2n and -2n. With the sign of the second
    // terminal turned they add up to 4n, and dividing by the two terminals found gives 2n. With b
    // grounded only one is found, and 2n / 1 gives the same. If only x is used the count is 0, and
    // the divisor is held at 1.
    byTerminals += (equation == nlc.nodes[0] ? 1 : -1) * nlc.charge.evaluator.Derivative(operand);
    ++terminals;
  }
  return nlc.charge.DerivativeByVariable() + byTerminals / std::max(terminals, 1);
}

// The terminals' own voltages follow an initial condition or a prediction as x does.
Real ChargeAt(NlcInstance& nlc, const SimCircuit& circuit, Real voltage) {
  nlc.charge.SetVariable(voltage);
  // Needed even when its result is dropped, since it loads the unknowns that are shifted below.
  const Real charge = nlc.charge.Evaluate(circuit);
  const Real shift = voltage - nlc.stamp.Voltage(circuit);
  if (shift == 0) return charge;
  // Moving one terminal is enough, and ground cannot move. With V(a) = 3, V(b) = 1 and a wanted 5
  // V, the shift is 3 and V(a) becomes 6. With a grounded and V(b) = -2, the shift is again 3 and
  // V(b) becomes -5. Only the evaluator's copies change, not the circuit's solution.
  const Equation shifted = nlc.nodes[0] != kGround ? nlc.nodes[0] : nlc.nodes[1];
  for (const auto [operand, equation] : nlc.charge.Unknowns()) {
    if (equation == shifted) nlc.charge.evaluator.Operand(operand) += shifted == nlc.nodes[0] ? shift : -shift;
  }
  return nlc.charge.EvaluateAsSet(circuit);
}

void NlcLoad(NlcModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // In other modes, such as a plain operating point, the device stamps nothing and keeps the
  // capacitance and companion of its last load.
  if (!circuit.InMode(kModeTransient | kModeInitSmallSignal | kModeUseIc)) return;
  // The initial condition holds only while the transient is being started; later loads take the
  // voltage from the solution.
  const bool startsFromIc = circuit.InMode(kModeUseIc) && circuit.InMode(kModeInitTransient | kModeTransientOp);
  ForEachInstance(models, worker, [&](const DeviceModel&, NlcInstance& nlc) {
    NlcState& state = circuit.states[nlc.state];
    Real voltage = startsFromIc && nlc.ic ? *nlc.ic : nlc.stamp.Voltage(circuit);
    // A prediction replaces the voltage chosen above, but needs more than one time point to
    // extrapolate from.
    if (circuit.InMode(kModeInitPredictor) && circuit.timePointCount > 1) voltage = circuit.PredictState(state.voltage);
    state.voltage = voltage;
    const Real charge = ChargeAt(nlc, circuit, voltage);
    nlc.capacitance = IncrementalCapacitance(nlc);
    nlc.companion = ChargeCompanion(circuit, state.charge, charge, nlc.capacitance, voltage);
    // Charge, capacitance and companion are for a single device; the multiplier comes in only
    // here, so the stored state does not depend on m.
    nlc.stamp.AddNorton(worker, nlc.m * nlc.companion.conductance, nlc.m * nlc.companion.current,
                        circuit.ChargeHoldsFloatingParts());
  });
}

void NlcTruncError(NlcModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, const NlcInstance& nlc) {
    const Charge& state = circuit.states[nlc.state].charge;
    TruncationTimestep(state, circuit, worker);
    // A charge that changes with time itself must not be stepped over.
    const Real drift = std::abs(nlc.charge.DerivativeByTime());
    // Also the way out for an expression that does not name the time, and it keeps the division
    // below from dividing by 0.
    if (drift == 0) return;
    // Limits the change that time alone causes in the charge to 20 * reltol of its size. With
    // reltol = 1e-3, a charge of 1 nC and a drift of 1 uA, leaving chgtol aside, the step is 20
    // us. A limit of 10 minimum steps or less is not applied.
    const Real step = 20 * circuit.options.reltol * (circuit.options.chgtol + std::abs(state.charge)) / drift;
    if (step > 10 * circuit.minStep) worker.LimitNextStep(step);
  });
}

void NlcAccept(NlcModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, NlcInstance& nlc) {
    // BoundExpr::Accept fetches the other operands but not x, which may still hold an initial
    // condition or a prediction.
    nlc.charge.SetVariable(nlc.stamp.Voltage(circuit));
    nlc.charge.Accept(circuit);
  });
}

// Uses the capacitance of the last load, so a load at the operating point must come before the AC
// analysis. With omega = 1000, m = 2 and 1 uF this is 2 mS, purely imaginary.
Complex Admittance(const NlcInstance& nlc, Real omega) { return {0, omega * nlc.m * nlc.capacitance}; }

void NlcAcLoad(NlcModels& models, SimCircuit& circuit) {
  ForEachInstance(models,
                  [&](const DeviceModel&, const NlcInstance& nlc) { nlc.stamp.AddAc(Admittance(nlc, circuit.omega)); });
}

Real NlcCurrent(const NlcInstance& nlc, const SimCircuit& circuit) {
  return nlc.m * nlc.companion.CurrentAt(nlc.stamp.Voltage(circuit));
}

Complex NlcAcCurrent(const NlcInstance& nlc, const SimCircuit& circuit) {
  return Admittance(nlc, circuit.omega) * nlc.stamp.AcVoltage(circuit);
}

void NlcSetSoleBridge(NlcInstance& nlc, int terminal) { nlc.stamp.SetSoleBridgeInto(terminal); }

}  // namespace

// The functions above are local to their namespace, and the simulator reaches them only through
// this table.
DeviceType NonlinearCapacitorType() {
  return {
      .kind = DeviceKind::kNonlinearCapacitor,
      .makeList = NlcModels::Make,
      .instanceParams = kNlcParams + CapacitorRatingParams() + MultiplierParams(),
      .setup = NlcSetup,
      .isNonlinear = AlwaysNonlinear,
      .serialLoad = NlcReadCurrents,
      .load = NlcLoad,
      .truncError = NlcTruncError,
      .accept = NlcAccept,
      .acLoad = NlcAcLoad,
      .setSoleBridge = NlcSetSoleBridge,
      .probes = {{"I", NlcCurrent, NlcAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{NlcCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
