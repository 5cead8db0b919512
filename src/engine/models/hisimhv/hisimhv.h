// The HiSIM_HV MOSFET: the surface-potential model of high-voltage devices with a drift region. Its card, the
// values that set-up and the temperature pass derive for each instance, and the instance.
#pragma once

#include <bitset>

#include "engine/models/compact/compact_mos.h"
#include "engine/models/hisimhv/hisimhv_lists.h"

namespace orvane::ORVANE_PRECISION {

// The channel of a device whose card gives no l or w.
inline constexpr ChannelSize kHisimHvDefaultChannel = {2e-6, 5e-6};

struct HisimHvBinned {
#define ORVANE_MEMBER(name, value) Real name = value;
  ORVANE_HISIMHV_BINNED(ORVANE_MEMBER)
#undef ORVANE_MEMBER
};

inline constexpr BinnedField<HisimHvBinned> kHisimHvBinnedFields[] = {
#define ORVANE_FIELD(name, value) {#name, &HisimHvBinned::name},
    ORVANE_HISIMHV_BINNED(ORVANE_FIELD)
#undef ORVANE_FIELD
};

using HisimHvCard = BinnedCard<HisimHvBinned, kHisimHvBinnedFields>;

enum HisimHvRealIndex {
#define ORVANE_INDEX(name, value) kHvReal_##name,
  ORVANE_HISIMHV_REALS(ORVANE_INDEX)
#undef ORVANE_INDEX
      kHvRealCount
};
enum HisimHvIntegerIndex {
#define ORVANE_INDEX(name, value) kHvInt_##name,
  ORVANE_HISIMHV_INTEGERS(ORVANE_INDEX)
#undef ORVANE_INDEX
      kHvIntCount
};

struct HisimHvPlain {
#define ORVANE_MEMBER(name, value) Real name = value;
  ORVANE_HISIMHV_REALS(ORVANE_MEMBER)
#undef ORVANE_MEMBER
#define ORVANE_MEMBER(name, value) int name = value;
  ORVANE_HISIMHV_INTEGERS(ORVANE_MEMBER)
#undef ORVANE_MEMBER
};

struct HisimHvModel : DeviceModel, HisimHvPlain {
  int type = 1;
  bool typeGiven = false;
  std::string version = "1.20";
  bool versionGiven = false;
  std::bitset<kHvRealCount> realGiven;
  std::bitset<kHvIntCount> intGiven;
  HisimHvCard card;

  bool Given(HisimHvRealIndex index) const { return realGiven[index]; }
  bool Given(HisimHvIntegerIndex index) const { return intGiven[index]; }

