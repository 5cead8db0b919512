// The BSIM4 MOSFET (release 4.6.1): its records, the size-dependent parameter sets and the operations that the
// files of this folder share.
#pragma once

#include <bitset>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/device.h"
#include "engine/core/dual.h"
#include "engine/models/compact/compact_mos.h"
#include "engine/models/bsim4/bsim4_params.inc"

namespace orvane::ORVANE_PRECISION {

inline constexpr char kBsim4Version[] = "4.6.1";

// Every stored model parameter but the binned ones, switches first.
enum class B4 : int {
#define BSIM4_ID(name) name,
  BSIM4_SWITCHES(BSIM4_ID) BSIM4_REALS(BSIM4_ID)
#undef BSIM4_ID
      kCount,
  kType = kCount,  // The given flag of the channel type.
  kVersion,
  kFlagCount,
};

// The parameters that scale with the size.
struct Bsim4Binned {
#define BSIM4_MEMBER(name, value) Real name = value;
  BSIM4_BINNED(BSIM4_MEMBER)
#undef BSIM4_MEMBER
};

inline constexpr BinnedField<Bsim4Binned> kBsim4BinnedFields[] = {
#define BSIM4_FIELD(name, value) {#name, &Bsim4Binned::name},
    BSIM4_BINNED(BSIM4_FIELD)
#undef BSIM4_FIELD
};

using Bsim4Card = BinnedCard<Bsim4Binned, kBsim4BinnedFields>;

// The values of the model for one width, length and number of fingers at the circuit's temperature.
struct Bsim4SizeParamSet : Bsim4Binned {
  Real width = 0;  // Drawn, as the cache's key.
  Real length = 0;
  Real nFinger = 0;

  Real vbi = 0, phi = 0, litl = 0, rds0 = 0, rs0 = 0, rd0 = 0;
  Real lc = 0, tfactor = 0;
  // Layout stress of this geometry.
  Real ku0 = 0, kvth0 = 0, ku0temp = 0, rhoRef = 0, invOdRef = 0;
  Real dw = 0, dl = 0, leff = 0, weff = 0, dwc = 0, dlc = 0, dwj = 0, leffCV = 0, weffCV = 0, weffCJ = 0;
  Real abulkCVfactor = 0, cgso = 0, cgdo = 0, cgbo = 0;
  Real u0temp = 0, vsattemp = 0, sqrtPhi = 0, phis3 = 0, xdep0 = 0, sqrtXdep0 = 0, theta0vb0 = 0, thetaRout = 0;
  Real mstar = 0, ldeb = 0, voffcbn = 0, mstarcv = 0, rdswmin = 0, rdwmin = 0, rswmin = 0, vfbsd = 0, cdep0 = 0;
  Real toxRatio = 0, aechvb = 0, bechvb = 0, toxRatioEdge = 0, aechvbEdgeS = 0, aechvbEdgeD = 0, bechvbEdge = 0;
  Real voffcbncv = 0, k1ox = 0, vfbzbFactor = 0;
  Real sqrtXdep0Cv = 0;
};

struct Bsim4Model : DeviceModel {
  int type = 1;  // +1 n-channel, -1 p-channel.
#define BSIM4_SWITCH_FIELD(name) int name = 0;
  BSIM4_SWITCHES(BSIM4_SWITCH_FIELD)
#undef BSIM4_SWITCH_FIELD
#define BSIM4_REAL_FIELD(name) Real name = 0;
  BSIM4_REALS(BSIM4_REAL_FIELD)
#undef BSIM4_REAL_FIELD
  Bsim4Card card;
  std::bitset<static_cast<int>(B4::kFlagCount)> given;
  std::string version = kBsim4Version;

  bool Given(B4 id) const { return given[static_cast<int>(id)]; }
  bool Given(Real Bsim4Binned::*member) const { return card.Given(member); }
  // Of the binned values, whether the card gave those that the load asks about.
  bool lambdaGiven = false, vtlGiven = false, pigcdGiven = false;

