// The frame of the four-terminal MOSFETs: a channel, two bulk junctions and the charges, inside four series
// resistances. Its equations are those of an n-channel device; the polarity enters where they meet the circuit.
#pragma once

#include <array>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "engine/devices/mos/mos_common.h"

namespace orvane::ORVANE_PRECISION {

inline constexpr char kMosfetTableTitle[] = "MOSFET Transistors";

// A function of the three voltages against the source.
using MosQuantity = Dual<3>;
enum MosControl { kByVgs, kByVds, kByVbs };

// Between the inner nodes.
struct MosVoltages {
  // With a negative vds, drain and source exchange their roles.
  bool IsReversed() const { return vds < 0; }
  MosVoltages Forward() const { return IsReversed() ? MosVoltages{vgs - vds, -vds, vbs - vds} : *this; }

  MosQuantity Vgs() const { return MosQuantity::Variable(kByVgs, vgs); }
  MosQuantity Vds() const { return MosQuantity::Variable(kByVds, vds); }
  MosQuantity Vbs() const { return MosQuantity::Variable(kByVbs, vbs); }

  // How much a quantity grows when its voltages grow by these.
  Real Change(const MosQuantity& quantity) const {
    return quantity.slope[kByVgs] * vgs + quantity.slope[kByVds] * vds + quantity.slope[kByVbs] * vbs;
  }
  MosVoltages operator-(const MosVoltages& other) const { return {vgs - other.vgs, vds - other.vds, vbs - other.vbs}; }

  Real vgs;
  Real vds;
  Real vbs;
};

// A function of the forward voltages of a reversed device, as one of the device's own.
inline MosQuantity Mirrored(MosQuantity quantity) {
  quantity.slope[kByVds] = -(quantity.slope[kByVgs] + quantity.slope[kByVds] + quantity.slope[kByVbs]);
  return quantity;
}

// The currents into the device, or the charges on its terminals. The source has minus their sum.
struct MosTerminalValues {
  MosQuantity operator[](MosTerminal terminal) const {
    switch (terminal) {
      case kDrain: return drain;
      case kGate: return gate;
      case kBulk: return bulk;
      default: return -(drain + gate + bulk);
    }
  }

  MosQuantity drain;
  MosQuantity gate;
  MosQuantity bulk;
};

enum class ChannelRegion { kCutOff, kTriode, kSaturation };

// What a level's equations make of the forward voltages.
struct Channel {
  MosQuantity current;  // Its slopes are gm, gds and gmbs.
  Real von = 0;
  Real vdsat = 0;
  ChannelRegion region = ChannelRegion::kCutOff;
};

// The sizes that an instance gives, or its model for it.
struct MosGeometry {
  std::optional<Real> l;
  std::optional<Real> w;
  std::optional<Real> ad;
  std::optional<Real> as;
  std::optional<Real> pd;
  std::optional<Real> ps;
  std::optional<Real> nrd;
  std::optional<Real> nrs;
  std::optional<Real> nrg;
  std::optional<Real> nrb;
};

// The laws of the two bulk junctions at a device's temperature, which share the thermal voltage (with the emission
// coefficient) and its inverse.
struct MosJunctionLaws {
  ExponentialLaw drain;
  ExponentialLaw source;
  Real vt = 0;
  Real inverseVt = 0;
};

struct MosModel : ThermalModel, MosGeometry {
  int polarity = 1;
  std::optional<Real> vto;
  std::optional<Real> kp;
  std::optional<Real> gamma;
  std::optional<Real> phi;

  Real rd = 0;
  Real rs = 0;
  Real rg = 0;
  Real rb = 0;
  Real rsh = 0;

  Real is = 1e-14;
  Real js = 0;
  Real jssw = 0;
  Real n = 1;
  Real tt = 0;
  std::optional<Real> cbd;
  std::optional<Real> cbs;
  Real cj = 0;
  Real cjsw = 0;
  Real mj = 0.5;
  Real mjsw = 0.5;
  Real pb = 0.8;
  Real fc = 0.5;

