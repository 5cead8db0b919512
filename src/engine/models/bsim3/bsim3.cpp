// How a BSIM3 device meets the circuit: its bias, its currents and charges as the stamps of one Newton step, its
// small-signal model, its noise, its probes and its table in the log.
#include "engine/models/bsim3/bsim3.h"

#include "engine/core/noise_record.h"
#include "engine/core/truncation.h"
#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The relaxation conductance gtau carries this factor as well as the stored charge does, so it
// cancels from the relaxation time. A deficit of 2e-15 C shows as 2e-6 V on the node.
constexpr Real kChargeScale = 1e-9;  // Of the charge node: its voltage is the charge deficit over this.
using Row = Dual<kBsim3ControlCount>;

// These numbers index kBsim3Rows, the loaded rows, the stored tangents and the small-signal
// arrays, so the orders have to agree. The charge row comes last so that a loop over the first
// four covers a device without a charge node.
enum RowIndex { kRowDrain, kRowGate, kRowSource, kRowBulk, kRowCharge };

// One bias to evaluate at, with voltages in the sense of an n-channel device. The last member is
// the voltage of the charge node, not a charge.
struct Bias {
  MosVoltages at;
  Real qdef;
};

// Picks the voltages of this load. The stored, accepted, initial and off cases return as they are;
// a prediction or a solution goes on to the step limiting below. It has to run before Load
// overwrites the state, because the limiting measures the step from the voltages of the load
// before.
Bias ChooseBias(const Bsim3Model& model, Bsim3Instance& mos, SimCircuit& circuit, WorkerThreadRecord& worker) {
  Bsim3State& state = circuit.states[mos.state];
  const int type = model.polarity;
  Bias proposed;
  switch (BiasSourceOf(circuit, mos.off)) {
    case CompactBiasSource::kOperatingPoint: return {{state.vgs, state.vds, state.vbs}, state.qdef};
    case CompactBiasSource::kAccepted: {
      const Bsim3State& accepted = circuit.states.Previous(state);
      return {{accepted.vgs, accepted.vds, accepted.vbs}, accepted.qdef};
    }
    case CompactBiasSource::kStart: {
      // Initial conditions are given with the circuit's sign and turned by the polarity: −2 V on a
      // p-channel gate becomes 2. One that was not given counts as 0.
      const MosVoltages initial = {type * mos.icVgs.value_or(0), type * mos.icVds.value_or(0),
                                   type * mos.icVbs.value_or(0)};
      if (!StartsFromGuess(circuit, initial)) return {initial, 0};
      // The guess puts the gate 0.1 V above the threshold, so that the channel already conducts:
      // with polarity −1 and vth0 = −0.7, vgs is 0.7 + 0.1 = 0.8.
      return {{type * mos.size->vth0 + 0.1, 0.1, 0}, 0};
    }
    case CompactBiasSource::kOff: return {{0, 0, 0}, 0};
    case CompactBiasSource::kPrediction:
      proposed = {{circuit.PredictState(state.vgs), circuit.PredictState(state.vds), circuit.PredictState(state.vbs)},
                  circuit.PredictState(state.qdef)};
      break;
    case CompactBiasSource::kSolution: {
      const auto voltages = mos.stamps.Voltages(circuit.solution, type);
      proposed = {{voltages[kBsim3Vgs], voltages[kBsim3Vds], voltages[kBsim3Vbs]}, voltages[kBsim3Vq]};
      break;
    }
  }
  bool limited = false;
  // Both the state and von still belong to the previous load here. The charge node's voltage is
  // not limited.
  proposed.at = LimitCompactStep(proposed.at, {state.vgs, state.vds, state.vbs}, mos.von, model.warm.vcrit, limited);
  // A limited bias is not the one the solver asked for, so the iteration must go on. A device
  // marked off is excused while the initial fix holds.
  if (limited && !(mos.off && circuit.InMode(kModeInitFix))) worker.ReportNonConvergence();
  return proposed;
}

// A bulk junction's current, exponential up to the knee where it reaches ijth and straight above.
Dual<1> JunctionCurrent(const Bsim3Model& model, Real saturation, Real knee, Real atKnee, Real voltage, Real gmin) {
  // With no saturation current just the gmin leakage is left, and an ijth of 0 removes the knee,
  // leaving the exponential at every voltage. The line above the knee is the exponential's tangent
  // there: it meets it in value and slope as long as atKnee equals saturation·exp(knee/nvtm).
  // Those two arguments must therefore be recomputed together whenever the temperature or the
  // saturation current changes.
  const auto v = Dual<1>::Variable(0, voltage);
  if (saturation <= 0) return gmin * v;
  const Real nvtm = model.warm.vtm * model.nj;
  if (model.ijth == 0 || voltage < knee) return saturation * (Exp(v / nvtm) - 1) + gmin * v;
  return atKnee - saturation + atKnee / nvtm * (v - knee) + gmin * v;
}

