/*
 * Turns one transistor's channel currents and charges into matrix stamps, in voltages that the
 * polarity has already normalised, so the arithmetic is the same for NMOS and PMOS. In a load
 * BsimBias picks the voltages and stores them in the state, the kind evaluates its channel there,
 * and StampBsim adds junctions and overlaps and stamps four rows. The stamp leaves tangents on the
 * instance, which the probes and the convergence test read instead of evaluating the model again.
 * A small-signal load leaves slopes in operatingPoint instead, and the AC functions build their
 * admittances from those.
 */
#include "engine/models/bsim1/bsim_frame.h"

#include "engine/core/truncation.h"
#include "engine/devices/card_values.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using M = BsimModel;
using I = BsimInstance;
using Q = MosQuantity;

enum RowIndex { kRowDrain, kRowGate, kRowSource, kRowBulk };
// In the order of RowIndex. Drain and source currents enter at the inner nodes, behind the series
// resistances.
constexpr std::array<BsimNode, 4> kRows = {kBsimDp, kBsimG, kBsimSp, kBsimB};

// Takes the values in the order vds, vgs, vbs. A short list sets only the leading ones: 5, 2 gives
// vds = 5 and vgs = 2 and leaves vbs unset. An empty list or one of more than three is refused.
bool SetIc(I& mos, ParamValue& value, RunLog&) {
  const std::array members = {&I::icVds, &I::icVgs, &I::icVbs};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) mos.*members[i] = value.reals[i];
  return true;
}

// Forward it is the diode law, in reverse the straight line with the slope that the law has at 0
// V. Value and slope therefore meet at zero, and the reverse current grows linearly instead of
// levelling off at the saturation current.
Dual<1> JunctionCurrent(Real saturation, Real voltage, Real gmin) {
  const auto v = Dual<1>::Variable(0, voltage);
  if (voltage > 0) return saturation * (Exp(v / kLimitingVt) - 1) + gmin * v;
  return (saturation / kLimitingVt + gmin) * v;
}

// Since vgd = vgs − vds, a slope by vgd counts positively for vgs and negatively for vds.
MosQuantity ByVgd(const Dual<1>& value) {
  MosQuantity quantity = value.value;
  quantity.slope[kByVgs] = value.slope[0];
  quantity.slope[kByVds] = -value.slope[0];
  return quantity;
}
MosQuantity ByVgb(const Dual<1>& value) {
  MosQuantity quantity = value.value;
  quantity.slope[kByVgs] = value.slope[0];
  quantity.slope[kByVbs] = -value.slope[0];
  return quantity;
}

// Each entry is conductance + jω·capacitance for a single device, so callers multiply by m.
// Without a small-signal load before it, all entries are zero.
std::array<std::array<Complex, 3>, 4> Admittances(const BsimInstance& mos, Real omega) {
  std::array<std::array<Complex, 3>, 4> y{};
  if (!mos.operatingPoint) return y;
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 3; ++i) {
      y[r][i] = {mos.operatingPoint->conduction[r][i], omega * mos.operatingPoint->charge[r][i]};
    }
  }
  return y;
}

// The tangent is in normalised voltages, so the polarity enters twice: once in the voltages and
// once in the sign of the result.
template <int kRow>
Real ProbeCurrent(const BsimInstance& mos, const SimCircuit& circuit) {
  return mos.polarity * mos.m *
         TangentCurrent<3>(mos.tangentValue[kRow], mos.tangentSlopes[kRow],
                           mos.stamps.Voltages(circuit.solution, mos.polarity));
}

// The polarity is 1 here because a slope keeps its sign when both current and voltage change
// theirs.
template <int kRow>
Complex ProbeAcCurrent(const BsimInstance& mos, const SimCircuit& circuit) {
  return mos.m * AcCurrent<3>(Admittances(mos, circuit.omega)[kRow], mos.stamps.AcVoltages(circuit.acSolution, 1));
}

// The middle number matches the place in the probe list of AddBsimProbes, where bulk is 2 and
// source 3, not RowIndex, where they are the other way round.
constexpr TerminalCurrentTerm kTerminalCurrents[] = {{kDrain, 0, 1}, {kGate, 1, 1}, {kSource, 3, 1}, {kBulk, 2, 1}};

}  // namespace

ParamTable<BsimModel> BsimModelParams() {
  return {
      {"dl", &M::dl},
      {"dw", &M::dw},
      {"tox", &M::tox},
      {"temp", &M::temp},
      {"vdd", &M::vdd},
      {"cgso", &M::cgso},
      {"cgdo", &M::cgdo},
      {"cgbo", &M::cgbo},
      {"rsh", &M::rsh},
      {"js", &M::js},
      {"pb", &M::pb},
      {"mj", &M::mj},
      {"pbsw", &M::pbsw},
      {"mjsw", &M::mjsw},
      {"cj", &M::cj},
      {"cjsw", &M::cjsw},
      {"wdf", &M::wdf},
      {"dell", &M::dell},
      {"nmos", ParamType::kFlag, SetPolarity<M, 1>},
      {"pmos", ParamType::kFlag, SetPolarity<M, -1>},
  };
}

ParamTable<BsimInstance> BsimInstanceParams() {
  return {{"l", &I::l},
          {"w", &I::w},
          {"ad", &I::ad},
          {"as", &I::as},
          {"pd", &I::pd},
          {"ps", &I::ps},
          {"nrd", &I::nrd},
          {"nrs", &I::nrs},
          {"off", &I::off},
          {"vds", &I::icVds},
          {"vgs", &I::icVgs},
          {"vbs", &I::icVbs},
          {"ic", ParamType::kRealVector, SetIc}};
}

// With k1 = 0.5 and a depletion of 1 V, g is about 0.612 and the factor about 1.153. The floor
// keeps it positive, as it is a divisor in the saturation voltage; root must not be zero.
MosQuantity BulkChargeFactor(Real k1, const MosQuantity& depletion, const MosQuantity& root) {
  const Q g = 1 - 1 / (1.744 + 0.8364 * depletion);
  return Max(1 + g * k1 / (2 * root), Q(1e-3));
}

MosTerminalValues LongChannelCharges(Real coxWL, Real vfb, Real phi, Real k1, const MosQuantity& root,
                                     const MosQuantity& a, const MosVoltages& forward, Real xpart) {
  const Q vgs = forward.Vgs();
  const Q vds = forward.Vds();
  const Q vbs = forward.Vbs();
  const Q vthCV = vfb + phi + k1 * root;
  const Q drive = vgs - vthCV;
  const Q arg = vgs - vbs - vfb;
  Q qgate;
  Q qbulk;
  Q qdrn;
  if (arg.value <= 0) {
    qgate = coxWL * arg;
    qbulk = -qgate;
  } else if (drive.value <= 0) {
    // At arg = 0 the root equals half, so the charge starts from zero where accumulation ends.
    // With k1 = 1 and arg = 2 it is √2.25 − 0.5 = 1, a gate charge of coxWL·1 V.
    const Real half = 0.5 * k1;
    qgate = k1 > 0 ? coxWL * k1 * (Sqrt(half * half + arg) - half) : coxWL * arg;
    qbulk = -qgate;
  } else {
    const Q vdsatCV = drive / a;
    // Held at saturation, the charges stop depending on vds, and drive − a·vdsCV/2 never falls
    // below half the drive, so the division below holds. With drive = 2 and a = 1.25 the limit is
    // 1.6 V.
    const Q vdsCV = vds < vdsatCV ? vds : vdsatCV;
    const ChannelCharge channel = PartitionedCharge(drive, a * vdsCV, xpart);
    qgate = coxWL * (vgs - vfb - phi - 0.5 * vdsCV + a * vdsCV * vdsCV / (12 * (drive - 0.5 * a * vdsCV)));
    qdrn = coxWL * channel.drain;
    // The bulk balances gate and inversion charge, which leaves the source the inversion charge
    // less the drain's share.
    qbulk = -(qgate + coxWL * channel.inversion);
  }
  return {qdrn, qgate, qbulk};
}

void WarmBsimModel(BsimModel& model, const char* kind) {
  model.pb = Max(model.pb, 0.1);
  model.pbsw = Max(model.pbsw, 0.1);
  // Without an oxide there is no gate capacitance to speak of, and every current would be infinite.
  if (model.tox <= 0) FatalError("%s model %s: the oxide thickness tox must be positive", kind, model.name);
  // tox goes from µm to cm: 0.02 µm is 2e-6 cm and gives about 1.73e-7 F/cm².
  model.cox = 3.453e-13 / (model.tox * 1e-4);
  model.vt = 8.625e-5 * (model.temp + 273);
}

// Lengths are in m but dl and dw in µm: l = 2e-6 with dl = 0.5 leaves 1.5e-6. Both checks come
// before anything divides by the size.
void SizeBsim(const BsimModel& model, const BsimInstance& mos, BsimSize& size) {
  size.leff = mos.l - model.dl * 1e-6;
  size.weff = mos.w - model.dw * 1e-6;
  if (size.leff <= 0) FatalError("MOSFET %s, model %s: Effective channel length <= 0", mos.DisplayName(), model.name);
  if (size.weff <= 0) FatalError("MOSFET %s, model %s: Effective channel width <= 0", mos.DisplayName(), model.name);
  size.cgdo = model.cgdo * size.weff;
  size.cgso = model.cgso * size.weff;
}

// Needs size.vt0 filled in already, since von is what the first voltage limiting works from. The
// floor of 1e-15 A keeps a junction without area or js from having zero saturation current.
void WarmBsimInstance(const BsimModel& model, const BsimSize& size, BsimInstance& mos) {
  mos.von = size.vt0;
  mos.drainResistance.Set(model.rsh * mos.nrd, mos.m);
  mos.sourceResistance.Set(model.rsh * mos.nrs, mos.m);
  mos.drainSaturation = Max(model.js * mos.ad, 1e-15);
  mos.sourceSaturation = Max(model.js * mos.as, 1e-15);
}

void RequireMeaningfulCard(const BsimModel& model) {
  RequireCapacitance(
      model.DisplayName(),
      {{"cj", model.cj}, {"cjsw", model.cjsw}, {"cgso", model.cgso}, {"cgdo", model.cgdo}, {"cgbo", model.cgbo}});
}

void SetUpBsimInstance(const BsimModel& model, BsimInstance& mos, SimCircuit& circuit) {
  if (mos.m <= 0) FatalError("%s: m=%g mfactor must be positive definite.", mos.DisplayName(), mos.m);
  mos.polarity = model.polarity;
  circuit.topology.RecordNodePair(mos.nodes[kBsimS], mos.nodes[kBsimD]);
  circuit.states.Allocate(mos.state);
  std::array<Equation, kBsimNodeCount> nodes{};
  std::copy_n(mos.nodes.begin(), 4, nodes.begin());
  nodes[kBsimDp] = mos.drainResistance.Setup(circuit, mos, nodes[kBsimD], "drain", model.rsh * mos.nrd);
  nodes[kBsimSp] = mos.sourceResistance.Setup(circuit, mos, nodes[kBsimS], "source", model.rsh * mos.nrs);
  // These pairs fix the order vgs, vds, vbs, which the voltage arrays and slopes elsewhere must
  // follow.
  mos.stamps.Bind(circuit, nodes, {{{kBsimG, kBsimSp}, {kBsimDp, kBsimSp}, {kBsimB, kBsimSp}}},
                  {kBsimDp, kBsimG, kBsimSp, kBsimB});
}

MosVoltages BsimBias(const BsimModel& model, BsimInstance& mos, Real vt0, SimCircuit& circuit,
                     WorkerThreadRecord& worker) {
  BsimState& state = circuit.states[mos.state];
  const int type = model.polarity;
  MosVoltages at;
  switch (BiasSourceOf(circuit, mos.off)) {
    case CompactBiasSource::kOperatingPoint: at = {state.vgs, state.vds, state.vbs}; break;
    case CompactBiasSource::kAccepted: {
      const BsimState& accepted = circuit.states.Previous(state);
      at = {accepted.vgs, accepted.vds, accepted.vbs};
      break;
    }
    case CompactBiasSource::kStart: {
      // Given voltages are those of the real device, so a PMOS with vds = −5 starts at +5 here.
      const MosVoltages initial = {type * mos.icVgs.value_or(0), type * mos.icVds.value_or(0),
                                   type * mos.icVbs.value_or(0)};
      at = StartsFromGuess(circuit, initial) ? MosVoltages{type * vt0, 0, -1} : initial;
      break;
    }
    case CompactBiasSource::kOff: at = {0, 0, 0}; break;
    default: {
      MosVoltages proposed;
      if (circuit.InMode(kModeInitPredictor)) {
        proposed = {circuit.PredictState(state.vgs), circuit.PredictState(state.vds), circuit.PredictState(state.vbs)};
      } else {
        const auto voltages = mos.stamps.Voltages(circuit.solution, type);
        proposed = {voltages[0], voltages[1], voltages[2]};
      }
      const Real critical = CriticalVoltage(kLimitingVt, mos.sourceSaturation, circuit.options.zcrit);
      bool limited = false;
      // The state still holds the voltages of the last evaluation, and von its threshold; both
      // must be read before the state is overwritten below.
      at = LimitCompactStep(proposed, {state.vgs, state.vds, state.vbs}, mos.von, critical, limited);
      // After limiting, the model is evaluated at other voltages than the solved ones, so the
      // iteration must not pass as converged.
      if (limited && !(mos.off && circuit.InMode(kModeInitFix))) worker.ReportNonConvergence();
    }
  }
  state.vgs = at.vgs;
  state.vds = at.vds;
  state.vbs = at.vbs;
  return at;
}

void StampBsim(const BsimModel& model, BsimInstance& mos, const BsimSize& size, const MosVoltages& at,
               const BsimChannel& channel, bool withCharges, SimCircuit& circuit, WorkerThreadRecord& worker) {
  BsimState& state = circuit.states[mos.state];
  const bool reversed = at.IsReversed();
  mos.von = channel.von;
  mos.vdsat = channel.vdsat;
  const Real vbd = at.vbs - at.vds;
  const Dual<1> cbs = JunctionCurrent(mos.sourceSaturation, at.vbs, circuit.gmin);
  const Dual<1> cbd = JunctionCurrent(mos.drainSaturation, vbd, circuit.gmin);
  MosTerminalValues conduction;
  // With drain and source exchanged the channel was evaluated from the other end, so its current
  // changes sign and its slopes are mapped back to the actual terminals.
  conduction.drain = reversed ? -Mirrored(channel.ids) : channel.ids;
  AddJunctions(conduction, {cbd, cbs});

  MosTerminalValues charges;
  if (withCharges) {
    const MosTerminalValues& intrinsic = channel.charges;
    charges = reversed
                  ? MosTerminalValues{Mirrored(intrinsic[kSource]), Mirrored(intrinsic.gate), Mirrored(intrinsic.bulk)}
                  : intrinsic;
    // Overlaps belong to the physical terminals and so come after the exchange. The source's part
    // is not written, as its charge is the negative sum of the other three.
    const Dual<1> qgd = size.cgdo * Dual<1>::Variable(0, at.vgs - at.vds);
    const Dual<1> qgb = size.cgbo * Dual<1>::Variable(0, at.vgs - at.vbs);
    charges.gate += ByVgd(qgd) + size.cgso * at.Vgs() + ByVgb(qgb);
    charges.drain -= ByVgd(qgd);
    charges.bulk -= ByVgb(qgb);
    const auto junction = [&](Real area, Real perimeter, Real voltage) {
      return DepletionCharge(model.cj * area, model.pb, model.mj, voltage) +
             DepletionCharge(model.cjsw * perimeter, model.pbsw, model.mjsw, voltage);
    };
    AddJunctions(charges, {junction(mos.ad, mos.pd, vbd), junction(mos.as, mos.ps, at.vbs)});
  }
  std::array<Q, 4> rows;
  rows[kRowDrain] = conduction.drain + DisplacementCurrent(circuit, state.qd, charges.drain);
  rows[kRowGate] = DisplacementCurrent(circuit, state.qg, charges.gate);
  rows[kRowBulk] = conduction.bulk + DisplacementCurrent(circuit, state.qb, charges.bulk);
  // Taking the source as the remainder makes the four currents sum to zero, displacement currents
  // included.
  rows[kRowSource] = -(rows[kRowDrain] + rows[kRowGate] + rows[kRowBulk]);

  if (circuit.InMode(kModeInitSmallSignal)) {
    auto op = std::make_unique<BsimOperatingPoint>();
    op->mode = reversed ? -1 : 1;
    // Conduction and charge slopes stay apart because the frequency is applied only later, in
    // Admittances. This branch returns without stamping and leaves the tangents of the last load
    // in place.
    const std::array<Q, 4> conducted = {conduction.drain, 0, conduction[kSource], conduction.bulk};
    const std::array<Q, 4> stored = {charges.drain, charges.gate, charges[kSource], charges.bulk};
    for (int r = 0; r < 4; ++r) {
      op->conduction[r] = Slopes(conducted[r]);
      op->charge[r] = Slopes(stored[r]);
    }
    mos.operatingPoint = std::move(op);
    return;
  }
  const std::array<Real, 3> voltages = {at.vgs, at.vds, at.vbs};
  for (int r = 0; r < 4; ++r) {
    mos.tangentValue[r] = mos.stamps.Add(worker, kRows[r], rows[r], voltages, mos.m, mos.polarity);
    mos.tangentSlopes[r] = rows[r].slope;
  }
  for (const auto& [index, value] : {std::pair{0, conduction.drain}, std::pair{1, conduction.bulk}}) {
    mos.conductionSlopes[index] = value.slope;
    // Keeps the intercept of the tangent: 1 mA at vgs = 2 with a slope of 1 mA/V is stored as −1
    // mA, and gives 1.1 mA at 2.1 V. Displacement currents are left out, so convergence is judged
    // on conduction alone.
    mos.conductionValue[index] = value.value - TangentCurrent<3>(0, value.slope, voltages);
  }
}

void AcLoadBsim(const BsimInstance& mos, Real omega) {
  mos.drainResistance.AcLoad();
  mos.sourceResistance.AcLoad();
  const auto y = Admittances(mos, omega);
  for (int r = 0; r < 4; ++r) mos.stamps.AddAc(kRows[r], y[r], mos.m);
}

bool BsimHasSettled(const BsimInstance& mos, const SimCircuit& circuit) {
  const BsimState& state = circuit.states[mos.state];
  const std::array<Real, 3> loaded = {state.vgs, state.vds, state.vbs};
  const auto solved = mos.stamps.Voltages(circuit.rhs, mos.polarity);
  for (int i = 0; i < 2; ++i) {
    // At the loaded voltages the tangent returns the evaluated current itself; at the solved ones
    // it returns what the linear model predicts. The test compares the two for drain and bulk.
    const Real before = TangentCurrent<3>(mos.conductionValue[i], mos.conductionSlopes[i], loaded);
    const Real after = TangentCurrent<3>(mos.conductionValue[i], mos.conductionSlopes[i], solved);
    if (!MosCurrentHasSettled(before, after, circuit.options)) return false;
  }
  return true;
}

void TruncateBsim(const BsimInstance& mos, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const BsimState& state = circuit.states[mos.state];
  // The source charge follows from these three and needs no check of its own.
  for (const Charge* charge : {&state.qb, &state.qg, &state.qd}) TruncationTimestep(*charge, circuit, worker);
}

void SetBsimInitialConditions(BsimInstance& mos, const SimCircuit& circuit) {
  // A value given by the user is kept; only a missing one is read from the circuit. The template
  // numbers count the terminals from 1: drain, gate, source, bulk.
  mos.icVds = mos.icVds.value_or(TerminalVoltage<1, 3>(mos, circuit));
  mos.icVgs = mos.icVgs.value_or(TerminalVoltage<2, 3>(mos, circuit));
  mos.icVbs = mos.icVbs.value_or(TerminalVoltage<4, 3>(mos, circuit));
}

void AddBsimProbes(DeviceType& type) {
  type.probes = {{"Id", &ProbeCurrent<kRowDrain>, &ProbeAcCurrent<kRowDrain>, "Vds", &TerminalVoltage<1, 3>},
                 {"Ig", &ProbeCurrent<kRowGate>, &ProbeAcCurrent<kRowGate>, "Vgs", &TerminalVoltage<2, 3>},
                 {"Ib", &ProbeCurrent<kRowBulk>, &ProbeAcCurrent<kRowBulk>, "Vbs", &TerminalVoltage<4, 3>},
                 {"Is", &ProbeCurrent<kRowSource>, &ProbeAcCurrent<kRowSource>, {}, {}}};
  type.terminalCurrents = kTerminalCurrents;
  type.isTransistor = true;
  // The first three probes carry voltages to the source, so Id·Vds + Ig·Vgs + Ib·Vbs is the whole
  // power and Is needs no term. Their order matters here and in kTerminalCurrents.
  for (int row = 0; row < 3; ++row) type.dissipation.push_back({type.probes[row].current, type.probes[row].voltage});
}

}  // namespace orvane::ORVANE_PRECISION