  Real cgso = 0;
  Real cgdo = 0;
  Real cgbo = 0;
  Real cox = 0;  // F/m²; most levels derive it from the oxide's thickness.

  Real kf = 0;
  Real af = 1;

  // Of its instances, filled by the temperature: instances warmed one after the other with the same laws share them,
  // as most of a model's do, so that a load reads them from the caches.
  mutable std::deque<MosJunctionLaws> junctionLaws;
  // The geometry of its instances whose cards give none, settled once for each set of the options' defaults that fill
  // its gaps, and shown by all of them (see MosInstance::SettleGeometry).
  struct SettledGeometry {
    std::array<Real, 4> defaults;
    std::shared_ptr<const MosGeometry> geometry;
  };
  mutable std::vector<SettledGeometry> settledGeometries;
};

struct GateCapacitances {
  Real source = 0;
  Real drain = 0;
  Real bulk = 0;
};

// The depletion charge of a bulk junction.
struct JunctionLayers {
  Dual<1> StoredCharge(Real voltage) const {
    const auto variable = Dual<1>::Variable(0, voltage);
    return bottom.StoredCharge(variable) + sidewall.StoredCharge(variable);
  }

  DepletionLayer bottom;
  DepletionLayer sidewall;
};

// The charges of levels 1 to 3 on the drain, the gate and the bulk.
struct NodeCharges {
  Charge drain;
  Charge gate;
  Charge bulk;
};

// The currents of the last load as straight lines, where a load keeps them: those of the drain and the bulk, as no
// current flows into the gate without charges.
struct MosKeptTangents {
  MosQuantity drain;
  MosQuantity bulk;
  bool current = false;  // Whether they are those of the last load.
};

// A load with charges always keeps its tangents, in the capacitances' own base, and the gate's line beside them.
struct MosCapacitances : MosKeptTangents {
  MosQuantity gateTangent;
  StateSlot<NodeCharges> charges;  // Of levels 1 to 3; the others keep their own states.
  Real oxide = 0;
  GateCapacitances overlap;
  JunctionLayers drainJunction;
  JunctionLayers sourceJunction;
};

// Of each of the two bulk junctions: a current or a charge, as a function of the voltage across it.
struct JunctionPair {
  Dual<1> drain;
  Dual<1> source;
};

// Adds what goes from the bulk to the drain and the source.
inline void AddJunctions(MosTerminalValues& values, const JunctionPair& junctions) {
  const Real byVbd = junctions.drain.slope[0];
  values.drain.value -= junctions.drain.value;
  values.drain.slope[kByVds] += byVbd;
  values.drain.slope[kByVbs] -= byVbd;
  values.bulk.value += junctions.drain.value + junctions.source.value;
  values.bulk.slope[kByVds] -= byVbd;
  values.bulk.slope[kByVbs] += byVbd + junctions.source.slope[0];
}

inline MosTerminalValues ChannelAndJunctions(const MosVoltages& at, const Channel& channel,
                                             const JunctionPair& junctions) {
  MosTerminalValues currents;
  currents.drain = at.IsReversed() ? -Mirrored(channel.current) : channel.current;
  AddJunctions(currents, junctions);
  return currents;
}

// What the small-signal analyses and the log's table need of one of the m devices.
struct MosOperatingPoint {
  MosVoltages voltages{};
  Channel channel;
  MosTerminalValues conduction;
  MosTerminalValues charges;  // Only their slopes count.
  JunctionPair junctionCharges;
  Real drainCurrent = 0;  // Of the channel and the drain junction.
};

// What turns the card's junction parameters into those at the device's temperature.
struct JunctionWarming {
  Real vt;
  Real saturationFactor;
  Real potential;
  Real bottomFactor;  // On the capacitances.
  Real sidewallFactor;
};

// The slopes of a quantity by the voltage of each inner node.
inline std::array<Real, kMosTerminalCount> NodeSlopes(const MosQuantity& quantity) {
  const auto [byVgs, byVds, byVbs] = quantity.slope;
  return {byVds, byVgs, -(byVgs + byVds + byVbs), byVbs};
}

// What every load of a MOSFET reads and writes, for one of its m devices. Levels 1 to 3 keep it apart from the rest of
// the instance (`ModelList`'s hot parts), so that their pass of loads walks over these bytes alone; level 6 and EKV
// hold it in their records.
struct MosHot {
  std::int8_t polarity = 1;
  bool holdsCharges = false;  // Whether `tangents` are the capacitances, which the instance's record holds.
  std::array<Equation, kMosTerminalCount> innerNodes{};
  StateSlot<MosVoltages, std::uint32_t> voltages;  // Of the last load; in the padding after the nodes.
  Real von = 0;                                    // Likewise.