  // Unit-converted copies that the temperature pass and the evaluation read (set-up, last step).
  struct Scaled {
    Real vmax, ll, wl, svgsl, svgsw, svbsl, slgl, sub1l, slg, sub2l, subld2, rdtemp1, rdtemp2, rdvdtemp1, rdvdtemp2,
        nsubsub, nsubpsti1, muesti1, wfc, glksd1, glksd2, glksd3, gleak2, gleak4, gleak5, gleak7, glkb2, fn2,
        gidl1, gidl2, nfalp, nftrp, cit, ovslp, dly3, cth0;
  } scaled{};
  Real tnomKelvin = 300.15;
  Real vcrit = 0;
  bool qmeOn = false;
  Real qmeFactor = 0;
};

// The inner nodes of an instance, in the order of its stamps.
enum HisimHvNode {
  kHvD, kHvG, kHvS, kHvB, kHvDp, kHvGp, kHvSp, kHvBp, kHvDb, kHvSb, kHvT, kHvSub, kHvNodeCount
};
// The voltages that its currents depend on: the intrinsic vgs, vds, vbs, the two junctions, the temperature rise,
// and for the bias-dependent series resistances the external drain, gate and bulk against the external source and
// the inner source against it, and the substrate node against the external source.
enum HisimHvControl {
  kHvVgs, kHvVds, kHvVbs, kHvVdbd, kHvVsbs, kHvDeltaT, kHvVdse, kHvVgse, kHvVbse, kHvVsse, kHvVsubs, kHvControlCount
};
using HisimHvStamps = CompactStamps<kHvNodeCount, kHvControlCount>;
// The nodes of each control, plus and minus (-1 for ground).
inline constexpr std::array<std::pair<int, int>, kHvControlCount> kHvControlNodes = {
    {{kHvGp, kHvSp}, {kHvDp, kHvSp}, {kHvBp, kHvSp}, {kHvDb, kHvD}, {kHvSb, kHvS}, {kHvT, -1}, {kHvD, kHvS},
     {kHvG, kHvS}, {kHvB, kHvS}, {kHvSp, kHvS}, {kHvSub, kHvS}}};
using HisimHvQuantity = Dual<kHvControlCount>;
using HisimHvSlopes = std::array<Real, kHvControlCount>;

// The non-quasi-static charges: inner nodes, after those of the device, whose values (charges over the gate's
// capacitance, in volts) follow the inversion and the bulk charge of the channel with a delay, and with dlyov the
// charge of the drain's overlap over the drift region (ground without); their values come after the device's
// voltages.
enum HisimHvNqsIndex { kHvQi = kHvNodeCount, kHvQb, kHvQov, kHvNqsNodeCount };
enum HisimHvNqsControl { kHvVqi = kHvControlCount, kHvVqb, kHvVqov, kHvNqsControlCount };
using HisimHvNqsQuantity = Dual<kHvNqsControlCount>;
struct HisimHvNqs {
  bool on = false;
  bool overlapDelayed = false;  // The drain's overlap charge has its node.
  CompactStamps<kHvNqsNodeCount, kHvNqsControlCount> stamps;
  // Of the rows of drain prime, gate prime, source prime, body prime and the three nodes, at the operating point:
  // the slopes of their conduction and of their charges.
  std::array<std::array<Real, kHvNqsControlCount>, 7> acConduction{};
  std::array<std::array<Real, kHvNqsControlCount>, 7> acCharge{};
};

// The values that follow the device temperature, as dual numbers so that self-heating has their slopes.
struct HisimHvTemperatureGroup {
  HisimHvQuantity beta, nin, muephT, vmaxT, rd0, rs0, eg;
  HisimHvQuantity rdOv, rsOv;  // The overlap parts of the drift resistances (0 without rdvd).
  HisimHvQuantity ninvd;       // The drain-side weight of the inversion charge in the effective field.
  HisimHvQuantity pb2;         // Twice the Fermi potential of the substrate density.
  HisimHvQuantity ratio2;      // (nin/nsub)²: the weight of the electrons against the acceptors.
  HisimHvQuantity stiNin2;     // The same at the STI edge, (nin/nsti)².
  HisimHvQuantity isbd, isbs;
  HisimHvQuantity isbd2, isbs2;  // The saturation currents of the reverse components, with xti2.
  HisimHvQuantity ctempFactor;   // The temperature factor of cisb.
  Real rth = 0, powRatio = 0;
};

struct HisimHvState {
  Real vgs, vds, vbs, vdbd, vsbs, deltemp, vdse, vgse, vbse, vsse, vsubs;
  Charge qb, qg, qd, qbd, qbs, qth;
  // With the delayed charges: the charges of their two nodes, and what the delay adds to the intrinsic charges.
  Charge qiNqs, qbNqs, qovNqs, qdDelay, qgDelay, qbDelay;
};

// What the evaluation leaves for the convergence test, the probes, the AC analysis and the noise.
struct HisimHvResult {
  int mode = 1;
  Real ids = 0, vth = 0, vdsat = 0, ps0 = 0, pds = 0;
  Real noiThermal = 0, noiFlick = 0, noiIgate = 0, noiCross = 0;
  int ps0Passes = 0;
  bool ps0Converged = true, pslConverged = true;
};

// The last bias point of an instance, whose surface potentials start the next solution, and the slopes of the one
// before it, whose differences give the second-order term.
struct HisimHvPrevious {
  bool valid = false;
  int mode = 1;
  std::array<Real, 3> bias{};  // Forward vgs, vds, vbs.
  Real temperature = 0;
  Real ps0 = 0, pds = 0;
  std::array<Real, 3> ps0Slopes{}, pdsSlopes{};  // By the forward voltages.
  Real ps0ByT = 0, pdsByT = 0;
  struct Older {
    bool valid = false;
    int mode = 1;
    std::array<Real, 3> bias{}, ps0Slopes{}, pdsSlopes{};
  } older;
};

struct HisimHvInstance : DeviceInstance {
  HisimHvStamps stamps;
  TerminalResistance drainResistance;
  TerminalResistance sourceResistance;
  TerminalResistance gateResistance;
  // The substrate network: body prime to bulk, to the drain body and to the source body.
  std::array<ConductanceStamp, 3> bodyNetwork;
  StateSlot<HisimHvState> state;
  HisimHvBinned binned;       // As set-up made it; every temperature pass starts again from this.
  HisimHvBinned atTemperature;  // What the temperature pass made of it.
  HisimHvTemperatureGroup ambientGroup;  // The temperature group at the ambient temperature.
  HisimHvResult result;
  HisimHvPrevious previous;
  HisimHvNqs nqs;
  bool selfHeating = false;
  bool seriesVaries = false;  // The series resistances follow the bias and are stamped with the channel.
  bool hasTempNode = false;
  bool hasSubstrateNode = false;
  std::array<Real, kHvNodeCount> tangentValue{};
  std::array<HisimHvSlopes, kHvNodeCount> tangentSlopes{};
  std::array<HisimHvSlopes, kHvNodeCount> acConduction{};
  std::array<HisimHvSlopes, kHvNodeCount> acCharge{};
  bool acReady = false;
  Real gdNoise = 0, gsNoise = 0;
  std::array<Real, 3> bodyConductance{};  // Of the network's resistors, in its order.
  Real ambient = 300.15;  // K: the circuit's temperature and dtemp.

  // The instance's parameters; those without a value take the model's or the published default at set-up.
  std::optional<int> coselfheat, cosubnode, corbnet, corg;
  std::optional<Real> l, w, ad, as, pd, ps, nrd, nrs, dtemp, rbpb, rbpd, rbps, rbdb, rbsb, ngcon, xgw, xgl, nf, sa,
      sb, sd, nsubcdfm, subld1, subld2, lover, lovers, loverld, ldrift1, ldrift2, ldrift1s, ldrift2s;
  bool off = false;
  std::optional<Real> icVds, icVgs, icVbs;

  // Resolved at set-up.
  struct Values {
    int coselfheat, cosubnode, corbnet, corg;
    Real l, w, ad, as, pd, ps, nrd, nrs, dtemp, rbpb, rbpd, rbps, rbdb, rbsb, ngcon, xgw, xgl, nf, sa, sb, sd,
        nsubcdfm, subld1, subld2, lover, lovers, loverld, ldrift1, ldrift2, ldrift1s, ldrift2s;
  } v{};

  // Of the temperature pass (geometry and the values at the ambient temperature).
  struct Derived {
    Real lgate, wgate, lgUm, wgUm, wum, leff, weff, weffLd, weffC, weffNf, weffCNf;
    Real cox, epsOx, egTnom, nsub, fac1, muephSize, muesrSize, ndepEff, ninvEff, ninvdSize, voverFactor;
    Real rd0Size, rs0Size, rd23Eff, rthGeom, cth, ddltFactor, cFringe, clmFactor;
    // The size terms of the channel's impact ionisation.
    Real svgsEff, svbsEff, slgEff, sub1Eff, sub2Eff;
    Real rdSheet, rsSheet, gateConductance, isbdArea, isbsArea;
    // Of the threshold: narrow-channel and pocket terms, the depletion widths per root volt, STI.
    Real lgateWl1, wl2Term, nsubpEff, pocketPot, pgdFactor, wdFactor, wdFactorP, xqy1Eff;
    Real wstiEff, stiCharge, stiInvN2, pb2Nsub, pb2Nsubc;
    // The geometry of the drift region under the gate's overlap, drain and source side.
    Real ovGeomD, ovGeomS;
    bool pocketOn;
  } d{};
};

using HisimHvModels = ModelList<HisimHvModel, HisimHvInstance>;

}  // namespace orvane::ORVANE_PRECISION
