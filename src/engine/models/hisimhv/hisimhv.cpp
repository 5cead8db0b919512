// The HiSIM_HV MOSFET: the device type, its fixed stamps, convergence test, truncation, AC and noise hooks.
//
// What this evaluation holds of the model, and which of its forms are our reading, is said on the model's page of
// the manual. The surface potentials solve the charge-sheet Poisson equation by damped Newton steps (21 and 41
// passes, tolerances 1e-12 V on the step and 1e-8 V on the residual); the current is the drift-diffusion current of
// the charge sheet with the inversion charge taken linear along the channel; the drift region is a series
// resistance (corsrd 1, 3) and a bias-dependent resistance folded into the current (corsrd 2, 3).
#include "engine/core/truncation.h"
#include "engine/models/hisimhv/hisimhv_eval.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

namespace orvane::ORVANE_PRECISION {

using namespace hisimhv;

DeviceType HisimHvType() {
  using Models = HisimHvModels;
  DeviceType type{.kind = DeviceKind::kHisimHv,
                  .makeList = Models::Make,
                  .instanceParams = HisimHvInstanceParams() + MultiplierParams(),
                  .modelParams = HisimHvModelParams(),
                  .ownDefaultChannel = kHisimHvDefaultChannel,
                  .isNonlinear = AlwaysNonlinear};
  type.setup = HisimHvSetup;
  type.temperature = Temperature;
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const M&, const I& mos) {
      if (!mos.seriesVaries) {
        mos.drainResistance.Load(worker);
        mos.sourceResistance.Load(worker);
      }
      mos.gateResistance.Load(worker);
      for (size_t i = 0; i < mos.bodyNetwork.size(); ++i) {
        if (mos.bodyNetwork[i].IsBound() && mos.bodyConductance[i] > 0) {
          mos.bodyNetwork[i].Add(worker, mos.bodyConductance[i]);
        }
      }
    });
  };
  type.serialLoad = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const M& model, I& mos) { Load(model, mos, circuit, worker); });
  };
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const M& model, const I& mos) {
      if (mos.off && circuit.InMode(kModeInitFix)) return;
      const HisimHvState& state = circuit.states[mos.state];
      const std::array<Real, kHvControlCount> loaded = StateVoltages(state);
      auto solved = mos.stamps.Voltages(circuit.rhs, model.type);
      solved[kHvDeltaT] *= model.type;
      if (!mos.hasTempNode) solved[kHvDeltaT] = 0;
      if (!mos.hasSubstrateNode) solved[kHvVsubs] = 0;
      for (int r : {kHvDp, kHvGp, kHvBp, kHvDb, kHvSb, kHvD, kHvS}) {
        const Real before = TangentCurrent<kHvControlCount>(mos.tangentValue[r], mos.tangentSlopes[r], loaded);
        const Real after = TangentCurrent<kHvControlCount>(mos.tangentValue[r], mos.tangentSlopes[r], solved);
        if (!MosCurrentHasSettled(before, after, circuit.options)) {
          worker.ReportNonConvergence();
          return;
        }
      }
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const M&, const I& mos) {
      const HisimHvState& state = circuit.states[mos.state];
      for (const Charge* charge : {&state.qb, &state.qg, &state.qd, &state.qbd, &state.qbs}) {
        TruncationTimestep(*charge, circuit, worker);
      }
    });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const M&, I& mos) {
      mos.icVds = mos.icVds.value_or(TerminalVoltage<1, 3>(mos, circuit));
      mos.icVgs = mos.icVgs.value_or(TerminalVoltage<2, 3>(mos, circuit));
      mos.icVbs = mos.icVbs.value_or(TerminalVoltage<4, 3>(mos, circuit));
    });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const M& model, const I& mos) {
      if (!mos.seriesVaries) {
        mos.drainResistance.AcLoad();
        mos.sourceResistance.AcLoad();
      }
      mos.gateResistance.AcLoad();
      for (size_t i = 0; i < mos.bodyNetwork.size(); ++i) {
        if (mos.bodyNetwork[i].IsBound() && mos.bodyConductance[i] > 0) {
          mos.bodyNetwork[i].AddAc(mos.bodyConductance[i]);
        }
      }
      for (int r = 0; r < kHvNodeCount; ++r) {
        if (r == kHvG || (r == kHvT && !mos.selfHeating)) continue;
        std::array<Complex, kHvControlCount> y{};
        for (int i = 0; i < kHvControlCount; ++i) {
          const int f = ((r == kHvT) != (i == kHvDeltaT)) ? model.type : 1;
          y[i] = Real(f) * Complex{mos.acConduction[r][i], circuit.omega * mos.acCharge[r][i]};
        }
        mos.stamps.AddAc(r, y, mos.m);
      }
      if (mos.nqs.on) AcLoadNqs(model, mos, circuit);
    });
  };
  type.noise = +[](Models& models, const SimCircuit& circuit, NoiseRecord& noise) {
    ForEachInstance(models, [&](const M& model, const I& mos) { AddNoise(model, mos, circuit, noise); });
  };
  // The currents are named, so that a reference to one is recognised, but none can be read: the waveform file
  // holds no device current of this kind, it adds to no dissipated power, and an expression that names one is
  // refused as an unknown device current.
  type.probes = {{"Id", {}, {}, "Vds", {}}, {"Ig", {}, {}, "Vgs", {}}, {"Ib", {}, {}, "Vbs", {}},
                 {"Is", {}, {}, {}, {}}, {{}, {}, {}, {}, {}}};
  type.probeUse = +[](const DeviceInstance&, int) { return ProbeUse::kAbsent; };
  type.isTransistor = true;
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