  // At the device's temperature.
  Real beta = 0;
  Real vbi = 0;
  Real phi = 0;
  Real rootPhi = 0;
  const MosJunctionLaws* junctions = nullptr;  // Among the model's.

  // Where a load keeps its tangents (the capacitances, or a place apart from the hot parts), for the probes, the table
  // and the test of the series resistances; null where the instance is left out (m = 0).
  MosKeptTangents* tangents = nullptr;
  // The stamps that the terminals' rows and columns have, row after row in the order of the terminals, and within a
  // row column after column; they lie in the circuit's arena, in the order of the set-up. Only those that are bound
  // have room: none in a row or a column of ground, none in the gate's row without charges (no current flows into the
  // gate), and where the bulk shares the source's node, its row and its column are the source's. An n-channel
  // transistor of an inverter, its source and bulk at ground, has two.
  ElementStamp* stamps = nullptr;

  bool BulkIsSource() const { return innerNodes[kBulk] == innerNodes[kSource]; }
  bool HasColumn(MosTerminal terminal) const {
    return innerNodes[terminal] != kGround && !(terminal == kBulk && BulkIsSource());
  }
  bool HasRow(MosTerminal terminal) const { return HasColumn(terminal) && (terminal != kGate || holdsCharges); }
  MosCapacitances* Capacitances() const { return holdsCharges ? static_cast<MosCapacitances*>(tangents) : nullptr; }
  int StampCount() const;
  // That of an element, where the bulk's is the source's; null where there is none.
  const ElementStamp* StampAt(MosTerminal row, MosTerminal column) const;
  // Binds each stamp that the terminals' nodes ask for, as StampCount counts them.
  void BindStamps(SimCircuit& circuit);
  MosVoltages VoltagesIn(const std::vector<Real>& solution) const {
    const Real source = solution[innerNodes[kSource]];
    return {polarity * (solution[innerNodes[kGate]] - source), polarity * (solution[innerNodes[kDrain]] - source),
            polarity * (solution[innerNodes[kBulk]] - source)};
  }

  // Keeps the new voltages as the last.
  [[gnu::always_inline]] MosVoltages LimitedBias(const MosVoltages& proposed, MosVoltages& last,
                                                 WorkerThreadRecord& worker) const {
    bool limited = false;
    last = Limited(proposed, last, limited);
    if (limited) worker.ReportNonConvergence();
    return last;
  }
  // The currents as straight lines: their values are those at no voltage. Without charges no current flows into the
  // gate, and its line stays 0.
  [[gnu::always_inline]] static MosTerminalValues Tangents(const MosVoltages& at, const MosTerminalValues& currents,
                                                           bool withGate) {
    MosTerminalValues lines = {
        currents.drain - at.Change(currents.drain), {}, currents.bulk - at.Change(currents.bulk)};
    if (withGate) lines.gate = currents.gate - at.Change(currents.gate);
    return lines;
  }
  // Inline, so that the currents of a load need never be stored, and its tangents are stamped from registers. They are
  // kept only where `kept` points. `count` is the instance's m.
  [[gnu::always_inline]] void Stamp(WorkerThreadRecord& worker, const MosVoltages& at,
                                    const MosTerminalValues& currents, Real count, MosKeptTangents* kept) const {
    const MosTerminalValues lines = Tangents(at, currents, holdsCharges);
    if (kept) Keep(*kept, lines);
    if (worker.batch == nullptr) [[likely]]
      return StampRows<kAtOnce>(lines, count, worker);
    // Nearly every stamp of a piece is owned or summed while the marks hold: those add inline too.
    if (worker.ownersAdd) [[likely]]
      return StampRows<kOwnersAdd>(lines, count, worker);
    StampTangents(worker, lines, count);
  }
  void StampTangents(WorkerThreadRecord& worker, const MosTerminalValues& lines, Real count) const;
  // Those that `tangents` keep, all or one.
  MosTerminalValues KeptLines() const { return {tangents->drain, KeptGateLine(), tangents->bulk}; }
  // Picks the one line in place: taken from a copy of all three, a probe costs about ten instructions more.
  MosQuantity KeptLine(MosTerminal terminal) const {
    switch (terminal) {
      case kDrain: return tangents->drain;
      case kGate: return KeptGateLine();
      case kBulk: return tangents->bulk;
      default: return -(tangents->drain + KeptGateLine() + tangents->bulk);
    }
  }
  MosQuantity KeptGateLine() const { return holdsCharges ? Capacitances()->gateTangent : MosQuantity{}; }

 private:
  [[gnu::always_inline]] void Keep(MosKeptTangents& kept, const MosTerminalValues& lines) const {
    kept.drain = lines.drain;
    kept.bulk = lines.bulk;
    kept.current = true;
    if (holdsCharges) static_cast<MosCapacitances&>(kept).gateTangent = lines.gate;
  }
  // Of the junctions, that at the lower end of the channel is the one that can run away.
  [[gnu::always_inline]] MosVoltages Limited(const MosVoltages& proposed, const MosVoltages& last,
                                             bool& limited) const {
    const auto [vgs, vds] = LimitChannelStep({proposed.vgs, proposed.vds}, {last.vgs, last.vds}, von, limited);
    if (vds >= 0) return {vgs, vds, junctions->source.Limit(proposed.vbs, last.vbs, junctions->vt, limited)};
    return {vgs, vds,
            vds + junctions->drain.Limit(proposed.vbs - proposed.vds, last.vbs - last.vds, junctions->vt, limited)};
  }

  // How the stamps reach their elements: straight, where the worker batches nothing; straight where they own or sum
  // their element and the piece's owners add at once, through the batch otherwise; or each as its flags say.
  enum StampRoad { kAtOnce, kOwnersAdd, kEach };
  // Rows and columns of ground have no elements, which saves a third of the work in a logic gate. `count` is m, and
  // `sign` -polarity·m,
  // handed in, as every add to an element could have changed m for all the compiler knows.
  // `next` is the row's first stamp, and is left at the next row's.
  template <StampRoad kRoad>
  [[gnu::always_inline]] void StampRow(MosTerminal row, const MosQuantity& tangent, Real count, Real sign,
                                       const ElementStamp*& next, WorkerThreadRecord& worker) const {
    const Equation node = innerNodes[row];
    if (node == kGround) return;
    const std::array slopes = NodeSlopes(tangent);
    const bool bulkIsSource = BulkIsSource();
    const ElementStamp* diagonal = nullptr;
#pragma GCC unroll kMosTerminalCount
    for (int column = 0; column < kMosTerminalCount; ++column) {
      if (innerNodes[column] == kGround) continue;
      // The source's column comes right before the bulk's.
      const ElementStamp& element = column == kBulk && bulkIsSource ? next[-1] : *next++;
      if (column == row) diagonal = &element;
      if constexpr (kRoad == kAtOnce) {
        element.AddAtOnceOffGround(count * slopes[column]);
      } else if constexpr (kRoad == kOwnersAdd) {
        // The bulk's column shares the source's element: both additions behind one test of its flags, in order.
        if (column == kSource && bulkIsSource) {
          element.AddTwoWhereOwnersAdd(worker, count * slopes[kSource], count * slopes[kBulk]);
        } else if (!(column == kBulk && bulkIsSource)) {
          element.AddWhereOwnersAdd(worker, count * slopes[column]);
        }
      } else {
        element.Add(worker, count * slopes[column]);
      }
    }
    const Real current = sign * tangent.value;
    if constexpr (kRoad == kAtOnce) {
      worker.rhs[node] += current;
    } else if constexpr (kRoad == kOwnersAdd) {
      worker.AddRhsWhereOwnersAdd(node, current, diagonal->IsOwned());
    } else {
      worker.AddRhs(node, current, diagonal->IsOwned());
    }
  }
  template <StampRoad kRoad>
  [[gnu::always_inline]] void StampRows(const MosTerminalValues& lines, Real count, WorkerThreadRecord& worker) const {
    const Real sign = -polarity * count;
    const ElementStamp* next = stamps;
    StampRow<kRoad>(kDrain, lines.drain, count, sign, next, worker);
    if (holdsCharges) StampRow<kRoad>(kGate, lines.gate, count, sign, next, worker);
    if (BulkIsSource()) {
      StampRow<kRoad>(kSource, -(lines.drain + lines.gate), count, sign, next, worker);
    } else {
      StampRow<kRoad>(kSource, lines[kSource], count, sign, next, worker);
      StampRow<kRoad>(kBulk, lines.bulk, count, sign, next, worker);
    }
  }
};

// What a card seldom gives an instance besides its sizes.
struct MosConditions {
  std::optional<Real> temp;
  std::optional<Real> icVds;
  std::optional<Real> icVgs;
  std::optional<Real> icVbs;
};

// The rest of a MOSFET, which no iteration reads but where it starts: the set-up, the temperature, the probes, the
// tables and the small-signal analyses. The set-up fills the gaps in the geometry. Only the set-up and the temperature
// read the geometry and the conditions, so they lie outside the record.
struct MosInstance : DeviceInstance {
  void AttachHot(MosHot& hot) { hot_ = &hot; }
  MosHot& HotPart() { return *hot_; }
  const MosHot& HotPart() const { return *hot_; }

  // Set-up. The effective size is to be set between the two.
  void SettleGeometry(const MosModel& card, const RunOptions& options);
  void Connect(const MosModel& card, SimCircuit& circuit);

  void WarmJunctions(const MosModel& card, const JunctionWarming& warming, const RunOptions& options);
  void WarmResistances(const MosModel& card, Real factor);
  void SetInitialConditions(const SimCircuit& circuit);

  // A load takes its voltages from Bias, and hands the currents at those to its hot part's Stamp. Inline, as every
  // load of every iteration asks for it; only the first iterations of a run read the instance's own record.
  [[gnu::always_inline]] MosVoltages Bias(SimCircuit& circuit, WorkerThreadRecord& worker, MosHot& hot) {
    MosVoltages& last = circuit.states[hot.voltages];
    if (circuit.InMode(kModeInitFloat)) [[likely]] {
      return hot.LimitedBias(hot.VoltagesIn(circuit.solution), last, worker);
    }
    if (!circuit.InMode(kModeInitPredictor)) return StartingBias(circuit, worker, hot);
    return hot.LimitedBias(
        {circuit.PredictState(last.vgs), circuit.PredictState(last.vds), circuit.PredictState(last.vbs)}, last, worker);
  }
  [[gnu::always_inline]] MosVoltages Bias(SimCircuit& circuit, WorkerThreadRecord& worker) {
    return Bias(circuit, worker, HotPart());
  }
  void LoadResistances(WorkerThreadRecord& worker) const;

  // For the load after the operating point, which then adds the charges.
  void KeepOperatingPoint(const MosVoltages& at, const Channel& channel, const MosTerminalValues& conduction,
                          const JunctionPair& junctions);
  void AcLoad(const SimCircuit& circuit) const;
  Real ResistanceNoise(MosTerminal terminal, const NoiseRecord& noise) const;
  // The output's noise density for a unit density along the channel.
  Real ChannelNoiseGain(const NoiseRecord& noise) const;

  // Into the m devices together, at the circuit's solution, from the tangents of the last load.
  Real TerminalCurrent(MosTerminal terminal, const SimCircuit& circuit, const MosTerminalValues& lines) const {
    return CurrentOnLine(lines[terminal], circuit);
  }
  // Along the tangent of one terminal.
  Real CurrentOnLine(const MosQuantity& tangent, const SimCircuit& circuit) const;
  Real TerminalCurrent(MosTerminal terminal, const SimCircuit& circuit) const {
    return TerminalCurrent(terminal, circuit, KeptTangents());
  }
  MosTerminalValues KeptTangents() const { return HotPart().tangents ? HotPart().KeptLines() : MosTerminalValues{}; }
  // For the census of stamps: those that lie neither in the record nor in its hot part.
  std::span<std::byte> StampsElsewhere() {
    if (!HotPart().stamps) return {};
    return std::as_writable_bytes(std::span(HotPart().stamps, HotPart().StampCount()));
  }

 private:
  MosHot* hot_ = nullptr;  // Beside m, which the probes read with it.

 public:
  bool off = false;
  Real leff = 0;
  Real weff = 0;
  Real kelvin = 0;
  Real threshold = 0;  // Without body bias, at that temperature.
  std::unique_ptr<MosOperatingPoint> operatingPoint;
  // Only with charges. The hot part points to them.
  std::unique_ptr<MosCapacitances> capacitances;
  // The series resistances, whose stamps are loaded once with the temperature: no iteration reads them.
  std::unique_ptr<std::array<TerminalResistance, kMosTerminalCount>> resistances;

  SeldomGiven<MosGeometry> geometry;
  SeldomGiven<MosConditions> conditions;

 private:
  MosVoltages StartingBias(SimCircuit& circuit, WorkerThreadRecord& worker, MosHot& hot);
  MosVoltages StartingVoltages(const BiasSource& source, const MosVoltages& last, const MosHot& hot) const;
};

// The hot part of a level-6 or EKV instance lies in its record.
struct MosWithHotInside : MosInstance, MosHot {
  MosWithHotInside() { AttachHot(*this); }
  // After Connect: where a load without charges keeps its tangents, which it does at every load.
  void PlaceTangents() {
    if (!capacitances) tangents = &ownTangents;
  }
  // Only for the vector of the records, which never moves them once they are made.
  MosWithHotInside(MosWithHotInside&& other) noexcept
      : MosInstance(std::move(other)), MosHot(std::move(other)), ownTangents(other.ownTangents) {
    AttachHot(*this);
    if (tangents == &other.ownTangents) tangents = &ownTangents;
  }

  MosKeptTangents ownTangents;
};

// Before a kind's temperature warms its instances' junctions again.
template <class Models>
void ForgetJunctionLaws(Models& models) {
  for (MosModel& model : models.models) model.junctionLaws.clear();
}

// The root of the surface potential under body bias. In forward bias it continues on its tangent, down to 0.
inline Dual<1> SurfaceRoot(const MosHot& mos, Real vbs) {
  const auto bias = Dual<1>::Variable(0, vbs);
  if (vbs < 0) return Sqrt(mos.phi - bias);
  return Max(mos.rootPhi - bias * (0.5 / mos.rootPhi), 0);
}

// The rows that every kind of this frame has.
ParamTable<MosModel> MosModelParams();
// Refuses a channel or junction current that runs backwards, and a capacitance that holds no charge.
void RequireMeaningfulCard(const MosModel& card);
ParamTable<MosInstance> MosInstanceParams();

void AddMosProbes(DeviceType& type);

// The operations that are the same for every kind of this frame.
template <class Models>
DeviceType MosfetType(DeviceKind kind) {
  DeviceType type{.kind = kind, .makeList = Models::Make, .isNonlinear = AlwaysNonlinear};
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const MosModel&, const MosInstance& mos) { mos.LoadResistances(worker); });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const MosModel&, MosInstance& mos) { mos.SetInitialConditions(circuit); });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const MosModel&, const MosInstance& mos) { mos.AcLoad(circuit); });
  };
  AddMosProbes(type);
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
