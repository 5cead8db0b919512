// The GaAs MESFET after Statz: a channel that saturates by velocity, and one charge under the whole gate.
// Its values hold at the reference temperature, whatever the circuit's.
#include "engine/devices/junction/junction_fet.h"

namespace orvane::ORVANE_PRECISION {
namespace {

struct MesfetModel : JunctionFetModel {
  MesfetModel() {
    beta = 2.5e-3;
    b = 0.3;
  }

  Real alpha = 2;  // The channel saturates at 3/alpha.
};

using MesfetInstance = JunctionFetInstance;
using MesfetModels = ModelList<MesfetModel, MesfetInstance>;

const ParamTable<MesfetInstance> kMesfetInstanceParams = {
    {"off", &MesfetInstance::off},     {"area", &MesfetInstance::area},   {"m", &MesfetInstance::m},
    {"icvds", &MesfetInstance::icVds}, {"icvgs", &MesfetInstance::icVgs},
};

const ParamTable<MesfetModel> kMesfetModelParams = {
    {"nmf", ParamType::kFlag, SetPolarity<MesfetModel, 1>},
    {"pmf", ParamType::kFlag, SetPolarity<MesfetModel, -1>},
    {"alpha", &MesfetModel::alpha},
};

void MesfetTemperature(MesfetModels& models, SimCircuit& circuit) {
  for (const MesfetModel& model : models.models) {
    // The gate charge takes a root of 1 − v/pb.
    if (model.pb <= 0 && (model.cgs != 0 || model.cgd != 0)) {
      FatalError("MESFET %s: PB must be greater than zero.", model.DisplayName());
    }
  }
  ForEachInstance(models, [&](const MesfetModel& model, MesfetInstance& mesfet) {
    mesfet.vto = model.vto;
    mesfet.beta = mesfet.area * model.beta;
    mesfet.gate = {mesfet.area * model.is, ThermalVoltage(JunctionTemperature::kReference), circuit.options};
  });
}

FetQuantity ForwardChannelCurrent(const MesfetModel& model, const MesfetInstance& mesfet, const FetQuantity& gateDrive,
                                  const FetQuantity& vds) {
  const FetQuantity saturated = mesfet.beta * (1 + model.lambda * vds) * Square(gateDrive) / (1 + model.b * gateDrive);
  const FetQuantity belowKnee = 1 - model.alpha / 3 * vds;
  return belowKnee.value > 0 ? saturated * (1 - Square(belowKnee) * belowKnee) : saturated;
}

// The larger of the two, with the corner rounded over `width`.
FetQuantity SmoothMax(const FetQuantity& a, const FetQuantity& b, Real width) {
  return (a + b + Sqrt(Square(a - b) + Square(width))) / 2;
}

// Of unit area. The end of the channel that acts as the source has the depletion charge, the other a linear one.
FetQuantity StatzGateCharge(const MesfetModel& model, const FetQuantity& vgs, const FetQuantity& vgd) {
  constexpr Real kPinchOffWidth = 0.2;  // V
  constexpr Real kKneeVoltage = 0.5;    // Above it the capacitance stays constant.
  constexpr Real kLargestFc = 0.95;
  const FetQuantity atSource = SmoothMax(vgs, vgd, 1 / model.alpha);
  const FetQuantity atDrain = vgs + vgd - atSource;
  const FetQuantity abovePinchOff = SmoothMax(atSource, model.vto, kPinchOffWidth);

  const Real knee = model.pb > kKneeVoltage ? kKneeVoltage : Min(model.fc, kLargestFc) * model.pb;
  const FetQuantity belowKnee = Min(abovePinchOff, knee);
  const FetQuantity depth = Sqrt(1 - belowKnee / model.pb);
  return model.cgs * (2 * model.pb * (1 - depth) + (abovePinchOff - belowKnee) / depth) + model.cgd * atDrain;
}

// The change of the one gate charge since the last point is shared by the two voltages that caused it.
void ShareGateCharge(const MesfetModel& model, const MesfetInstance& mesfet, const FetQuantity& vgs,
                     const FetQuantity& vgd, const SimCircuit& circuit, FetEvaluation& one) {
  const auto charge = [&](const FetQuantity& gs, const FetQuantity& gd) {
    return mesfet.area * StatzGateCharge(model, gs, gd);
  };
  const FetQuantity present = charge(vgs, vgd);
  const JunctionFetState& state = circuit.states[mesfet.state];
  JunctionFetState past{vgs.value, vgd.value, {mesfet.m * present.value}, {mesfet.m * present.value}};
  if (circuit.InMode(kModeTransient) && !circuit.InMode(kModeInitTransient)) past = circuit.states.Previous(state);

  const FetQuantity change = present - charge(past.vgs, past.vgd);
  const FetQuantity lead = charge(vgs, past.vgd) - charge(past.vgs, vgd);
  one.gateSourceCharge = past.gateSource.charge / mesfet.m + (change + lead) / 2;
  one.gateDrainCharge = past.gateDrain.charge / mesfet.m + (change - lead) / 2;
}

void MesfetLoad(MesfetModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const MesfetModel& model, MesfetInstance& mesfet) {
    const auto [vgs, vgd] = mesfet.Bias(circuit, worker);
    const auto forward = [&](const auto& drive, const auto& vds) {
      return ForwardChannelCurrent(model, mesfet, drive, vds);
    };
    FetEvaluation one{.channel = SymmetricChannelCurrent(vgs, vgd, mesfet.vto, forward),
                      .gateSource = mesfet.gate.Current(vgs),
                      .gateDrain = mesfet.gate.Current(vgd)};
    if (model.cgs != 0 || model.cgd != 0) ShareGateCharge(model, mesfet, vgs, vgd, circuit, one);
    mesfet.Load(one, circuit, worker);
  });
}

void MesfetNoise(MesfetModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const MesfetModel&, const MesfetInstance& mesfet) {
    mesfet.AddNoise(mesfet.ClassicNoiseConductance(), circuit.temperature, noise);
  });
}

void MesfetPrintOperatingPoint(MesfetModels& models, const SimCircuit& circuit, OpTable& table) {
  ForEachInstance(
      models, [&](const MesfetModel&, const MesfetInstance& mesfet) { mesfet.AddOpColumn("MESFETS", circuit, table); });
}

}  // namespace

DeviceType MesfetType() {
  DeviceType type = JunctionFetType<MesfetModels>(DeviceKind::kMesfet);
  type.instanceParams = kMesfetInstanceParams;
  type.modelParams = kMesfetModelParams + JunctionFetModelParams();
  type.temperature = MesfetTemperature;
  type.load = MesfetLoad;
  type.printOperatingPoint = MesfetPrintOperatingPoint;
  type.noise = MesfetNoise;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
