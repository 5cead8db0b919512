// The capacitor with its parasitics. They need no nodes: the series branch is folded into one Norton equivalent.
//
//     1 ──┬── Rser ──┬── Lser ───┬── C ──┬── 2
//         │          └─ RLshunt ─┘       │
//         └───────── Rpar, Cpar ─────────┘
#include <array>

#include "engine/core/device.h"
#include "engine/devices/thermal_model.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kIcConductance = 1000;    // S: forces "ic" at DC when there is no Rser.
constexpr Real kHugeCapacitance = 1000;  // F: beyond it the companion conductance is limited.

struct CapacitorModel : ThermalModel {
  bool HasVoltageCoefficients() const { return vc1 != 0 || vc2 != 0; }

  Real cj = 0;      // F/m²
  Real cjsw = 0;    // F/m
  Real narrow = 0;  // Taken off the length and the width.
  Real defaultWidth = 1e-5;
  Real multiplier = 1;  // 0 also means 1.
  Real scale = 1;
  Real tc1 = 0;
  Real tc2 = 0;
  Real vc1 = 0;
  Real vc2 = 0;
};

// Only an instance with Rser, Lser or Cpar has these.
struct ParasiticState {
  Charge parallel;
  Charge flux;
  // As of the last load: the series branch, and its drop over Rser and Lser, resistance·current + offset.
  Norton branch;
  Real dropResistance;
  Real dropOffset;
};

// Of one of the m.
struct CapacitorDetails {
  std::optional<Real> ic;
  std::optional<Real> rser;
  Real lser = 0;
  Real rlshunt = 0;
  std::optional<Real> rpar;
  std::optional<Real> cpar;
  Real movedToCpar = 0;  // The part of the capacitance that damps the resonance with Lser.
  Real length = 0;
  std::optional<Real> width;
  std::optional<Real> temp;
  std::vector<Real> tc;
  bool noiseless = false;
};

// The four elements of a conductance between two nodes of which neither is ground, so that none is the trash.
class FloatingStamp : public TransconductanceStamp {
 public:
  void Bind(SimCircuit& circuit, Equation a, Equation b) { TransconductanceStamp::Bind(circuit, a, b, a, b); }
  void Add(WorkerThreadRecord& worker, Real conductance) const {
    if (worker.batch != nullptr) [[unlikely]] return TransconductanceStamp::Add(worker, conductance);
    AddAtOnce(conductance);
  }
  // Where the worker batches nothing.
  void AddAtOnce(Real conductance) const {
    fromPlus_.AddAtOnceOffGround(conductance);
    fromMinus_.AddAtOnceOffGround(-conductance);
    toPlus_.AddAtOnceOffGround(-conductance);
    toMinus_.AddAtOnceOffGround(conductance);
  }
  // To the row of a (0) or of b (1) alone.
  void AddToRow(WorkerThreadRecord& worker, int terminal, Real conductance) const {
    if (terminal == 0) {
      fromPlus_.Add(worker, conductance);
      fromMinus_.Add(worker, -conductance);
    } else {
      toPlus_.Add(worker, -conductance);
      toMinus_.Add(worker, conductance);
    }
  }
  // Whether the stamp of the diagonal of a (0) or of b (1) owns its element.
  bool Owns(int terminal) const { return terminal == 0 ? fromPlus_.IsOwned() : toMinus_.IsOwned(); }
};

// A conductance between the terminals, added as ConductanceStamp adds one. Most capacitors of a large circuit have a
// terminal at ground, and then the one element of the other terminal's diagonal is all that they add to; the four
// elements of any other lie in the circuit's arena.
class CapacitorStamp {
 public:
  void Bind(SimCircuit& circuit, Equation a, Equation b) {
    a_ = a;
    b_ = b;
    if (a == kGround || b == kGround) {
      const Equation node = a == kGround ? b : a;
      return element_.Bind(circuit, node, node);
    }
    floating_ = circuit.arena.Make<FloatingStamp>(1).data();
    floating_->Bind(circuit, a, b);
  }

  // The current from a to b is conductance·V(a, b) + current. For a capacitance that alone joins the part of the
  // circuit at one of its terminals to the rest, where the charge of that part holds it, the element enters the
  // equations of that part only.
  void AddNorton(WorkerThreadRecord& worker, Real conductance, Real current, bool heldByCharge) const {
    if (floating_) [[unlikely]] return AddFloating(worker, conductance, current, heldByCharge);
    if (!ReachesNode(heldByCharge)) return;
    element_.Add(worker, conductance);
    worker.AddRhs(a_, -current, element_.IsOwned());
    worker.AddRhs(b_, current, element_.IsOwned());
  }
  // The current alone, for a matrix that holds the conductance already.
  void AddNortonCurrent(WorkerThreadRecord& worker, Real current, bool heldByCharge) const {
    if (floating_) [[unlikely]] return AddFloatingCurrent(worker, current, !heldByCharge || soleBridgeInto_ < 0);
    if (!ReachesNode(heldByCharge)) return;
    worker.AddRhs(a_, -current, element_.IsOwned());
    worker.AddRhs(b_, current, element_.IsOwned());
  }
  void AddAc(Complex admittance) const {
    if (floating_) return floating_->AddAc(admittance);
    element_.AddAc(admittance);
  }
  void SetSoleBridgeInto(int terminal) { soleBridgeInto_ = static_cast<signed char>(terminal); }

  // Whether a load may add through AddNortonAtOnce where the worker batches nothing: the stamp is no sole bridge, and
  // it has a terminal off ground.
  bool AddsAtOnce() const { return soleBridgeInto_ < 0 && (a_ != kGround || b_ != kGround); }
  // As AddNorton, where the worker batches nothing.
  void AddNortonAtOnce(Real* rhs, Real conductance, Real current) const {
    if (floating_) [[unlikely]] {
      floating_->AddAtOnce(conductance);
    } else {
      element_.AddAtOnceOffGround(conductance);
    }
    AddNortonCurrentAtOnce(rhs, current);
  }
  // As AddNorton for such a stamp, where the worker batches but the piece's owned stamps add at once: an element that
  // the piece owns or sums takes it inline.
  void AddNortonWhereOwnersAdd(WorkerThreadRecord& worker, Real conductance, Real current) const {
    if (floating_) [[unlikely]] return AddNorton(worker, conductance, current, false);
    element_.AddWhereOwnersAdd(worker, conductance);
    const bool owned = element_.IsOwned();
    if (a_ != kGround) worker.AddRhsWhereOwnersAdd(a_, -current, owned);
    if (b_ != kGround) worker.AddRhsWhereOwnersAdd(b_, current, owned);
  }
  void AddNortonCurrentAtOnce(Real* rhs, Real current) const {
    if (a_ != kGround) rhs[a_] += -current;
    if (b_ != kGround) rhs[b_] += current;
  }

  Real Voltage(const SimCircuit& circuit) const { return circuit.Voltage(a_, b_); }
  Real Voltage(const Real* solution) const { return solution[a_] - solution[b_]; }
  Complex AcVoltage(const SimCircuit& circuit) const { return circuit.acSolution.Between(a_, b_); }

  // For the census of stamps: those in the arena.
  std::span<std::byte> Elsewhere() const {
    return floating_ ? std::as_writable_bytes(std::span(floating_, 1)) : std::span<std::byte>();
  }

 private:
  // Whether the one element, of the terminal off ground, takes its share.
  bool ReachesNode(bool heldByCharge) const {
    return !heldByCharge || soleBridgeInto_ < 0 || soleBridgeInto_ == (a_ == kGround);
  }
  void AddFloating(WorkerThreadRecord& worker, Real conductance, Real current, bool heldByCharge) const {
    const bool both = !heldByCharge || soleBridgeInto_ < 0;
    if (both) {
      floating_->Add(worker, conductance);
    } else {
      floating_->AddToRow(worker, soleBridgeInto_, conductance);
    }
    AddFloatingCurrent(worker, current, both);
  }
  // `both`: into the rows of both terminals, or else into that of the sole bridge alone.
  void AddFloatingCurrent(WorkerThreadRecord& worker, Real current, bool both) const {
    if (both || soleBridgeInto_ == 0) worker.AddRhs(a_, -current, floating_->Owns(0));
    if (both || soleBridgeInto_ == 1) worker.AddRhs(b_, current, floating_->Owns(1));
  }

  ElementStamp element_;  // Where a terminal is at ground.
  FloatingStamp* floating_ = nullptr;
  Equation a_ = kGround;
  Equation b_ = kGround;
  signed char soleBridgeInto_ = -1;
};

// What a load reads of one instance, in an array of their own in the order of the positions, so that a pass over a
// large circuit walks through these bytes alone and not the whole records.
struct CapacitorHot {
  StateSlot<Charge> charge;
  Real capacitance = 0;  // Of all m, at their temperature.
  Real shunt = 0;        // The parallel conductance and the leakage, of which one at least is zero.
  Norton companion;      // Of the last load.
  [[no_unique_address]] CapacitorStamp stamp;
  bool live = false;       // m is not 0.
  bool plain = false;  // Of constant capacitance, without parasitics, and not so large that its conductance is limited.
  bool atOnce = false;  // Live and plain, and its stamp adds at once where the worker batches nothing.
};
static_assert(sizeof(Real) > sizeof(double) || sizeof(CapacitorHot) <= 72);