  // Derived by the set-up and the temperature step.
  Real dmcgEff = 0, dmciEff = 0, dmdgEff = 0;
  Real coxe = 0, coxp = 0, vcrit = 0, factor1 = 0, vtm0 = 0, vtm = 0, eg0 = 0, eg = 0, ni = 0;
  Real epsrox3 = 0;  // The oxide permittivity ratio in use.
  Real epssub = 0;
  Real toxeUsed = 0;  // toxe, or eot with mtrlmod.
  Real sjctTempSatCurDensity = 0, sjctSidewallTempSatCurDensity = 0, sjctGateSidewallTempSatCurDensity = 0;
  Real djctTempSatCurDensity = 0, djctSidewallTempSatCurDensity = 0, djctGateSidewallTempSatCurDensity = 0;
  Real sunitAreaTempJctCap = 0, dunitAreaTempJctCap = 0, sunitLengthSidewallTempJctCap = 0;
  Real dunitLengthSidewallTempJctCap = 0, sunitLengthGateSidewallTempJctCap = 0, dunitLengthGateSidewallTempJctCap = 0;
  Real phiBS = 0, phiBD = 0, phiBSWS = 0, phiBSWD = 0, phiBSWGS = 0, phiBSWGD = 0;
  Real njtsstemp = 0, njtsswstemp = 0, njtsswgstemp = 0, njtsdtemp = 0, njtsswdtemp = 0, njtsswgdtemp = 0;
  Real temperature = 0;  // Of the last pass, K.

