// The silicon-on-insulator MOSFET (B3SOI, version 3): its card, its values for each size and temperature, and its
// instances with their body, substrate, body-contact and temperature nodes.
#pragma once

#include "engine/models/compact/compact_mos.h"

namespace orvane::ORVANE_PRECISION {

// The parameters that scale with the size, with their published defaults. Those whose default follows from other
// parameters (xj, uc1, xdif, aigc … cigsd, vth0, u0, uc, dsub) start at 0 and are filled by setup.
#define ORVANE_B3SOI_BINNED(X)                                                                                      \
  X(xj, 0) X(alphagb1, 0.35) X(betagb1, 0.03) X(alphagb2, 0.43) X(betagb2, 0.05) X(cgsl, 0) X(cgdl, 0)            \
  X(ckappa, 0.6) X(ndif, -1) X(ute, -1.5) X(kt1, -0.11) X(kt1l, 0) X(kt2, 0.022) X(ua1, 4.31e-9)                  \
  X(ub1, -7.61e-18) X(uc1, 0) X(at, 3.3e4) X(prt, 0) X(ntrecf, 0) X(ntrecr, 0) X(xbjt, 1) X(xdif, 0) X(xrec, 1)   \
  X(xtun, 0) X(aigc, 0) X(bigc, 0) X(cigc, 0) X(aigsd, 0) X(bigsd, 0) X(cigsd, 0) X(nigc, 1) X(pigcd, 1)          \
  X(poxedge, 1) X(nch, 1.7e17) X(nsub, 6e16) X(ngate, 0) X(vth0, 0) X(k1, 0) X(k1w1, 0) X(k1w2, 0) X(k2, 0)       \
  X(k3, 0) X(k3b, 0) X(kb1, 1) X(w0, 2.5e-6) X(nlx, 1.74e-7) X(dvt0, 2.2) X(dvt1, 0.53) X(dvt2, -0.032)          \
  X(dvt0w, 0) X(dvt1w, 5.3e6) X(dvt2w, -0.032) X(u0, 0) X(ua, 2.25e-9) X(ub, 5.87e-19) X(uc, 0) X(vsat, 8e4)     \
  X(a0, 1) X(ags, 0) X(b0, 0) X(b1, 0) X(keta, -0.6) X(ketas, 0) X(a1, 0) X(a2, 1) X(rdsw, 100) X(prwb, 0)        \
  X(prwg, 0) X(wr, 1) X(nfactor, 1) X(dwg, 0) X(dwb, 0) X(voff, -0.08) X(eta0, 0.08) X(etab, -0.07) X(dsub, 0)    \
  X(cit, 0) X(cdsc, 2.4e-4) X(cdscb, 0) X(cdscd, 0) X(pclm, 1.3) X(pdiblc1, 0.39) X(pdiblc2, 0.0086)             \
  X(pdiblcb, 0) X(drout, 0.56) X(pvag, 0) X(delta, 0.01) X(alpha0, 0) X(fbjtii, 0) X(beta0, 0) X(beta1, 0)       \
  X(beta2, 0.1) X(vdsatii0, 0.9) X(lii, 0) X(esatii, 1e7) X(sii0, 0.5) X(sii1, 0.1) X(sii2, 0) X(siid, 0)         \
  X(agidl, 0) X(bgidl, 0) X(ngidl, 1.2) X(ntun, 10) X(ndiode, 1) X(nrecf0, 2) X(nrecr0, 10) X(isbjt, 1e-6)        \
  X(isdif, 0) X(isrec, 1e-5) X(istun, 0) X(vrec0, 0) X(vtun0, 0) X(nbjt, 1) X(lbjt0, 2e-7) X(vabjt, 10) X(aely, 0) \
  X(ahli, 0) X(vsdfb, 0) X(vsdth, 0) X(delvt, 0) X(acde, 1) X(moin, 15) X(noff, 1) X(xrcrg1, 12) X(xrcrg2, 1)

// The parameters that do not scale with the size.
#define ORVANE_B3SOI_PLAIN(X)                                                                                        \
  X(version, 2.0) X(tox, 1e-8) X(toxm, 0) X(dtoxcv, 0) X(gamma1, 0) X(gamma2, 0) X(vbx, 0) X(vbm, -3)             \
  X(xt, 1.55e-7) X(cgso, 0) X(cgdo, 0) X(xpart, 0) X(rsh, 0) X(tbox, 3e-7) X(tsi, 1e-7) X(rth0, 0) X(cth0, 1e-5)  \
  X(pbswg, 0.7) X(mjswg, 0.5) X(cjswg, 1e-10) X(lint, 0) X(ll, 0) X(llc, 0) X(lln, 1) X(lw, 0) X(lwc, 0)          \
  X(lwn, 1) X(lwl, 0) X(lwlc, 0) X(wint, 0) X(wl, 0) X(wlc, 0) X(wln, 1) X(ww, 0) X(wwc, 0) X(wwn, 1) X(wwl, 0)   \
  X(wwlc, 0) X(cf, 0) X(clc, 1e-8) X(cle, 0) X(dwc, 0) X(dlc, 0) X(noia, 0) X(noib, 0) X(noic, 8.75e9)           \
  X(tnoia, 1.5) X(tnoib, 3.5) X(rnoia, 0.577) X(rnoib, 0.37) X(ntnoi, 1) X(em, 4.1e7) X(ef, 1) X(af, 1) X(kf, 0)  \
  X(noif, 1) X(dwbc, 0) X(tii, 0) X(ln, 2e-6) X(ldif0, 1) X(rbody, 0) X(rbsh, 0) X(cgeo, 0) X(tt, 1e-12)          \
  X(csdmin, 0) X(asd, 0.3) X(csdesw, 0) X(dlcb, 0) X(fbody, 1) X(tcjswg, 0) X(tpbswg, 0) X(dlbg, 0) X(toxqm, 0)   \
  X(wth0, 0) X(rhalo, 1e15) X(ntox, 1) X(toxref, 2.5e-9) X(ebg, 1.2) X(vevb, 0.075) X(vgb1, 300) X(vecb, 0.026)  \
  X(vgb2, 17) X(voxh, 5) X(deltavox, 0.005) X(dlcig, 0) X(vbs0pd, 0) X(vbs0fd, 0.5) X(vbsa, 0) X(nofffd, 1)      \
  X(vofffd, 0) X(k1b, 1) X(k2b, 0) X(dk2b, 0) X(dvbd0, 0) X(dvbd1, 0) X(moinfd, 1000) X(rshg, 0.1) X(ngcon, 1)    \
  X(xgw, 0) X(xgl, 0)

struct B3soiBinned {
#define ORVANE_MEMBER(name, value) Real name = value;
  ORVANE_B3SOI_BINNED(ORVANE_MEMBER)
#undef ORVANE_MEMBER
};
struct B3soiPlain {
#define ORVANE_MEMBER(name, value) Real name = value;
  ORVANE_B3SOI_PLAIN(ORVANE_MEMBER)
#undef ORVANE_MEMBER
};

inline constexpr BinnedField<B3soiBinned> kB3soiBinnedFields[] = {
#define ORVANE_FIELD(name, value) {#name, &B3soiBinned::name},
    ORVANE_B3SOI_BINNED(ORVANE_FIELD)
#undef ORVANE_FIELD
};
inline constexpr BinnedField<B3soiPlain> kB3soiPlainFields[] = {
#define ORVANE_FIELD(name, value) {#name, &B3soiPlain::name},
    ORVANE_B3SOI_PLAIN(ORVANE_FIELD)
#undef ORVANE_FIELD
};

using B3soiCard = BinnedCard<B3soiBinned, kB3soiBinnedFields>;
// The plain parameters keep their given flags the same way; their scaling terms stay unused.
using B3soiPlainCard = BinnedCard<B3soiPlain, kB3soiPlainFields>;

// What selects a size set: the instance values that its contents depend on.
struct B3soiSizeKey {
  Real w, l, rth0, cth0, nbc, nseg, pdbcp, psbcp, frbody;
  auto operator<=>(const B3soiSizeKey&) const = default;
};

// The values of the model for one size (and the instance values of the key) at the circuit's temperature.
struct B3soiSizeParams : B3soiBinned {
  Real gamma1v = 0, gamma2v = 0, vbxv = 0, vbmv = 0, xtv = 0, cfv = 0, clcv = 0, clev = 0;
  Real dl = 0, dw = 0, dlc = 0, dwc = 0, dlcig = 0;
  Real leff = 0, weff = 0, leffCV = 0, weffCV = 0, leffCVb = 0, leffCVbg = 0;
  Real wdiod = 0, wdios = 0, wdiodCV = 0, wdiosCV = 0, abulkCVfactor = 0;
  Real uaNominal = 0, ubNominal = 0, ucNominal = 0, u0temp = 0, vsattemp = 0, rds0 = 0, rdsWidthFactor = 0;
  Real jbjt = 0, jdif = 0, jrec = 0, jtun = 0, ahliTemp = 0;
  Real rbody = 0, rth = 0, cth = 0;
  Real phi = 0, sqrtPhi = 0, phis3 = 0, xdep0 = 0, sqrtXdep0 = 0, litl = 0, vbi = 0, vfbb = 0, vbsc = 0, vfb = 0;
  Real k1eff = 0, cdep0 = 0, thetaVb0 = 0, thetaRout = 0, vfbzb = 0, vfbsd = 0, qsi = 0, debyeLength = 0;
  Real cgsoEff = 0, cgdoEff = 0, cgeoEff = 0;
  Real bjtTransportFactor = 0, bjtLengthRatio = 0, diffusionLengthRatio = 0, vearly = 0;
  Real oxideRatio = 0, oxideRatio2 = 0, oxideRatioEdge = 0;
  Real gateTunnelA = 0, gateTunnelB = 0, gateTunnelEdgeA = 0, gateTunnelEdgeB = 0;
  bool vsdfbGiven = false, vsdthGiven = false;
};

struct B3soiModel : DeviceModel {
  int type = 1;
  int capmod = 2;
  int mobmod = 1;
  int paramchk = 0;
  int binunit = 1;
  int shmod = 0;
  int fnoimod = 1;
  int tnoimod = 0;
  int igmod = 0;
  int igcmod = 0;
  int soimod = 0;
  int rgatemod = 0;
  std::optional<Real> tnom;  // K

