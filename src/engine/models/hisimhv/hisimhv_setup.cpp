// The HiSIM_HV card and its set-up: the parameter tables, the defaults, the nodes of each instance, the binning
// for its size, and the range checks that only warn.
#include "engine/models/hisimhv/hisimhv.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

#include <cmath>

namespace orvane::ORVANE_PRECISION {

void HisimHvRangeWarning(RunLog& log, Real value, Real low, Real high, const char* name) {
  if (!(value >= low) || !(value <= high)) {
    log.Printf("warning(HiSIMHV): The model/instance parameter %s (= %e) must be in the range [%e , %e].\n", name,
               value, low, high);
  }
}

void HisimHvMinWarning(RunLog& log, Real value, Real low, const char* name) {
  if (value < low) {
    log.Printf("warning(HiSIMHV): The model/instance parameter %s (= %e) must be greater than %e.\n", name, value,
               low);
  }
}

namespace {

using M = HisimHvModel;
using I = HisimHvInstance;
using B = HisimHvBinned;

bool SetIc(I& mos, ParamValue& value, RunLog&) {
  const std::array members = {&I::icVds, &I::icVgs, &I::icVbs};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) mos.*members[i] = value.reals[i];
  return true;
}

bool SetNmos(M& model, ParamValue& value, RunLog&) {
  if (value.integer != 0) {
    model.type = 1;
    model.typeGiven = true;
  }
  return true;
}
bool SetPmos(M& model, ParamValue& value, RunLog&) {
  if (value.integer != 0) {
    model.type = -1;
    model.typeGiven = true;
  }
  return true;
}
bool SetVersion(M& model, ParamValue& value, RunLog&) {
  model.version = value.text;
  model.versionGiven = true;
  return true;
}

}  // namespace