// The depletion charge of a junction's bottom and two sidewalls.
Dual<1> JunctionCharge(const Bsim3Model& model, const Bsim3Instance& mos, Real area, Real perimeter, Real voltage) {
  const auto& warm = model.warm;
  const Real weff = mos.size->weff;
  // The first weff of the perimeter lies along the gate and takes the gate-edge capacitance; the
  // rest is ordinary sidewall. With weff = 10 µm, a perimeter of 12 µm splits into 10 and 2, and
  // one of 6 µm is all gate edge, so the sidewall does not go negative.
  const Real sidewall = perimeter < weff ? 0 : warm.cjswTemp * (perimeter - weff);
  const Real gateEdge = warm.cjswgTemp * (perimeter < weff ? perimeter : weff);
  const Dual<1> bottom = DepletionCharge(warm.cjTemp * area, warm.phiB, model.mj, voltage);
  // Sidewalls of one potential and grading are one layer.
  if (warm.phiBSW == warm.phiBSWG && model.mjsw == *model.mjswg) {
    return bottom + DepletionCharge(sidewall + gateEdge, warm.phiBSW, model.mjsw, voltage);
  }
  return bottom + DepletionCharge(sidewall, warm.phiBSW, model.mjsw, voltage) +
         DepletionCharge(gateEdge, warm.phiBSWG, *model.mjswg, voltage);
}

// The overlap charge of the gate with the drain or the source, by the capacitance model: constant, or falling off as
// the overlap region depletes.
Dual<1> OverlapCharge(const Bsim3Model& model, const Bsim3SizeParamSet& size, Real constant, Real lightlyDoped,
                      Real voltage) {
  const auto v = Dual<1>::Variable(0, voltage);
  const Real weffCV = size.weffCV;
  const Real kappa = size.ckappa;
  if (model.capMod == 0) return constant * v;
  if (model.capMod == 1) {
    // Both branches are 0 at 0 V and have the slope constant + weffCV·lightlyDoped there, so the
    // capacitance has no step. Below 0 the charge grows more slowly: with kappa = 0.6 and −0.45 V,
    // t1 is √4 = 2 and the lightly doped part gives −0.3·weffCV·lightlyDoped, where the straight
    // line would give −0.45.
    if (voltage < 0) {
      const Dual<1> t1 = Sqrt(1 - 4 * v / kappa);
      return constant * v - weffCV * 0.5 * lightlyDoped * kappa * (t1 - 1);
    }
    return (weffCV * lightlyDoped + constant) * v;
  }
  // One expression for both signs of the voltage. t2 is a smooth minimum of v + kDelta1 and 0: it
  // tends to 0 for large positive voltages, which leaves the linear charge, and to v + kDelta1 for
  // large negative ones, which leaves nearly the depleting form of capMod 1. As t2 stays below 0,
  // the root's argument stays above 1 for a positive kappa.
  constexpr Real kDelta1 = 0.02;
  const Dual<1> t0 = v + kDelta1;
  const Dual<1> t1 = Sqrt(t0 * t0 + 4 * kDelta1);
  const Dual<1> t2 = 0.5 * (t0 - t1);
  const Real t3 = weffCV * lightlyDoped;
  const Dual<1> t4 = Sqrt(1 - 4 * t2 / kappa);
  return (constant + t3) * v - t3 * (t2 + 0.5 * kappa * (t4 - 1));
}

// The quantities of the inner device, oriented: a function of (vgs, vds, vbs) of a reversed device as seen from its
// own terminals.
MosTerminalValues Oriented(const MosTerminalValues& forward, bool reversed) {
  // In a reversed device the real drain is the source of the forward evaluation, so its value is
  // taken from there, while gate and bulk keep their places. Mirrored rewrites the slopes for the
  // real controls.
  if (!reversed) return forward;
  return {Mirrored(forward[kSource]), Mirrored(forward.gate), Mirrored(forward.bulk)};
}

// Of a function of the gate, drain and bulk against the source: the same by each control.
MosQuantity ByBias(const Dual<1>& value, MosControl control) {
  MosQuantity quantity = value.value;
  quantity.slope[control] = value.slope[0];
  return quantity;
}
MosQuantity ByVgd(const Dual<1>& value) {  // vgd = vgs − vds
  MosQuantity quantity = value.value;
  quantity.slope[kByVgs] = value.slope[0];
  quantity.slope[kByVds] = -value.slope[0];
  return quantity;
}
MosQuantity ByVgb(const Dual<1>& value) {  // vgb = vgs − vbs
  MosQuantity quantity = value.value;
  quantity.slope[kByVgs] = value.slope[0];
  quantity.slope[kByVbs] = -value.slope[0];
  return quantity;
}

// The fourth slope, by the charge node's voltage, is 0 because the channel, overlap and junction
// quantities depend on the three terminal voltages alone.
Bsim3Slopes SlopesOf(const MosQuantity& quantity) {
  return {quantity.slope[0], quantity.slope[1], quantity.slope[2], 0};
}

// The charge model's share of the channel charge that the drain takes, as a function of the bias.
MosQuantity DrainShare(const Bsim3Model& model, const Bsim3SizeParamSet& size, const MosTerminalValues& intrinsic,
                       bool reversed, bool withCharges) {
  // Without charges there is nothing to divide, so a fixed 40/60 split stands in. The 0.4 belongs
  // to the conducting drain, which makes it 0.6 for the real drain of a reversed device.
  if (!withCharges) return reversed ? 0.6 : 0.4;
  // The four intrinsic charges sum to zero, so this is the drain's and the source's together.
  const MosQuantity channel = -(intrinsic.gate + intrinsic.bulk);
  // Close to zero channel charge the quotient would be 0/0 or dominated by rounding. The fixed
  // share of the partition setting takes over: 0.4 for xpart below 0.5, 0 above it and 0.5 at it.
  if (std::abs(channel.value) <= 1e-5 * model.cox * size.weffCV * size.leffCV) {
    return model.xpart < 0.5 ? 0.4 : model.xpart > 0.5 ? 0 : 0.5;
  }
  return intrinsic.drain / channel;
}

// One load of one device: choose the bias, evaluate the channel as a forward device, turn the
// results back to the real terminals, and gather them into one row per node. A small-signal
// initialisation then stores the linearised device and returns; any other load stamps the rows and
// keeps their tangents for the probes and the convergence test.
void Load(const Bsim3Model& model, Bsim3Instance& mos, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const Bias bias = ChooseBias(model, mos, circuit, worker);
  const MosVoltages& at = bias.at;
  Bsim3State& state = circuit.states[mos.state];
  state.vgs = at.vgs;
  state.vds = at.vds;
  state.vbs = at.vbs;
  state.qdef = bias.qdef;

  const Bsim3SizeParamSet& size = *mos.size;
  const bool reversed = at.IsReversed();
  const bool withCharges = NeedsCharges(circuit);
  const bool linearises = circuit.InMode(kModeInitSmallSignal);
  // The model is evaluated at forward voltages, with drain and source exchanged if vds is
  // negative. All that comes out of it needs turning back below, unlike the junctions and
  // overlaps, which are computed from the real voltages.
  const Bsim3Evaluation channel = EvaluateBsim3(model, size, at.Forward(), withCharges);
  // Kept for the step limiting of the next load.
  mos.von = channel.von;

  // Conduction: the channel, impact ionisation from the channel's drain end into the bulk, and the junctions.
  const Real vbd = at.vbs - at.vds;
  const Dual<1> cbs =
      JunctionCurrent(model, mos.sourceSaturation, mos.vjsm, mos.isEvjsm, at.vbs, circuit.gmin);
  const Dual<1> cbd = JunctionCurrent(model, mos.drainSaturation, mos.vjdm, mos.isEvjdm, vbd, circuit.gmin);
  // Exchanging the ends turns the channel current round, hence the minus sign. The impact current
  // keeps its sign, since it flows into the bulk whichever end is the drain.
  const MosQuantity ids = reversed ? -Mirrored(channel.ids) : channel.ids;
  const MosQuantity isub = reversed ? Mirrored(channel.isub) : channel.isub;
  MosTerminalValues extrinsic;
  // The impact current enters at the conducting drain. For a reversed device that is the real
  // source, which gets it without a line of its own: with 0 at the drain and −isub at the bulk,
  // the closing sum gives the source +isub.
  extrinsic.drain = reversed ? 0 : isub;
  extrinsic.bulk = -isub;
  AddJunctions(extrinsic, {cbd, cbs});

  // Charges: the intrinsic ones of the channel, the overlaps and the junctions.
  MosTerminalValues intrinsicCharge;
  MosTerminalValues extrinsicCharge;
  if (withCharges) {
    intrinsicCharge = Oriented(channel.charges, reversed);
    const Dual<1> qgd = OverlapCharge(model, size, size.cgdo, size.cgdl, at.vgs - at.vds);
    const Dual<1> qgs = OverlapCharge(model, size, size.cgso, size.cgsl, at.vgs);
    const Dual<1> qgb = size.cgbo * Dual<1>::Variable(0, at.vgs - at.vbs);
    // The gate holds all three overlap charges and the drain and bulk the opposite of their own.
    // The source's −qgs follows from the sum of the terminals being zero.
    extrinsicCharge.gate = ByVgd(qgd) + ByBias(qgs, kByVgs) + ByVgb(qgb);
    extrinsicCharge.drain = -ByVgd(qgd);
    extrinsicCharge.bulk = -ByVgb(qgb);
    // Besides the depletion charge a junction stores tt times its current, the diffusion charge of
    // forward bias.
    const Dual<1> qbd = JunctionCharge(model, mos, mos.ad, mos.pd, vbd) + model.tt * cbd;
    const Dual<1> qbs = JunctionCharge(model, mos, mos.as, mos.ps, at.vbs) + model.tt * cbs;
    AddJunctions(extrinsicCharge, {qbd, qbs});
  }

  // The rows, as functions of the four controls.
  std::array<Row, kBsim3Rows.size()> rows;
  const auto row = [&](RowIndex index, const MosQuantity& value) { rows[index] = Widened<kBsim3ControlCount>(value); };
  MosTerminalValues stored = extrinsicCharge;
  // With a charge node the channel charge reaches the terminals through the relaxation current
  // instead. Adding it here too would count it twice.
  if (!mos.hasChargeNode) {
    stored.drain += intrinsicCharge.drain;
    stored.gate += intrinsicCharge.gate;
    stored.bulk += intrinsicCharge.bulk;
  }
  row(kRowDrain, ids + extrinsic.drain + DisplacementCurrent(circuit, state.qd, stored.drain));
  row(kRowGate, DisplacementCurrent(circuit, state.qg, stored.gate));
  row(kRowBulk, extrinsic.bulk + DisplacementCurrent(circuit, state.qb, stored.bulk));

  // The channel charge follows the bias with a delay (the relaxation time 1e-9/gtau, from the Elmore resistance of
  // the channel and from diffusion).
  const MosQuantity channelCharge = -(intrinsicCharge.gate + intrinsicCharge.bulk);
  // The part of the relaxation rate that does not need a channel charge. It keeps gtau above 0 in
  // a device that is off, and so the division for taunet finite. With u0temp = 0.067, vtm =
  // 0.02585 and leffCV = 1e-6 it is about 27.7, a relaxation time of 1e-9/27.7 ≈ 36 ps.
  const Real diffusion = 16 * size.u0temp * model.warm.vtm / Square(size.leffCV) * kChargeScale;
  const MosQuantity gtau =
      withCharges ? Abs(size.tconst * channelCharge) * kChargeScale + diffusion : MosQuantity(diffusion);
  if (mos.hasChargeNode) {
    // The charge node holds what the channel lags behind, which flows in through the channel as its relaxation
    // current, shared between drain and source by the charge model's partition.
    const Row qdef = Row::Variable(kBsim3Vq, bias.qdef);
    const Row current = Widened<kBsim3ControlCount>(gtau) * qdef;
    const Row share = Widened<kBsim3ControlCount>(DrainShare(model, size, intrinsicCharge, reversed, withCharges));
    // The whole relaxation current leaves at the gate and the drain gets its share; the source
    // receives the remainder from the closing sum. For 1 µA and a share of 0.4 that is 0.4 µA at
    // the drain, −1 µA at the gate and 0.6 µA at the source.
    rows[kRowDrain] += share * current;
    rows[kRowGate] -= current;
    // The node's balance: the deficit drains at the rate gtau and is refilled as fast as the
    // equilibrium channel charge changes. At a constant bias the balance is met with the node at
    // 0.
    rows[kRowCharge] = current + DisplacementCurrent(circuit, state.qcdump, kChargeScale * qdef) -
                       Widened<kBsim3ControlCount>(DisplacementCurrent(circuit, state.qcheq, channelCharge));
  }
  // Current conservation for the four terminals. This has to follow the charge-node terms above,
  // or the source would miss its part of the relaxation current. The charge row has its own
  // balance and stays out of the sum.
  rows[kRowSource] = -(rows[kRowDrain] + rows[kRowGate] + rows[kRowBulk]);

  if (linearises) {
    auto op = std::make_unique<Bsim3OperatingPoint>();
    op->mode = reversed ? -1 : 1;
    op->von = channel.von;
    op->vdsat = channel.vdsat;
    op->ueff = channel.ueff;
    op->thetavth = channel.thetavth;
    op->beta = channel.beta;
    op->rds = channel.rds;
    op->vgsteff = channel.vgsteff;
    op->vdseff = channel.vdseff;
    op->abulk = channel.abulk;
    op->abovVgst2Vtm = channel.abovVgst2Vtm;
    // The channel current and its three conductances are those of the forward device, so in
    // reversed operation they refer to the exchanged terminals; mode tells which case holds.
    op->cd = channel.ids.value;
    op->csub = channel.isub.value;
    op->gm = channel.ids.slope[kByVgs];
    op->gds = channel.ids.slope[kByVds];
    op->gmbs = channel.ids.slope[kByVbs];
    op->cbs = cbs.value;
    op->cbd = cbd.value;
    op->qinv = channel.qinv.value;
    op->voltages = at;
    op->gtau = mos.hasChargeNode ? gtau.value : 0;
    // Set with or without a charge node, because the acnqsMod delay uses it in both cases.
    op->taunet = kChargeScale / gtau.value;
    if (withCharges) {
      // Capacitances with the bulk as reference: ∂Q/∂Vg, ∂Q/∂Vd, ∂Q/∂Vs = −(sum of the three slopes).
      const auto caps = [](const MosQuantity& q, Real& g, Real& d, Real& s) {
        g = q.slope[kByVgs];
        d = q.slope[kByVds];
        // Raising the source alone lowers vgs, vds and vbs by the same amount, hence the negative
        // sum: slopes of 3, −1 and −1 fF give −1 fF.
        s = -(q.slope[kByVgs] + q.slope[kByVds] + q.slope[kByVbs]);
      };
      caps(intrinsicCharge.gate, op->cggb, op->cgdb, op->cgsb);
      caps(intrinsicCharge.bulk, op->cbgb, op->cbdb, op->cbsb);
      caps(intrinsicCharge.drain, op->cdgb, op->cddb, op->cdsb);
      op->capbd = (JunctionCharge(model, mos, mos.ad, mos.pd, vbd) + model.tt * cbd).slope[0];
      op->capbs = (JunctionCharge(model, mos, mos.as, mos.ps, at.vbs) + model.tt * cbs).slope[0];
      op->cgdo = OverlapCharge(model, size, size.cgdo, size.cgdl, at.vgs - at.vds).slope[0];
      op->cgso = OverlapCharge(model, size, size.cgso, size.cgsl, at.vgs).slope[0];
    }
    // The small-signal model: what stays as it is, the channel's quasi-static part, and with a charge node the
    // relaxation.
    const std::array<MosQuantity, 4> extrinsicRows = {extrinsic.drain, 0, extrinsic[kSource], extrinsic.bulk};
    // Drain, gate, source and bulk, in the order of the row numbers.
    const std::array<MosQuantity, 4> extrinsicCharges = {extrinsicCharge.drain, extrinsicCharge.gate,
                                                         extrinsicCharge[kSource], extrinsicCharge.bulk};
    // The channel is kept apart from the extrinsic part so that the small-signal analysis can
    // delay it alone.
    const std::array<MosQuantity, 4> channelRows = {ids, 0, -ids, 0};
    const std::array<MosQuantity, 4> channelCharges = {intrinsicCharge.drain, intrinsicCharge.gate,
                                                       intrinsicCharge[kSource], intrinsicCharge.bulk};
    for (int r = 0; r < 4; ++r) {
      op->conduction[r] = SlopesOf(extrinsicRows[r]);
      op->charge[r] = SlopesOf(extrinsicCharges[r]);
      op->channelConduction[r] = SlopesOf(channelRows[r]);
      op->channelCharge[r] = SlopesOf(channelCharges[r]);
    }
    if (mos.hasChargeNode) {
      // With the charge node every row conducts as loaded, and the intrinsic charges sit on the node.
      for (int r = 0; r < 5; ++r) op->nqsConduction[r] = rows[r].slope;
      op->nqsConduction[kRowCharge] = rows[kRowCharge].slope;
      // The charge on the node is kChargeScale times its voltage less the equilibrium channel
      // charge, the same two terms as in the loaded charge row. Its slopes have to match that row.
      Bsim3Slopes nodeCharge = SlopesOf(-channelCharge);
      nodeCharge[kBsim3Vq] = kChargeScale;
      op->nqsNodeCharge = nodeCharge;
    }
    // No stamps are made on this path, so the tangents of the last ordinary load stay in place for
    // the current probes.
    mos.operatingPoint = std::move(op);
    return;
  }

  // The stamps.
  const auto voltages = std::array<Real, kBsim3ControlCount>{at.vgs, at.vds, at.vbs, bias.qdef};
  if (mos.hasChargeNode) {
    for (int r = 0; r < 5; ++r) {
      mos.tangentValue[r] = mos.stamps.Add(worker, kBsim3Rows[r], rows[r], voltages, mos.m, mos.polarity);
      mos.tangentSlopes[r] = rows[r].slope;
    }
  } else {
    // Without a charge node nothing depends on its voltage.
    for (int r = 0; r < 4; ++r) {
      // Cutting the row to three slopes keeps entries for the missing node out of the matrix. The
      // stored tangent keeps all four, the last being 0.
      Dual<3> current = rows[r].value;
      std::copy_n(rows[r].slope.begin(), 3, current.slope.begin());
      mos.tangentValue[r] = mos.stamps.Add(worker, kBsim3Rows[r], current, voltages, mos.m, mos.polarity);
      mos.tangentSlopes[r] = rows[r].slope;
    }
  }
  // The conduction currents of the drain and the bulk, for the convergence test.
  const MosTerminalValues conduction = {ids + extrinsic.drain, 0, extrinsic.bulk};
  // Stores each current as a tangent's slopes and its value at zero voltages, so that it can be
  // evaluated anywhere. A current of 1.5 mA with a slope of 2 mS at 0.5 V leaves 1.5 − 1 = 0.5 mA.
  // Displacement currents are left out.
  for (const auto& [index, value] : {std::pair{0, conduction.drain}, std::pair{1, conduction.bulk}}) {
    mos.conductionSlopes[index] = SlopesOf(value);
    mos.conductionValue[index] = value.value - TangentCurrent<kBsim3ControlCount>(0, SlopesOf(value), voltages);
  }
}

