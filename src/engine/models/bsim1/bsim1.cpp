// The BSIM1 MOSFET: the first Berkeley short-channel model, of threshold, mobility and velocity saturation by
// parameters that scale with the size, and a weak-inversion current beside the strong one.
#include "engine/models/bsim1/bsim1.h"

#include "engine/core/truncation.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using M = Bsim1Model;
using I = Bsim1Instance;
using B = Bsim1Binned;
using Q = MosQuantity;

enum RowIndex { kRowDrain, kRowGate, kRowSource, kRowBulk };
constexpr std::array<Bsim1Node, 4> kRows = {kBsim1Dp, kBsim1G, kBsim1Sp, kBsim1B};

bool SetIc(I& mos, ParamValue& value, RunLog&) {
  const std::array members = {&I::icVds, &I::icVgs, &I::icVbs};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) mos.*members[i] = value.reals[i];
  return true;
}

ParamTable<M> ModelParams() {
  ParamTable<M> table = {
      {"dl", &M::dl},     {"dw", &M::dw},     {"muz", &M::muz},     {"tox", &M::tox},   {"temp", &M::temp},
      {"vdd", &M::vdd},   {"cgso", &M::cgso}, {"cgdo", &M::cgdo},   {"cgbo", &M::cgbo}, {"xpart", &M::xpart},
      {"rsh", &M::rsh},   {"js", &M::js},     {"pb", &M::pb},       {"mj", &M::mj},     {"pbsw", &M::pbsw},
      {"mjsw", &M::mjsw}, {"cj", &M::cj},     {"cjsw", &M::cjsw},   {"wdf", &M::wdf},   {"dell", &M::dell},
      {"nmos", ParamType::kFlag, SetPolarity<M, 1>}, {"pmos", ParamType::kFlag, SetPolarity<M, -1>},
  };
  AddBinnedRows(table, &M::card, {}, nullptr, false);
  return table + MosRatingParams();
}

ParamTable<I> InstanceParams() {
  return {{"l", &I::l},         {"w", &I::w},         {"ad", &I::ad},   {"as", &I::as},
          {"pd", &I::pd},       {"ps", &I::ps},       {"nrd", &I::nrd}, {"nrs", &I::nrs},
          {"off", &I::off},     {"vds", &I::icVds},   {"vgs", &I::icVgs}, {"vbs", &I::icVbs},
          {"ic", ParamType::kRealVector, SetIc}};
}

void Setup(Bsim1Models& models, SimCircuit& circuit) {
  ForEachListedInstance(models, [&](const Bsim1Model& model, Bsim1Instance& mos) {
    if (mos.m <= 0) FatalError("%s: m=%g mfactor must be positive definite.", mos.DisplayName(), mos.m);
    mos.polarity = model.polarity;
    circuit.topology.RecordNodePair(mos.nodes[kBsim1S], mos.nodes[kBsim1D]);
    circuit.states.Allocate(mos.state);
    std::array<Equation, kBsim1NodeCount> nodes{};
    std::copy_n(mos.nodes.begin(), 4, nodes.begin());
    nodes[kBsim1Dp] = mos.drainResistance.Setup(circuit, mos, nodes[kBsim1D], "drain", model.rsh * mos.nrd);
    nodes[kBsim1Sp] = mos.sourceResistance.Setup(circuit, mos, nodes[kBsim1S], "source", model.rsh * mos.nrs);
    mos.stamps.Bind(circuit, nodes, {{{kBsim1G, kBsim1Sp}, {kBsim1Dp, kBsim1Sp}, {kBsim1B, kBsim1Sp}}},
                    {kBsim1Dp, kBsim1G, kBsim1Sp, kBsim1B});
  });
}

void Temperature(Bsim1Models& models, SimCircuit&) {
  for (Bsim1Model& model : models.models) {
    model.pb = Max(model.pb, 0.1);
    model.pbsw = Max(model.pbsw, 0.1);
    // Without an oxide there is no gate capacitance to speak of, and every current would be infinite.
    if (model.tox <= 0) FatalError("BSIM1 model %s: the oxide thickness tox must be positive", model.name);
    model.cox = 3.453e-13 / (model.tox * 1e-4);
    model.vt = 8.625e-5 * (model.temp + 273);
  }
  ForEachListedInstance(models, [&](const Bsim1Model& model, Bsim1Instance& mos) {
    Bsim1Size& size = mos.size;
    size.leff = mos.l - model.dl * 1e-6;
    size.weff = mos.w - model.dw * 1e-6;
    if (size.leff <= 0) {
      FatalError("MOSFET %s, model %s: Effective channel length <= 0", mos.DisplayName(), model.name);
    }
    if (size.weff <= 0) FatalError("MOSFET %s, model %s: Effective channel width <= 0", mos.DisplayName(), model.name);
    static_cast<Bsim1Binned&>(size) = model.card.At(1 / (size.leff * 1e6), 1 / (size.weff * 1e6), 0);
    size.phi = Max(size.phi, 0.1);
    size.k1 = Max(size.k1, 0);
    size.k2 = Max(size.k2, 0);
    size.vt0 = size.vfb + size.phi + size.k1 * std::sqrt(size.phi) - size.k2 * size.phi;
    mos.von = size.vt0;
    size.cgdo = model.cgdo * size.weff;
    size.cgso = model.cgso * size.weff;
    size.cgbo = model.cgbo * mos.l;
    mos.drainResistance.Set(model.rsh * mos.nrd, mos.m);
    mos.sourceResistance.Set(model.rsh * mos.nrs, mos.m);
    mos.drainSaturation = Max(model.js * mos.ad, 1e-15);
    mos.sourceSaturation = Max(model.js * mos.as, 1e-15);
  });
}

