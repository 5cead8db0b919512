// The HiSIM_HV set-up: the defaults that depend on other parameters, the units of the card, the values of each
// instance, its nodes, and the binning for its size, which the range checks then see.
#include "engine/devices/card_values.h"
#include "engine/models/hisimhv/hisimhv_eval.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

#include <cmath>

namespace orvane::ORVANE_PRECISION {

namespace {

using M = HisimHvModel;
using I = HisimHvInstance;
using B = HisimHvBinned;

// Works in the units of the card and has to run before any instance is resolved, since
// ResolveInstance takes its fallbacks from the model as left here. An unsupported version is
// replaced and logged, and the set-up goes on.
void SetModelDefaults(M& model, RunLog& log) {
  if (model.versionGiven && model.version != "1.20") {
    model.version = "1.20";
    log.Printf("          1.20 is only available for VERSION. \n");
  }
  if (model.Given(kHvInt_corbnet) && model.corbnet != 0 && model.corbnet != 1) {
    model.corbnet = 0;
    log.Printf("warning(HiSIMHV): CORBNET has been set to its default value: %d.\n", 0);
  }
  // The sign of type picks the defaults, so mueph1 defaults to 25000 for a positive type and 9000
  // otherwise. ScaleBinned leaves mueph1 alone, so these numbers are used as they stand.
  const bool n = model.type > 0;
  model.card.Default(&B::mueph1, n ? 25000 : 9000);
  if (!model.Given(kHvReal_bb)) model.bb = n ? 2 : 1;
  if (!model.Given(kHvReal_xwdld)) model.xwdld = model.xwd;
  if (!model.Given(kHvReal_xwdc)) model.xwdc = model.xwd;
  // A given lover, rd26 or ldrift overwrites its counterpart even when the card gives that one
  // too. The ldrift line must stay ahead of the cosym block, where ldrift2s may copy ldrift2.
  if (model.Given(kHvReal_lover)) model.lovers = model.lover;
  if (model.Given(kHvReal_rd26)) model.qovsm = model.rd26;
  if (model.Given(kHvReal_ldrift)) model.ldrift2 = model.ldrift;
  // In a symmetric device the source side inherits what the card leaves out from the drain side.
  // With ldrift1 at 1e-6 and no ldrift1s, ldrift1s becomes 1e-6 as well.
  if (model.cosym) {
    model.card.Default(&B::rs, model.card.base.rd);
    if (!model.Given(kHvInt_coovlps)) model.coovlps = model.coovlp;
    model.card.Default(&B::novers, model.card.base.nover);
    if (!model.Given(kHvReal_lover)) model.lover = model.loverld;
    if (!model.Given(kHvReal_lovers)) model.lovers = model.loverld;
    if (!model.Given(kHvReal_ldrift1s)) model.ldrift1s = model.ldrift1;
    if (!model.Given(kHvReal_ldrift2s)) model.ldrift2s = model.ldrift2;
    if (!model.card.Given(&B::cgso)) {
      model.card.base.cgso = model.card.base.cgdo;
      // The base value alone is copied above; the card's own entry for cgso is set only when the
      // card gives cgdo. The field is found by its member pointer, so this does not depend on the
      // order of kHisimHvBinnedFields.
      for (std::size_t i = 0; i < HisimHvCard::kCount && model.card.Given(&B::cgdo); ++i) {
        if (kHisimHvBinnedFields[i].member == &B::cgso) model.card.Set(i, model.card.base.cgdo);
      }
    }
  }
}

// After the range checks, which only warn: what no device can have, as the card gives it. The junctions' currents
// keep the sign of their voltage; the mobility's phonon and roughness terms and the saturation velocity divide, and
// so does its Coulomb term, which grows from muecb0 with the inversion charge by muecb1. Below zero the capacitances
// still hold a charge that a fitted card may use.
void RequireMeaningfulCard(const M& model, const B& p) {
  const std::string owner = model.DisplayName();
  RequireNotNegative(owner, {{"js0", p.js0}, {"js0sw", p.js0sw}, {"muecb0", p.muecb0}, {"muecb1", p.muecb1}});
  // The condition on muecb0 drops its test when muecb1 is not 0: muecb0 = 0 with muecb1 = 100
  // passes, because the inversion charge then lifts the divisor off zero, while 0 for both is
  // refused.
  RequirePositive(owner, {{"nj", p.nj},
                          {"njsw", model.njsw},
                          {"vmax", p.vmax},
                          {"mueph1", p.mueph1},
                          {"muesr1", p.muesr1},
                          {"muecb0", p.muecb0, p.muecb1 == 0}});
  RequireCapacitanceMagnitude(owner, {{"cj", model.cj},
                                      {"cjsw", model.cjsw},
                                      {"cjswg", model.cjswg},
                                      {"cgso", p.cgso},
                                      {"cgdo", p.cgdo},
                                      {"cgbo", p.cgbo}});
}

// Turns centimetre-based values into metre-based ones in place, so it must run exactly once on
// each freshly binned set. A doping of 3e17 per cm³ becomes 3e23 per m³, and a length-proportional
// value of 5 becomes 0.05.
void ScaleBinned(B& p) {
  for (Real B::*x : {&B::nsubc, &B::nsubp, &B::nsti, &B::nover, &B::novers, &B::npext}) p.*x *= 1e6;
  for (Real B::*x : {&B::wfc, &B::nftrp}) p.*x *= 1e4;
  for (Real B::*x : {&B::fn2, &B::gleak2, &B::glksd2, &B::glkb2, &B::gidl2}) p.*x *= 100;
  p.gidl1 *= 0.1;
  for (Real B::*x : {&B::vmax, &B::ndep, &B::ninv, &B::muesti1, &B::nsubpsti1, &B::glksd1, &B::nfalp, &B::rd22,
                     &B::rd23, &B::rd24, &B::rdvd, &B::rth0}) {
    p.*x *= 0.01;
  }
}

// The converted values go to a separate struct and the card's stay untouched, so a repeated set-up
// does not scale twice and the checks and the binning go on seeing card units. The entries taken
// from card.base are the unbinned ones; an instance's size-dependent values are in mos.binned.
void ScaleModel(M& m) {
  M::Scaled& s = m.scaled;
  s.vmax = m.card.base.vmax * 0.01;
  // A coefficient that is divided by a length to the power lln keeps its meaning in metres only if
  // it is divided by 100^lln: by 100 for lln = 1, by 10000 for lln = 2. The factor therefore
  // follows the exponent on the card and cannot be a constant.
  s.ll = m.ll / std::pow(100, m.lln);
  s.wl = m.wl / std::pow(100, m.wln);
  s.svgsl = m.svgsl / std::pow(100, m.svgslp);
  s.svgsw = m.svgsw / std::pow(100, m.svgswp);
  s.svbsl = m.svbsl / std::pow(100, m.svbslp);
  s.slgl = m.slgl / std::pow(100, m.slglp);
  s.sub1l = m.sub1l / std::pow(100, m.sub1lp);
  s.slg = m.slg * 0.01;
  s.sub2l = m.sub2l * 0.01;
  s.subld2 = m.subld2 * 100;
  s.rdtemp1 = m.rdtemp1 * 0.01;
  s.rdtemp2 = m.rdtemp2 * 0.01;
  s.rdvdtemp1 = m.rdvdtemp1 * 0.01;
  s.rdvdtemp2 = m.rdvdtemp2 * 0.01;
  s.nsubsub = m.nsubsub * 1e6;
  s.nsubpsti1 = m.card.base.nsubpsti1 * 0.01;
  s.muesti1 = m.card.base.muesti1 * 0.01;
  s.wfc = m.card.base.wfc * 1e4;
  s.glksd1 = m.card.base.glksd1 * 0.01;
  s.glksd2 = m.card.base.glksd2 * 100;
  s.glksd3 = m.glksd3 * 100;
  s.gleak2 = m.card.base.gleak2 * 100;
  s.gleak4 = m.gleak4 * 100;
  s.gleak5 = m.gleak5 * 100;
  s.gleak7 = m.gleak7 * 1e-4;
  s.glkb2 = m.card.base.glkb2 * 100;
  s.fn2 = m.card.base.fn2 * 100;
  s.gidl1 = m.card.base.gidl1 * 0.1;
  s.gidl2 = m.card.base.gidl2 * 100;
  s.nfalp = m.card.base.nfalp * 0.01;
  s.nftrp = m.card.base.nftrp * 1e4;
  s.cit = m.cit * 1e4;
  s.ovslp = m.ovslp * 0.01;
  s.dly3 = m.dly3 * 1e-4;
  s.cth0 = m.cth0 * 100;
  m.tnomKelvin = m.tnom + 273.15;
}

// Fills mos.v afresh from the optional values, which keep what the netlist gave: the instance's
// value wins, then the model's or a fixed default. Since v is rebuilt on each call, the in-place
// scaling of subld2 below does not accumulate.
void ResolveInstance(const M& model, I& mos, RunLog& log) {
  I::Values& v = mos.v;
  v.coselfheat = mos.coselfheat.value_or(model.coselfheat);
  v.cosubnode = mos.cosubnode.value_or(model.cosubnode);
  v.corbnet = mos.corbnet.value_or(model.corbnet);
  v.corg = mos.corg.value_or(model.corg);
  // The fallback is the model's value, which SetModelDefaults has already reset to 0 if the card
  // gave something other than 0 or 1.
  if (v.corbnet != 0 && v.corbnet != 1) {
    v.corbnet = model.corbnet;
    log.Printf("warning(HiSIMHV): CORBNET has been set to its default value: %d.\n", v.corbnet);
  }
  if (v.corg != 0 && v.corg != 1) {
    v.corg = model.corg;
    log.Printf("warning(HiSIMHV): CORG has been set to its default value: %d.\n", v.corg);
  }
  v.rbdb = mos.rbdb.value_or(model.rbdb);
  v.rbsb = mos.rbsb.value_or(model.rbsb);
  v.rbpb = mos.rbpb.value_or(model.rbpb);
  v.rbps = mos.rbps.value_or(model.rbps);
  v.rbpd = mos.rbpd.value_or(model.rbpd);
  v.subld1 = mos.subld1.value_or(model.subld1);
  v.subld2 = mos.subld2.value_or(model.subld2);
  v.loverld = mos.loverld.value_or(model.loverld);
  v.ldrift1 = mos.ldrift1.value_or(model.ldrift1);
  v.ldrift2 = mos.ldrift2.value_or(model.ldrift2);
  v.ldrift1s = mos.ldrift1s.value_or(model.ldrift1s);
  v.ldrift2s = mos.ldrift2s.value_or(model.ldrift2s);
  v.lovers = mos.lovers.value_or(model.lovers);
  // The model's lover does not arrive here but through lovers, into which SetModelDefaults copied
  // it. An instance's lover replaces lovers too, so the line after this one must follow the
  // assignment of v.lovers.
  v.lover = mos.lover.value_or(0);
  if (mos.lover) v.lovers = *mos.lover;
  v.l = mos.l.value_or(kHisimHvDefaultChannel.length);
  v.w = mos.w.value_or(kHisimHvDefaultChannel.width);
  v.ad = mos.ad.value_or(0);
  v.as = mos.as.value_or(0);
  v.pd = mos.pd.value_or(0);
  v.ps = mos.ps.value_or(0);
  v.nrd = mos.nrd.value_or(1);
  v.nrs = mos.nrs.value_or(1);
  v.ngcon = mos.ngcon.value_or(1);
  v.xgw = mos.xgw.value_or(0);
  v.xgl = mos.xgl.value_or(0);
  v.nf = mos.nf.value_or(1);
  v.sa = mos.sa.value_or(0);
  v.sb = mos.sb.value_or(0);
  v.sd = mos.sd.value_or(0);
  v.dtemp = mos.dtemp.value_or(0);
  v.nsubcdfm = mos.nsubcdfm.value_or(0) * 1e6;
  v.subld2 *= 100;
  // The model's source values were copied from the model's drain values, so an instance that
  // overrides a drain length needs the copy made again. With ldrift1 at 1e-6 on the model and 2e-6
  // on the instance, and ldrift1s given on neither, ldrift1s becomes 2e-6 instead of the inherited
  // 1e-6.
  if (model.cosym) {
    if (!mos.lovers && !model.Given(kHvReal_lovers)) v.lovers = v.loverld;
    v.lover = v.lovers;
    if (!mos.ldrift1s && !model.Given(kHvReal_ldrift1s)) v.ldrift1s = v.ldrift1;
    if (!mos.ldrift2s && !model.Given(kHvReal_ldrift2s)) v.ldrift2s = v.ldrift2;
  }
}

}  // namespace

// All models get their defaults before any block is visited. Within a block each instance is
// resolved, wired and binned in card units, and the model's scaled copy is formed last.
void HisimHvSetup(HisimHvModels& models, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  for (M& model : models.models) SetModelDefaults(model, log);
  for (auto& block : models.blocks) {
    M& model = *block.model;
    for (I& mos : block.instances) {
      ResolveInstance(model, mos, log);
      const I::Values& v = mos.v;
      circuit.states.Allocate(mos.state);
      circuit.topology.RecordNodePair(mos.nodes[kHvS], mos.nodes[kHvD]);
      const B& base = model.card.base;
      // Only the sign of this estimate is used, to decide whether the drain gets an internal node.
      // The 1e6 turns the drift lengths into micrometres, so 2e-6 counts as 2. The source's
      // estimate has no counterpart to rdvd.
      const Real rdEstimate = (base.rd + base.rdvd) * (base.rdslp1 * v.ldrift1 * 1e6 + base.rdict1) *
                                  (model.rdslp2 * v.ldrift2 * 1e6 + model.rdict2) +
                              model.rsh * v.nrd * v.nf;
      const Real rsEstimate = base.rs * (base.rdslp1 * v.ldrift1s * 1e6 + base.rdict1) *
                                  (model.rdslp2 * v.ldrift2s * 1e6 + model.rdict2) +
                              model.rsh * v.nrs * v.nf;
      const bool external = model.corsrd == 1 || model.corsrd == 3;
      std::array<Equation, kHvNodeCount> nodes{};
      // The terminals must be in place first, as the resistance set-ups below start from
      // nodes[kHvD], nodes[kHvS] and nodes[kHvG].
      std::copy_n(mos.nodes.begin(), 4, nodes.begin());
      // The resistances themselves follow in the temperature pass; here only whether their nodes exist.
      nodes[kHvDp] = mos.drainResistance.Setup(circuit, mos, nodes[kHvD], "drain", external && rdEstimate > 0);
      // Reached when rdvd or the sheet resistance alone makes the estimate positive. The change is
      // to the model's shared base, so later instances see it too, and it comes before the binning
      // of this one; 1e-50 is too small to alter the estimates.
      if (external && rdEstimate > 0 && model.card.base.rd == 0) model.card.base.rd = 1e-50;
      nodes[kHvSp] = mos.sourceResistance.Setup(circuit, mos, nodes[kHvS], "source", external && rsEstimate > 0);
      nodes[kHvGp] = mos.gateResistance.Setup(circuit, mos, nodes[kHvG], "gate", v.corg == 1 && model.rshg > 0);
      // The network is a star around kHvBp with arms to kHvB, kHvDb and kHvSb. The loop runs over
      // bodyNetwork, whose size must therefore not exceed the three pairs listed. Without the
      // network, all three inner body nodes are the body terminal itself.
      if (v.corbnet == 1) {
        nodes[kHvDb] = circuit.unknowns.MakeInternalNode(mos, "dbody");
        nodes[kHvBp] = circuit.unknowns.MakeInternalNode(mos, "body");
        nodes[kHvSb] = circuit.unknowns.MakeInternalNode(mos, "sbody");
        const std::pair<int, int> network[] = {{kHvBp, kHvB}, {kHvBp, kHvDb}, {kHvBp, kHvSb}};
        for (size_t i = 0; i < mos.bodyNetwork.size(); ++i) {
          mos.bodyNetwork[i].Bind(circuit, nodes[network[i].first], nodes[network[i].second]);
        }
      } else {
        nodes[kHvDb] = nodes[kHvBp] = nodes[kHvSb] = nodes[kHvB];
      }
      // A lone fifth node is the temperature node when the substrate node is off; otherwise the fifth node is the
      // substrate, whose voltage raises the drain's drift resistance, and a sixth the temperature node.
      const Equation fifth = mos.nodes[4];
      const Equation sixth = mos.nodes[5];
      Equation thermal = sixth;
      Equation substrate = fifth;
      // With six nodes the fifth is the substrate even if cosubnode is 0; the switch matters only
      // for a lone fifth node. With neither given, both stay kNoTerminal and are settled below.
      if (v.cosubnode == 0 && fifth != kNoTerminal && sixth == kNoTerminal) thermal = fifth, substrate = kNoTerminal;
      mos.hasSubstrateNode = substrate != kNoTerminal;
      // Ground stands in for an absent substrate so that the entry is a usable node;
      // hasSubstrateNode is what keeps SeriesResistances from applying the substrate factor.
      nodes[kHvSub] = mos.hasSubstrateNode ? substrate : kGround;
      // Self-heating creates its own temperature node when the netlist names none. With it off,
      // the temperature entry is ground, even if the netlist connected a node for it.
      if (v.coselfheat > 0) {
        if (thermal == kNoTerminal) thermal = circuit.unknowns.MakeInternalNode(mos, "temp");
        mos.hasTempNode = true;
      } else {
        thermal = kGround;
        mos.hasTempNode = false;
      }
      nodes[kHvT] = thermal;
      circuit.topology.RecordNodePair(thermal, kGround);
      circuit.topology.RecordNodePair(nodes[kHvBp], nodes[kHvB]);
      circuit.topology.RecordNodePair(nodes[kHvDb], nodes[kHvBp]);
      circuit.topology.RecordNodePair(nodes[kHvSb], nodes[kHvBp]);
      std::array<HisimHvStamps::Control, kHvControlCount> controls;
      for (int i = 0; i < kHvControlCount; ++i) controls[i] = {kHvControlNodes[i].first, kHvControlNodes[i].second};
      // The binding takes its equations from nodes, so it has to follow the choice of the body,
      // substrate and temperature nodes; the same holds for SetupNqs.
      mos.stamps.Bind(circuit, nodes, controls, {kHvDp, kHvGp, kHvSp, kHvBp, kHvD, kHvS, kHvDb, kHvSb, kHvT});
      hisimhv::SetupNqs(model, mos, circuit, nodes);

      HisimHvRangeWarning(log, v.l, model.lmin, model.lmax, "L");
      HisimHvRangeWarning(log, v.w, model.wmin, model.wmax, "W");
      // The bin weights use the size in micrometres, with the width per finger, whereas the range
      // warnings above look at the whole width. With xl = xw = 0 and both exponents 1, l = 2e-6, w
      // = 10e-6 and nf = 2 give lb = 2 and wb = 5, hence weights 1/2, 1/5 and 1/10.
      const Real lb = std::pow((v.l + model.xl) * 1e6, model.lbinn);
      const Real wb = std::pow((v.w / v.nf + model.xw) * 1e6, model.wbinn);
      mos.binned = model.card.At(1 / lb, 1 / wb, 1 / (lb * wb));
      // Both checks judge the values in the card's units, so they must come before ScaleBinned.
      HisimHvCheckBinned(log, model, mos.binned);
      RequireMeaningfulCard(model, mos.binned);
      ScaleBinned(mos.binned);
    }
    HisimHvCheckModel(log, model);
    ScaleModel(model);
  }
}

}  // namespace orvane::ORVANE_PRECISION