using Admittances = std::array<std::array<Complex, kBsim3ControlCount>, kBsim3Rows.size()>;

// The small-signal admittances of one device, by row and control.
Admittances AdmittancesOf(const Bsim3Instance& mos, Real omega) {
  // A device that has not been linearised contributes zeros.
  Admittances y{};
  if (!mos.operatingPoint) return y;
  const Bsim3OperatingPoint& op = *mos.operatingPoint;
  const bool delayed = *mos.acnqsMod != 0;
  // The charge node represents the delay by itself, so the stored rows are used directly; its own
  // row takes the node's charge in place of a terminal's.
  if (mos.hasChargeNode && !delayed) {
    for (int r = 0; r < 5; ++r) {
      const Bsim3Slopes& charge = r == kRowCharge ? op.nqsNodeCharge : op.charge[r];
      for (int i = 0; i < kBsim3ControlCount; ++i) y[r][i] = {op.nqsConduction[r][i], omega * charge[i]};
    }
    return y;
  }
  // With acnqsmod the channel's drain and source currents lag by the relaxation time; the gate takes what they
  // and the bulk leave, so that every column still sums to zero.
  const Complex lag = delayed ? Real(1) / Complex(1, omega * op.taunet) : Complex(1);
  for (int i = 0; i < kBsim3ControlCount; ++i) {
    Complex channelSum = 0;
    for (const int r : {kRowDrain, kRowSource, kRowBulk}) {
      const Complex channel = Complex(op.channelConduction[r][i], omega * op.channelCharge[r][i]) *
                              (r == kRowBulk ? Complex(1) : lag);
      channelSum += channel;
      y[r][i] = Complex(op.conduction[r][i], omega * op.charge[r][i]) + channel;
    }
    // The channel's gate admittance comes from the other three rows because the lag applies to two
    // of them; the gate's own stored slopes would no longer balance the columns.
    y[kRowGate][i] = Complex(op.conduction[kRowGate][i], omega * op.charge[kRowGate][i]) - channelSum;
  }
  // The charge node takes no part: it is held at 0.
  if (mos.hasChargeNode) y[kRowCharge][kBsim3Vq] = 1;
  return y;
}