struct Channel {
  Q ids;
  Real von;
  Real vdsat;
  MosTerminalValues charges;
};

// Published BSIM1, for forward voltages. The mobility at a drain voltage between 0 and vdd is the parabola through
// muz (at 0) and mus (at vdd) with the slope x3ms at vdd, and continues straight above vdd; the weak-inversion
// current is added to the strong one in every region and is left out where the swing n is not positive. Both are
// written from the published description as we read it, not from a known formula, and may differ in detail.
Channel Evaluate(const Bsim1Model& model, const Bsim1Size& p, const MosVoltages& forward, bool withCharges) {
  const Q vgs = forward.Vgs();
  const Q vds = forward.Vds();
  const Q vbs = forward.Vbs();
  const Real vdd = model.vdd;
  Channel out;

  // Below -phi the square root of the depletion would fail; the body bias is held there.
  const Q depletion = Max(p.phi - vbs, Q(1e-3));
  const Q root = Sqrt(depletion);
  const Q eta = p.eta + p.x2e * vbs + p.x3e * (vds - vdd);
  const Q vth = p.vfb + p.phi + p.k1 * root - p.k2 * depletion - eta * vds;
  out.von = vth.value;
  const Q vgst = vgs - vth;

  // The bulk-charge factor.
  const Q g = 1 - 1 / (1.744 + 0.8364 * depletion);
  const Q a = Max(1 + g * p.k1 / (2 * root), Q(1e-3));

  // Mobility at the drain voltage.
  const Q muZero = model.muz + p.x2mz * vbs;
  const Q muSat = p.mus + p.x2ms * vbs;
  Q mobility = muZero;
  if (vdd > 0) {
    if (vds.value <= vdd) {
      const Q c = (p.x3ms * vdd - muSat + muZero) / (vdd * vdd);
      const Q b = (muSat - muZero) / vdd - c * vdd;
      mobility = muZero + b * vds + c * vds * vds;
    } else {
      mobility = muSat + p.x3ms * (vds - vdd);
    }
  }
  const Real ratio = p.weff / p.leff;
  const Q beta0 = mobility * model.cox * ratio;
  const Q u0 = p.u0 + p.x2u0 * vbs;
  const Q u1 = p.u1 + p.x2u1 * vbs + p.x3u1 * (vds - vdd);
  const Real leffMicrons = p.leff * 1e6;

  Q ids = 0;
  if (vgst.value > 0) {
    const Q beta = beta0 / (1 + u0 * vgst);
    const Q vc = u1 * vgst / (a * leffMicrons);
    const Q k = (1 + vc + Sqrt(Max(1 + 2 * vc, Q(0)))) / 2;
    const Q vdsat = vgst / (a * Sqrt(k));
    out.vdsat = vdsat.value;
    if (vds < vdsat) {
      ids = beta * (vgst * vds - 0.5 * a * vds * vds) / (1 + u1 * vds / leffMicrons);
    } else {
      ids = beta * vgst * vgst / (2 * a * k);
    }
  }
  // Weak inversion.
  const Q n = p.n0 + p.nb * vbs + p.nd * vds;
  if (n.value > 0) {
    const Real vt = model.vt;
    const Q exponent = Min(vgst / (n * vt), Q(40));
    const Q expCurrent = beta0 * vt * vt * std::exp(1.8) * Exp(exponent) * (1 - Exp(-vds / vt));
    const Q limit = 4.5 * beta0 * vt * vt;
    ids += expCurrent * limit / (expCurrent + limit);
  }
  out.ids = ids;

  if (!withCharges) return out;
  // The long-channel charges: accumulation, depletion, then inversion with the partition of `xpart`.
  const Real coxWL = model.cox * 1e4 * p.weff * p.leff;
  const Q vthCV = p.vfb + p.phi + p.k1 * root;
  const Q drive = vgs - vthCV;
  const Q arg = vgs - vbs - p.vfb;
  Q qgate;
  Q qbulk;
  Q qdrn;
  if (arg.value <= 0) {
    qgate = coxWL * arg;
    qbulk = -qgate;
  } else if (drive.value <= 0) {
    const Real half = 0.5 * p.k1;
    qgate = p.k1 > 0 ? coxWL * p.k1 * (Sqrt(half * half + arg) - half) : coxWL * arg;
    qbulk = -qgate;
  } else {
    const Q vdsatCV = drive / a;
    const Q vdsCV = vds < vdsatCV ? vds : vdsatCV;
    const ChannelCharge channel = PartitionedCharge(drive, a * vdsCV, model.xpart);
    qgate = coxWL * (vgs - p.vfb - p.phi - 0.5 * vdsCV + a * vdsCV * vdsCV / (12 * (drive - 0.5 * a * vdsCV)));
    qdrn = coxWL * channel.drain;
    qbulk = -(qgate + coxWL * channel.inversion);
  }
  out.charges = {qdrn, qgate, qbulk};
  return out;
}

Dual<1> JunctionCurrent(Real saturation, Real voltage, Real gmin) {
  const auto v = Dual<1>::Variable(0, voltage);
  if (voltage > 0) return saturation * (Exp(v / kLimitingVt) - 1) + gmin * v;
  return (saturation / kLimitingVt + gmin) * v;
}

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

Bsim1Slopes SlopesOf(const Q& quantity) { return quantity.slope; }

void Load(const Bsim1Model& model, Bsim1Instance& mos, SimCircuit& circuit, WorkerThreadRecord& worker) {
  Bsim1State& state = circuit.states[mos.state];
  const int type = model.polarity;
  MosVoltages at;
  switch (BiasSourceOf(circuit, mos.off)) {
    case CompactBiasSource::kOperatingPoint: at = {state.vgs, state.vds, state.vbs}; break;
    case CompactBiasSource::kAccepted: {
      const Bsim1State& accepted = circuit.states.Previous(state);
      at = {accepted.vgs, accepted.vds, accepted.vbs};
      break;
    }
    case CompactBiasSource::kStart: {
      const MosVoltages initial = {type * mos.icVgs.value_or(0), type * mos.icVds.value_or(0),
                                   type * mos.icVbs.value_or(0)};
      at = StartsFromGuess(circuit, initial) ? MosVoltages{type * mos.size.vt0, 0, -1} : initial;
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
      at = LimitCompactStep(proposed, {state.vgs, state.vds, state.vbs}, mos.von, critical, limited);
      if (limited && !(mos.off && circuit.InMode(kModeInitFix))) worker.ReportNonConvergence();
    }
  }
  state.vgs = at.vgs;
  state.vds = at.vds;
  state.vbs = at.vbs;

  const bool reversed = at.IsReversed();
  const bool withCharges = circuit.InMode(kModeTransient | kModeTransientOp | kModeInitSmallSignal);
  const Bsim1Size& size = mos.size;
  const Channel channel = Evaluate(model, size, at.Forward(), withCharges);
  mos.von = channel.von;
  mos.vdsat = channel.vdsat;
  const Real vbd = at.vbs - at.vds;
  const Dual<1> cbs = JunctionCurrent(mos.sourceSaturation, at.vbs, circuit.gmin);
  const Dual<1> cbd = JunctionCurrent(mos.drainSaturation, vbd, circuit.gmin);
  MosTerminalValues conduction;
  conduction.drain = reversed ? -Mirrored(channel.ids) : channel.ids;
  AddJunctions(conduction, {cbd, cbs});

  MosTerminalValues charges;
  if (withCharges) {
    const MosTerminalValues& intrinsic = channel.charges;
    charges = reversed ? MosTerminalValues{Mirrored(intrinsic[kSource]), Mirrored(intrinsic.gate),
                                           Mirrored(intrinsic.bulk)}
                       : intrinsic;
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
  rows[kRowSource] = -(rows[kRowDrain] + rows[kRowGate] + rows[kRowBulk]);

  if (circuit.InMode(kModeInitSmallSignal)) {
    auto op = std::make_unique<Bsim1OperatingPoint>();
    op->mode = reversed ? -1 : 1;
    const std::array<Q, 4> conducted = {conduction.drain, 0, conduction[kSource], conduction.bulk};
    const std::array<Q, 4> stored = {charges.drain, charges.gate, charges[kSource], charges.bulk};
    for (int r = 0; r < 4; ++r) {
      op->conduction[r] = SlopesOf(conducted[r]);
      op->charge[r] = SlopesOf(stored[r]);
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
    mos.conductionValue[index] = value.value - TangentCurrent<3>(0, value.slope, voltages);
  }
}

std::array<std::array<Complex, 3>, 4> Admittances(const Bsim1Instance& mos, Real omega) {
  std::array<std::array<Complex, 3>, 4> y{};
  if (!mos.operatingPoint) return y;
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 3; ++i) y[r][i] = {mos.operatingPoint->conduction[r][i], omega * mos.operatingPoint->charge[r][i]};
  }
  return y;
}