  // The sets of the present temperature pass.
  SizeSetCache<Bsim4SizeParamSet> sizes;
};

// The node slots of an instance, in the order that its small-signal rows use.
enum Bsim4Node {
  kB4d, kB4g, kB4s, kB4b, kB4dP, kB4gP, kB4gM, kB4sP, kB4bP, kB4dB, kB4sB, kB4q, kB4NodeCount
};

// What one instance keeps in the state vectors.
struct Bsim4State {
  Real vbd, vbs, vgs, vds, vdbs, vdbd, vsbs, vges, vgms, vses, vdes;
  Charge qb, qg, qd, qgmid, qbs, qbd, qcheq, qcdump;
  Real qdef, qs;
};

// The voltages that an instance's currents and charges depend on: every node slot against the inner source (the
// first three are the intrinsic vgs, vds and vbs of the device equations), and the charge node against ground.
enum Bsim4Control {
  kB4Vgs, kB4Vds, kB4Vbs, kB4Vd, kB4Vg, kB4Vs, kB4Vb, kB4VgM, kB4VdB, kB4VsB, kB4Vq, kB4ControlCount
};
// The matrix elements that an instance binds, by the slots of row and column: those of every device, and those of the
// gate resistance, the body network and the bias-dependent series resistances where the switches ask for them.
using Bsim4Element = std::pair<int, int>;
inline constexpr Bsim4Element kBsim4Elements[] = {
    {kB4dP, kB4bP}, {kB4gP, kB4bP}, {kB4sP, kB4bP}, {kB4bP, kB4dP}, {kB4bP, kB4gP}, {kB4bP, kB4sP},
    {kB4bP, kB4bP}, {kB4d, kB4d},   {kB4gP, kB4gP}, {kB4s, kB4s},   {kB4dP, kB4dP}, {kB4sP, kB4sP},
    {kB4d, kB4dP},  {kB4gP, kB4dP}, {kB4gP, kB4sP}, {kB4s, kB4sP},  {kB4dP, kB4sP}, {kB4dP, kB4d},
    {kB4dP, kB4gP}, {kB4sP, kB4gP}, {kB4sP, kB4s},  {kB4sP, kB4dP}, {kB4q, kB4q},   {kB4q, kB4bP},
    {kB4q, kB4dP},  {kB4q, kB4sP},  {kB4q, kB4gP},  {kB4dP, kB4q},  {kB4sP, kB4q},  {kB4gP, kB4q}};
inline constexpr Bsim4Element kBsim4GateElements[] = {
    {kB4g, kB4g},   {kB4g, kB4gP},  {kB4gP, kB4g},  {kB4g, kB4dP},  {kB4g, kB4sP},  {kB4g, kB4bP},
    {kB4gM, kB4dP}, {kB4gM, kB4gP}, {kB4gM, kB4gM}, {kB4gM, kB4g},  {kB4gM, kB4sP}, {kB4gM, kB4bP},
    {kB4dP, kB4gM}, {kB4gP, kB4gM}, {kB4g, kB4gM},  {kB4sP, kB4gM}, {kB4bP, kB4gM}};
inline constexpr Bsim4Element kBsim4BodyElements[] = {
    {kB4dP, kB4dB}, {kB4sP, kB4sB}, {kB4dB, kB4dP}, {kB4dB, kB4dB}, {kB4dB, kB4bP}, {kB4dB, kB4b},
    {kB4bP, kB4dB}, {kB4bP, kB4b},  {kB4bP, kB4sB}, {kB4sB, kB4sP}, {kB4sB, kB4bP}, {kB4sB, kB4b},
    {kB4sB, kB4sB}, {kB4b, kB4dB},  {kB4b, kB4bP},  {kB4b, kB4sB},  {kB4b, kB4b}};
inline constexpr Bsim4Element kBsim4SeriesElements[] = {{kB4d, kB4gP}, {kB4d, kB4sP}, {kB4d, kB4bP},
                                                        {kB4s, kB4dP}, {kB4s, kB4gP}, {kB4s, kB4bP}};
using Bsim4Stamps = CompactStamps<kB4NodeCount, kB4ControlCount,
                                  std::size(kBsim4Elements) + std::size(kBsim4GateElements) +
                                      std::size(kBsim4BodyElements) + std::size(kBsim4SeriesElements)>;
inline constexpr std::array<Bsim4Stamps::Control, kB4ControlCount> kBsim4Controls = {{
    {kB4gP, kB4sP}, {kB4dP, kB4sP}, {kB4bP, kB4sP}, {kB4d, kB4sP}, {kB4g, kB4sP}, {kB4s, kB4sP},
    {kB4b, kB4sP}, {kB4gM, kB4sP}, {kB4dB, kB4sP}, {kB4sB, kB4sP}, {kB4q, Bsim4Stamps::kNoNode}}};
// The voltage of a slot against the inner source; none for the inner source itself.
inline constexpr int kBsim4ControlOf[kB4NodeCount] = {kB4Vd,  kB4Vg, kB4Vs,  kB4Vb,  kB4Vds, kB4Vgs,
                                                      kB4VgM, -1,    kB4Vbs, kB4VdB, kB4VsB, kB4Vq};

// The currents whose convergence the test judges, in the order of its checks: the drain's side of the channel (the
// channel, impact ionisation, GIDL and the drain junction), the bias-dependent series resistances of source and drain,
// the gate's tunnelling to the source's side, to the drain's side and to the bulk, and the body's current.
enum Bsim4Check {
  kB4CheckDrain, kB4CheckSourceSeries, kB4CheckDrainSeries, kB4CheckGateSource, kB4CheckGateDrain, kB4CheckGateBulk,
  kB4CheckBody, kB4CheckCount
};

// Rows by node slot over the voltages.
using Bsim4Block = std::array<std::array<Real, kB4ControlCount>, kB4NodeCount>;

// The small-signal model of one device at its operating point: conductances and capacitances by slot.
struct Bsim4SmallSignal {
  Bsim4Block conductance{};
  Bsim4Block capacitance{};
  // The intrinsic channel's rows, kept apart for the small-signal non-quasi-static weighting.
  Bsim4Block channelConductance{};
  Bsim4Block channelCapacitance{};
};

struct Bsim4Instance : DeviceInstance {
  // What every load reads comes first and what it writes next, so that a load touches few cache lines; the card's
  // parameters, which only the set-up and the temperature step read, come last.
  std::array<Equation, kB4NodeCount> node{};
  Bsim4Stamps stamps;
  StateSlot<Bsim4State> state;
  const Bsim4SizeParamSet* sizeSet = nullptr;
  bool off = false;