// Into the terminal of a row, for the m devices at the circuit's solution.
Real RowCurrent(const Bsim3Instance& mos, int row, const SimCircuit& circuit) {
  // Evaluates the tangent of the last load at the solution, without running the model again. The
  // polarity turns the result back to the circuit's sign, and m counts the parallel devices.
  const auto voltages = mos.stamps.Voltages(circuit.solution, mos.polarity);
  return mos.polarity * mos.m * TangentCurrent<kBsim3ControlCount>(mos.tangentValue[row], mos.tangentSlopes[row], voltages);
}

Complex AcRowCurrent(const Bsim3Instance& mos, int row, const SimCircuit& circuit) {
  const Admittances y = AdmittancesOf(mos, circuit.omega);
  // The polarity drops out of small-signal quantities, as turning both the voltages and the
  // currents leaves their ratio unchanged; hence the 1.
  return mos.m * AcCurrent<kBsim3ControlCount>(y[row], mos.stamps.AcVoltages(circuit.acSolution, 1));
}

template <int kRow>
Real ProbeCurrent(const Bsim3Instance& mos, const SimCircuit& circuit) {
  return RowCurrent(mos, kRow, circuit);
}

template <int kRow>
Complex ProbeAcCurrent(const Bsim3Instance& mos, const SimCircuit& circuit) {
  return AcRowCurrent(mos, kRow, circuit);
}

void AcLoad(const Bsim3Instance& mos, const SimCircuit& circuit) {
  mos.drainResistance.AcLoad();
  mos.sourceResistance.AcLoad();
  const Admittances y = AdmittancesOf(mos, circuit.omega);
  // The fifth row is stamped only for a device that has the node.
  const int rowCount = mos.hasChargeNode ? 5 : 4;
  for (int r = 0; r < rowCount; ++r) mos.stamps.AddAc(kBsim3Rows[r], y[r], mos.m);
}

// Whether the solve has left the drain's and the bulk's conduction currents where the load's tangents have them.
bool HasSettled(const Bsim3Instance& mos, const SimCircuit& circuit) {
  const Bsim3State& state = circuit.states[mos.state];
  // The bias at which the load evaluated the device, after any limiting. The charge node's entry
  // can be 0 because the conduction slopes by it are 0.
  const Bsim3Slopes loaded = {state.vgs, state.vds, state.vbs, 0};
  const auto solved = mos.stamps.Voltages(circuit.rhs, mos.polarity);
  const RunOptions& options = circuit.options;
  for (int i = 0; i < 2; ++i) {
    const Real before = TangentCurrent<kBsim3ControlCount>(mos.conductionValue[i], mos.conductionSlopes[i], loaded);
    const Real after = TangentCurrent<kBsim3ControlCount>(mos.conductionValue[i], mos.conductionSlopes[i], solved);
    // With reltol = 1e-3, abstol = 1e-12 and a current of 1 mA the allowance is about 1 µA. A
    // change exactly as large as the allowance fails for the drain and passes for the bulk.
    const Real tolerance = options.reltol * MaxMagnitude(before, after) + options.abstol;
    const Real change = std::abs(after - before);
    if (i == 0 ? change >= tolerance : change > tolerance) return false;
  }
  return true;
}

// The published strong-inversion flicker density per unit gain, in A²/Hz.
Real StrongInversionNoise(const Bsim3Model& model, const Bsim3Instance& mos, Real vds, Real frequency, Real kelvin) {
  // Requires the stored operating point; the caller makes sure of it.
  const Bsim3OperatingPoint& op = *mos.operatingPoint;
  const Bsim3SizeParamSet& size = *mos.size;
  constexpr Real kQ = 1.602176462e-19;
  const Real cox = model.cox;
  const Real leffn = size.leff - 2 * model.lintnoi;
  const Real esat = 2 * size.vsattemp / op.ueff;
  Real delClm = 0;
  // The length by which saturation shortens the channel; an em of 0 or less leaves it at 0. For
  // vds = vdseff, em = 4.1e7, vsattemp = 8e4 and ueff = 0.04, esat is 4e6 and the length is
  // ln(10.25) ≈ 2.33 times litl. A ratio below 1 would make it negative, so it is held at 0, and
  // the 1e-300 keeps the logarithm defined.
  if (model.em > 0) {
    delClm = size.litl * std::log(Max(((vds - op.vdseff) / size.litl + model.em) / esat, 1e-300));
    delClm = Max(delClm, 0);
  }
  const Real n0 = cox * op.vgsteff / kQ;
  // The carrier density at the drain end, which falls below the source end's n0 as vdseff rises.
  // The two are the limits of the flicker integral in t2, while t3 covers the shortened stretch
  // with the drain end's density.
  const Real nl = cox * op.vgsteff * (1 - op.abovVgst2Vtm * op.vdseff) / kQ;
  const Real noia = model.Noia();
  const Real noib = model.Noib();
  const Real noic = model.Noic();
  const Real powered = std::pow(frequency, model.ef);
  const Real t1 = kQ * kQ * 8.62e-5 * std::abs(op.cd) * kelvin * op.ueff /
                  (1e8 * powered * op.abulk * cox * leffn * leffn);
  const Real t2 = noia * std::log(Max((n0 + 2e14) / (nl + 2e14), 1e-300)) + noib * (n0 - nl) +
                  noic * 0.5 * (n0 * n0 - nl * nl);
  const Real t3 = 8.62e-5 * kelvin * op.cd * op.cd / (1e8 * powered * leffn * leffn * size.weff) * delClm *
                  (noia + noib * nl + noic * nl * nl) / Square(nl + 2e14);
  return t1 * t2 + t3;
}

void AddNoise(const Bsim3Model& model, const Bsim3Instance& mos, const SimCircuit& circuit, NoiseRecord& noise) {
  const Real kelvin = circuit.temperature;
  const Bsim3OperatingPoint& op = *mos.operatingPoint;
  const Bsim3SizeParamSet& size = *mos.size;
  const Equation drain = mos.stamps.Node(kBsim3Dp);
  const Equation source = mos.stamps.Node(kBsim3Sp);
  // The channel's noise follows the device as it works: forward, whichever end is the drain.
  const MosVoltages forward = op.voltages.Forward();
  const Real conductance = std::abs(op.gm + op.gds + op.gmbs);
  Real thermal = 0;
  // noiMod selects the thermal and the flicker formula independently, in two switches with
  // different groupings: 3 pairs this first thermal formula with the flicker of 2. A value outside
  // 1 to 6 leaves both at zero, and the series resistances alone make noise.
  switch (model.noiMod) {
    case 1:
    case 3:
      if (model.nlev != 3) {
        thermal = noise.ThermalNoiseDensity(drain, source, 2 * conductance / 3, kelvin);
      } else if (forward.vgs >= op.von) {
        // a falls from 1 at vds = 0 to 0 at vdsat and is held there in saturation. The quotient of
        // its polynomials accordingly falls from 3/2 to 1. Below von this formula gives no thermal
        // noise.
        const Real a = Max(1 - forward.vds / op.vdsat, 0);
        const Real shape = std::abs(model.gdsnoi * (forward.vgs - op.von) * (1 + a + a * a) / (1 + a));
        thermal = noise.ThermalNoiseDensity(drain, source, 2 * op.beta / 3, kelvin) * shape;
      }
      break;
    case 2:
    case 4: {
      const Real charge = op.ueff * std::abs(op.qinv);
      // The channel's conductance charge/leff² in series with rds; with rds = 0 it is the
      // channel's alone.
      thermal = noise.ThermalNoiseDensity(drain, source, charge / (Square(size.leff) + charge * op.rds), kelvin);
      break;
    }
    case 5:
    case 6: {
      // Holding vds at vdsat takes the factor below from 1 at vds = 0 to 2/3 in saturation, and
      // keeps it there.
      const Real x = Min(forward.vds, op.vdsat);
      thermal = noise.ThermalNoiseDensity(drain, source, conductance * (1 - x / (3 * op.vdsat)), kelvin);
      break;
    }
    default: break;
  }
  const Real gain = noise.NoiseGainSquared(drain, source);
  const Real f = noise.frequency;
  const Real powered = std::pow(f, model.ef);
  const Real leff = size.leff;
  const Real weff = size.weff;
  Real flicker = 0;
  switch (model.noiMod) {
    case 1:
    case 4:
    case 5: {
      const Real byCurrent = model.kf * std::pow(std::abs(op.cd), model.af) / powered;
      // nlev chooses the form: leff² for 0, the gate area for 1, and gm² in place of the current
      // for 2 and 3. Any other value gives no flicker noise.
      if (model.nlev == 0) flicker = gain * byCurrent / (leff * leff * model.cox);
      if (model.nlev == 1) flicker = gain * byCurrent / (leff * weff * model.cox);
      if (model.nlev == 2 || model.nlev == 3) flicker = gain * model.kf * op.gm * op.gm / (powered * weff * leff * model.cox);
      break;
    }
    case 2:
    case 3:
    case 6: {
      const Real ssi = StrongInversionNoise(model, mos, forward.vds, f, kelvin);
      const Real swi = model.Noia() * 8.62e-5 * kelvin * op.cd * op.cd / (weff * leff * powered * 4e36);
      // Joined like parallel conductances in reverse, so that the smaller one governs: 3 and 6
      // give 18/9 = 2. The test avoids 0/0 when the device carries no current.
      if (ssi + swi > 0) flicker = gain * ssi * swi / (ssi + swi);
      break;
    }
    default: break;
  }
  noise.AddSources(mos, {{".rd", mos.drainResistance.Noise(noise, kelvin)},
                         {".rs", mos.sourceResistance.Noise(noise, kelvin)},
                         {".id", mos.m * thermal},
                         {".1overf", mos.m * flicker}});
}

void AddOpColumn(const Bsim3Instance& mos, const SimCircuit& circuit, OpTable& table) {
  // Without a stored operating point the table shows the defaults of an empty one, so the column
  // is still printed.
  const Bsim3OperatingPoint op = mos.operatingPoint ? *mos.operatingPoint : Bsim3OperatingPoint{};
  const Real m = mos.m;
  const Real cgbo = mos.size ? mos.size->cgbo : 0;
  // The dQ entries are totals, with the overlaps and junctions added to the intrinsic
  // capacitances. The gate-drain overlap, for one, counts positively in dQgdVgb and dQddVdb and
  // negatively in dQgdVdb and dQddVgb.
  table.AddColumn("BSIM3 MOSFETS", mos.name, mos.model->name,
                  {{"Id:", RowCurrent(mos, kRowDrain, circuit)},
                   {"Vgs:", TerminalVoltage<2, 3>(mos, circuit)},
                   {"Vds:", TerminalVoltage<1, 3>(mos, circuit)},
                   {"Vbs:", TerminalVoltage<4, 3>(mos, circuit)},
                   {"Vth:", mos.polarity * op.von},
                   {"Vdsat:", mos.polarity * op.vdsat},
                   {"Gm:", m * op.gm},
                   {"Gds:", m * op.gds},
                   {"Gmb", m * op.gmbs},
                   {"Cbd:", m * op.capbd},
                   {"Cbs:", m * op.capbs},
                   {"Cgsov:", m * op.cgso},
                   {"Cgdov:", m * op.cgdo},
                   {"Cgbov:", m * cgbo},
                   {"dQgdVgb:", m * (op.cggb + op.cgdo + op.cgso + cgbo)},
                   {"dQgdVdb:", m * (op.cgdb - op.cgdo)},
                   {"dQgdVsb:", m * (op.cgsb - op.cgso)},
                   {"dQddVgb:", m * (op.cdgb - op.cgdo)},
                   {"dQddVdb:", m * (op.cddb + op.capbd + op.cgdo)},
                   {"dQddVsb:", m * op.cdsb},
                   {"dQbdVgb:", m * (op.cbgb - cgbo)},
                   {"dQbdVdb:", m * (op.cbdb - op.capbd)},
                   {"dQbdVsb:", m * (op.cbsb - op.capbs)}});
}

// The second entry is the place in the probe list of Bsim3Type, where the bulk (2) comes before
// the source (3). Reordering the probes means changing these numbers too.
constexpr TerminalCurrentTerm kBsim3TerminalCurrents[] = {
    {kDrain, 0, 1}, {kGate, 1, 1}, {kSource, 3, 1}, {kBulk, 2, 1}};

}  // namespace

DeviceType Bsim3Type() {
  using Models = Bsim3Models;
  DeviceType type{.kind = DeviceKind::kBsim3,
                  .makeList = Models::Make,
                  .instanceParams = Bsim3InstanceParams(),
                  .modelParams = Bsim3ModelParams(),
                  .ownDefaultChannel = kCompactDefaultChannel,
                  .isNonlinear = AlwaysNonlinear};
  type.setup = Bsim3Setup;
  type.temperature = Bsim3Temperature;
  // The series resistances are stamped here, apart from the bias-dependent load.
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim3Model&, const Bsim3Instance& mos) {
      mos.drainResistance.Load(worker);
      mos.sourceResistance.Load(worker);
    });
  };
  type.load = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim3Model& model, Bsim3Instance& mos) { Load(model, mos, circuit, worker); });
  };
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim3Model&, const Bsim3Instance& mos) {
      // The same exemption as for the limiting in ChooseBias: a device held off during the initial
      // fix does not keep the iteration going.
      if (mos.off && circuit.InMode(kModeInitFix)) return;
      if (!HasSettled(mos, circuit)) worker.ReportNonConvergence();
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Bsim3Model&, const Bsim3Instance& mos) {
      const Bsim3State& state = circuit.states[mos.state];
      // The time step follows the three terminal charges. The two charges of the charge node take
      // no part in it.
      for (const Charge* charge : {&state.qb, &state.qg, &state.qd}) TruncationTimestep(*charge, circuit, worker);
    });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const Bsim3Model&, Bsim3Instance& mos) {
      // Fills in just the conditions that were not given, from the circuit's solution. They are
      // kept in the circuit's sign, as ChooseBias applies the polarity itself.
      mos.icVds = mos.icVds.value_or(TerminalVoltage<1, 3>(mos, circuit));
      mos.icVgs = mos.icVgs.value_or(TerminalVoltage<2, 3>(mos, circuit));
      mos.icVbs = mos.icVbs.value_or(TerminalVoltage<4, 3>(mos, circuit));
    });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const Bsim3Model&, const Bsim3Instance& mos) { AcLoad(mos, circuit); });
  };
  type.noise = +[](Models& models, const SimCircuit& circuit, NoiseRecord& noise) {
    ForEachInstance(models, [&](const Bsim3Model& model, const Bsim3Instance& mos) {
      // AddNoise dereferences the operating point, so a device without one is passed over.
      if (mos.operatingPoint) AddNoise(model, mos, circuit, noise);
    });
  };
  type.printOperatingPoint = +[](Models& models, const SimCircuit& circuit, OpTable& table) {
    ForEachListedInstance(models, [&](const Bsim3Model&, const Bsim3Instance& mos) { AddOpColumn(mos, circuit, table); });
  };
  type.probes = {{"Id", &ProbeCurrent<kRowDrain>, &ProbeAcCurrent<kRowDrain>, "Vds", &TerminalVoltage<1, 3>},
                 {"Ig", &ProbeCurrent<kRowGate>, &ProbeAcCurrent<kRowGate>, "Vgs", &TerminalVoltage<2, 3>},
                 {"Ib", &ProbeCurrent<kRowBulk>, &ProbeAcCurrent<kRowBulk>, "Vbs", &TerminalVoltage<4, 3>},
                 {"Is", &ProbeCurrent<kRowSource>, &ProbeAcCurrent<kRowSource>, {}, {}}};
  type.terminalCurrents = kBsim3TerminalCurrents;
  type.isTransistor = true;
  // With the source as reference, Id·Vds + Ig·Vgs + Ib·Vbs is the whole power. The source probe,
  // last in the list, has no voltage and is left out, so the first three probes must stay the
  // drain, gate and bulk.
  for (int row = 0; row < 3; ++row) type.dissipation.push_back({type.probes[row].current, type.probes[row].voltage});
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
