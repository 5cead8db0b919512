// The records of the VBIC bipolar transistor.
//
//     C ── Rcx ── CX ── Rci ── CI ─┐
//                 │               │
//                 Rbp             │ the intrinsic transistor, with the emitter at EI
//                 │               │
//     B ── Rbx ── BX ── Rbi ── BI ─┘
//                 │
//                 BP ── the substrate junction ── SI ── Rs ── S
//
// BX, BP and SI are the emitter, base and collector of the parasitic transistor. BP lies under the extrinsic base, on
// the collector's side. The overlap capacitances lie between the terminals.
#pragma once

#include <optional>

#include "engine/core/limiters.h"
#include "engine/devices/card_values.h"
#include "engine/devices/nonlinear_branch.h"
#include "engine/devices/pn_junction.h"

namespace orvane::ORVANE_PRECISION {

enum VbicTerminal { kVbicCollector, kVbicBase, kVbicEmitter, kVbicSubstrate };

// The values that follow the temperature, as the card gives them and as a device has them at its own.
struct VbicWarmParams {
  Real rcx = 0.1;
  Real rci = 0.1;
  Real vo = 0;
  Real gamm = 0;
  Real rbx = 0.1;
  Real rbi = 0.1;
  Real re = 0.1;
  Real rs = 0.1;
  Real rbp = 0.1;
  Real is = 1e-16;
  Real nf = 1;
  Real nr = 1;
  Real cje = 0;
  Real pe = 0.75;
  Real cjc = 0;
  Real cjep = 0;
  Real pc = 0.75;
  Real cjcp = 0;
  Real ps = 0.75;
  Real ibei = 1e-18;
  Real iben = 0;
  Real ibci = 1e-16;
  Real ibcn = 0;
  Real avc2 = 0;
  Real isp = 0;
  Real ibeip = 0;
  Real ibenp = 0;
  Real ibcip = 0;
  Real ibcnp = 0;
  Real ikf = 0;
  Real isrr = 1;
  Real vbbe = 0;
  Real nbbe = 1;
};

// A zero Early voltage, knee current, vtf or itf means that the effect is off.
struct VbicModel : DeviceModel, VbicWarmParams {
  int polarity = 1;
  std::optional<Real> tnom;  // °C
  // Resistances below this are taken for it.
  static constexpr Real kLeastResistance = 0.1;  // Ω
  // Whether the card gives these three: without them a small-signal run puts in a smaller resistance.
  bool rcxGiven = false;
  bool rbxGiven = false;
  bool reGiven = false;

  Real hrcf = 1;
  Real fc = 0.9;
  Real cbeo = 0;
  Real me = 0.33;
  Real aje = -0.5;
  Real cbco = 0;
  Real qco = 0;
  Real mc = 0.33;
  Real ajc = -0.5;
  Real ms = 0.33;
  Real ajs = -0.5;
  Real wbe = 1;
  Real nei = 1;
  Real nen = 2;
  Real nci = 1;
  Real ncn = 2;
  Real avc1 = 0;
  Real wsp = 1;
  Real nfp = 1;
  Real ncip = 1;
  Real ncnp = 2;
  Real vef = 0;
  Real ver = 0;
  Real ikr = 0;
  Real ikp = 0;
  Real tf = 0;
  Real qtf = 0;
  Real xtf = 0;
  Real vtf = 0;
  Real itf = 0;
  Real tr = 0;
  Real td = 0;
  Real kfn = 0;
  Real afn = 1;
  Real bfn = 1;
  Real xre = 0;
  Real xrbi = 0;
  Real xrci = 0;
  Real xrs = 0;
  Real xvo = 0;
  Real ea = 1.12;
  Real eaie = 1.12;
  Real eaic = 1.12;
  Real eais = 1.12;
  Real eane = 1.12;
  Real eanc = 1.12;
  Real eans = 1.12;
  Real xis = 3;
  Real xii = 3;
  Real xin = 3;
  Real tnf = 0;
  Real tavc = 0;
  Real rth = 0;
  Real cth = 0;
  Real vrt = 0;
  Real art = 0.1;
  Real ccso = 0;
  Real qbm = 0;
  Real nkf = 0.5;
  Real xikf = 0;
  Real xrcx = 0;
  Real xrbx = 0;
  Real xrbp = 0;
  Real xisr = 0;
  Real dear = 0;
  Real eap = 1.12;
  Real ibbe = 1e-6;
  Real tvbbe1 = 0;
  Real tvbbe2 = 0;
  Real tnbbe = 0;
  Real ebbe = 0;
  Real dtemp = 0;
  Real vers = 1.2;
  Real vref = 0;

