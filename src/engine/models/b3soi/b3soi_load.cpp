// The load of a silicon-on-insulator MOSFET: its bias and its limiting, its currents and charges as the stamps of one
// Newton step, and what it leaves for the small-signal model, the noise and the probes.
#include "engine/models/b3soi/b3soi.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using D = SoiDual;

// Bounds a Newton step; a value that is not a number starts again from 0 and counts as a limited step.
Real LimitStep(Real proposed, Real old, Real maxChange, bool& limited) {
  if (std::isnan(proposed) || std::isnan(old)) {
    proposed = 0;
    limited = true;
  }
  if (std::abs(proposed - old) > maxChange) {
    limited = true;
    return proposed > old ? old + maxChange : old - maxChange;
  }
  return proposed;
}

// The bias of one load in the device's polarity, and the node voltages that the next step is limited against.
struct Bias {
  Real vbs, vgs, vds, ves, vps, delTemp, vges, vgms;
  Real vgi, vdp, vsp, vp, ve, vg, vgm;
};

Bias ChooseBias(const B3soiModel& model, B3soiInstance& mos, SimCircuit& circuit, bool& limited) {
  B3soiState& state = circuit.states[mos.state];
  const int type = model.type;
  const auto& x = circuit.solution;
  const auto node = [&](int index) { return x[mos.stamps.Node(index)]; };
  Bias b{};
  const auto fromState = [&](const B3soiState& from) {
    b.vbs = mos.vbsusr ? *mos.vbsusr : from.vbs;
    b.vgs = from.vgs;
    b.vds = from.vds;
    b.ves = from.ves;
    b.vps = from.vps;
    b.delTemp = from.delTemp;
    b.vges = from.vges;
    b.vgms = from.vgms;
    b.vsp = node(kSoiSp);
    b.vgi = node(kSoiGi);
    b.vdp = node(kSoiDp);
    b.vp = node(kSoiP);
    b.ve = node(kSoiE);
    b.vg = node(kSoiG);
    b.vgm = node(kSoiGm);
  };
  switch (BiasSourceOf(circuit, mos.off)) {
    case CompactBiasSource::kOperatingPoint: fromState(state); return b;
    case CompactBiasSource::kAccepted: {
      fromState(circuit.states.Previous(state));
      b.vbs = circuit.states.Previous(state).vbs;
      return b;
    }
    case CompactBiasSource::kStart: {
      b.vds = type * mos.icVds.value_or(0);
      b.vgs = type * mos.icVgs.value_or(0);
      b.ves = type * mos.icVes.value_or(0);
      b.vbs = type * mos.icVbs.value_or(0);
      b.vps = type * mos.icVps.value_or(0);
      b.vges = b.vgms = b.vgs;
      mos.phi = mos.size->phi;
      if (StartsFromGuess(circuit, {b.vgs, b.vds, b.vbs})) {
        b.vgs = b.vges = b.vgms = type * 0.1 + mos.size->vth0;
        b.vbs = b.vds = b.ves = b.vps = 0;
      }
      return b;
    }
    case CompactBiasSource::kOff: return b;
    case CompactBiasSource::kPrediction: {
      b.vbs = circuit.PredictState(state.vbs);
      b.vgs = circuit.PredictState(state.vgs);
      b.vds = circuit.PredictState(state.vds);
      b.ves = circuit.PredictState(state.ves);
      b.vps = circuit.PredictState(state.vps);
      b.ve = circuit.PredictState(state.ve);
      b.delTemp = circuit.PredictState(state.delTemp);
      b.vges = circuit.PredictState(state.vges);
      b.vgms = circuit.PredictState(state.vgms);
      b.vsp = b.ve - type * b.ves;
      b.vgi = type * b.vgs + b.vsp;
      b.vdp = type * b.vds + b.vsp;
      b.vp = type * b.vps + b.vsp;
      b.vg = type * b.vges + b.vsp;
      b.vgm = type * b.vgms + b.vsp;
      if (mos.selfHeating && mos.selfHeatNi > 0) {
        mos.phi = 2 * mos.selfHeatVtm * std::log(mos.size->nch / mos.selfHeatNi);
      }
      break;
    }
    case CompactBiasSource::kSolution: {
      b.vgi = LimitStep(node(kSoiGi), state.vgi, 3.0, limited);
      b.vdp = LimitStep(node(kSoiDp), state.vdp, 3.0, limited);
      b.vsp = LimitStep(node(kSoiSp), state.vsp, 3.0, limited);
      b.vp = LimitStep(node(kSoiP), state.vp, 3.0, limited);
      b.ve = LimitStep(node(kSoiE), state.ve, 3.0, limited);
      b.vg = LimitStep(node(kSoiG), state.vg, 3.0, limited);
      b.vgm = LimitStep(node(kSoiGm), state.vgm, 3.0, limited);
      b.vbs = type * (node(kSoiB) - node(kSoiSp));
      b.vgs = type * (b.vgi - b.vsp);
      b.vds = type * (b.vdp - b.vsp);
      b.ves = type * (b.ve - b.vsp);
      b.vps = type * (b.vp - b.vsp);
      b.vges = type * (b.vg - b.vsp);
      b.vgms = type * (b.vgm - b.vsp);
      b.delTemp = node(kSoiT);
      break;
    }
  }
  // The body and the temperature move by bounded steps.
  const Real reference = state.vds < 0 ? state.vbd : state.vbs;
  if (b.vds < 0) {
    b.vbs = LimitStep(b.vbs - b.vds, reference, 0.2, limited) + b.vds;
  } else {
    b.vbs = LimitStep(b.vbs, reference, 0.2, limited);
  }
  b.delTemp = LimitStep(b.delTemp, state.delTemp, 5.0, limited);
  return b;
}

// The depletion charge of a sidewall junction and its diffusion charge, from the body into the side.
D SidewallCharge(const B3soiModel& model, Real width, const D& v, const D& current,
                 const D& temperature) {
  const B3soiPlain& p = model.p();
  const Real tnom = *model.tnom;
  const D c0 = width * p.cjswg * p.tsi * 1e7 * (1 + p.tcjswg * (temperature - tnom));
  const D pb = p.pbswg - p.tpbswg * (temperature - tnom);
  const Real m = p.mjswg;
  const auto depletion = [&](const D& at) {
    const D arg = 1 - at / pb;
    const D grading = m == 0.5 ? 1 / Sqrt(arg) : Exp(-m * Log(arg));
    return c0 * pb * (1 - arg * grading) / (1 - m);
  };
  D charge;
  const D knee = 0.9 * pb;
  if (v.value < knee.value) {
    charge = depletion(v);
  } else {
    const D atKnee = depletion(knee);
    const Real kneeArg = 0.1;
    const D capacitance = c0 * (m == 0.5 ? 1 / std::sqrt(kneeArg) : std::exp(-m * std::log(kneeArg)));
    charge = atKnee + capacitance * (v - knee);
  }
  return charge + p.tt * current;
}

// The source or drain charge against the substrate through the box: proportional, then falling over two cubic
// pieces between the flat-band and threshold voltages of the substrate's surface, and proportional again.
Dual<1> BoxCharge(const B3soiModel& model, const B3soiInstance& mos, Real box, Real least, Real t2, Real t3, Real t4,
                  Real v) {
  const B3soiSizeParams& s = *mos.size;
  const auto x = Dual<1>::Variable(0, v);
  if (mos.csdmin == 0) return box * x;
  const bool same = (s.nsub > 0 && model.type >= 1) || (s.nsub < 0 && model.type < 0);
  const Real low = same ? s.vsdfb : s.vsdth;
  const Real high = same ? s.vsdth : s.vsdfb;
  const Real cLow = same ? box : least;
  const Real cHigh = same ? least : box;
  const Dual<1> last = cHigh * x + t4 + cLow * low;
  if (v < low) return cLow * x;
  if (v < mos.sdt1) return cLow * x - t2 / 3 * (x - low) * (x - low) * (x - low);
  if (v < high) return last - t3 / 3 * (high - x) * (high - x) * (high - x);
  return last;
}

D ByControl(const Dual<1>& value, const D& of) { return of.Chain(value.value, value.slope[0]); }

// The gate's overlap charge with the drain or the source: constant, and falling off as the overlap depletes.
D OverlapCharge(Real constant, Real lightlyDoped, Real kappa, const D& voltage) {
  const D v = voltage + 0.02;
  const D t1 = Sqrt(v * v + 0.08);
  const D t2 = 0.5 * (v - t1);
  const D t4 = Sqrt(1 - 4 * t2 / kappa);
  return (constant + lightlyDoped) * (v - 0.02) - lightlyDoped * (t2 + 0.5 * kappa * (t4 - 1));
}

struct Rows {
  std::array<D, kSoiRowCount> conduction{};
  std::array<D, kSoiRowCount> charge{};
};

}  // namespace

void B3soiLoad(const B3soiModel& model, B3soiInstance& mos, SimCircuit& circuit, WorkerThreadRecord& worker) {
  bool limited = false;
  const Bias b = ChooseBias(model, mos, circuit, limited);
  if (limited) worker.ReportNonConvergence();
  B3soiState& state = circuit.states[mos.state];
  const int type = model.type;
  const B3soiSizeParams& s = *mos.size;

  // The controls as variables, and the bias of the evaluation oriented to the higher end.
  const D vgs = D::Variable(kVgs, b.vgs);
  const D vds = D::Variable(kVds, b.vds);
  const D vbs = D::Variable(kVbs, b.vbs);
  const D ves = D::Variable(kVes, b.ves);
  const D vps = D::Variable(kVps, b.vps);
  const D delTemp = type * D::Variable(kVdT, type * b.delTemp);
  const D vges = D::Variable(kVges, b.vges);
  const D vgms = D::Variable(kVgms, b.vgms);
  B3soiBias bias;
  bias.reversed = b.vds < 0;
  bias.circuitTemperature = circuit.temperature;
  bias.delTemp = mos.selfHeating ? delTemp : D(0);
  if (bias.reversed) {
    bias.vgs = vgs - vds;
    bias.vds = -vds;
    bias.vbs = vbs - vds;
    bias.ves = ves - vds;
    bias.vps = vps - vds;
  } else {
    bias.vgs = vgs;
    bias.vds = vds;
    bias.vbs = vbs;
    bias.ves = ves;
    bias.vps = vps;
  }
  const B3soiCurrents c = EvaluateB3soi(model, mos, bias);
  if (mos.selfHeating) {
    mos.selfHeatVtm = c.vtm.value;
    mos.selfHeatNi = c.ni;
  }

  // Conduction, into the device at each node.
  Rows rows;
  auto& r = rows.conduction;
  const D evalDrain = c.ids + c.icBjt + c.iii + c.igidl - c.ibd - c.igcd - c.igd;
  const D evalSource = -c.ids - c.icBjt + c.igisl - c.ibs - c.igcs - c.igs;
  r[bias.reversed ? kRowSp : kRowDp] = evalDrain;
  r[bias.reversed ? kRowDp : kRowSp] = evalSource;
  r[kRowGi] = c.ig + c.igcs + c.igcd + c.igs + c.igd;
  r[kRowB] = -c.iii - c.igidl - c.igisl + c.ibd + c.ibs - c.ig + c.ibp;
  r[kRowP] = -c.ibp;
  if (mos.rgateMod == 1) {
    const D ig = mos.grgeltd * (vges - vgs);
    r[kRowG] += ig;
    r[kRowGi] -= ig;
  } else if (mos.rgateMod == 2) {
    const D ig = c.gcrg * (vges - vgs);
    r[kRowG] += ig;
    r[kRowGi] -= ig;
  } else if (mos.rgateMod == 3) {
    const D outer = mos.grgeltd * (vges - vgms);
    const D inner = c.gcrg * (vgms - vgs);
    r[kRowG] += outer;
    r[kRowGm] += inner - outer;
    r[kRowGi] -= inner;
  }
  // Small conductances that keep the inner gate and a floating body defined.
  const Real gmin = circuit.gmin * 1e-6;
  r[kRowGi] += gmin * (vgs - vds);
  r[kRowDp] -= gmin * (vgs - vds);
  if (mos.soiMod != 2) {
    r[kRowB] += gmin * vbs;
    r[kRowSp] -= gmin * vbs;
  }
  if (mos.selfHeating) r[kRowT] = type * (delTemp / s.rth - c.power);

  // Charges.
  auto& q = rows.charge;
  // A negative debug works the charges out for its outputs only.
  const bool withCharges = NeedsCharges(circuit) || mos.debug < 0;
  const bool storesCharges = withCharges && mos.debug >= 0;
  D qinv = c.qinv;
  Real qbf = 0, qjsValue = 0, qjdValue = 0;
  if (withCharges) {
    const B3soiCharges intrinsic = B3soiIntrinsicCharges(model, mos, bias, c);
    qinv = intrinsic.qinv;
    q[kRowGi] = intrinsic.qg;
    q[bias.reversed ? kRowSp : kRowDp] = intrinsic.qd;
    q[bias.reversed ? kRowDp : kRowSp] = intrinsic.qs;
    // Without a body node the film's charge returns through the source.
    q[mos.soiMod == 2 ? kRowSp : kRowB] += intrinsic.qb;
    qbf = intrinsic.qb.value;
    if (mos.soiMod != 2) {
      // The sidewall junctions, in the orientation of the evaluation.
      const Real wdiosCV = bias.reversed ? s.wdiodCV : s.wdiosCV;
      const Real wdiodCV = bias.reversed ? s.wdiosCV : s.wdiodCV;
      const D qjs = SidewallCharge(model, wdiosCV, bias.vbs, c.ibs, c.temperature);
      const D qjd = SidewallCharge(model, wdiodCV, bias.vbs - bias.vds, c.ibd, c.temperature);
      q[kRowB] += qjs + qjd;
      qjsValue = qjs.value;
      qjdValue = qjd.value;
      q[bias.reversed ? kRowDp : kRowSp] -= qjs;
      q[bias.reversed ? kRowSp : kRowDp] -= qjd;
    }
    // The box under source and drain, in the circuit's own voltages.
    const D vse = -type * ves;
    const D vde = type * (vds - ves);
    const D qse = type * (mos.csesw * vse +
                          ByControl(BoxCharge(model, mos, mos.csbox, mos.csmin, mos.st2, mos.st3, mos.st4, vse.value), vse));
    const D qde = type * (mos.cdesw * vde +
                          ByControl(BoxCharge(model, mos, mos.cdbox, mos.cdmin, mos.dt2, mos.dt3, mos.dt4, vde.value), vde));
    q[kRowSp] += qse;
    q[kRowDp] += qde;
    q[kRowE] -= qse + qde;
    // The overlaps, in the circuit's orientation.
    const int gateRow = mos.rgateMod == 3 ? kRowGm : kRowGi;
    const D vgate = mos.rgateMod == 3 ? vgms : vgs;
    const D qgd = OverlapCharge(s.cgdoEff, s.wdiodCV * s.cgdl, s.ckappa, vgate - vds);
    const D qgs = OverlapCharge(s.cgsoEff, s.wdiosCV * s.cgsl, s.ckappa, vgate);
    const D qge = s.cgeoEff * (vgate - ves);
    q[gateRow] += qgd + qgs + qge;
    q[kRowDp] -= qgd;
    q[kRowSp] -= qgs;
    q[kRowE] -= qge;
    // The body under the box couples to the substrate over the back gate's length, and the body contact has its own
    // overlaps with the gate and the substrate.
    const int bodyRow = mos.soiMod == 2 ? kRowSp : kRowB;
    const D vbody = mos.soiMod == 2 ? D(0) : vbs;
    const D qeb = model.cbox * (s.weffCV / mos.nseg * s.leffCVbg + mos.aebcp) * (ves - vbody);
    const D qgb = model.cox * mos.agbcp * (vgs - vbody);
    q[kRowE] += qeb;
    q[kRowGi] += qgb;
    q[bodyRow] -= qeb + qgb;
    if (mos.selfHeating) q[kRowT] = type * (s.cth * delTemp);
  }
  const bool linearises = circuit.InMode(kModeInitSmallSignal);

  // Displacement currents of the stored charges.
  std::array<D, kSoiRowCount> current = r;
  if (storesCharges && !linearises) {
    current[kRowB] += DisplacementCurrent(circuit, state.qb, q[kRowB]);
    current[kRowGi] += DisplacementCurrent(circuit, state.qg, q[kRowGi]);
    current[kRowDp] += DisplacementCurrent(circuit, state.qd, q[kRowDp]);
    current[kRowE] += DisplacementCurrent(circuit, state.qe, q[kRowE]);
    current[kRowGm] += DisplacementCurrent(circuit, state.qgmid, q[kRowGm]);
    if (mos.selfHeating) current[kRowT] += type * DisplacementCurrent(circuit, state.qth, type * q[kRowT]);
    // The source takes what the others do not.
    const D sum = current[kRowB] - r[kRowB] + current[kRowGi] - r[kRowGi] + current[kRowDp] - r[kRowDp] +
                  current[kRowE] - r[kRowE] + current[kRowGm] - r[kRowGm];
    current[kRowSp] -= sum;
  }

  // A floating body whose currents in grow faster with its bias than those out (impact ionisation feeding the
  // channel's current through the falling threshold) has a negative self-conductance, and Newton's step then runs away
  // from the body's one stable bias: at low temperatures, where the junctions leak little, it never came back. The
  // step takes the slope's magnitude there; what the iteration converges to is unchanged, but a balance that a
  // floating body cannot hold is never chosen.
  if (mos.floatingBody && !linearises && current[kRowB].slope[kVbs] < 0) {
    current[kRowB].slope[kVbs] = -current[kRowB].slope[kVbs];
  }

  // The states of the bias.
  state.vgi = b.vgi;
  state.vdp = b.vdp;
  state.vsp = b.vsp;
  state.vp = b.vp;
  state.ve = b.ve;
  state.vbs = b.vbs;
  state.vbd = b.vbs - b.vds;
  state.vgs = b.vgs;
  state.vds = b.vds;
  state.ves = b.ves;
  state.vps = b.vps;
  state.delTemp = b.delTemp;
  state.vg = b.vg;
  state.vgm = b.vgm;
  state.vges = b.vges;
  state.vgms = b.vgms;

  if (linearises) {
    auto op = std::make_unique<B3soiOperatingPoint>();
    op->mode = bias.reversed ? -1 : 1;
    op->vth = c.vth.value;
    op->vdsat = c.vdsat.value;
    op->vgsteff = c.vgsteff.value;
    op->vdseff = c.vdseff.value;
    op->abulk = c.abulk.value;
    op->ueff = c.ueff.value;
    op->rds = c.rds.value;
    op->nstar = c.nstar.value;
    op->abovVgst2Vtm = c.abulk.value / (c.vgsteff.value + 2 * c.vtm.value);
    op->ids = c.ids.value;
    op->cd = c.ids.value + c.icBjt.value;
    op->gm = c.ids.slope[kVgs];
    op->gds = bias.reversed ? -c.ids.slope[kVds] - c.ids.slope[kVgs] - c.ids.slope[kVbs] - c.ids.slope[kVes] -
                                  c.ids.slope[kVps]
                            : c.ids.slope[kVds];
    op->gmbs = c.ids.slope[kVbs];
    op->qinv = qinv.value;
    op->ibs = c.ibs.value;
    op->ig = c.ig.value;
    op->igs = c.igs.value;
    op->igd = c.igd.value;
    op->igcs = c.igcs.value;
    op->igcd = c.igcd.value;
    op->vds = std::abs(b.vds);
    op->vbseff = c.vbseff.value;
    op->deviceTemperature = c.temperature.value;
    for (int i = 0; i < kSoiRowCount; ++i) {
      op->conduction[i] = r[i].slope;
      op->charge[i] = storesCharges ? q[i].slope : SoiSlopes{};
    }
    // The source's charge closes the others.
    SoiSlopes closing{};
    for (int i : {kRowB, kRowGi, kRowDp, kRowE, kRowGm}) {
      for (int k = 0; k < kSoiControlCount; ++k) closing[k] -= q[i].slope[k];
    }
    op->charge[kRowSp] = storesCharges ? closing : SoiSlopes{};
    mos.operatingPoint = std::move(op);
    return;
  }

  if (mos.debug != 0) {
    const D& qb = q[kRowB];
    const Real values[] = {c.vbseff.value, std::abs(c.ids.value) + 1e-14, std::abs(c.icBjt.value) + 1e-14,
                           std::abs(c.ibs.value) + 1e-14, std::abs(c.ibd.value) + 1e-14, std::abs(c.iii.value) + 1e-14,
                           c.ig.value, c.ig.slope[kVgs], c.ig.slope[kVds], c.ig.slope[kVbs], c.igidl.value, c.itun,
                           c.ibp.value, qb.slope[kVbs], qb.slope[kVds], qb.slope[kVgs], qbf, qjsValue, qjdValue};
    for (size_t i = 0; i < kB3soiDebugNodes.size(); ++i) mos.debugStamps[i].AddNorton(worker, 1, -values[i]);
  }
  const std::array<Real, kSoiControlCount> at = {b.vgs, b.vds, b.vbs, b.ves, b.vps, type * b.delTemp, b.vges, b.vgms};
  for (int i = 0; i < kSoiRowCount; ++i) {
    mos.tangentValue[i] = mos.stamps.Add(worker, kB3soiRowNodes[i], current[i], at, mos.m, type);
    mos.tangentSlopes[i] = current[i].slope;
  }
  for (const auto& [index, row] : {std::pair{0, kRowDp}, std::pair{1, kRowB}}) {
    mos.conductionSlopes[index] = r[row].slope;
    mos.conductionValue[index] = r[row].value - TangentCurrent<kSoiControlCount>(0, r[row].slope, at);
  }
}

}  // namespace orvane::ORVANE_PRECISION