ParamTable<HisimHvModel> HisimHvModelParams() {
  ParamTable<M> table = {{"nmos", ParamType::kFlag, SetNmos},
                         {"pmos", ParamType::kFlag, SetPmos},
                         {"version", ParamType::kText, SetVersion}};
#define ORVANE_ROW(name, value)                                              \
  table.Add({#name, ParamType::kInteger}, [](M& model, ParamValue& v, RunLog&) { \
    model.name = v.integer;                                                  \
    model.intGiven[kHvInt_##name] = true;                                    \
    return true;                                                             \
  });
  ORVANE_HISIMHV_INTEGERS(ORVANE_ROW)
#undef ORVANE_ROW
#define ORVANE_ROW(name, value)                                           \
  table.Add({#name, ParamType::kReal}, [](M& model, ParamValue& v, RunLog&) { \
    model.name = v.real;                                                  \
    model.realGiven[kHvReal_##name] = true;                               \
    return true;                                                          \
  });
  ORVANE_HISIMHV_REALS(ORVANE_ROW)
#undef ORVANE_ROW
  AddBinnedRows(table, &M::card, {});
  return table;
}

ParamTable<HisimHvInstance> HisimHvInstanceParams() {
  return {{"coselfheat", &I::coselfheat}, {"cosubnode", &I::cosubnode}, {"l", &I::l},
          {"w", &I::w},                   {"ad", &I::ad},               {"as", &I::as},
          {"pd", &I::pd},                 {"ps", &I::ps},               {"nrd", &I::nrd},
          {"nrs", &I::nrs},               {"dtemp", &I::dtemp},         {"off", &I::off},
          {"ic", ParamType::kRealVector, SetIc},
          {"corbnet", &I::corbnet},       {"rbpb", &I::rbpb},           {"rbpd", &I::rbpd},
          {"rbps", &I::rbps},             {"rbdb", &I::rbdb},           {"rbsb", &I::rbsb},
          {"corg", &I::corg},             {"ngcon", &I::ngcon},         {"xgw", &I::xgw},
          {"xgl", &I::xgl},               {"nf", &I::nf},               {"sa", &I::sa},
          {"sb", &I::sb},                 {"sd", &I::sd},               {"nsubcdfm", &I::nsubcdfm},
          {"subld1", &I::subld1},         {"subld2", &I::subld2},       {"lover", &I::lover},
          {"lovers", &I::lovers},         {"loverld", &I::loverld},     {"ldrift1", &I::ldrift1},
          {"ldrift2", &I::ldrift2},       {"ldrift1s", &I::ldrift1s},   {"ldrift2s", &I::ldrift2s}};
}

namespace {

void SetModelDefaults(M& model, RunLog& log) {
  if (model.versionGiven && model.version != "1.20") {
    model.version = "1.20";
    log.Printf("          1.20 is only available for VERSION. \n");
  }
  if (model.Given(kHvInt_corbnet) && model.corbnet != 0 && model.corbnet != 1) {
    model.corbnet = 0;
    log.Printf("warning(HiSIMHV): CORBNET has been set to its default value: %d.\n", 0);
  }
  const bool n = model.type > 0;
  model.card.Default(&B::mueph1, n ? 25000 : 9000);
  if (!model.Given(kHvReal_bb)) model.bb = n ? 2 : 1;
  if (!model.Given(kHvReal_xwdld)) model.xwdld = model.xwd;
  if (!model.Given(kHvReal_xwdc)) model.xwdc = model.xwd;
  if (model.Given(kHvReal_lover)) model.lovers = model.lover;
  if (model.Given(kHvReal_rd26)) model.qovsm = model.rd26;
  if (model.Given(kHvReal_ldrift)) model.ldrift2 = model.ldrift;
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
      for (std::size_t i = 0; i < HisimHvCard::kCount && model.card.Given(&B::cgdo); ++i) {
        if (kHisimHvBinnedFields[i].member == &B::cgso) model.card.Set(i, model.card.base.cgdo);
      }
    }
  }
}

void CheckBinned(RunLog& log, const M& model, const B& p) {
  const auto range = [&](Real value, Real low, Real high, const char* name) {
    HisimHvRangeWarning(log, value, low, high, name);
  };
  range(p.vmax, 1e6, 2e7, "VMAX");
  range(p.bgtmp1, 5e-5, 1e-4, "BGTMP1");
  range(p.bgtmp2, -1e-6, 1e-6, "BGTMP2");
  range(p.eg0, 1, 1.3, "EG0");
  range(p.vfbover, -1, 1, "VFBOVER");
  range(p.vfbc, -1.2, -0.8, "VFBC");
  range(p.nsubc, 1e16, 1e19, "NSUBC");
  range(p.nsubp, 1e16, 1e19, "NSUBP");
  range(p.scp1, 0, 50, "SCP1");
  range(p.scp2, 0, 50, "SCP2");
  range(p.scp3, 0, 1e-3, "SCP3");
  range(p.sc1, 0, 200, "SC1");
  range(p.sc2, 0, 50, "SC2");
  range(p.sc3, 0, 1e-3, "SC3");
  range(p.pgd1, 0, 0.05, "PGD1");
  range(p.pgd3, 0, 1, "PGD3");
  range(p.ndep, 0, 1, "NDEP");
  range(p.ninv, 0, 1, "NINV");
  range(p.muecb0, 100, 1e5, "MUECB0");
  range(p.muecb1, 15, 1e4, "MUECB1");
  range(p.mueph1, 2000, 30000, "MUEPH1");
  range(p.vtmp, -2, 1, "VTMP");
  range(p.muesr1, 1e14, 1e16, "MUESR1");
  range(p.muetmp, 0.5, 2, "MUETMP");
  range(p.clm1, 0.01, 1, "CLM1");
  range(p.clm2, 1, 2, "CLM2");
  range(p.clm3, 1, 5, "CLM3");
  range(p.wfc, -5e-15, 1e-6, "WFC");
  const Real overlapMax = 100 * model.kappa * 8.8541878e-17 / model.tox;
  range(p.cgso, 0, overlapMax, "CGSO");
  range(p.cgdo, 0, overlapMax, "CGDO");
  range(p.pthrou, 0, 0.05, "PTHROU");
  range(p.ibpc1, 0, 1e12, "IBPC1");
  range(p.ibpc2, 0, 1e12, "IBPC2");
  range(p.cvdsover, 0, 1, "CVDSOVER");
  range(p.nsti, 1e16, 1e19, "NSTI");
  if (p.cgbo < 0) {
    log.Printf("warning(HiSIMHV): %s = %e\n", "CGBO", p.cgbo);
    log.Printf("warning(HiSIMHV): The model parameter %s must not be less than %s.\n", "CGBO", "0.0");
  }
  range(p.npext, 1e16, 1e18, "NPEXT");
  range(p.rd, 0, 0.1, "RD");
  range(p.rd22, -5, 0, "RD22");
  range(p.rd23, 0, 2, "RD23");
  range(p.rd24, 0, 0.1, "RD24");
  range(p.rdict1, -10, 10, "RDICT1");
  range(p.rdov13, 0, 1, "RDOV13");
  range(p.rdslp1, -10, 10, "RDSLP1");
  range(p.rdvb, 0, 2, "RDVB");
  range(p.rdvd, 0, 2, "RDVD");
  HisimHvMinWarning(log, p.rdvg11, 0, "RDVG11");
  range(p.rs, 0, 0.01, "RS");
  range(p.rth0, 0, 10, "RTH0");
  range(p.vover, 0, 1, "VOVER");
}

void CheckModel(RunLog& log, const M& m) {
  if (m.tox <= 0) {
    log.Printf("warning(HiSIMHV): TOX = %e\n ", m.tox);
    log.Printf("warning(HiSIMHV): The model parameter TOX must be positive.\n");
  }
  const auto range = [&](Real value, Real low, Real high, const char* name) {
    HisimHvRangeWarning(log, value, low, high, name);
  };
  const auto least = [&](Real value, const char* name) { HisimHvMinWarning(log, value, 0, name); };
  range(m.xld, 0, 5e-8, "XLD");
  range(m.xwd, -1e-8, 1e-7, "XWD");
  range(m.xwdc, -1e-8, 1e-7, "XWDC");
  range(m.rsh, 0, 1e-3, "RSH");
  range(m.rshg, 0, 100, "RSHG");
  range(m.xqy, 0, 5e-8, "XQY");
  range(m.vbi, 1, 1.2, "VBI");
  range(m.parl2, 0, 5e-8, "PARL2");
  range(m.lp, 0, 3e-7, "LP");
  range(m.pgd2, 0, 1.5, "PGD2");
  range(m.pgd4, 0, 3, "PGD4");
  range(m.mueph0, 0.25, 0.35, "MUEPH0");
  range(m.muesr0, 1.8, 2.2, "MUESR0");
  range(m.lpext, 1e-50, 1e-5, "LPEXT");
  range(m.scp21, 0, 5, "SCP21");
  range(m.scp22, 0, 0.05, "SCP22");
  range(m.bs1, 0, 0.1, "BS1");
  range(m.bs2, 0.5, 1, "BS2");
  range(m.clm5, 0, 5, "CLM5");
  range(m.clm6, 0, 5, "CLM6");
  range(m.voverp, 0, 2, "VOVERP");
  range(m.qme1, 0, 3e-7, "QME1");
  range(m.qme2, 0, 3, "QME2");
  range(m.qme3, 0, 8e-10, "QME3");
  range(m.glpart1, 0, 1, "GLPART1");
  range(m.tnom, 22, 32, "TNOM");
  range(m.ddltmax, 1, 10, "DDLTMAX");
  range(m.ddltict, -3, 20, "DDLTICT");
  range(m.ddltslp, 0, 20, "DDLTSLP");
  range(m.mphdfm, -3, 3, "MPHDFM");
  range(m.cvb, -0.1, 0.2, "CVB");
  range(m.cvbk, -0.1, 0.2, "CVBK");
  range(m.rd20, 0, 30, "RD20");
  range(m.rd21, 0, 1, "RD21");
  range(m.rd22d, 0, 2, "RD22D");
  least(m.rd25, "RD25");
  range(m.rdtemp1, -1e-3, 0.01, "RDTEMP1");
  range(m.rdtemp2, -1e-5, 1e-5, "RDTEMP2");
  range(m.rdvdtemp1, -1e-3, 0.01, "RDVDTEMP1");
  range(m.rdvdtemp2, -1e-5, 1e-5, "RDVDTEMP2");
  least(m.rdvg12, "RDVG12");
  range(m.rthtemp1, -1, 1, "RTHTEMP1");
  range(m.rthtemp2, -1, 1, "RTHTEMP2");
  range(m.rth0w, -100, 100, "RTH0W");
  range(m.rth0wp, -10, 10, "RTH0WP");
  range(m.rth0nf, -5, 5, "RTH0NF");
  range(m.prattemp1, -1, 1, "PRATTEMP1");
  range(m.prattemp2, -1, 1, "PRATTEMP2");
  least(m.xldld, "XLDLD");
  least(m.loverld, "LOVERLD");
  least(m.lovers, "LOVERS");
  least(m.lover, "LOVER");
  range(m.qovsm, 0.01, 1, "QOVSM");
  least(m.ldrift1, "LDRIFT1");
  least(m.ldrift1s, "LDRIFT1S");
  least(m.ldrift2, "LDRIFT2");
  least(m.ldrift2s, "LDRIFT2S");
  least(m.ldrift, "LDRIFT");
  range(m.rds, -100, 100, "RDS");
  range(m.rdsp, -10, 10, "RDSP");
  range(m.rdvdl, -100, 100, "RDVDL");
  range(m.rdvdlp, -10, 10, "RDVDLP");
  range(m.rdvds, -100, 100, "RDVDS");
  range(m.rdvdsp, -10, 10, "RDVDSP");
  range(m.rd23l, -100, 100, "RD23L");
  range(m.rd23lp, -10, 10, "RD23LP");
  range(m.rd23s, -100, 100, "RD23S");
  range(m.rd23sp, -10, 10, "RD23SP");
  range(m.rdov11, 0, 10, "RDOV11");
  range(m.rdov12, 0, 2, "RDOV12");
  range(m.rdslp2, -10, 10, "RDSLP2");
  range(m.rdict2, -10, 10, "RDICT2");
}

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

void ScaleModel(M& m) {
  M::Scaled& s = m.scaled;
  s.vmax = m.card.base.vmax * 0.01;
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

void ResolveInstance(const M& model, I& mos, RunLog& log) {
  I::Values& v = mos.v;
  v.coselfheat = mos.coselfheat.value_or(model.coselfheat);
  v.cosubnode = mos.cosubnode.value_or(model.cosubnode);
  v.corbnet = mos.corbnet.value_or(model.corbnet);
  v.corg = mos.corg.value_or(model.corg);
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
  v.lover = mos.lover.value_or(0);
  if (mos.lover) v.lovers = *mos.lover;
  v.l = mos.l.value_or(2e-6);
  v.w = mos.w.value_or(5e-6);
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
  if (model.cosym) {
    if (!mos.lovers && !model.Given(kHvReal_lovers)) v.lovers = v.loverld;
    v.lover = v.lovers;
    if (!mos.ldrift1s && !model.Given(kHvReal_ldrift1s)) v.ldrift1s = v.ldrift1;
    if (!mos.ldrift2s && !model.Given(kHvReal_ldrift2s)) v.ldrift2s = v.ldrift2;
  }
}

}  // namespace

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
      const Real rdEstimate = (base.rd + base.rdvd) * (base.rdslp1 * v.ldrift1 * 1e6 + base.rdict1) *
                                  (model.rdslp2 * v.ldrift2 * 1e6 + model.rdict2) +
                              model.rsh * v.nrd * v.nf;
      const Real rsEstimate = base.rs * (base.rdslp1 * v.ldrift1s * 1e6 + base.rdict1) *
                                  (model.rdslp2 * v.ldrift2s * 1e6 + model.rdict2) +
                              model.rsh * v.nrs * v.nf;
      const bool external = model.corsrd == 1 || model.corsrd == 3;
      std::array<Equation, kHvNodeCount> nodes{};
      std::copy_n(mos.nodes.begin(), 4, nodes.begin());
      // The resistances themselves follow in the temperature pass; here only whether their nodes exist.
      nodes[kHvDp] = mos.drainResistance.Setup(circuit, mos, nodes[kHvD], "drain", external && rdEstimate > 0);
      if (external && rdEstimate > 0 && model.card.base.rd == 0) model.card.base.rd = 1e-50;
      nodes[kHvSp] = mos.sourceResistance.Setup(circuit, mos, nodes[kHvS], "source", external && rsEstimate > 0);
      nodes[kHvGp] = mos.gateResistance.Setup(circuit, mos, nodes[kHvG], "gate", v.corg == 1 && model.rshg > 0);
      if (v.corbnet == 1) {
        nodes[kHvDb] = circuit.unknowns.MakeInternalNode(mos, "dbody");
        nodes[kHvBp] = circuit.unknowns.MakeInternalNode(mos, "body");
        nodes[kHvSb] = circuit.unknowns.MakeInternalNode(mos, "sbody");
        mos.bodyToBulk.Bind(circuit, nodes[kHvBp], nodes[kHvB]);
        mos.bodyToDrainBody.Bind(circuit, nodes[kHvBp], nodes[kHvDb]);
        mos.bodyToSourceBody.Bind(circuit, nodes[kHvBp], nodes[kHvSb]);
      } else {
        nodes[kHvDb] = nodes[kHvBp] = nodes[kHvSb] = nodes[kHvB];
      }
      // A lone fifth node is the temperature node when the substrate node is off; otherwise the fifth node is the
      // substrate, whose voltage raises the drain's drift resistance, and a sixth the temperature node.
      const Equation fifth = mos.nodes[4];
      const Equation sixth = mos.nodes[5];
      Equation thermal = sixth;
      Equation substrate = fifth;
      if (v.cosubnode == 0 && fifth != kNoTerminal && sixth == kNoTerminal) thermal = fifth, substrate = kNoTerminal;
      mos.hasSubstrateNode = substrate != kNoTerminal;
      nodes[kHvSub] = mos.hasSubstrateNode ? substrate : kGround;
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
      mos.stamps.Bind(circuit, nodes, controls, {kHvDp, kHvGp, kHvSp, kHvBp, kHvD, kHvS, kHvDb, kHvSb, kHvT});
      hisimhv::SetupNqs(model, mos, circuit, nodes);

      HisimHvRangeWarning(log, v.l, model.lmin, model.lmax, "L");
      HisimHvRangeWarning(log, v.w, model.wmin, model.wmax, "W");
      const Real lb = std::pow((v.l + model.xl) * 1e6, model.lbinn);
      const Real wb = std::pow((v.w / v.nf + model.xw) * 1e6, model.wbinn);
      mos.binned = model.card.At(1 / lb, 1 / wb, 1 / (lb * wb));
      CheckBinned(log, model, mos.binned);
      ScaleBinned(mos.binned);
    }
    CheckModel(log, model);
    ScaleModel(model);
  }
}

}  // namespace orvane::ORVANE_PRECISION