  // The switches in use.
  int trnqs = 0, acnqs = 0, rbody = 0, rgate = 0, geo = 0, rgeo = 0, minSide = 0;

  // From the temperature step.
  Real u0temp = 0, vsattemp = 0, vth0 = 0, eta0 = 0, k2 = 0, vfb = 0, vtfbphi1 = 0, vtfbphi2 = 0, vbsc = 0;
  Real k2ox = 0, vfbzb = 0, cgso = 0, cgdo = 0;
  Real grbdb = 0, grbsb = 0, grbpb = 0, grbps = 0, grbpd = 0, grgeltd = 0;
  Real pseff = 0, pdeff = 0, aseff = 0, adeff = 0, sourceConductance = 0, drainConductance = 0;
  Real xExpBVS = 0, xExpBVD = 0, vjsmFwd = 0, ivjsmFwd = 0, sslpFwd = 0, vjsmRev = 0, ivjsmRev = 0, sslpRev = 0;
  Real vjdmFwd = 0, ivjdmFwd = 0, dslpFwd = 0, vjdmRev = 0, ivjdmRev = 0, dslpRev = 0;
  Real sjctTempRevSatCur = 0, djctTempRevSatCur = 0, sswTempRevSatCur = 0, dswTempRevSatCur = 0;
  Real sswgTempRevSatCur = 0, dswgTempRevSatCur = 0;
  Real sourceSatCurrent = 0, drainSatCurrent = 0;
  Real toxp = 0, coxp = 0;  // Per instance with mtrlmod.
  Real rdsEffS = 0, rdsEffD = 0;

  // From the last load, of one device: what the next load, the operating-point table, noise and the small-signal
  // model read.
  int mode = 1;
  Real von = 0, vdsat = 0, nstar = 0, vgsteff = 0, vdseff = 0, esatL = 0, ueff = 0, abulk = 0;
  Real qinv = 0, idovvds = 0, taunet = 0;
  Real cd = 0, gm = 0, gds = 0, gmbs = 0;
  Real Igcs = 0, Igcd = 0, Igs = 0, Igd = 0, Igb = 0;
  Real gstot = 0, gdtot = 0, gcrg = 0;
  Real capbd = 0, capbs = 0;
  // The voltages of the last load, which the probes and the convergence test carry the rows below from.
  std::array<Real, kB4ControlCount> voltageAt{};  // n-channel sense.
  // By terminal d, g, s, b: the current into it and its row over the voltages (with the charges' companions).
  std::array<Real, 4> terminalCurrent{};
  std::array<std::array<Real, kB4ControlCount>, 4> terminalRow{};
  // The conduction currents of the convergence test, and their rows over the voltages.
  std::array<Real, kB4CheckCount> checkCurrent{};
  std::array<std::array<Real, kB4ControlCount>, kB4CheckCount> checkRow{};
  std::unique_ptr<Bsim4SmallSignal> smallSignal;

  // Parameters of the card.
  std::optional<Real> l, w, nf, sa, sb, sd, sca, scb, scc, sc, ad, as, pd, ps, nrd, nrs;
  std::optional<Real> rbdb, rbsb, rbpb, rbps, rbpd, delvto, xgw, ngcon;
  std::optional<int> min, trnqsmod, acnqsmod, rbodymod, rgatemod, geomod, rgeomod;
  std::optional<Real> icVDS, icVGS, icVBS;
  bool mGiven = false;
  bool adGiven = false, asGiven = false, pdGiven = false, psGiven = false, nrdGiven = false, nrsGiven = false;

  Real Nf() const { return *nf; }
  bool HasNode(Bsim4Node a, Bsim4Node b) const { return node[a] != node[b]; }
};

using Bsim4Models = ModelList<Bsim4Model, Bsim4Instance>;

// The slots whose currents flow into one terminal (0 d, 1 g, 2 s, 3 b): the terminal's own, and the inner nodes
// that the set-up did not make, which are the terminal itself.
struct Bsim4SlotSet {
  const int* begin() const { return slots.data(); }
  const int* end() const { return slots.data() + count; }
  std::array<int, 4> slots{};
  int count = 0;
};
inline Bsim4SlotSet Bsim4TerminalSlots(const Bsim4Instance& b4, int terminal) {
  static constexpr int kInner[4][3] = {{kB4dP, -1, -1}, {kB4gP, kB4gM, -1}, {kB4sP, -1, -1}, {kB4bP, kB4dB, kB4sB}};
  Bsim4SlotSet set;
  set.slots[set.count++] = terminal;
  for (const int inner : kInner[terminal]) {
    if (inner >= 0 && b4.node[inner] == b4.node[terminal]) set.slots[set.count++] = inner;
  }
  return set;
}

// The tables of the card.
ParamRows<DeviceInstance> Bsim4InstanceParams();
ParamRows<DeviceModel> Bsim4ModelParams();

// Diffusion geometry, shared by the set-up and the temperature step.
struct Bsim4FingerCounts {
  Real nuIntD = 0, nuEndD = 0, nuIntS = 0, nuEndS = 0;
};
Bsim4FingerCounts Bsim4FingerSplit(Real nf, int minSide);
struct Bsim4Diffusions {
  Real ps = 0, pd = 0, as = 0, ad = 0;
};
// False (with its line) for a geomod that no layout has; the outputs are then left as they were.
bool Bsim4PerimeterArea(Real nf, int geomod, int minSide, Real weffcj, Real dmcg, Real dmci, Real dmdg,
                        Bsim4Diffusions& out, RunLog& log);
Real Bsim4RdseffGeo(Real nf, int geomod, int rgeomod, int minSide, Real weffcj, Real rsh, Real dmcg, Real dmci,
                    Real dmdg, int side, RunLog& log);
Real Bsim4EndResistanceIso(Real weffcj, Real rsh, Real dmcg, Real dmci, Real dmdg, Real nuEnd, int rgeomod, int side,
                           RunLog& log);
Real Bsim4EndResistanceSha(Real weffcj, Real rsh, Real dmcg, Real dmci, Real dmdg, Real nuEnd, int rgeomod, int side,
                           RunLog& log);
Real Bsim4ForwardLimitVoltage(Real nvtm, Real ijth, Real isb, Real xExpBV);

void Bsim4ModelDefaults(Bsim4Model& model, SimCircuit& circuit);
void Bsim4Setup(Bsim4Models& models, SimCircuit& circuit);
void Bsim4Temperature(Bsim4Models& models, SimCircuit& circuit);
// True when a line of it was fatal.
bool Bsim4CheckModel(Bsim4Model& model, Bsim4Instance& instance, SimCircuit& circuit);

void Bsim4Load(Bsim4Models& models, SimCircuit& circuit, WorkerThreadRecord& worker);
void Bsim4AcLoad(Bsim4Models& models, SimCircuit& circuit);
void Bsim4Noise(Bsim4Models& models, const SimCircuit& circuit, NoiseRecord& noise);
Real Bsim4FlickerNoiseDensity(Real vds, const Bsim4Model& model, const Bsim4Instance& instance, Real frequency,
                              Real temperature);

// The small-signal current into the device at one node slot, at the present AC solution, m included.
Complex Bsim4TerminalCurrents(const SimCircuit& circuit, const Bsim4Instance& instance, int slot);
Real Bsim4CurrentId(const Bsim4Instance& instance, const SimCircuit& circuit);
Real Bsim4CurrentIg(const Bsim4Instance& instance, const SimCircuit& circuit);
Real Bsim4CurrentIb(const Bsim4Instance& instance, const SimCircuit& circuit);
Real Bsim4CurrentIs(const Bsim4Instance& instance, const SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION
