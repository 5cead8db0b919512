// The records of the Mextram bipolar transistor, a compact model of modern vertical transistors.
//
//     C ── Rcc ── C3 ── Rcblx ── C4 ── Rcbli ── C1 ── epilayer ── C2 ─┐
//     B ── Rbc ── B1 ── Rbv (variable, distributed) ─────────── B2 ────┤ the intrinsic transistor
//     E ── Re  ── E1 ──────────────────────────────────────────────────┘
//
// The extrinsic base-collector region lies between B1 and C4, and partly between B and C3; the substrate transistor
// injects from B1 (and B) into S, and S meets the collector at C1.
#pragma once

#include <optional>

#include "engine/devices/nonlinear_branch.h"

namespace orvane::ORVANE_PRECISION {

enum MextramTerminal { kMextramCollector, kMextramBase, kMextramEmitter, kMextramSubstrate };

// Card values, with their defaults. The set-up holds each in its range, silently.
struct MextramModel : DeviceModel {
  int polarity = 1;
  Real tref = 300.15;  // K
  Real dta = 0;        // K, added to the device temperature
  int exmod = 1;
  int exphi = 1;
  int exavl = 0;

  // Currents.
  Real is = 2.2e-17;
  Real ik = 0.1;
  Real ver = 2.5;
  Real vef = 44;
  Real bf = 215;
  Real ibf = 2.7e-15;
  Real mlf = 2;
  Real xibi = 0;
  Real izeb = 0;
  Real nzeb = 22;
  Real bri = 7;
  Real ibr = 1e-15;
  Real vlr = 0.2;
  Real xext = 0.63;

  // Avalanche.
  Real wavl = 1.1e-6;
  Real vavl = 3;
  Real sfh = 0.3;

  // Resistances and the epilayer.
  Real re = 5;
  Real rbc = 23;
  Real rbv = 18;
  Real rcc = 12;
  Real rcblx = 0;
  Real rcbli = 0;
  Real rcv = 150;
  Real scrcv = 1250;
  Real ihc = 4e-3;
  Real axi = 0.3;

  // Depletion.
  Real cje = 7.3e-14;
  Real vde = 0.95;
  Real pe = 0.4;
  Real xcje = 0.4;
  Real cbeo = 0;
  Real cjc = 7.8e-14;
  Real vdc = 0.68;
  Real pc = 0.5;
  Real xp = 0.35;
  Real mc = 0.5;
  Real xcjc = 0.032;
  Real cbco = 0;

  // Transit times.
  Real mtau = 1;
  Real taue = 2e-12;
  Real taub = 4.2e-12;
  Real tepi = 4.1e-11;
  Real taur = 5.2e-10;
  Real deg = 0;
  Real xrec = 0;

  // Temperature.
  Real aqbo = 0.3;
  Real ae = 0;
  Real ab = 1;
  Real dais = 0;
  Real aepi = 2.5;
  Real aex = 0.62;
  Real ac = 2;
  Real acbl = 2;
  Real dvgbf = 0.05;
  Real dvgbr = 0.045;
  Real vgb = 1.17;
  Real vgc = 1.18;
  Real vgj = 1.15;
  Real vgzeb = 1.15;
  Real avgeb = 4.73e-4;
  Real tvgeb = 636;
  Real dvgte = 0.05;

  // Noise.
  Real af = 2;
  Real kf = 2e-11;
  Real kfn = 2e-11;
  Real kavl = 0;

  // The substrate. Without these the substrate carries no current and holds no charge.
  Real iss = 0;
  Real iks = 0;
  Real cjs = 0;
  Real vds = 0;
  Real ps = 0;
  Real vgs = 0;
  Real as = 0;
};

// The values of one instance at its temperature, for all M = area·m of it.
struct MextramWarm {
  Real kelvin = 0;  // The device temperature without dta: that of the thermal noise.
  Real vt = 0;
  Real inverseVt = 0;
  Real multiplicity = 1;

  // Resistances for all M. Those that divide (rbv, rcv) never fall below a small floor.
  Real re = 0;
  Real rbc = 0;
  Real rbv = 0;
  Real rcc = 0;
  Real rcv = 0;
  Real ihc = 0;
  Real scrcv = 0;

  Real vde = 0;
  Real vdc = 0;
  Real vds = 0;
  Real cje = 0;
  Real cjc = 0;
  Real cjs = 0;
  Real xp = 0;
  Real ver = 0;
  Real vef = 0;
  Real bf = 0;
  Real bri = 0;
  Real is = 0;
  Real ik = 0;
  Real ibf = 0;
  Real ibr = 0;
  Real izeb = 0;
  Real nzeb = 0;
  Real vgzeb = 0;
  Real taue = 0;
  Real taub = 0;
  Real tepi = 0;
  Real taur = 0;
  Real deg = 0;
  Real iss = 0;
  Real iks = 0;
  Real cbeo = 0;
  Real cbco = 0;
  Real kf = 0;
  Real kfn = 0;

  // Avalanche.
  Real an = 0;
  Real bn = 0;

