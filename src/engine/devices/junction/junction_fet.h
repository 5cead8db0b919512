// The frame of the JFET and the MESFET: a channel between two terminal resistances, under a gate that is a junction
// to either end of it. The kinds differ in their channel current and gate charge.
#pragma once

#include <optional>

#include "engine/devices/card_values.h"
#include "engine/devices/nonlinear_branch.h"
#include "engine/devices/pn_junction.h"
#include "engine/devices/thermal_model.h"
#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {

struct JunctionFetModel : ThermalModel {
  int polarity = 1;
  Real vto = -2;
  Real beta = 0;
  Real lambda = 0;
  Real b = 0;
  Real rd = 0;
  Real rs = 0;
  Real cgs = 0;
  Real cgd = 0;
  Real pb = 1;
  Real is = 1e-14;
  Real fc = 0.5;
  Real kf = 0;
  Real af = 1;
};

ParamTable<JunctionFetModel> JunctionFetModelParams();

// A function of vgs and vgd.
using FetQuantity = Dual<2>;

// Of one of the m devices. The currents of the gate flow into it.
struct FetEvaluation {
  FetQuantity channel;  // From the drain to the source.
  FetQuantity gateSource;
  FetQuantity gateDrain;
  FetQuantity gateSourceCharge;
  FetQuantity gateDrainCharge;
};

struct JunctionFetState {
  Real vgs;
  Real vgd;
  Charge gateSource;
  Charge gateDrain;
};

struct JunctionFetInstance : DeviceInstance {
  void Setup(const JunctionFetModel& card, SimCircuit& circuit);
  void SetInitialConditions(const SimCircuit& circuit);
  void AcLoad(const SimCircuit& circuit) const;
  void AddOpColumn(std::string_view title, const SimCircuit& circuit, OpTable& table) const;
  // `noiseConductance` is that whose thermal noise the channel has.
  void AddNoise(Real noiseConductance, Real kelvin, NoiseRecord& noise) const;

  // A load calls these two, and evaluates the device at the voltages that the first returns.
  std::array<FetQuantity, 2> Bias(SimCircuit& circuit, WorkerThreadRecord& worker);
  void Load(const FetEvaluation& one, SimCircuit& circuit, WorkerThreadRecord& worker);

  Real Transconductance() const { return channel.Conduction().slope[0] + channel.Conduction().slope[1]; }
  Real ClassicNoiseConductance() const { return 2 * std::abs(Transconductance()) / 3; }

  NonlinearBranch<2> channel;
  NonlinearBranch<2> gateSource;
  NonlinearBranch<2> gateDrain;
  TerminalResistance drainResistance;
  TerminalResistance sourceResistance;
  StateSlot<JunctionFetState> state;
  int polarity = 1;

  // At the instance's temperature, and with its area.
  ExponentialJunction gate;
  ExponentialJunction recombination;
  Real vto = 0;
  Real beta = 0;

  Real area = 1;
  std::optional<Real> icVds;
  std::optional<Real> icVgs;
  bool off = false;
};

// The current of a channel that is alike from both ends. `forward(gateDrive, vds)` is asked only for vds >= 0 and a
// gate above its threshold.
FetQuantity SymmetricChannelCurrent(const FetQuantity& vgs, const FetQuantity& vgd, Real vto, auto forward) {
  const bool reversed = vgs < vgd;
  const FetQuantity gateDrive = (reversed ? vgd : vgs) - vto;
  if (gateDrive.value <= 0) return 0;
  return reversed ? -forward(gateDrive, vgd - vgs) : forward(gateDrive, vgs - vgd);
}

// Fills the probes of a kind.
void AddJunctionFetProbes(DeviceType& type);

// Refuses a gate current or channel that runs backwards, and a gate capacitance that holds no charge.
void RequireMeaningfulCard(const JunctionFetModel& model);

// The operations that are the same for both kinds.
template <class Models>
DeviceType JunctionFetType(DeviceKind kind) {
  DeviceType type{.kind = kind, .makeList = Models::Make, .isNonlinear = AlwaysNonlinear};
  type.setup = +[](Models& models, SimCircuit& circuit) {
    for (const JunctionFetModel& model : models.models) RequireMeaningfulCard(model);
    ForEachInstance(models,
                    [&](const JunctionFetModel& model, JunctionFetInstance& fet) { fet.Setup(model, circuit); });
  };
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const JunctionFetModel&, const JunctionFetInstance& fet) {
      fet.drainResistance.Load(worker);
      fet.sourceResistance.Load(worker);
    });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models,
                    [&](const JunctionFetModel&, JunctionFetInstance& fet) { fet.SetInitialConditions(circuit); });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const JunctionFetModel&, const JunctionFetInstance& fet) {
      TruncationTimestep(circuit.states[fet.state].gateSource, circuit, worker);
      TruncationTimestep(circuit.states[fet.state].gateDrain, circuit, worker);
    });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const JunctionFetModel&, const JunctionFetInstance& fet) { fet.AcLoad(circuit); });
  };
  AddJunctionFetProbes(type);
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