template <int kRow>
Real ProbeCurrent(const Bsim1Instance& mos, const SimCircuit& circuit) {
  return mos.polarity * mos.m *
         TangentCurrent<3>(mos.tangentValue[kRow], mos.tangentSlopes[kRow], mos.stamps.Voltages(circuit.solution, mos.polarity));
}

template <int kRow>
Complex ProbeAcCurrent(const Bsim1Instance& mos, const SimCircuit& circuit) {
  return mos.m * AcCurrent<3>(Admittances(mos, circuit.omega)[kRow], mos.stamps.AcVoltages(circuit.acSolution, 1));
}

bool HasSettled(const Bsim1Instance& mos, const SimCircuit& circuit) {
  const Bsim1State& state = circuit.states[mos.state];
  const std::array<Real, 3> loaded = {state.vgs, state.vds, state.vbs};
  const auto solved = mos.stamps.Voltages(circuit.rhs, mos.polarity);
  for (int i = 0; i < 2; ++i) {
    const Real before = TangentCurrent<3>(mos.conductionValue[i], mos.conductionSlopes[i], loaded);
    const Real after = TangentCurrent<3>(mos.conductionValue[i], mos.conductionSlopes[i], solved);
    if (!MosCurrentHasSettled(before, after, circuit.options)) return false;
  }
  return true;
}

constexpr TerminalCurrentTerm kTerminalCurrents[] = {{kDrain, 0, 1}, {kGate, 1, 1}, {kSource, 3, 1}, {kBulk, 2, 1}};

}  // namespace

DeviceType Bsim1Type() {
  using Models = Bsim1Models;
  DeviceType type{.kind = DeviceKind::kBsim1,
                  .makeList = Models::Make,
                  .instanceParams = InstanceParams() + MultiplierParams(),
                  .modelParams = ModelParams(),
                  .isNonlinear = AlwaysNonlinear};
  type.setup = Setup;
  type.temperature = Temperature;
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim1Model&, const Bsim1Instance& mos) {
      mos.drainResistance.Load(worker);
      mos.sourceResistance.Load(worker);
    });
  };
  type.load = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim1Model& model, Bsim1Instance& mos) { Load(model, mos, circuit, worker); });
  };
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim1Model&, const Bsim1Instance& mos) {
      if (mos.off && circuit.InMode(kModeInitFix)) return;
      if (!HasSettled(mos, circuit)) worker.ReportNonConvergence();
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim1Model&, const Bsim1Instance& mos) {
      const Bsim1State& state = circuit.states[mos.state];
      for (const Charge* charge : {&state.qb, &state.qg, &state.qd}) TruncationTimestep(*charge, circuit, worker);
    });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const Bsim1Model&, Bsim1Instance& mos) {
      mos.icVds = mos.icVds.value_or(TerminalVoltage<1, 3>(mos, circuit));
      mos.icVgs = mos.icVgs.value_or(TerminalVoltage<2, 3>(mos, circuit));
      mos.icVbs = mos.icVbs.value_or(TerminalVoltage<4, 3>(mos, circuit));
    });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const Bsim1Model&, const Bsim1Instance& mos) {
      mos.drainResistance.AcLoad();
      mos.sourceResistance.AcLoad();
      const auto y = Admittances(mos, circuit.omega);
      for (int r = 0; r < 4; ++r) mos.stamps.AddAc(kRows[r], y[r], mos.m);
    });
  };
  type.probes = {{"Id", &ProbeCurrent<kRowDrain>, &ProbeAcCurrent<kRowDrain>, "Vds", &TerminalVoltage<1, 3>},
                 {"Ig", &ProbeCurrent<kRowGate>, &ProbeAcCurrent<kRowGate>, "Vgs", &TerminalVoltage<2, 3>},
                 {"Ib", &ProbeCurrent<kRowBulk>, &ProbeAcCurrent<kRowBulk>, "Vbs", &TerminalVoltage<4, 3>},
                 {"Is", &ProbeCurrent<kRowSource>, &ProbeAcCurrent<kRowSource>, {}, {}}};
  type.terminalCurrents = kTerminalCurrents;
  type.isTransistor = true;
  for (int row = 0; row < 3; ++row) type.dissipation.push_back({type.probes[row].current, type.probes[row].voltage});
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