// What the truncation estimate reads of one instance, likewise.
struct CapacitorEstimated {
  StateSlot<Charge> charge;
  bool live = false;
  bool parasitic = false;  // It has Rser, Lser or Cpar.
};

struct CapacitorInstance : DeviceInstance {
  // Of all m.
  Real SeriesResistance() const { return details->rser.value_or(0) / m; }
  Real SeriesInductance() const { return details->lser / m; }
  Real ShuntConductance() const { return details->rlshunt != 0 ? m / details->rlshunt : 0; }
  Real ParallelCapacitance() const { return m * details->cpar.value_or(0); }

  CapacitorHot* hot = nullptr;  // Set up with the circuit.
  std::optional<StateSlot<ParasiticState>> parasitics;
  Real parallelConductance = 0;
  Real leakage = 0;  // From the option gfarad; not in the small-signal model.

  std::optional<Real> capacitance;
  SeldomGiven<CapacitorDetails> details;
};

// The records of the instances, with their hot parts by position.
class CapacitorModels final : public ModelList<CapacitorModel, CapacitorInstance> {
 public:
  static std::unique_ptr<DeviceList> Make() { return std::make_unique<CapacitorModels>(); }

  // The stamps lie in the hot parts, or where they point.
  void VisitRecords(size_t first, size_t end, const std::function<void(std::span<std::byte>)>& visit) override {
    for (size_t position = first; position < end; ++position) {
      visit(std::as_writable_bytes(std::span(&hot[position], 1)));
    }
  }
  void VisitParts(size_t first, size_t end, const PartsVisit& visit) override {
    for (size_t position = first; position < end; ++position) {
      const std::array parts = {std::as_writable_bytes(std::span(&hot[position], 1)), hot[position].stamp.Elsewhere()};
      visit(parts);
    }
  }

  // Gives every instance its hot part. References to them do not survive it.
  void MakeHotParts() {
    // Made in place, so that their padding is zero too: the census of stamps reads every word of a hot part.
    hot.clear();
    hot.resize(InstanceCount());
    estimated.assign(InstanceCount(), {});
    records.clear();
    for (Block& block : blocks) {
      for (CapacitorInstance& instance : block.instances) {
        instance.hot = &hot[records.size()];
        records.push_back(&instance);
      }
    }
  }

  std::vector<CapacitorHot> hot;
  std::vector<CapacitorEstimated> estimated;
  // Every live instance is plain and adds at once, so that a load of a transient point where the worker batches
  // nothing takes a loop of its own. Set with the temperature.
  bool allAtOnce = false;
  std::vector<CapacitorInstance*> records;  // By position, as `hot`.

  size_t PositionOf(const CapacitorInstance& instance) const { return instance.hot - hot.data(); }
};

// Calls visit(position, part) for every instance of the worker's share that is in the circuit, with its part in
// `parts` (the hot parts or those of the estimate).
template <class Part, class Visit>
void ForEachPart(std::vector<Part>& parts, WorkerThreadRecord& worker, Visit&& visit) {
  Part* part = parts.data();
  const size_t end = std::min(worker.end, parts.size());
  for (size_t position = worker.first; position < end; ++position) {
    if (part[position].live) [[likely]] visit(position, part[position]);
  }
}

const ParamTable<CapacitorInstance> kCapacitorInstanceParams = {
    {"capacitance", &CapacitorInstance::capacitance},
    {"ic", &CapacitorInstance::details, &CapacitorDetails::ic},
    {"w", &CapacitorInstance::details, &CapacitorDetails::width},
    {"l", &CapacitorInstance::details, &CapacitorDetails::length},
    {"rser", &CapacitorInstance::details, &CapacitorDetails::rser},
    {"lser", &CapacitorInstance::details, &CapacitorDetails::lser},
    {"rpar", &CapacitorInstance::details, &CapacitorDetails::rpar},
    {"cpar", &CapacitorInstance::details, &CapacitorDetails::cpar},
    {"rlshunt", &CapacitorInstance::details, &CapacitorDetails::rlshunt},
    {"temp", &CapacitorInstance::details, &CapacitorDetails::temp, kCelsius},
    {"tc", &CapacitorInstance::details, &CapacitorDetails::tc},
    {"noiseless", &CapacitorInstance::details, &CapacitorDetails::noiseless},
};

const ParamTable<CapacitorModel> kCapacitorModelParams = {
    {"cj", &CapacitorModel::cj},         {"cjsw", &CapacitorModel::cjsw},    {"defw", &CapacitorModel::defaultWidth},
    {"narrow", &CapacitorModel::narrow}, {"c", &CapacitorModel::multiplier}, {"scale", &CapacitorModel::scale},
    {"tc1", &CapacitorModel::tc1},       {"tc2", &CapacitorModel::tc2},      {"vc1", &CapacitorModel::vc1},
    {"vc2", &CapacitorModel::vc2},       {"cap", ParamType::kFlag},
};

Real ScaledCardValue(const CapacitorModel& model, const CapacitorInstance& capacitor) {
  return capacitor.capacitance.value_or(0) * (model.multiplier != 0 ? model.multiplier : 1) * model.scale;
}

void SupplyMinimumCpar(const CapacitorModel& model, CapacitorInstance& capacitor, SimCircuit& circuit) {
  const Real least = circuit.settings.minShuntCapRatio * ScaledCardValue(model, capacitor);
  if (capacitor.details->lser == 0 || capacitor.details->cpar || circuit.settings.minShuntCapRatio <= 0 || least <= 0)
    return;
  CapacitorDetails& details = capacitor.details.Edit();
  details.cpar = details.movedToCpar = least;
  circuit.log.Printf("%s: Increased Cpar to %g\n", capacitor.DisplayName(), least);
}

void CapacitorSetup(CapacitorModels& models, SimCircuit& circuit) {
  models.MakeHotParts();
  ForEachInstance(models, [&](const CapacitorModel& model, CapacitorInstance& capacitor) {
    capacitor.hot->stamp.Bind(circuit, capacitor.nodes[0], capacitor.nodes[1]);
    if (capacitor.details->rpar.value_or(0) != 0)
      circuit.topology.RecordNodePair(capacitor.nodes[0], capacitor.nodes[1]);
    SupplyMinimumCpar(model, capacitor, circuit);
    circuit.states.Allocate(capacitor.hot->charge);
    if (capacitor.SeriesResistance() != 0 || capacitor.details->lser != 0 || capacitor.ParallelCapacitance() != 0) {
      circuit.states.Allocate(capacitor.parasitics.emplace());
    }
    CapacitorEstimated& estimated = models.estimated[models.PositionOf(capacitor)];
    estimated.charge = capacitor.hot->charge;
    estimated.parasitic = capacitor.parasitics.has_value();
  });
}

Real CapacitanceAt(const CapacitorModel& model, const CapacitorInstance& capacitor, Real dT) {
  const Real modelFactor = TemperatureFactor(model.tc1, model.tc2, dT);
  if (capacitor.capacitance) {
    const Real nominal = ScaledCardValue(model, capacitor) - capacitor.details->movedToCpar;
    return nominal * TemperatureFactor(capacitor.details->tc, dT) * modelFactor;
  }
  const Real length = capacitor.details->length - model.narrow;
  const Real width = capacitor.details->width.value_or(model.defaultWidth) - model.narrow;
  const Real fromGeometry = model.cjsw * 2 * (length + width) + model.cj * length * width * modelFactor;
  if (fromGeometry <= 0) FatalError("Missing capacitance value for \"%s\"", capacitor.DisplayName());
  return fromGeometry;
}

void CapacitorTemperature(CapacitorModels& models, SimCircuit& circuit) {
  for (CapacitorHot& hot : models.hot) hot.live = hot.atOnce = false;
  for (CapacitorEstimated& estimated : models.estimated) estimated.live = false;
  models.allAtOnce = true;
  ForEachInstance(models, [&](const CapacitorModel& model, CapacitorInstance& capacitor) {
    CapacitorHot& hot = *capacitor.hot;
    const Real dT = model.InstanceTemperature(capacitor.details->temp, circuit) - model.NominalTemperature(circuit);
    hot.capacitance = capacitor.m * CapacitanceAt(model, capacitor, dT);
    capacitor.parallelConductance =
        capacitor.details->rpar.value_or(0) != 0 ? capacitor.m / *capacitor.details->rpar : 0;
    capacitor.leakage = capacitor.details->rpar ? 0 : Max(0, circuit.options.gfarad * hot.capacitance);
    hot.shunt = capacitor.parallelConductance + capacitor.leakage;
    hot.plain = !capacitor.parasitics && hot.capacitance <= kHugeCapacitance && !model.HasVoltageCoefficients();
    hot.live = models.estimated[models.PositionOf(capacitor)].live = true;
    hot.atOnce = hot.plain && hot.stamp.AddsAtOnce();
    models.allAtOnce = models.allAtOnce && hot.atOnce;
  });
}

bool CapacitorIsNonlinear(CapacitorModels& models) {
  return AnyInstance(
      models, [](const CapacitorModel& model, const CapacitorInstance&) { return model.HasVoltageCoefficients(); });
}

Norton DcCompanion(const CapacitorInstance& capacitor, SimCircuit& circuit) {
  const Real voltage = capacitor.details->ic.value_or(capacitor.hot->stamp.Voltage(circuit));
  circuit.states[capacitor.hot->charge].charge = capacitor.hot->capacitance * voltage;
  if (!capacitor.details->ic) return {capacitor.parallelConductance, 0};
  const Real conductance = capacitor.details->rser.value_or(0) > 0 ? 1 / *capacitor.details->rser : kIcConductance;
  return {conductance, -conductance * voltage};
}

Norton NonlinearCompanion(const CapacitorModel& model, Real nominal, Charge& state, const SimCircuit& circuit,
                          Real vc) {
  const auto capacitanceAt = [&](Real v) { return nominal * (1 + (model.vc1 + model.vc2 * v) * v); };
  // Started from the old voltage, every step would leave a little charge unaccounted for.
  if (circuit.InMode(kModeInitPredictor) && capacitanceAt(vc) > 0) {
    vc += (circuit.PredictState(state.charge) - state.charge) / capacitanceAt(vc);
  }
  const Real charge = nominal * vc * (1 + (model.vc1 / 2 + model.vc2 / 3 * vc) * vc);
  return ChargeCompanion(circuit, state, charge, capacitanceAt(vc), vc);
}

// Of the ideal capacitance alone, with `vc` across it.
Norton MainCompanion(const CapacitorModel& model, const CapacitorInstance& capacitor, SimCircuit& circuit, Real vc) {
  Charge& state = circuit.states[capacitor.hot->charge];
  const Real c = capacitor.hot->capacitance;
  if (model.HasVoltageCoefficients()) return NonlinearCompanion(model, c, state, circuit, vc);
  const Norton companion = ChargeCompanion(circuit, state, c * vc, c, vc);
  if (c <= kHugeCapacitance) return companion;

  // Such a conductance would swamp all others at its nodes, so the capacitor just holds the voltage of the last time
  // point, through the largest conductance that leaves them their say. Its current is what flows through that.
  const Real largest = circuit.options.gmin > 0 ? 1 / circuit.options.gmin : 1e12;
  if (companion.conductance <= largest) return companion;
  const Real held = circuit.states.Previous(state).charge / c;
  state.current = largest * (vc - held);
  return {largest, -largest * held};
}

// Finds the drop over Rser and Lser for this step. `current` flows through both.
void LoadSeriesDrop(const CapacitorInstance& capacitor, ParasiticState& state, const SimCircuit& circuit,
                    Real current) {
  const Real resistance = capacitor.SeriesResistance();
  if (capacitor.details->lser == 0) {
    state.dropResistance = resistance;
    return;
  }
  const Real inductance = capacitor.SeriesInductance();
  const Real shunt = capacitor.ShuntConductance();
  const Real coilVoltage = (state.dropResistance - resistance) * current + state.dropOffset;
  const Real coilCurrent = current - shunt * coilVoltage;
  const auto [coilResistance, coilOffset] =
      ChargeCompanion(circuit, state.flux, inductance * coilCurrent, inductance, coilCurrent);
  const Real shunted = 1 / (1 + shunt * coilResistance);
  state.dropResistance = resistance + coilResistance * shunted;
  state.dropOffset = coilOffset * shunted;
}

// At the first time point the states are still zero, so the branch starts without current and `voltage` lies on C.
Norton CompanionWithParasitics(const CapacitorModel& model, const CapacitorInstance& capacitor, SimCircuit& circuit,
                               Real voltage) {
  ParasiticState& state = circuit.states[*capacitor.parasitics];
  const Real current = state.branch.CurrentAt(voltage);
  const Real vc = voltage - state.dropResistance * current - state.dropOffset;
  const Norton main = MainCompanion(model, capacitor, circuit, vc);
  LoadSeriesDrop(capacitor, state, circuit, current);
  const Real divider = 1 / (1 + main.conductance * state.dropResistance);
  state.branch = {main.conductance * divider, main.CurrentAt(-state.dropOffset) * divider};

  const Real cpar = capacitor.ParallelCapacitance();
  Norton companion = ChargeCompanion(circuit, state.parallel, cpar * voltage, cpar, voltage);
  return companion += state.branch;
}

Norton TransientCompanion(const CapacitorModel& model, const CapacitorInstance& capacitor, SimCircuit& circuit) {
  const bool startsFromIc = circuit.InMode(kModeInitTransient) && capacitor.details->ic;
  const Real voltage = startsFromIc ? *capacitor.details->ic : capacitor.hot->stamp.Voltage(circuit);
  Norton companion = capacitor.parasitics ? CompanionWithParasitics(model, capacitor, circuit, voltage)
                                          : MainCompanion(model, capacitor, circuit, voltage);
  companion.conductance += capacitor.parallelConductance;
  return companion;
}

// A capacitor of constant capacitance without parasitics, past the first point of a transient: the same sums as
// MainCompanion's, with the step's formula read once for all instances.
class PlainTransientLoad {
 public:
  explicit PlainTransientLoad(const SimCircuit& circuit)
      : solution_(circuit.solution.data()),
        present_(circuit.states.Points()[0]),
        previous_(circuit.states.Points()[1]),
        older_(circuit.states.Points()[2]),
        formula_(circuit.integrator.Formula()),
        active_(circuit.InMode(kModeTransient) && !circuit.InMode(kModeInitTransient)) {}

  bool Active() const { return active_; }
  bool Covers(const CapacitorHot& hot) const { return active_ && hot.plain; }

  // With the shunt added.
  Norton operator()(const CapacitorHot& hot) const {
    Charge& state = At(present_, hot.charge);
    const Charge& previous = At(previous_, hot.charge);
    const Real older = At(older_, hot.charge).charge - previous.charge;
    const Real c = hot.capacitance;
    const Real voltage = hot.stamp.Voltage(solution_);
    const Real charge = c * voltage;
    const Real conductance = formula_.ag0 * c;
    state.charge = charge;
    state.current = formula_.Current(charge - previous.charge, older, previous.current);
    return {conductance + hot.shunt, state.current - conductance * voltage};
  }

 private:
  static Charge& At(std::byte* point, StateSlot<Charge> slot) {
    return *reinterpret_cast<Charge*>(point + slot.offset);
  }

  const Real* solution_;
  std::byte* present_;  // The points of the states, by age.
  std::byte* previous_;
  std::byte* older_;
  ChargeFormula formula_;
  bool active_;
};

// One instance's load, of whatever kind.
inline void LoadInstance(CapacitorModels& models, SimCircuit& circuit, WorkerThreadRecord& worker,
                         const PlainTransientLoad& plain, bool heldByCharge, SimCircuit::LoadsFor part,
                         size_t position, CapacitorHot& hot) {
  if (plain.Covers(hot)) [[likely]] {
    const Norton companion = plain(hot);
    hot.companion = companion;
    if (part == SimCircuit::LoadsFor::kAll) [[likely]] {
      hot.stamp.AddNorton(worker, companion.conductance, companion.current, heldByCharge);
    } else if (part == SimCircuit::LoadsFor::kRightHandSide) {
      // The matrix holds the conductance of this step already.
      hot.stamp.AddNortonCurrent(worker, companion.current, heldByCharge);
    }
    return;
  }
  const CapacitorInstance& capacitor = *models.records[position];
  worker.instance = &capacitor;
  const CapacitorModel& model = ModelOf<CapacitorModel>(capacitor);
  Norton companion = circuit.InMode(kModeTransient) ? TransientCompanion(model, capacitor, circuit)
                                                    : DcCompanion(capacitor, circuit);
  companion.conductance += capacitor.leakage;
  hot.stamp.AddNorton(worker, companion.conductance, companion.current, heldByCharge);
  hot.companion = companion;
}

// A transient point past the first, where the worker batches nothing (or its owned stamps add at once: `kBatches`) and
// every live instance is plain and adds at once: the loads with the step's formula and the points of the states read
// once.
template <SimCircuit::LoadsFor kPart, bool kBatches>
[[gnu::noinline]] void LoadAtOnce(CapacitorModels& models, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const PlainTransientLoad plain(circuit);
  Real* const rhs = worker.rhs;
  CapacitorHot* const hot = models.hot.data();
  const size_t end = std::min(worker.end, models.hot.size());
  for (size_t position = worker.first; position < end; ++position) {
    CapacitorHot& instance = hot[position];
    if (!instance.atOnce) [[unlikely]] continue;  // m is 0.
    const Norton companion = plain(instance);
    instance.companion = companion;
    if constexpr (kPart == SimCircuit::LoadsFor::kAll && kBatches) {
      instance.stamp.AddNortonWhereOwnersAdd(worker, companion.conductance, companion.current);
    } else if constexpr (kPart == SimCircuit::LoadsFor::kRightHandSide && kBatches) {
      instance.stamp.AddNortonCurrent(worker, companion.current, false);
    } else if constexpr (kPart == SimCircuit::LoadsFor::kAll) {
      instance.stamp.AddNortonAtOnce(rhs, companion.conductance, companion.current);
    } else if constexpr (kPart == SimCircuit::LoadsFor::kRightHandSide) {
      // The matrix holds the conductance of this step already.
      instance.stamp.AddNortonCurrentAtOnce(rhs, companion.current);
    }
  }
}

// Flattened, so that the general companions too are worked out in the loop.
[[gnu::flatten, gnu::noinline]] void LoadEach(CapacitorModels& models, SimCircuit& circuit,
                                             WorkerThreadRecord& worker) {
  const PlainTransientLoad plain(circuit);
  const bool heldByCharge = circuit.ChargeHoldsFloatingParts();
  const SimCircuit::LoadsFor part = circuit.loadsFor;
  ForEachPart(models.hot, worker, [&](size_t position, CapacitorHot& hot) {
    LoadInstance(models, circuit, worker, plain, heldByCharge, part, position, hot);
  });
}

void CapacitorLoad(CapacitorModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  if (models.allAtOnce && circuit.InMode(kModeTransient) && !circuit.InMode(kModeInitTransient)) [[likely]] {
    using enum SimCircuit::LoadsFor;
    if (worker.batch == nullptr) [[likely]] {
      switch (circuit.loadsFor) {
        case kAll: return LoadAtOnce<kAll, false>(models, circuit, worker);
        case kRightHandSide: return LoadAtOnce<kRightHandSide, false>(models, circuit, worker);
        case kStates: return LoadAtOnce<kStates, false>(models, circuit, worker);
      }
    }
    // A piece whose owned stamps add at once: nearly all of them are owned or summed.
    if (worker.ownersAdd) {
      switch (circuit.loadsFor) {
        case kAll: return LoadAtOnce<kAll, true>(models, circuit, worker);
        case kRightHandSide: return LoadAtOnce<kRightHandSide, true>(models, circuit, worker);
        case kStates: return LoadAtOnce<kStates, false>(models, circuit, worker);
      }
    }
  }
  LoadEach(models, circuit, worker);
}

// Flattened, so that the estimate of each charge is worked out in the loop, with the tolerances read once.
[[gnu::flatten]] void CapacitorTruncError(CapacitorModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const RunOptions& options = circuit.options;
  const ChargeTruncation truncation(circuit, {options.reltol, options.abstol, options.chgtol});
  ForEachPart(models.estimated, worker, [&](size_t position, const CapacitorEstimated& estimated) {
    // The record is read only if this charge bounds the step.
    const Real limit = worker.findings.stepLimit;
    truncation(estimated.charge, worker);
    if (worker.findings.stepLimit < limit) worker.findings.stepLimiter = models.records[position];
    if (!estimated.parasitic) return;
    const CapacitorInstance& capacitor = *models.records[position];
    worker.instance = &capacitor;
    const ParasiticState& state = circuit.states[*capacitor.parasitics];
    if (capacitor.details->cpar) TruncationTimestep(state.parallel, circuit, worker);
    if (capacitor.details->lser != 0) {
      const Real resonancePeriod =
          2 * kPi * std::sqrt(std::abs(capacitor.hot->capacitance * capacitor.SeriesInductance()));
      TruncationTimestep(state.flux, circuit, worker, resonancePeriod / 100);
    }
  });
}

void CapacitorStatesOf(CapacitorModels& models, size_t first, size_t end, StateRuns& runs) {
  for (size_t position = first; position < end; ++position) {
    const CapacitorInstance& capacitor = *models.records[position];
    if (capacitor.m == 0) continue;  // The set-up gave it none.
    runs.Add(capacitor.hot->charge);
    if (capacitor.parasitics) runs.Add(*capacitor.parasitics);
  }
}

// Of Lser with its shunt.
Complex CoilImpedance(const CapacitorInstance& capacitor, Real omega) {
  const Complex reactance{0, omega * capacitor.SeriesInductance()};
  return reactance / (Real{1} + reactance * capacitor.ShuntConductance());
}

Complex SeriesAdmittance(const CapacitorInstance& capacitor, Real omega) {
  const Complex ideal{0, omega * capacitor.hot->capacitance};
  if (!capacitor.parasitics) return ideal;
  return ideal / (Real{1} + ideal * (capacitor.SeriesResistance() + CoilImpedance(capacitor, omega)));
}

Complex Admittance(const CapacitorInstance& capacitor, Real omega) {
  return SeriesAdmittance(capacitor, omega) +
         Complex{capacitor.parallelConductance, omega * capacitor.ParallelCapacitance()};
}

void CapacitorAcLoad(CapacitorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const CapacitorModel&, const CapacitorInstance& capacitor) {
    capacitor.hot->stamp.AddAc(Admittance(capacitor, circuit.omega));
  });
}

bool HasNoise(const CapacitorInstance& capacitor, bool stepped) {
  if (capacitor.details->noiseless) return false;
  if (stepped) return capacitor.details->rpar || capacitor.details->rser || capacitor.details->rlshunt != 0;
  return capacitor.parallelConductance != 0 || capacitor.SeriesResistance() != 0 ||
         (capacitor.details->rlshunt != 0 && capacitor.details->lser != 0);
}

// All its resistances are at one temperature, so together they make the noise of the real part of its admittance.
void CapacitorNoise(CapacitorModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const CapacitorModel& model, const CapacitorInstance& capacitor) {
    if (!HasNoise(capacitor, circuit.run.IsStepped())) return;
    const Real conductance = Admittance(capacitor, noise.omega).real();
    const Real kelvin = model.InstanceTemperature(capacitor.details->temp, circuit);
    noise.AddSource(capacitor, noise.ThermalNoiseDensity(capacitor.nodes[0], capacitor.nodes[1], conductance, kelvin));
  });
}

Real CapacitorCurrent(const CapacitorInstance& capacitor, const SimCircuit& circuit) {
  return capacitor.hot->companion.CurrentAt(capacitor.hot->stamp.Voltage(circuit));
}

Complex CapacitorAcCurrent(const CapacitorInstance& capacitor, const SimCircuit& circuit) {
  return Admittance(capacitor, circuit.omega) * capacitor.hot->stamp.AcVoltage(circuit);
}

Real RserCurrent(const CapacitorInstance& capacitor, const SimCircuit& circuit) {
  return circuit.states[capacitor.hot->charge].current;
}

Real RserVoltage(const CapacitorInstance& capacitor, const SimCircuit& circuit) {
  return RserCurrent(capacitor, circuit) * capacitor.SeriesResistance();
}

Real RparCurrent(const CapacitorInstance& capacitor, const SimCircuit& circuit) {
  return capacitor.parallelConductance * capacitor.hot->stamp.Voltage(circuit);
}

Real CapacitorEnergy(const CapacitorInstance& capacitor, const SimCircuit& circuit) {
  if (capacitor.hot->capacitance == 0) return 0;
  const auto [charge, current] = circuit.states[capacitor.hot->charge];
  return (Square(charge) / capacitor.hot->capacitance + capacitor.SeriesInductance() * Square(current) +
          capacitor.ParallelCapacitance() * Square(capacitor.hot->stamp.Voltage(circuit))) /
         2;
}

void SetCapacitorSoleBridge(CapacitorInstance& capacitor, int terminal) {
  capacitor.hot->stamp.SetSoleBridgeInto(terminal);
}

}  // namespace

DeviceType CapacitorType() {
  return {
      .kind = DeviceKind::kCapacitor,
      .makeList = CapacitorModels::Make,
      .instanceParams = kCapacitorInstanceParams + CapacitorRatingParams() + MultiplierParams(),
      .modelParams = kCapacitorModelParams + ThermalModelParams(),
      .setup = CapacitorSetup,
      .temperature = CapacitorTemperature,
      .isNonlinear = CapacitorIsNonlinear,
      .load = CapacitorLoad,
      .rhsBesideDiagonals = true,
      .truncError = CapacitorTruncError,
      .truncErrorAfterLoad = true,
      .statesOf = CapacitorStatesOf,
      .acLoad = CapacitorAcLoad,
      .noise = CapacitorNoise,
      .setSoleBridge = SetCapacitorSoleBridge,
      .probes = {{"I", CapacitorCurrent, CapacitorAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{RserCurrent, RserVoltage}, {RparCurrent, TerminalVoltage<1, 2>}},
      .instancePower = CapacitorEnergy,
  };
}

}  // namespace orvane::ORVANE_PRECISION
