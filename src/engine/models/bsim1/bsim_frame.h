// The frame that the BSIM1 and BSIM2 MOSFETs share: the rows that their cards and instances have alike, setup, the
// load with its junctions and overlaps, the long-channel charges, the small-signal model, the probes and the
// convergence test. A kind brings its card, the values of a size and the evaluation of its channel:
//
//     struct Kind {
//       using Model = ...;     // Derived from BsimModel.
//       using Instance = ...;  // Derived from BsimInstance.
//       static const Size& SizeOf(const Instance&);  // Size derived from BsimSize.
//       static BsimChannel Evaluate(const Model&, const Size&, const MosVoltages& forward, bool withCharges);
//       static void Setup(Models&, SimCircuit&);
//       static void Temperature(Models&, SimCircuit&);
//     };
#pragma once

#include "engine/models/compact/compact_mos.h"

namespace orvane::ORVANE_PRECISION {

// What both cards have, in the units of their time: dl, dw and tox in µm.
struct BsimModel : DeviceModel {
  int polarity = 1;
  Real dl = 0;
  Real dw = 0;
  Real tox = 0;
  Real temp = 0;  // °C, at which the card was measured
  Real vdd = 0;
  Real cgso = 0;  // F/m
  Real cgdo = 0;
  Real cgbo = 0;
  Real rsh = 0;
  Real js = 0;  // A/m²
  Real pb = 0;
  Real mj = 0;
  Real pbsw = 0;
  Real mjsw = 0;
  Real cj = 0;
  Real cjsw = 0;
  Real wdf = 0;
  Real dell = 0;

  // Of the temperature pass.
  Real cox = 0;  // F/cm²
  Real vt = 0;   // At `temp`.
};

// The rows of BsimModel; a kind adds its own and those of its size-dependent parameters.
ParamTable<BsimModel> BsimModelParams();

// The values of one size that the frame reads.
struct BsimSize {
  Real leff = 0;  // m
  Real weff = 0;
  Real vt0 = 0;   // The threshold without bias.
  Real cgdo = 0;  // F
  Real cgso = 0;
  Real cgbo = 0;
};

enum BsimNode { kBsimD, kBsimG, kBsimS, kBsimB, kBsimDp, kBsimSp, kBsimNodeCount };
using BsimStamps = CompactStamps<kBsimNodeCount, 3>;
using BsimSlopes = std::array<Real, 3>;

struct BsimState {
  Real vgs;
  Real vds;
  Real vbs;
  Charge qb;
  Charge qg;
  Charge qd;
};

struct BsimOperatingPoint {
  int mode = 1;
  std::array<BsimSlopes, 4> conduction{};  // By row: drain, gate, source, bulk.
  std::array<BsimSlopes, 4> charge{};
};

struct BsimInstance : DeviceInstance {
  BsimStamps stamps;
  TerminalResistance drainResistance;
  TerminalResistance sourceResistance;
  StateSlot<BsimState> state;
  int polarity = 1;
  Real von = 0;
  Real vdsat = 0;
  Real drainSaturation = 0;
  Real sourceSaturation = 0;
  std::array<Real, 4> tangentValue{};
  std::array<BsimSlopes, 4> tangentSlopes{};
  std::array<Real, 2> conductionValue{};  // Of the drain and the bulk.
  std::array<BsimSlopes, 2> conductionSlopes{};
  std::unique_ptr<BsimOperatingPoint> operatingPoint;

  Real l = kCompactDefaultChannel.length;
  Real w = kCompactDefaultChannel.width;
  Real ad = 0;
  Real as = 0;
  Real pd = 0;
  Real ps = 0;
  Real nrd = 1;
  Real nrs = 1;
  bool off = false;
  std::optional<Real> icVds;
  std::optional<Real> icVgs;
  std::optional<Real> icVbs;
};

ParamTable<BsimInstance> BsimInstanceParams();

// What the evaluation of a channel gives, for forward voltages.
struct BsimChannel {
  MosQuantity ids;
  Real von = 0;
  Real vdsat = 0;
  MosTerminalValues charges;
};

// The published charges of both kinds: accumulation, depletion, then inversion above the long-channel threshold
// vfb + phi + k1·√(phi − vbs) (neither k2 nor the drain's lowering enters it, so the three regions meet), with the
// inversion charge's drain share by `xpart` as PartitionedCharge takes it. `root` is √(phi − vbs) and `a` the
// bulk-charge factor.
MosTerminalValues LongChannelCharges(Real coxWL, Real vfb, Real phi, Real k1, const MosQuantity& root,
                                     const MosQuantity& a, const MosVoltages& forward, Real xpart);

// The bulk-charge factor of both kinds at the depletion phi − vbs, and its square root.
MosQuantity BulkChargeFactor(Real k1, const MosQuantity& depletion, const MosQuantity& root);

// The temperature pass of a card: the junction potentials, the oxide's capacitance and the thermal voltage. `kind`
// names the card in the message that refuses one without oxide.
void WarmBsimModel(BsimModel& model, const char* kind);

// Fills the effective size and the overlaps by width of an instance's size, or ends the run for a size without a
// channel. The gate-bulk overlap, whose length differs between the kinds, is left to the kind.
void SizeBsim(const BsimModel& model, const BsimInstance& mos, BsimSize& size);

// The threshold without bias of a size's binned values, after the floors of phi, k1 and k2.
template <class Values>
Real BsimThresholdAtRest(Values& p) {
  p.phi = Max(p.phi, 0.1);
  p.k1 = Max(p.k1, 0);
  p.k2 = Max(p.k2, 0);
  return p.vfb + p.phi + p.k1 * std::sqrt(p.phi) - p.k2 * p.phi;
}

// The series resistances and junction saturation currents of an instance, and its starting von.
void WarmBsimInstance(const BsimModel& model, const BsimSize& size, BsimInstance& mos);

// Setup of one instance: its inner nodes, state and matrix elements.
void SetUpBsimInstance(const BsimModel& model, BsimInstance& mos, SimCircuit& circuit);

// Refuses a junction or overlap capacitance that holds no charge.
void RequireMeaningfulCard(const BsimModel& model);

template <class Models>
void SetUpBsim(Models& models, SimCircuit& circuit) {
  for (const BsimModel& model : models.models) RequireMeaningfulCard(model);
  ForEachListedInstance(models,
                        [&](const BsimModel& model, BsimInstance& mos) { SetUpBsimInstance(model, mos, circuit); });
}

// The two halves of a load around the kind's evaluation: the voltages that it evaluates at, and the stamps of what
// it found together with the junctions and overlaps.
MosVoltages BsimBias(const BsimModel& model, BsimInstance& mos, Real vt0, SimCircuit& circuit,
                     WorkerThreadRecord& worker);
void StampBsim(const BsimModel& model, BsimInstance& mos, const BsimSize& size, const MosVoltages& at,
               const BsimChannel& channel, bool withCharges, SimCircuit& circuit, WorkerThreadRecord& worker);

void AcLoadBsim(const BsimInstance& mos, Real omega);
bool BsimHasSettled(const BsimInstance& mos, const SimCircuit& circuit);
void TruncateBsim(const BsimInstance& mos, SimCircuit& circuit, WorkerThreadRecord& worker);
void SetBsimInitialConditions(BsimInstance& mos, const SimCircuit& circuit);
// The probes Id, Ig, Ib and Is, and the rows of the terminal currents and the power.
void AddBsimProbes(DeviceType& type);

template <class Kind>
DeviceType BsimType(DeviceKind kind, ParamRows<DeviceModel> modelParams) {
  using Models = ModelList<typename Kind::Model, typename Kind::Instance>;
  DeviceType type{.kind = kind,
                  .makeList = Models::Make,
                  .instanceParams = BsimInstanceParams() + MultiplierParams(),
                  .modelParams = std::move(modelParams),
                  .ownDefaultChannel = kCompactDefaultChannel,
                  .isNonlinear = AlwaysNonlinear};
  type.setup = Kind::Setup;
  type.temperature = Kind::Temperature;
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const BsimModel&, const BsimInstance& mos) {
      mos.drainResistance.Load(worker);
      mos.sourceResistance.Load(worker);
    });
  };
  type.load = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const typename Kind::Model& model, typename Kind::Instance& mos) {
      const auto& size = Kind::SizeOf(mos);
      const MosVoltages at = BsimBias(model, mos, size.vt0, circuit, worker);
      const bool withCharges = NeedsCharges(circuit);
      const BsimChannel channel = Kind::Evaluate(model, size, at.Forward(), withCharges);
      StampBsim(model, mos, size, at, channel, withCharges, circuit, worker);
    });
  };
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const BsimModel&, const BsimInstance& mos) {
      if (mos.off && circuit.InMode(kModeInitFix)) return;
      if (!BsimHasSettled(mos, circuit)) worker.ReportNonConvergence();
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker,
                    [&](const BsimModel&, const BsimInstance& mos) { TruncateBsim(mos, circuit, worker); });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const BsimModel&, BsimInstance& mos) { SetBsimInitialConditions(mos, circuit); });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const BsimModel&, const BsimInstance& mos) { AcLoadBsim(mos, circuit.omega); });
  };
  AddBsimProbes(type);
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