  // Derived at the temperature, for the load.
  Real injectionScale = 0;  // 4·is/ik
  Real expVdc = 0;          // e^(vdc/Vt)
  Real qte0 = 0;
  Real qb0 = 0;
  Real qepi0 = 0;
  Real reverseTransit = 0;  // taur/(taub + tepi)
  Real expVlr = 0;          // e^(vlr/2Vt)
  Real vfe = 0;
  Real vfc = 0;
  Real vfs = 0;
  Real bjc = 0;
  Real inverseGradingDivisor = 0;  // 1/(e^(deg/Vt) − 1)
  Real lowestVer = 0;              // Of the step limits of the load.
  Real lowestVef = 0;
  Real vcritE = 0;
  Real vcritS = 0;
};

struct MextramState {
  // The branch voltages of the last load, as an npn sees them.
  Real vb2e1;
  Real vb2c1;
  Real vb2c2;
  Real vb1b2;
  Real vb1e1;
  Real vb1c4;
  Real vbc3;
  Real vsc1;
  Real vbe;  // Of the terminals, for the overlap charges.
  Real vbc;
  Charge overlapBc;    // B to C
  Charge overlapBe;    // B to E
  Charge substrate;    // S to C1
  Charge sidewall;     // B1 to E1
  Charge extrinsic;    // B1 to C4
  Charge outer;        // B to C3
  Charge emitter;      // B2 to E1
  Charge collector;    // B2 to C2
  Charge distributed;  // B1 to B2
};

// What the noise reads of the last load, for all M.
struct MextramNoiseValues {
  Real baseConductance = 0;  // qBQ/(3·Rbv)
  Real gem = 0;
  Real transport = 0;  // (If + Ir)/qBI
  Real iavl = 0;
  Real ib1 = 0;
  Real ib2 = 0;
  Real ib3 = 0;
  Real ib1s = 0;
  Real iex = 0;
  Real isub = 0;
  Real xiex = 0;
  Real xisub = 0;
  Real izteb = 0;
};

struct MextramInstance : DeviceInstance {
  // The intrinsic branches are functions of Vb2e1, Vb2c1, Vb2c2 and Vb1b2.
  NonlinearBranch<4> emitterBase;     // B2 → E1: Ib1 + Ib2 − Izteb, Qte + Qbe + Qe
  NonlinearBranch<4> collectorBase;   // B2 → C2: −Iavl, Qtc + Qbc + Qepi
  NonlinearBranch<4> transport;       // C2 → E1: In
  NonlinearBranch<4> epilayer;        // C1 → C2: Ic1c2
  NonlinearBranch<4> pinchedBase;     // B1 → B2: Ib1b2, Qb1b2
  NonlinearBranch<1> sidewall;        // B1 → E1: Ib1S, QteS
  NonlinearBranch<1> extrinsic;       // B1 → C4: Iex + Ib3, Qtex + Qex
  NonlinearBranch<2> injection;       // B1 → S: Isub, by Vb1c4 and Vb1s
  NonlinearBranch<1> outer;           // B → C3: XIex, XQtex + XQex
  NonlinearBranch<2> outerInjection;  // B → S: XIsub, by Vbc3 and Vbs
  NonlinearBranch<1> substrate;       // S → C1: Isf, Qts
  NonlinearBranch<1> overlapBc;       // B → C, when cbco > 0
  NonlinearBranch<1> overlapBe;       // B → E, when cbeo > 0

  TerminalResistance emitterResistance;    // E → E1
  TerminalResistance collectorResistance;  // C → C3
  TerminalResistance baseResistance;       // B → B1
  TerminalResistance outerBuriedLayer;     // C3 → C4
  TerminalResistance innerBuriedLayer;     // C4 → C1

  NodePair b2c1;  // The one voltage of the intrinsic transistor that is no branch's path.
  StateSlot<MextramState> state;
  MextramWarm warm;
  MextramNoiseValues noise;

  Real area = 1;
  std::optional<Real> temp;
  std::optional<Real> icVbe;
  std::optional<Real> icVce;
  bool off = false;
};

using MextramModels = ModelList<MextramModel, MextramInstance>;

ParamTable<MextramInstance> MextramInstanceParams();
ParamTable<MextramModel> MextramModelParams();
void MextramSetup(MextramModels& models, SimCircuit& circuit);
void MextramTemperature(MextramModels& models, SimCircuit& circuit);
void MextramLoad(MextramModels& models, SimCircuit& circuit, WorkerThreadRecord& worker);

// The numeric helpers that the temperature update and the load share.
inline constexpr Real kMextramLargestExponent = 87.4237;
inline constexpr Real kMextramLargestExp = 1.7e36;  // Stands for e^x beyond the largest exponent.

inline Real MextramLimitedExp(Real x) { return x <= kMextramLargestExponent ? std::exp(x) : kMextramLargestExp; }

// x^y for any sign of x: an odd integer power keeps the sign.
inline Real MextramSafePow(Real x, Real y) {
  if (x > 0) return y == 0.5 ? std::sqrt(x) : std::pow(x, y);
  if (x == 0) return y == 0 ? 1 : 0;
  const Real power = std::pow(-x, y);
  const bool oddInteger = y == std::floor(y) && std::fmod(std::abs(y), Real{2}) == 1;
  return oddInteger ? -power : power;
}

// A smooth max(x, a), rounded over about c.
inline Real MextramSmoothMax(Real x, Real a, Real c) {
  return x >= a ? x + c * std::log1p(std::exp((a - x) / c)) : a + c * std::log1p(std::exp((x - a) / c));
}

}  // namespace orvane::ORVANE_PRECISION
