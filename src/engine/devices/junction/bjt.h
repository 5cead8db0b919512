// The records of the Gummel-Poon bipolar transistor.
//
//     C ── Rc ── C' ── epitaxial layer ── Q ─┐
//     B ── Rb ── B' ─────────────────────────┤ the intrinsic transistor
//     E ── Re ── E' ─────────────────────────┘
//
// The substrate junction lies between S and Q, C' or C, or in a lateral device between B' and S. A vertical device may
// have a parasitic transistor of the other polarity, with its emitter at B, its base at C' and its collector at S.
#pragma once

#include <memory>
#include <optional>

#include "engine/devices/card_values.h"
#include "engine/devices/nonlinear_branch.h"
#include "engine/devices/pn_junction.h"
#include "engine/devices/thermal_model.h"

namespace orvane::ORVANE_PRECISION {

enum BjtTerminal { kBjtCollector, kBjtBase, kBjtEmitter, kBjtSubstrate };

// The numbers are those of "extsub".
enum class SubstrateNode { kIntrinsicCollector = 0, kBehindRc = 1, kCollectorTerminal = 2 };

struct ParasiticBjtModel {
  Real is = 1e-16;
  Real bf = 100;
  Real nf = 1;
  Real vaf = 0;
  Real ikf = 0;
  Real tikf1 = 0;
  Real tikf2 = 0;
  Real isc = 0;
  Real nc = 2;
  Real xtb = 0;
  std::optional<Real> eg;  // These two default to the main transistor's.
  std::optional<Real> xti;
  int renode = 0;  // Not 0: its emitter lies behind a resistance.
};

// An Early voltage, a knee current or a breakdown voltage of 0 means that there is none.
struct BjtModel : ThermalModel {
  Real ExcessPhaseDelay() const { return ptf * kPi / 180 * tf; }
  Real ParasiticResistance() const { return rbm.value_or(0) > 0 ? *rbm : rb; }
  bool HasSubstrateCurrent() const { return iss != 0 || cjs > 0 || parasitic; }

  int polarity = 1;
  bool lateral = false;

  // The currents.
  Real is = 1e-16;
  std::optional<Real> ibe;
  std::optional<Real> ibc;
  Real bf = 100;
  Real br = 1;
  Real nf = 1;
  Real nr = 1;
  Real ise = 0;  // From 1 on, these two are multiples of `is`.
  Real isc = 0;
  Real ne = 1.5;
  Real nc = 2;
  Real vaf = 0;
  Real var = 0;
  Real ikf = 0;
  Real ikr = 0;
  Real nk = 0.5;

  // Breakdown.
  Real bvcbo = 0;
  Real nbvcbo = 0;
  Real bvbe = 0;
  Real ibvbe = 0;
  Real nbvbe = 0;

  // The resistances.
  Real rb = 0;
  std::optional<Real> rbm;
  Real irb = 0;
  Real re = 0;
  Real rc = 0;

  // The charges.
  Real cje = 0;
  Real vje = 0.75;
  Real mje = 0.33;
  Real cjc = 0;
  Real vjc = 0.75;
  Real mjc = 0.33;
  Real xcjc = 1;              // The share of cjc behind Rb.
  std::optional<Real> xcjc2;  // Likewise, with the rest between the terminals.
  Real fc = 0.5;
  Real tf = 0;
  Real xtf = 0;
  Real vtf = 0;
  Real itf = 0;
  Real ptf = 0;  // Degrees.
  Real tr = 0;

  // The substrate.
  int subs = 0;  // 1: vertical, -1: lateral.
  int extsub = 0;
  Real iss = 0;
  Real ns = 1;
  Real cjs = 0;
  Real vjs = 0.75;
  Real mjs = 0;
  Real xcjs = 1;  // The rest of cjs lies at the collector terminal.
  std::optional<ParasiticBjtModel> parasitic;

  // Quasi-saturation.
  Real rco = 0;
  Real qco = 0;
  Real gamma = 1e-11;
  Real vo = 10;
  int quasimod = 0;  // 1: the values above follow the temperature.
  std::optional<Real> cn;
  std::optional<Real> d;
  Real vg = 1.206;

  // Temperature.
  Real eg = 1.11;
  Real xti = 3;
  Real xtb = 0;
  Real tvaf1 = 0;
  Real tvaf2 = 0;
  Real tvar1 = 0;
  Real tvar2 = 0;
  Real tikf1 = 0;
  Real tikf2 = 0;
  Real tbvcbo1 = 0;
  Real tbvcbo2 = 0;
  Real trb1 = 0;
  Real trb2 = 0;
  Real trm1 = 0;
  Real trm2 = 0;
  Real tre1 = 0;
  Real tre2 = 0;
  Real trc1 = 0;
  Real trc2 = 0;

  // Noise.
  Real kf = 0;
  Real af = 1;
  bool noiseless = false;

  // Settled by the set-up.
  SubstrateNode substrateNode = SubstrateNode::kIntrinsicCollector;
  Real innerCjcShare = 1;
  Real innerCjsShare = 1;
};

// The three branches of a Gummel-Poon transistor, with the values of one device at its temperature and area.
struct IntrinsicBjt {
  // Both of all m, at the last load, and without gmin.
  Real collectorCurrent = 0;
  Real baseCurrent = 0;

  NonlinearBranch<2> transport;  // From the collector to the emitter. By vbe and vbc,
  NonlinearBranch<2> emitter;    // as is this one.
  NonlinearBranch<1> collector;

  ExponentialJunction forward;
  ExponentialJunction reverse;
  ExponentialJunction emitterLeakage;
  ExponentialJunction collectorLeakage;
  JunctionBreakdown emitterBreakdown;
  Real inverseBf = 0;
  Real inverseBr = 1;
  Real inverseVaf = 0;
  Real inverseVar = 0;
  Real inverseIkf = 0;
  Real inverseIkr = 0;
  Real nk = 0.5;
};

struct BjtJunctionVoltages {
  Real vbe;
  Real vbc;
};

struct BjtState {
  BjtJunctionVoltages voltages;
  Charge emitter;
  Charge collector;
  Real delayedCurrent;  // The forward transport current after the excess phase.
};

// A junction beside those of the intrinsic transistor. It is in use when its branch is bound.
struct BjtSideJunction {
  struct State {
    Real voltage;
    Charge charge;
  };

  NonlinearBranch<1> branch;
  StateSlot<State> state;
  ExponentialJunction diffusion;
  DepletionLayer depletion;
};

// The lightly doped collector layer, whose resistance falls as the base floods it with carriers.
struct BjtEpitaxialLayer {
  struct State {
    Real vbcx;     // From B' to C'.
    Charge inner;  // At Q.
    Charge outer;  // At C'.
  };

  NonlinearBranch<2> drift;  // From C' to Q, by vbc and vbcx.
  NonlinearBranch<1> innerCharge;
  NonlinearBranch<1> outerCharge;
  StateSlot<State> state;
  ExponentialJunction injection;  // gamma·exp(v/Vt)
  Real resistance = 0;
  Real saturationVoltage = 0;
};

struct ParasiticBjt {
  IntrinsicBjt intrinsic;
  TerminalResistance emitterResistance;
  StateSlot<BjtJunctionVoltages> state;
};

struct BjtInstance : DeviceInstance {
  IntrinsicBjt intrinsic;
  StateSlot<BjtState> state;
  DepletionLayer emitterLayer;
  DepletionLayer collectorLayer;
  TerminalResistance baseResistance;
  Real rb = 0;  // At low and at high current.
  Real rbm = 0;
  Real bvcbo = 0;
  Real kelvin = 0;

  TerminalResistance collectorResistance;
  TerminalResistance emitterResistance;
  NonlinearBranch<2> avalanche;    // From Q to B', by vbe and vbc.
  BjtSideJunction outerBase;       // From B to the collector.
  BjtSideJunction substrate;       // From S to the collector, or in a lateral device from B' to S.
  BjtSideJunction outerSubstrate;  // From S to C.
  std::unique_ptr<BjtEpitaxialLayer> epitaxial;
  std::unique_ptr<ParasiticBjt> parasitic;

  Real area = 1;
  std::optional<Real> temp;
  std::optional<Real> icVbe;
  std::optional<Real> icVce;
  bool off = false;
};

using BjtModels = ModelList<BjtModel, BjtInstance>;

ParamTable<BjtInstance> BjtInstanceParams();
ParamTable<BjtModel> BjtModelParams();
void BjtSetup(BjtModels& models, SimCircuit& circuit);
void BjtTemperature(BjtModels& models, SimCircuit& circuit);
void BjtLoad(BjtModels& models, SimCircuit& circuit, WorkerThreadRecord& worker);

}  // namespace orvane::ORVANE_PRECISION