  // Settled by the set-up: the card's three outer resistances, or what stands for them.
  Real rcxInUse = 0.1;
  Real rbxInUse = 0.1;
  Real reInUse = 0.1;
};

// The nine voltages that the equations are functions of, in this order.
enum VbicVoltage { kVbei, kVbex, kVbci, kVbcx, kVbep, kVrci, kVrbi, kVrbp, kVbcp, kVbicVoltages };

struct VbicState {
  std::array<Real, kVbicVoltages> voltages;
  Charge qbe;
  Charge qbex;
  Charge qbc;
  Charge qbcx;
  Charge qbep;
  Charge qbcp;
  Charge qbeo;
  Charge qbco;
};

struct VbicInstance : DeviceInstance {
  // The branches of the equations; a current flows from the first node to the second. Each is a function of the
  // voltages named.
  NonlinearBranch<2> be;   // BI → EI, by Vbei and Vbci.
  NonlinearBranch<1> bex;  // BX → EI, by Vbex.
  NonlinearBranch<2> tz;   // CI → EI, by Vbei and Vbci: the transfer current.
  NonlinearBranch<2> bc;   // BI → CI, by Vbei and Vbci.
  NonlinearBranch<1> bcx;  // BI → CX, by Vbcx: a charge only.
  NonlinearBranch<2> bep;  // BX → BP, by Vbep and Vbci.
  NonlinearBranch<3> rci;  // CX → CI, by Vrci, Vbci and Vbcx.
  NonlinearBranch<3> rbi;  // BX → BI, by Vrbi, Vbei and Vbci.
  NonlinearBranch<3> rbp;  // BP → CX, by Vrbp, Vbep and Vbci.
  NonlinearBranch<1> bcp;  // SI → BP, by Vbcp.
  NonlinearBranch<3> ccp;  // BX → SI, by Vbep, Vbci and Vbcp: the parasitic transfer current.
  NonlinearBranch<1> beo;  // B → E and B → C: the overlaps, when there are any.
  NonlinearBranch<1> bco;
  TerminalResistance rcx;
  TerminalResistance rbx;
  TerminalResistance re;
  TerminalResistance rs;
  std::array<NodePair, kVbicVoltages> voltages;
  StateSlot<VbicState> state;

  VbicWarmParams warm;  // Of one device, at its temperature.
  Real kelvin = 0;      // Without dtemp,
  Real vt = 0;          // as is this, by which the junctions are limited.
  Real vtv = 0;         // With dtemp: the equations'.
  Real vcrit = 0;
  // Of all m at the last load, for the noise.
  Real forwardTransfer = 0;

  Real area = 1;
  std::optional<Real> temp;
  std::optional<Real> icVbe;
  std::optional<Real> icVce;
  bool off = false;
};

using VbicModels = ModelList<VbicModel, VbicInstance>;

ParamTable<VbicInstance> VbicInstanceParams();
ParamTable<VbicModel> VbicModelParams();
void VbicSetup(VbicModels& models, SimCircuit& circuit);
void VbicTemperature(VbicModels& models, SimCircuit& circuit);
void VbicLoad(VbicModels& models, SimCircuit& circuit, WorkerThreadRecord& worker);
// Whether the last load's currents hold at the voltages of the solve that followed it.
bool VbicHasSettled(const VbicInstance& vbic, const SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION
