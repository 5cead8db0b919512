// The BSIM3 MOSFET (version 3.3.0): its card, its values for each size and temperature, and its instances.
#pragma once

#include "engine/models/compact/compact_mos.h"

namespace orvane::ORVANE_PRECISION {

// The parameters that scale with the size, with their published defaults. Those that the temperature pass computes
// when the card leaves them out start at 0.
#define ORVANE_BSIM3_BINNED(X)                                                                                         \
  X(cdsc, 2.4e-4) X(cdscb, 0) X(cdscd, 0) X(cit, 0) X(nfactor, 1) X(xj, 1.5e-7) X(vsat, 8.0e4) X(at, 3.3e4) X(a0, 1) \
  X(ags, 0) X(a1, 0) X(a2, 1) X(keta, -0.047) X(nsub, 6.0e16) X(nch, 1.7e17) X(ngate, 0) X(gamma1, 0) X(gamma2, 0) \
  X(vbx, 0) X(vbm, -3.0) X(xt, 1.55e-7) X(k1, 0) X(kt1, -0.11) X(kt1l, 0) X(kt2, 0.022) X(k2, 0) X(k3, 80)          \
  X(k3b, 0) X(w0, 2.5e-6) X(nlx, 1.74e-7) X(dvt0, 2.2) X(dvt1, 0.53) X(dvt2, -0.032) X(dvt0w, 0) X(dvt1w, 5.3e6)     \
  X(dvt2w, -0.032) X(drout, 0.56) X(dsub, 0.56) X(vth0, 0.7) X(ua, 2.25e-9) X(ua1, 4.31e-9) X(ub, 5.87e-19)        \
  X(ub1, -7.61e-18) X(uc, -4.65e-11) X(uc1, -5.6e-11) X(u0, 0.067) X(ute, -1.5) X(voff, -0.08) X(elm, 5)           \
  X(delta, 0.01) X(rdsw, 0) X(prwg, 0) X(prwb, 0) X(prt, 0) X(eta0, 0.08) X(etab, -0.07) X(pclm, 1.3)                \
  X(pdiblc1, 0.39) X(pdiblc2, 0.0086) X(pdiblcb, 0) X(pscbe1, 4.24e8) X(pscbe2, 1.0e-5) X(pvag, 0) X(wr, 1)          \
  X(dwg, 0) X(dwb, 0) X(b0, 0) X(b1, 0) X(cgsl, 0) X(cgdl, 0) X(ckappa, 0.6) X(cf, 0) X(clc, 1.0e-7) X(cle, 0.6)     \
  X(alpha0, 0) X(alpha1, 0) X(beta0, 30) X(vfbcv, -1) X(vfb, 0) X(acde, 1) X(moin, 15) X(noff, 1) X(voffcv, 0)

struct Bsim3Binned {
#define ORVANE_MEMBER(name, value) Real name = value;
  ORVANE_BSIM3_BINNED(ORVANE_MEMBER)
#undef ORVANE_MEMBER
};

inline constexpr BinnedField<Bsim3Binned> kBsim3BinnedFields[] = {
#define ORVANE_FIELD(name, value) {#name, &Bsim3Binned::name},
    ORVANE_BSIM3_BINNED(ORVANE_FIELD)
#undef ORVANE_FIELD
};

using Bsim3Card = BinnedCard<Bsim3Binned, kBsim3BinnedFields>;

// The values of the model for one width and length at the circuit's temperature.
struct Bsim3SizeParamSet : Bsim3Binned {
  Real leff = 0;
  Real weff = 0;
  Real leffCV = 0;
  Real weffCV = 0;

  // At the temperature.
  Real u0temp = 0;
  Real vsattemp = 0;
  Real rds0 = 0;
  Real abulkCVfactor = 0;

  // The overlaps, for the whole width or length.
  Real cgdo = 0;
  Real cgso = 0;
  Real cgbo = 0;

  Real tconst = 0;
  Real phi = 0;
  Real sqrtPhi = 0;
  Real phis3 = 0;
  Real xdep0 = 0;
  Real sqrtXdep0 = 0;
  Real litl = 0;
  Real vbi = 0;
  Real cdep0 = 0;
  Real ldeb = 0;
  Real vbsc = 0;
  Real k1ox = 0;
  Real k2ox = 0;
  Real theta0vb0 = 0;
  Real thetaRout = 0;
  Real vfbzb = 0;
};

enum class Bsim3CapModel { kLongChannel = 0, kPiecewise = 1, kSmooth = 2, kChargeThickness = 3 };

struct Bsim3Model : DeviceModel {
  int polarity = 1;
  int mobMod = 1;
  int capMod = 3;
  int noiMod = 1;
  int acnqsMod = 0;
  int binUnit = 1;
  int paramChk = 0;
  int nqsMod = 0;  // For the instances that give none.
  int nlev = 0;
  std::optional<std::string> version;  // "3.3.0" when the card gives none.