  B3soiCard card;
  B3soiPlainCard plain;
  const B3soiPlain& p() const { return plain.base; }
  B3soiPlain& p() { return plain.base; }

  // Derived by setup and the temperature pass.
  Real cox = 0, cbox = 0, csi = 0;
  Real vtm = 0, vtm0 = 0, eg0 = 0, vcrit = 0, factor1 = 0, ni = 0;
  std::map<B3soiSizeKey, std::unique_ptr<B3soiSizeParams>> sizes;
};

// Nodes of an instance.
enum B3soiNode { kSoiD, kSoiG, kSoiS, kSoiE, kSoiP, kSoiB, kSoiT, kSoiDp, kSoiSp, kSoiGi, kSoiGm, kSoiNodeCount };
// The controls: the voltages against the inner source, and the temperature rise.
enum B3soiControl { kVgs, kVds, kVbs, kVes, kVps, kVdT, kVges, kVgms, kSoiControlCount };
using B3soiStamps = CompactStamps<kSoiNodeCount, kSoiControlCount>;
using SoiDual = Dual<kSoiControlCount>;
using SoiSlopes = std::array<Real, kSoiControlCount>;
// The rows that currents flow into.
enum B3soiRow { kRowDp, kRowSp, kRowGi, kRowB, kRowE, kRowP, kRowT, kRowG, kRowGm, kSoiRowCount };
inline constexpr std::array<int, kSoiRowCount> kB3soiRowNodes = {kSoiDp, kSoiSp, kSoiGi, kSoiB, kSoiE,
                                                                 kSoiP,  kSoiT,  kSoiG,  kSoiGm};

// The states of an instance from one time point to the next.
struct B3soiState {
  Real vbd, vbs, vgs, vds, ves, vps;
  Real vgi, vdp, vsp, vp, ve, delTemp;
  Charge qb, qg, qd, qe;
  Charge qth;
  Real vges, vgms, vg, vgm;
  Charge qgmid;
};

// What a load leaves for the small-signal model, the noise and the printout.
struct B3soiOperatingPoint {
  int mode = 1;
  Real vth = 0, vdsat = 0, vgsteff = 0, vdseff = 0, abulk = 0, ueff = 0, rds = 0, nstar = 0, abovVgst2Vtm = 0;
  Real ids = 0, cd = 0, gm = 0, gds = 0, gmbs = 0, qinv = 0, ibs = 0, ig = 0, igs = 0, igd = 0, igcs = 0, igcd = 0;
  Real vds = 0, vbseff = 0, deviceTemperature = 0;
  std::array<SoiSlopes, kSoiRowCount> conduction{};
  std::array<SoiSlopes, kSoiRowCount> charge{};
};

// The debug outputs, each the voltage of a node of its own with 1 S to ground.
inline constexpr std::array<std::string_view, 19> kB3soiDebugNodes = {
    "Vbs", "Ids", "Ic", "Ibs", "Ibd", "Iii", "Ig", "Gigg", "Gigd", "Gigb", "Igidl", "Itun", "Ibp", "Cbb", "Cbd", "Cbg",
    "Qbf", "Qjs", "Qjd"};

struct B3soiInstance : DeviceInstance {
  B3soiStamps stamps;
  std::array<ConductanceStamp, kB3soiDebugNodes.size()> debugStamps;
  TerminalResistance drainResistance;
  TerminalResistance sourceResistance;
  StateSlot<B3soiState> state;
  const B3soiSizeParams* size = nullptr;

  // The effective modes of the instance.
  int soiMod = 0;
  int rgateMod = 0;
  int bodyMod = 0;
  bool floatingBody = false;
  bool selfHeating = false;

  // The tangents of the last load, by row: value at no voltage and slopes; and the conduction rows apart for the
  // convergence test.
  std::array<Real, kSoiRowCount> tangentValue{};
  std::array<SoiSlopes, kSoiRowCount> tangentSlopes{};
  std::array<Real, 2> conductionValue{};
  std::array<SoiSlopes, 2> conductionSlopes{};
  std::unique_ptr<B3soiOperatingPoint> operatingPoint;
  Real phi = 0;  // Refreshed at predictor steps under self-heating,
  Real selfHeatVtm = 0;  // from the thermal voltage and intrinsic density of the last evaluation.
  Real selfHeatNi = 0;

  // Of the instance's own geometry.
  Real rbodyExt = 0, sdt1 = 0, csbox = 0, csmin = 0, cdbox = 0, cdmin = 0, st2 = 0, st3 = 0, st4 = 0, dt2 = 0, dt3 = 0,
       dt4 = 0, csesw = 0, cdesw = 0, drainConductance = 0, sourceConductance = 0, grgeltd = 0;
  Real effectivePd = 0, effectivePs = 0, csdmin = 0;

