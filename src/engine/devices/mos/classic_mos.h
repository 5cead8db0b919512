// Levels 1, 2 and 3, which differ only in their channel: their charges, their noise and their table in the log.
#pragma once

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <vector>

#include "engine/devices/mos/mos_process.h"

namespace orvane::ORVANE_PRECISION {

// The sizes, in metres, below which a level's equations are known to be poor.
struct MosLevel {
  int number;
  Real thinnestOxide;
  Real shortestChannel;
  Real narrowestChannel;
  const char* zeroMultiplierNotice = "%s: m-factor set to zero\n";
};

struct ClassicMosModel : ProcessModel {
  // False as for Derive.
  [[nodiscard]] bool Prepare(const MosLevel& level, SimCircuit& circuit);

  Real shuntConductance = 0;  // From `rds`.
  // After the set-up, of the instances in the circuit: whether any holds charges, or has a series resistance.
  bool anyCharges = false;
  bool anyResistance = false;
  // Whether the loads of its instances without charges keep their tangents: set once something reads them at every
  // point (by several threads at once, so through `WantTangents`), and never cleared, so that a kept tangent is the
  // last.
  mutable bool keepsTangents = false;
  void WantTangents() const { std::atomic_ref(keepsTangents).store(true, std::memory_order_relaxed); }
  // Where those loads keep them, apart from the hot parts and in the order of the walk.
  std::vector<MosKeptTangents> keptTangents;

  Real rds = 0;
  Real k1 = 0.25;
  int nlev = 2;
  Real gdsnoi = 1;
};

// What a load of levels 1 to 3 reads, apart from the rest of the instance. A level whose channel reads more of the
// instance keeps copies of those values in a part of its own, derived from this one.
struct ClassicMosCount {
  Real m = 1;  // The instance's, which the walk reads first.
};
struct ClassicMosHot : ClassicMosCount, MosHot {
  void LimitTimeStep(const SimCircuit& circuit, WorkerThreadRecord& worker) const;
};

struct ClassicMosInstance : MosInstance {
  using Hot = ClassicMosHot;

  void Setup(const ClassicMosModel& card, const MosLevel& level, SimCircuit& circuit);
  // Inline in every level's pass of loads, so that the voltages, the channel and the currents stay in registers. It
  // reads the instance's own record only at the operating point and with charges.
  [[gnu::always_inline]] void Load(const ClassicMosModel& card, ClassicMosHot& hot, const MosVoltages& at,
                                   const Channel& channel, SimCircuit& circuit, WorkerThreadRecord& worker) {
    hot.von = channel.von;
    JunctionPair junctions;
    MosTerminalValues currents = Conduction(card, hot, at, channel, circuit.gmin, junctions);
    const bool linearises = circuit.InMode(kModeInitSmallSignal);
    // A copy, so that the currents can stay in registers on the usual way.
    if (linearises) KeepOperatingPoint(at, channel, MosTerminalValues(currents), junctions);

    MosKeptTangents* kept = nullptr;
    if (hot.holdsCharges) {
      currents = WithDisplacementCurrents(card, hot, at, junctions, currents, linearises, circuit);
      kept = hot.tangents;
    } else if (card.keepsTangents) [[unlikely]] {
      kept = hot.tangents;
    }
    AddShunt(currents.drain, circuit.gmin, at.vds);
    hot.Stamp(worker, at, currents, hot.m, kept);
  }
  // Whether the tangents of the last load, for the probes, the table and the test of the series resistances, are kept
  // (`KeptLines` reads them). A device without charges that has not kept them works them out again from its last
  // voltages, by the same operations as its load; read past an operating point, which is read once, they are read at
  // every point, so from then on the model's loads keep them.
  static bool KeepsTangents(const ClassicMosHot& hot) {
    return hot.tangents && (hot.holdsCharges || hot.tangents->current);
  }
  template <auto kChannel, class Model, class Hot>
  [[gnu::noinline]] static MosTerminalValues WorkedTangents(const Model& card, const Hot& hot,
                                                            const SimCircuit& circuit) {
    if (!hot.tangents) return {};
    if (!circuit.InMode(kModeDcOp | kModeTransientOp)) card.WantTangents();
    const MosVoltages at = circuit.states[hot.voltages];
    JunctionPair junctions;
    MosTerminalValues currents = Conduction(card, hot, at, kChannel(card, hot, at.Forward()), circuit.gmin, junctions);
    AddShunt(currents.drain, circuit.gmin, at.vds);
    return MosHot::Tangents(at, currents, false);
  }
  bool HasSettled(const ClassicMosModel& card, const SimCircuit& circuit, const MosTerminalValues& lines) const;
  void AddNoise(const ClassicMosModel& card, NoiseRecord& noise) const;
  void AddOpColumn(const SimCircuit& circuit, OpTable& table, const MosTerminalValues& lines) const;

 private:
  // The currents of the channel and the junctions, with the shunt of `rds`.
  [[gnu::always_inline]] static MosTerminalValues Conduction(const ClassicMosModel& card, const MosHot& hot,
                                                             const MosVoltages& at, const Channel& channel, Real gmin,
                                                             JunctionPair& junctions) {
    const MosJunctionLaws& laws = *hot.junctions;
    junctions = {JunctionCurrent(laws.drain, at.vbs - at.vds, gmin, laws.inverseVt),
                 JunctionCurrent(laws.source, at.vbs, gmin, laws.inverseVt)};
    MosTerminalValues currents = ChannelAndJunctions(at, channel, junctions);
    AddShunt(currents.drain, card.shuntConductance, at.vds);
    return currents;
  }
  [[gnu::always_inline]] static Dual<1> JunctionCurrent(const ExponentialLaw& junction, Real voltage, Real gmin,
                                                        Real inverseVt) {
    if (!junction.Conducts()) return 0;
    const auto variable = Dual<1>::Variable(0, voltage);
    return junction.CurrentOftenAtZero(variable, inverseVt) + gmin * variable;
  }
  static void AddShunt(MosQuantity& drainCurrent, Real conductance, Real vds) {
    drainCurrent.value += conductance * vds;
    drainCurrent.slope[kByVds] += conductance;
  }
  [[gnu::noinline]] MosTerminalValues WithDisplacementCurrents(const ClassicMosModel& card, ClassicMosHot& hot,
                                                               const MosVoltages& at, const JunctionPair& junctions,
                                                               MosTerminalValues currents, bool linearises,
                                                               SimCircuit& circuit);
};

// The hot part of an instance of levels 1 to 3, as its level's own type.
template <class Instance>
typename Instance::Hot& HotOf(Instance& mos) {
  return static_cast<typename Instance::Hot&>(mos.HotPart());
}
template <class Instance>
const typename Instance::Hot& HotOf(const Instance& mos) {
  return static_cast<const typename Instance::Hot&>(mos.HotPart());
}

// The rows of the three levels, but for those of the temperature.
ParamTable<ClassicMosModel> ClassicMosModelParams();
ParamTable<MosInstance> ClassicMosInstanceParams();

// The root of the surface potential in levels 2 and 3, which in forward bias falls without ever reaching 0.
inline MosQuantity SmoothSurfaceRoot(const MosHot& mos, const MosQuantity& bias) {
  return bias.value <= 0 ? Sqrt(mos.phi - bias) : mos.rootPhi / (1 + bias / (2 * mos.phi));
}

// Into the m devices together at the circuit's solution, from the tangents of the last load, kept or worked out.
template <class Model, class Instance, auto kChannel>
Real LastTerminalCurrent(const Instance& mos, MosTerminal terminal, const SimCircuit& circuit) {
  if (Instance::KeepsTangents(HotOf(mos))) [[likely]] {
    return mos.CurrentOnLine(HotOf(mos).KeptLine(terminal), circuit);
  }
  return mos.TerminalCurrent(terminal, circuit,
                             Instance::template WorkedTangents<kChannel>(ModelOf<Model>(mos), HotOf(mos), circuit));
}
template <class Model, class Instance, auto kChannel>
MosTerminalValues LastTangentsOf(const Instance& mos, const SimCircuit& circuit) {
  if (Instance::KeepsTangents(HotOf(mos))) return HotOf(mos).KeptLines();
  return Instance::template WorkedTangents<kChannel>(ModelOf<Model>(mos), HotOf(mos), circuit);
}
template <class Model, class Instance, auto kChannel, MosTerminal kTerminal>
Real ClassicMosCurrent(const Instance& mos, const SimCircuit& circuit) {
  return LastTerminalCurrent<Model, Instance, kChannel>(mos, kTerminal, circuit);
}

// All operations but `prepare`. `kChannel` gives the Channel of a model and an instance at the forward voltages.
template <class Model, class Instance, auto kChannel>
DeviceType ClassicMosType(DeviceKind kind) {
  using Models = ModelList<Model, Instance>;
  using Hot = typename Instance::Hot;
  DeviceType type = MosfetType<Models>(kind);
  type.instanceParams = ClassicMosInstanceParams();
  type.setup = +[](Models& models, SimCircuit& circuit) {
    ForEachListedInstance(models, [&](const Model& model, Instance& mos) { mos.Setup(model, Model::kLevel, circuit); });
    for (Model& model : models.models) model.anyCharges = model.anyResistance = false;
    ForEachInstance(models, [&](Model& model, const Instance& mos) {
      model.anyCharges = model.anyCharges || mos.HotPart().holdsCharges;
      model.anyResistance = model.anyResistance || mos.resistances;
    });
    // Their test of convergence asks for the tangents at every iteration.
    for (Model& model : models.models) {
      if (model.anyResistance || model.shuntConductance != 0) model.WantTangents();
      model.keptTangents.clear();
    }
    // Counted first, so that each model's room is made at once rather than grown and copied instance by instance.
    std::unordered_map<Model*, size_t> placed;
    ForEachInstance(models, [&](Model& model, const Instance& mos) { placed[&model] += !HotOf(mos).holdsCharges; });
    for (auto& [model, count] : placed) model->keptTangents.resize(std::exchange(count, 0));
    ForEachInstance(models, [&](Model& model, Instance& mos) {
      Hot& hot = HotOf(mos);
      if (!hot.holdsCharges) hot.tangents = &model.keptTangents[placed[&model]++];
    });
  };
  type.temperature = +[](Models& models, SimCircuit& circuit) {
    ProcessWarming warming;
    ForgetJunctionLaws(models);
    ForEachInstance(models, [&](const Model& model, Instance& mos) { WarmProcessMos(model, mos, circuit, warming); });
  };
  type.load = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachHotPart(
        models, worker, [&](const Model& model, Instance& mos, Hot& hot) __attribute__((always_inline)) {
          const MosVoltages at = mos.Bias(circuit, worker, hot);
          mos.Load(model, hot, at, kChannel(model, hot, at.Forward()), circuit, worker);
        });
  };
  type.rhsBesideDiagonals = true;  // Through `StampRow`.
  constexpr auto lastTangents = LastTangentsOf<Model, Instance, kChannel>;
  type.probes[0].current = ClassicMosCurrent<Model, Instance, kChannel, kDrain>;
  type.probes[1].current = ClassicMosCurrent<Model, Instance, kChannel, kGate>;
  type.probes[2].current = ClassicMosCurrent<Model, Instance, kChannel, kBulk>;
  type.probes[3].current = ClassicMosCurrent<Model, Instance, kChannel, kSource>;
  type.probeCurrents = +[](const Instance& mos, const SimCircuit& circuit, std::span<Real> rows) {
    const MosTerminalValues lines = lastTangents(mos, circuit);
    constexpr std::array kTerminalOfRow = {kDrain, kGate, kBulk, kSource};
    for (size_t row = 0; row < kTerminalOfRow.size(); ++row) {
      rows[row] = mos.TerminalCurrent(kTerminalOfRow[row], circuit, lines);
    }
  };
  // A kind whose instances have neither resistances nor charges skips the passes that would look at them.
  type.hasConvergenceTest = +[](Models& models) {
    return std::ranges::any_of(models.models,
                               [](const Model& model) { return model.anyResistance || model.shuntConductance != 0; });
  };
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const Model& model, const Instance& mos) {
      const bool hasResistance = mos.resistances || model.shuntConductance != 0;
      if (hasResistance && !mos.HasSettled(model, circuit, lastTangents(mos, circuit))) worker.ReportNonConvergence();
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    if (std::ranges::none_of(models.models, &Model::anyCharges)) return;
    ForEachHotPart(models, worker, [&](const Model&, const Instance&, const Hot& hot) {
      if (hot.holdsCharges) hot.LimitTimeStep(circuit, worker);
    });
  };
  type.truncErrorAfterLoad = true;
  type.statesOf = +[](Models& models, size_t first, size_t end, StateRuns& runs) {
    WorkerThreadRecord share{.first = first, .end = end};
    ForEachInstance(models, share, [&](const Model&, const Instance& mos) {
      runs.Add(HotOf(mos).voltages);
      if (mos.capacitances) runs.Add(mos.capacitances->charges);
    });
  };
  type.noise = +[](Models& models, const SimCircuit&, NoiseRecord& noise) {
    ForEachInstance(models, [&](const Model& model, const Instance& mos) { mos.AddNoise(model, noise); });
  };
  type.printOperatingPoint = +[](Models& models, const SimCircuit& circuit, OpTable& table) {
    ForEachListedInstance(models, [&](const Model&, const Instance& mos) {
      mos.AddOpColumn(circuit, table, lastTangents(mos, circuit));
    });
  };
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
