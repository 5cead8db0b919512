// The HiSIM_HV range checks: each value out of its range writes a line to the log and is used as it stands.
#include "engine/models/hisimhv/hisimhv_eval.h"

namespace orvane::ORVANE_PRECISION {

// Both bounds are inclusive: with 1 and 1.3 for EG0, 1.3 passes and 1.31 writes a line. The name
// is passed as text because the log shows the parameter in capitals, so it must be kept in step
// with the member on the calling line.
void HisimHvRangeWarning(RunLog& log, Real value, Real low, Real high, const char* name) {
  // The comparisons are negated on purpose: a NaN fails every ordered comparison, so it is
  // reported here, whereas value < low || value > high would let it through in silence.
  if (!(value >= low) || !(value <= high)) {
    log.Printf("warning(HiSIMHV): The model/instance parameter %s (= %e) must be in the range [%e , %e].\n", name,
               value, low, high);
  }
}

namespace {

// The one-sided form, for parameters that have a floor but no upper limit. A value equal to low
// writes nothing.
void MinWarning(RunLog& log, Real value, Real low, const char* name) {
  if (value < low) {
    log.Printf("warning(HiSIMHV): The model/instance parameter %s (= %e) must be greater than %e.\n", name, value,
               low);
  }
}

}  // namespace

void HisimHvCheckBinned(RunLog& log, const HisimHvModel& model, const HisimHvBinned& p) {
  // Binds the log so that the checks below read as a table of value, low, high and printed name.
  // The calls are independent, so their order decides only the order of the log lines.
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
  // The one limit here that is computed: it grows with kappa and shrinks as tox grows. With kappa
  // = 3.9 and tox = 7e-9 it is 3.453e-14 / 7e-9, about 4.93e-6. It is the reason the model is
  // passed in beside the binned values.
  const Real overlapMax = 100 * model.kappa * 8.8541878e-17 / model.tox;
  range(p.cgso, 0, overlapMax, "CGSO");
  range(p.cgdo, 0, overlapMax, "CGDO");
  range(p.pthrou, 0, 0.05, "PTHROU");
  range(p.ibpc1, 0, 1e12, "IBPC1");
  range(p.ibpc2, 0, 1e12, "IBPC2");
  range(p.cvdsover, 0, 1, "CVDSOVER");
  range(p.nsti, 1e16, 1e19, "NSTI");
  // Only a negative value is reported, so 0 passes. The value and the rule go out as two lines,
  // with the limit as fixed text.
  if (p.cgbo < 0) {
    log.Printf("warning(HiSIMHV): %s = %e\n", "CGBO", p.cgbo);
    log.Printf("warning(HiSIMHV): The model parameter %s must not be less than %s.\n", "CGBO", "0.0");
  }
  range(p.npext, 1e16, 1e18, "NPEXT");
  range(p.rd, 0, 0.1, "RD");
  // This range lies at and below zero, so a positive RD22 is what warns.
  range(p.rd22, -5, 0, "RD22");
  range(p.rd23, 0, 2, "RD23");
  range(p.rd24, 0, 0.1, "RD24");
  range(p.rdict1, -10, 10, "RDICT1");
  range(p.rdov13, 0, 1, "RDOV13");
  range(p.rdslp1, -10, 10, "RDSLP1");
  range(p.rdvb, 0, 2, "RDVB");
  range(p.rdvd, 0, 2, "RDVD");
  MinWarning(log, p.rdvg11, 0, "RDVG11");
  range(p.rs, 0, 0.01, "RS");
  range(p.rth0, 0, 10, "RTH0");
  range(p.vover, 0, 1, "VOVER");
}

void HisimHvCheckModel(RunLog& log, const HisimHvModel& m) {
  // Unlike the inclusive floors below, 0 itself is reported here, since tox serves as a divisor,
  // as in the overlap limit of HisimHvCheckBinned.
  if (m.tox <= 0) {
    log.Printf("warning(HiSIMHV): TOX = %e\n ", m.tox);
    log.Printf("warning(HiSIMHV): The model parameter TOX must be positive.\n");
  }
  const auto range = [&](Real value, Real low, Real high, const char* name) {
    HisimHvRangeWarning(log, value, low, high, name);
  };
  // Fixes the floor at 0 for parameters without an upper limit: 0 passes, -1e-7 is reported.
  const auto least = [&](Real value, const char* name) { MinWarning(log, value, 0, name); };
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
  // The tiny positive floor is there to exclude 0 itself, as long as Real can represent 1e-50.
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
  // The bounds suit degrees Celsius: 27 passes, while the same temperature in kelvin, 300.15,
  // would warn. The check therefore has to see tnom before any conversion.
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
  // Zero is reported here, unlike for the lengths around it, because the floor is 0.01.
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
  // RDSLP1 and RDICT1 are binned, so HisimHvCheckBinned tests them, with the same limits of -10
  // and 10 as their partners here.
  range(m.rdslp2, -10, 10, "RDSLP2");
  range(m.rdict2, -10, 10, "RDICT2");
}

}  // namespace orvane::ORVANE_PRECISION