  Bsim3Card card;

  Real tox = 1.5e-8;
  std::optional<Real> toxm;
  std::optional<Real> tnom;  // K
  std::optional<Real> cgso;
  std::optional<Real> cgdo;
  std::optional<Real> cgbo;
  Real xpart = 0;
  Real rsh = 0;
  Real js = 1e-4;
  Real jsw = 0;
  Real pb = 1;
  Real nj = 1;
  Real xti = 3;
  Real mj = 0.5;
  Real pbsw = 1;
  std::optional<Real> pbswg;
  Real mjsw = 0.33;
  std::optional<Real> mjswg;
  Real cj = 5e-4;
  Real cjsw = 5e-10;
  std::optional<Real> cjswg;
  Real tpb = 0;
  Real tcj = 0;
  Real tpbsw = 0;
  Real tcjsw = 0;
  Real tpbswg = 0;
  Real tcjswg = 0;
  Real lintnoi = 0;
  Real lint = 0;
  Real ll = 0;
  std::optional<Real> llc;
  Real lln = 1;
  Real lw = 0;
  std::optional<Real> lwc;
  Real lwn = 1;
  Real lwl = 0;
  std::optional<Real> lwlc;
  Real wint = 0;
  Real wl = 0;
  std::optional<Real> wlc;
  Real wln = 1;
  Real ww = 0;
  std::optional<Real> wwc;
  Real wwn = 1;
  Real wwl = 0;
  std::optional<Real> wwlc;
  std::optional<Real> dwc;
  std::optional<Real> dlc;
  Real ijth = 0.1;
  std::optional<Real> noia;
  std::optional<Real> noib;
  std::optional<Real> noic;
  Real em = 4.1e7;
  Real ef = 1;
  Real af = 1;
  Real kf = 0;
  Real rd = 0;
  Real rs = 0;
  Real gdsnoi = 1;
  Real tt = 0;
  Real dtoxcv = 0;

  // Derived by setup.
  Real cox = 0;
  // Derived for the temperature.
  struct {
    Real vtm = 0;        // kT/q
    Real vtm0 = 0;       // At the nominal temperature.
    Real vcrit = 0;      // Of junction limiting.
    Real factor1 = 0;    // √(εsi/εox·tox)
    Real ni = 0;         // Intrinsic density at the nominal temperature, 1/cm³.
    Real ratio = 1;      // T/Tnom
    Real phiB = 0;       // Junction potentials: bottom, sidewall, gate-edge sidewall.
    Real phiBSW = 0;
    Real phiBSWG = 0;
    Real jsTemp = 0;     // Saturation current densities: per area, per length.
    Real jswTemp = 0;
    Real cjTemp = 0;     // Junction capacitances: per area, per length of sidewall and of gate edge.
    Real cjswTemp = 0;
    Real cjswgTemp = 0;
  } warm;
  SizeSetCache<Bsim3SizeParamSet> sizes;

  // The card's values with the defaults of setup.
  Real Nj() const { return nj; }
  Real Noia() const { return noia.value_or(polarity > 0 ? 1e20 : 9.9e18); }
  Real Noib() const { return noib.value_or(polarity > 0 ? 5e4 : 2.4e3); }
  Real Noic() const { return noic.value_or(polarity > 0 ? -1.4e-12 : 1.4e-12); }
};

enum Bsim3Node { kBsim3D, kBsim3G, kBsim3S, kBsim3B, kBsim3Dp, kBsim3Sp, kBsim3Q, kBsim3NodeCount };
// The controlling voltages: vgs, vds and vbs of the inner device, and the charge node's.
enum Bsim3Control { kBsim3Vgs, kBsim3Vds, kBsim3Vbs, kBsim3Vq, kBsim3ControlCount };
using Bsim3Stamps = CompactStamps<kBsim3NodeCount, kBsim3ControlCount>;
using Bsim3Slopes = std::array<Real, kBsim3ControlCount>;
// The rows that the device adds currents into.
inline constexpr std::array<Bsim3Node, 5> kBsim3Rows = {kBsim3Dp, kBsim3G, kBsim3Sp, kBsim3B, kBsim3Q};

// What an instance keeps from one time point to the next.
struct Bsim3State {
  Real vgs;
  Real vds;
  Real vbs;
  Real qdef;  // The charge node's voltage.
  Charge qb;  // With the junctions.
  Charge qg;
  Charge qd;
  Charge qcheq;   // Of the channel, with the charge node.
  Charge qcdump;  // 1e-9·qdef.
};

// What a load leaves for the other operations, for one device.
struct Bsim3OperatingPoint {
  int mode = 1;
  Real von = 0;
  Real vdsat = 0;
  Real ueff = 0;
  Real thetavth = 0;
  Real beta = 0;
  Real rds = 0;
  Real vgsteff = 0;
  Real vdseff = 0;
  Real abulk = 0;
  Real abovVgst2Vtm = 0;
  Real cd = 0;  // Channel current, in the direction of the mode.
  Real csub = 0;
  Real gm = 0;
  Real gds = 0;
  Real gmbs = 0;
  Real cbs = 0;
  Real cbd = 0;
  Real qinv = 0;
  Real capbd = 0;
  Real capbs = 0;
  Real cgdo = 0;
  Real cgso = 0;
  Real gtau = 0;
  Real taunet = 0;
  // The intrinsic capacitances, ∂Q_x/∂V_y with the bulk as reference.
  Real cggb = 0, cgdb = 0, cgsb = 0, cbgb = 0, cbdb = 0, cbsb = 0, cdgb = 0, cddb = 0, cdsb = 0;
  MosVoltages voltages{};  // Of the inner device.

  // The small-signal model, by row: slopes of the conduction current and of the charge, and the channel's own part
  // of them apart (of the drain, the source and the bulk), which acnqsmod delays.
  std::array<Bsim3Slopes, kBsim3Rows.size()> conduction{};
  std::array<Bsim3Slopes, kBsim3Rows.size()> charge{};
  std::array<Bsim3Slopes, kBsim3Rows.size()> channelConduction{};
  std::array<Bsim3Slopes, kBsim3Rows.size()> channelCharge{};
  // With a charge node: the conduction of every row as loaded, and the charge on the node.
  std::array<Bsim3Slopes, kBsim3Rows.size()> nqsConduction{};
  Bsim3Slopes nqsNodeCharge{};
};

struct Bsim3Instance : DeviceInstance {
  Bsim3Stamps stamps;
  TerminalResistance drainResistance;
  TerminalResistance sourceResistance;
  StateSlot<Bsim3State> state;
  const Bsim3SizeParamSet* size = nullptr;
  int polarity = 1;

  // The tangents of the last load, for the probes and the convergence test: the value at no voltage and the slopes.
  std::array<Real, kBsim3Rows.size()> tangentValue{};
  std::array<Bsim3Slopes, kBsim3Rows.size()> tangentSlopes{};
  // Those of the drain's and the bulk's conduction currents only.
  std::array<Real, 2> conductionValue{};
  std::array<Bsim3Slopes, 2> conductionSlopes{};
  Real von = 0;
  bool hasChargeNode = false;

  // Of the size and the temperature.
  Real vjsm = 0;
  Real isEvjsm = 0;
  Real vjdm = 0;
  Real isEvjdm = 0;
  Real sourceSaturation = 0;
  Real drainSaturation = 0;

  std::unique_ptr<Bsim3OperatingPoint> operatingPoint;

  Real l = kCompactDefaultChannel.length;
  Real w = kCompactDefaultChannel.width;
  Real ad = 0;
  Real as = 0;
  Real pd = 0;
  Real ps = 0;
  Real nrd = 0;
  Real nrs = 0;
  bool off = false;
  std::optional<int> nqsMod;
  std::optional<int> acnqsMod;
  std::optional<Real> icVds;
  std::optional<Real> icVgs;
  std::optional<Real> icVbs;
};

using Bsim3Models = ModelList<Bsim3Model, Bsim3Instance>;

// What the equations make of the forward voltages of the inner device, for one device.
struct Bsim3Evaluation {
  MosQuantity ids;   // From drain to source.
  MosQuantity isub;  // From drain to bulk.
  Real von = 0;
  Real vdsat = 0;
  Real ueff = 0;
  Real thetavth = 0;
  Real beta = 0;
  Real rds = 0;
  Real vgsteff = 0;
  Real vdseff = 0;
  Real abulk = 0;
  Real abovVgst2Vtm = 0;
  // The intrinsic charges, without the overlaps; only when asked for.
  MosTerminalValues charges;
  MosQuantity qinv;
};

// The channel of the published model, and with `withCharges` its intrinsic charges.
Bsim3Evaluation EvaluateBsim3(const Bsim3Model& model, const Bsim3SizeParamSet& size, const MosVoltages& forward,
                              bool withCharges);

ParamTable<Bsim3Model> Bsim3ModelParams();
ParamTable<Bsim3Instance> Bsim3InstanceParams();

void Bsim3Setup(Bsim3Models& models, SimCircuit& circuit);
void Bsim3Temperature(Bsim3Models& models, SimCircuit& circuit);
// Writes the findings into the log; true when one of them is fatal.
bool Bsim3CheckModel(Bsim3Model& model, const Bsim3Instance& instance, Bsim3SizeParamSet& size, SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION
