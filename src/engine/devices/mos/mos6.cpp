// The MOSFET of level 6: the n-th power law of Sakurai and Newton, with Meyer's gate capacitances.
#include "engine/devices/mos/gate_charge.h"
#include "engine/devices/mos/meyer_mos.h"
#include "engine/devices/mos/mos_process.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Its `kp` is the card's "kc".
struct Mos6Model : ProcessModel {
  Mos6Model() {
    defaultKp = 5e-5;
    kpPerMobility = 0.5;
  }

  Real kv = 2;
  Real nv = 0.5;
  Real nc = 1;
  Real gamma1 = 0;
  Real sigma = 0;
  Real lambda = 0;
  // When the card gives it, even as 0, it takes the place of lambda.
  std::optional<Real> lambda0;
  Real lambda1 = 0;
};

using Mos6Models = ModelList<Mos6Model, MeyerMosInstance>;

// The last two names are bound to no field, so nothing in this model's equations reads them.
const ParamTable<Mos6Model> kMos6ModelParams = {
    {"kc", &Mos6Model::kp},         {"nc", &Mos6Model::nc},           {"kv", &Mos6Model::kv},
    {"nv", &Mos6Model::nv},         {"gamma1", &Mos6Model::gamma1},   {"sigma", &Mos6Model::sigma},
    {"lambda", &Mos6Model::lambda}, {"lambda0", &Mos6Model::lambda0}, {"lambda1", &Mos6Model::lambda1},
    {"nvth", ParamType::kReal},     {"ps", ParamType::kReal},
};

// One AC or noise job among the netlist's jobs is enough to end the run, before any model is
// derived.
void Mos6Prepare(Mos6Models& models, SimCircuit& circuit) {
  for (const auto& job : circuit.netlist.jobs) {
    if (std::holds_alternative<AcJob>(job.settings)) {
      FatalError("The level 6 MOS device is not supported in small signal AC analysis.");
    }
    if (std::holds_alternative<NoiseJob>(job.settings)) {
      FatalError("The level 6 MOS device is not supported in noise analysis.");
    }
  }
  for (Mos6Model& model : models.models) {
    if (!model.Derive(circuit)) FailLowDoping(model);
  }
}

void Mos6Setup(Mos6Models& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const Mos6Model& model, MeyerMosInstance& mos) {
    SetUpProcessMos(model, mos, circuit);
    // AllocateCharges counts on Connect having run, so the common setup comes first.
    mos.AllocateCharges(circuit);
  });
}

void Mos6Temperature(Mos6Models& models, SimCircuit& circuit) {
  ProcessWarming warming;
  ForgetJunctionLaws(models);
  ForEachInstance(models, [&](const Mos6Model& model, MeyerMosInstance& mos) {
    WarmProcessMos(model, mos, circuit, warming);
  });
}

// Expects forward voltages, as Load hands them over. Each MosQuantity carries its slopes by the
// three voltages along, so the conductances need no formulas of their own.
Channel Mos6Channel(const Mos6Model& model, const MosHot& mos, const MosVoltages& at) {
  const Dual<1> root = SurfaceRoot(mos, at.vbs);
  const MosQuantity von = mos.vbi + model.derived.gamma * at.Vbs().Chain(root.value, root.slope[0]) -
                          model.gamma1 * at.Vbs() - model.sigma * at.Vds();
  const MosQuantity drive = at.Vgs() - von;
  Channel channel;
  channel.von = von.value;
  // Leaves before the powers below: with an exponent under 1, such as the default nv of 0.5, the
  // slope of Pow has no bound at zero drive.
  if (drive.value <= 0) return channel;

  const MosQuantity vdsat = model.kv * Pow(drive, model.nv);
  const MosQuantity lambda = model.lambda0.value_or(model.lambda) - model.lambda1 * at.Vbs();
  channel.vdsat = vdsat.value;
  channel.current = mos.beta * Pow(drive, model.nc) * (1 + lambda * at.Vds());
  channel.region = at.vds < vdsat.value ? ChannelRegion::kTriode : ChannelRegion::kSaturation;
  if (channel.region == ChannelRegion::kTriode) {
    const MosQuantity share = at.Vds() / vdsat;
    // The factor reaches 1 with zero slope at vdsat, so current and conductance join the saturated
    // branch smoothly. With the default kv and nv, a drive of 0.25 V gives a vdsat of 1 V; at a
    // vds of 0.5 V the share is 0.5 and the factor 0.75.
    channel.current *= (2 - share) * share;
  }
  return channel;
}

// With the option "bypass", a device that has hardly moved since the iteration before is not evaluated again.
bool CanBypass(const MeyerMosInstance& mos, const SimCircuit& circuit) {
  if (!circuit.options.bypass || !circuit.InMode(kModeInitFloat) || circuit.newtonIteration == 0) return false;
  const auto isClose = [&](Real now, Real before) {
    return std::abs(now - before) <
           circuit.options.reltol * Max(std::abs(now), std::abs(before) + circuit.options.vntol);
  };
  const MosVoltages now = mos.VoltagesIn(circuit.solution);
  const MosVoltages& last = circuit.states[mos.voltages];
  // The bulk-drain voltage is tested by itself because it can move relatively more than the two it
  // comes from: when vbs goes from 1 to 1.0005 and vds from 0.9 to 0.8995, their difference goes
  // from 0.1 to 0.101, or 1%. The currents are tested last, only once all voltages have passed.
  return isClose(now.vgs, last.vgs) && isClose(now.vds, last.vds) && isClose(now.vbs, last.vbs) &&
         isClose(now.vbs - now.vds, last.vbs - last.vds) && mos.CurrentsHoldAt(now, circuit);
}

void Mos6Load(Mos6Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const Mos6Model& model, MeyerMosInstance& mos) {
    // Stamps the tangents kept from the last load and leaves the device's stored currents and
    // charges as they were.
    if (CanBypass(mos, circuit)) return mos.StampTangents(worker, mos.KeptTangents(), mos.m);
    const MosVoltages at = mos.Bias(circuit, worker);
    MeyerEvaluation evaluation{.channel = Mos6Channel(model, mos, at.Forward())};
    if (mos.capacitances) {
      // Needs the finished channel, whose threshold and saturation voltage tell how the gate's
      // capacitance is divided. The charges' state slot exists only under the same condition.
      evaluation.gate = MeyerGateCapacitances(at.Forward(), evaluation.channel, mos.capacitances->oxide, mos.phi);
    }
    mos.Load(at, evaluation, circuit, worker);
  });
}

}  // namespace

DeviceType Mos6Type() {
  // Brings the convergence test and the step limit, which rely on the currents and charges that
  // mos.Load leaves behind.
  DeviceType type = MeyerMosType<Mos6Models>(DeviceKind::kMos6);
  type.instanceParams = MosInstanceParams();
  type.modelParams = kMos6ModelParams + ProcessModelParams() + ThermalModelParams();
  type.prepare = Mos6Prepare;
  type.setup = Mos6Setup;
  type.temperature = Mos6Temperature;
  type.load = Mos6Load;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