  // The card.
  Real l = kCompactDefaultChannel.length, w = kCompactDefaultChannel.width, ad = 0, as = 0, pd = 0, ps = 0, nrd = 1, nrs = 1;
  bool off = false;
  std::optional<Real> icVds, icVgs, icVbs, icVes, icVps;
  int bjtoff = 0;
  int debug = 0;
  std::optional<Real> rth0, cth0;
  Real nrb = 1, frbody = 1;
  std::optional<int> soimod;
  Real nbc = 0, nseg = 1, pdbcp = 0, psbcp = 0, agbcp = 0, aebcp = 0;
  std::optional<Real> vbsusr;
  bool tnodeout = false;
  std::optional<int> rgatemod;
};

using B3soiModels = ModelList<B3soiModel, B3soiInstance>;

ParamTable<B3soiModel> B3soiModelParams();
ParamTable<B3soiInstance> B3soiInstanceParams();

void B3soiSetup(B3soiModels& models, SimCircuit& circuit);
void B3soiTemperature(B3soiModels& models, SimCircuit& circuit);
// One instance's Newton companion: its currents and charges at the present solution, queued in the worker's stamps.
void B3soiLoad(const B3soiModel& model, B3soiInstance& mos, SimCircuit& circuit, WorkerThreadRecord& worker);
// Writes the findings into the log and repairs what it may; true when one of them is fatal.
bool B3soiCheckModel(B3soiModel& model, B3soiInstance& instance, B3soiSizeParams& size, SimCircuit& circuit);

// The biases of the evaluation, oriented so that the drain is the end at the higher voltage, each a function of the
// instance's controls.
struct B3soiBias {
  SoiDual vgs, vds, vbs, ves, vps, delTemp;
  bool reversed = false;
  Real circuitTemperature = 300.15;
};

// The currents of the device proper, in the orientation of the bias, for one instance.
struct B3soiCurrents {
  SoiDual ids, icBjt;        // Drain to source.
  SoiDual iii, igidl, igisl;  // Drain (source) to body.
  SoiDual ibd, ibs;          // Body to drain and to source.
  SoiDual ig;                // Gate to body.
  SoiDual igcs, igcd, igs, igd;  // Gate to source and drain: channel and overlap.
  SoiDual ibp;               // Body to body contact.
  Real itun = 0;             // The tunnelling parts of the junction currents.
  SoiDual gcrg;              // Conductance of the gate's charge response, with its own bias dependence.
  SoiDual power;             // Dissipated in the channel.
  // The quantities of the charges and of the noise.
  SoiDual n;  // The subthreshold slope factor.
  SoiDual vgsEff, vgsteff, vbseff, vth, abulk, abulk0, vdseff, vdsat, ueff, rds, weffV, nstar, qinv;
  SoiDual bodyEffect;  // The threshold's k1 body term, with its continuation beyond the body-bias clamp.
  SoiDual temperature, vtm;
  Real ni = 0;  // Intrinsic density at the device's temperature.
};

B3soiCurrents EvaluateB3soi(const B3soiModel& model, const B3soiInstance& mos, const B3soiBias& bias);

// The intrinsic charges of gate, body, drain and source in the orientation of the bias.
struct B3soiCharges {
  SoiDual qg, qb, qd, qs, qinv;
};
B3soiCharges B3soiIntrinsicCharges(const B3soiModel& model, const B3soiInstance& mos, const B3soiBias& bias,
                                   const B3soiCurrents& dc);

}  // namespace orvane::ORVANE_PRECISION
