#include "engine/core/circuit_solver.h"

#include <algorithm>

#include "engine/core/solution_change.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The conductances that hold a voltage. Between two nodes a larger one would round away what else ties them to ground.
constexpr Real kHoldToGround = 1e10;
constexpr Real kHoldBetweenNodes = 1e6;

// No current flows through it, so it can be firm.
constexpr Real kIslandAnchor = 1;
// At DC the tie alone decides a floating node's voltage, which must not jitter with the rounding. Elsewhere the
// capacitors do, and the tie should not drain them.
constexpr Real kRoundingMarginAtDc = 1e4;
constexpr Real kRoundingMargin = 16;
// A transient's matrix may lack so many of the ties of its nodes in the rounding.
constexpr size_t kMostUnresolvedNodes = 8;

// The instances take their temperature while the set-up has just left their records in this thread's cache: the
// threads that then read the records for their stamps take them over.
SimCircuit& Warmed(SimCircuit& circuit) {
  CallEachKind(circuit, &DeviceType::temperature, circuit);
  return circuit;
}

}  // namespace

CircuitSolver::CircuitSolver(SimCircuit& circuit)
    : circuit(circuit), setup(SetUpCircuit(circuit)), passes(Warmed(circuit)) {
  // A matrix that no pass can share stays on the run's thread, and does not ask.
  if (passes.MostThreads() > 1) {
    circuit.matrix.ShareBlocks(
        {.count = [this] { return passes.LoadThreads(); },
         .run = [this](int jobs, const std::function<void(int)>& job) { passes.RunJobs(jobs, job); },
         .widest = passes.MostThreads(),
         .runWidely = [this](int jobs, const std::function<void(int)>& job) { passes.ShareWidely(jobs, job); },
         .runs = [this] { return passes.JobsInPlace(); }});
  }
  // Each unknown's change, and the lowest unknown that is not finite: see FirstUnsettledUnknown.
  lookAtChange_ = [this](std::span<const int> unknowns) {
    const Real* now = this->circuit.rhs.data();
    const Real* before = this->circuit.solution.data();
    const Real* floors = changeFloors_.data();
    const Real reltol = static_cast<Real>(this->circuit.options.reltol);
    std::array<int, 2> found{kGround, kGround};
    for (const int unknown : unknowns) {
      if (!std::isfinite(now[unknown])) {
        if (found[1] == kGround) found[1] = unknown;
      } else if (found[0] == kGround && HasChanged(now[unknown], before[unknown], floors[unknown], reltol)) {
        found[0] = unknown;
      }
    }
    return found;
  };
  // The lowest unknown that is not finite alone, at an iteration that does not test the change.
  lookAtFiniteness_ = [this](std::span<const int> unknowns) {
    const Real* now = this->circuit.rhs.data();
    for (const int unknown : unknowns) {
      if (!std::isfinite(now[unknown])) return std::array<int, 2>{kGround, unknown};
    }
    return std::array<int, 2>{kGround, kGround};
  };
  circuit.sharing = {.threads = passes.MostThreads(),
                     .run = [this](int jobs, const std::function<void(int)>& job) { passes.ShareWidely(jobs, job); },
                     .jobsInPlace = passes.JobsInPlace(),
                     .runInPlace = [this](int jobs, const std::function<void(int)>& job) { passes.RunJobs(jobs, job); },
                     .visitInPlace = [this](int piece, const auto& visit) { passes.VisitPieceInPlace(piece, visit); }};
  LoadFixedStamps();
}

CircuitSolver::~CircuitSolver() { Finish(); }

void CircuitSolver::StopForExit() {
  Finish();
  passes.DismissThreads();
}

void CircuitSolver::Finish() {
  circuit.matrix.ShareBlocks({});
  circuit.sharing = {};
  const MatrixStatistics statistics = circuit.matrix.Statistics();
  RunFigures& figures = circuit.run.figures;
  figures.unknowns = circuit.unknowns.size() - 1;
  figures.method = circuit.options.method;
  figures.fillins = statistics.fillIns;
  figures.matrixMode = static_cast<MatrixCompilerMode>(statistics.modeInUse);
}

void CircuitSolver::UpdateTemperatures() {
  CallEachKind(circuit, &DeviceType::temperature, circuit);
  LoadFixedStamps();
}

void CircuitSolver::LoadFixedStamps() {
  fixedGainFactor_ = circuit.ControlledSourceFactor();
  circuit.matrix.ClearRealParts();
  passes.LoadFixedStamps();
  circuit.matrix.SaveValues();
  factoredFor_ = {};
}

// The share of the sources changes between solves only.
NewtonResult CircuitSolver::IterateNewton(int mostIterations) {
  return passes.MostThreads() > 1 ? IterateNewtonOn<true>(mostIterations) : IterateNewtonOn<false>(mostIterations);
}

template <bool kSharesMatrix>
inline NewtonResult CircuitSolver::IterateNewtonOn(int mostIterations) {
  FollowGainFactor();
  NewtonResult result;
  while (!result.converged && result.iterations < mostIterations) {
    circuit.run.Poll();
    circuit.newtonIteration = result.iterations;
    result = {.iterations = result.iterations + 1};
    if (!IterateOnce<kSharesMatrix>(result)) break;
  }
  return result;
}

// False when iterating on is of no use.
template <bool kSharesMatrix>
inline bool CircuitSolver::IterateOnce(NewtonResult& result) {
  const bool inTransient = circuit.InMode(kModeTransient);
  PassFindings findings = Load();
  result.troubleInstance = findings.unconverged;
  result.stepRejected = findings.stepRejected && inTransient;
  if (result.stepRejected) return false;
  // The first iteration has nothing but a guess to compare with.
  const bool tests = result.iterations > 1 && findings.unconverged == nullptr;
  if constexpr (kSharesMatrix) {
    if (tests) ChangeFloors();
    if (!Factor(result, circuit.rhs.data(), tests ? &lookAtChange_ : &lookAtFiniteness_)) return false;
  } else {
    if (!Factor(result)) return false;
  }
  circuit.matrix.Solve(circuit.rhs.data());

  bool settled = false;
  if (tests) {
    bool finite = true;
    result.troubleUnknown = kSharesMatrix ? FirstUnsettledUnknownLooked(finite) : FirstUnsettledUnknown(finite);
    if (!finite) return false;
    if (result.troubleUnknown == kGround) {
      findings = passes.TestConvergence();
      result.troubleInstance = findings.unconverged;
      result.stepRejected = findings.stepRejected && inTransient;
      settled = findings.unconverged == nullptr;
    }
  } else {
    result.troubleUnknown = kSharesMatrix ? FirstNonFiniteUnknownLooked() : FirstNonFiniteUnknown(1);
    if (result.troubleUnknown != kGround) return false;
  }
  TakeNewSolution();

  result.converged = settled && circuit.InMode(kModeInitFloat);
  const bool holdsOff = circuit.InMode(kModeInitJunction) || (circuit.InMode(kModeInitFix) && !settled);
  SetPhase(holdsOff ? kModeInitFix : kModeInitFloat);
  return !result.stepRejected;
}

NewtonResult CircuitSolver::SolveLinear() {
  NewtonResult result{.iterations = 1};
  circuit.run.Poll();
  circuit.newtonIteration = 0;
  FollowGainFactor();
  const MatrixKey key{circuit.mode & ~kModePhases, circuit.integrator.ag0};
  if (key == factoredFor_ && !circuit.InMode(kModeTransientOp)) {
    std::ranges::fill(circuit.rhs, 0);
    LoadFor(SimCircuit::LoadsFor::kRightHandSide);
    AddSeriesStimulus();
    LoadUnresolvedNodeHolds();
  } else {
    factoredFor_ = {};
    if (!LoadAndFactorLinear(result)) return result;
    factoredFor_ = key;
  }
  circuit.matrix.Solve(circuit.rhs.data());
  result.troubleUnknown = FirstNonFiniteUnknown(1);
  if (result.troubleUnknown != kGround) return result;
  TakeNewSolution();

  SetPhase(kModeInitFloat);
  circuit.newtonIteration = 1;
  const PassFindings findings = LoadFor(SimCircuit::LoadsFor::kStates);
  result.troubleInstance = findings.unconverged;
  result.stepRejected = findings.stepRejected && circuit.InMode(kModeTransient);
  result.converged = !result.stepRejected;
  return result;
}

bool CircuitSolver::LoadAndFactorLinear(NewtonResult& result) {
  Load();
  return Factor(result);
}

inline PassFindings CircuitSolver::LoadFor(SimCircuit::LoadsFor part) {
  circuit.loadsFor = part;
  struct Reset {
    SimCircuit& circuit;
    ~Reset() { circuit.loadsFor = SimCircuit::LoadsFor::kAll; }
  } reset{circuit};
  return part == SimCircuit::LoadsFor::kStates ? passes.LoadStates() : passes.LoadDevices();
}

inline PassFindings CircuitSolver::Load() {
  circuit.matrix.BeginRestore();
  passes.RestoreForLoads(circuit.matrix.ElementBytes() + circuit.rhs.size() * sizeof(Real), [&](int part, int parts) {
    circuit.matrix.RestoreValues(part, parts);
    const size_t size = circuit.rhs.size();
    std::fill(circuit.rhs.begin() + size * part / parts, circuit.rhs.begin() + size * (part + 1) / parts, 0);
  });
  const PassFindings findings = passes.LoadDevices();
  if (setup.HasFloatingNodes()) TieFloatingNodes(circuit.InMode(kModeDc) ? kRoundingMarginAtDc : kRoundingMargin);
  if (circuit.steppingGmin != 0) LoadSteppingGmin();
  if (circuit.InMode(kModeDc)) LoadHintsAndInitialConditions();
  AddSeriesStimulus();
  return findings;
}

void CircuitSolver::AddSeriesVoltage() {
  if (!circuit.InMode(kModeTransient)) return;
  circuit.rhs[circuit.seriesStimulus.branch] += circuit.seriesStimulus.voltage(circuit.time);
}

void CircuitSolver::LoadSteppingGmin() {
  for (const auto& [node, diagonal] : setup.nodes) {
    diagonal->real += circuit.steppingGmin;
    if (!steppingTargets.empty()) circuit.rhs[node] += circuit.steppingGmin * steppingTargets[node];
  }
}

void CircuitSolver::LoadHintsAndInitialConditions() {
  // A transient starts from its .ic voltages. To the other analyses they are a hint, as the nodesets are.
  const bool takesHints = !setup.isLinear && circuit.InMode(kModeInitJunction | kModeInitFix);
  if (takesHints) LoadHeldVoltages(setup.nodesets);
  if (takesHints || circuit.InMode(kModeTransientOp)) LoadHeldVoltages(setup.initialConditions);
}

void CircuitSolver::LoadHeldVoltages(const std::vector<HeldVoltage>& held) {
  WorkerThreadRecord worker{.rhs = circuit.rhs.data()};
  for (const HeldVoltage& entry : held) {
    const Real conductance = entry.reference == kGround ? kHoldToGround : kHoldBetweenNodes;
    entry.stamp.AddNorton(worker, conductance, -conductance * entry.voltage * circuit.sourceFactor);
  }
}

// By gmin, unless that would be lost in rounding beside what else meets at the node. In a transient, a part that only
// capacitors join to the rest, perhaps with current sources, needs no tie: their charge holds it. A tie would only
// form, with an inductor in series, a mode of femtoseconds that no step can follow; one that grows with the conductance
// of the capacitors would even drive a current that grows as the step shrinks.
void CircuitSolver::TieFloatingNodes(Real roundingMargin) {
  const auto tie = [&](MatrixElement* diagonal) {
    const Real rounding = std::numeric_limits<Real>::epsilon() * MaxMagnitude(diagonal->real, diagonal->imag());
    diagonal->real += Max(circuit.options.gmin, roundingMargin * rounding);
  };
  for (MatrixElement* diagonal : setup.floatingNodes) tie(diagonal);
  const bool heldByCharge = circuit.ChargeHoldsFloatingParts();
  for (MatrixElement* diagonal : setup.capacitiveFloatingNodes) {
    if (!heldByCharge || diagonal->real == 0) tie(diagonal);
  }
  for (MatrixElement* diagonal : setup.islandAnchors) diagonal->real += kIslandAnchor;
}

bool CircuitSolver::Factor(NewtonResult& result, Real* solveInto, const SolutionLook* look) {
  unresolvedNodes_.clear();
  if (circuit.matrix.Factor(solveInto, look) || HoldUnresolvedNodes()) return true;
  result.singular = true;
  result.troubleInstance = nullptr;
  result.troubleUnknown = circuit.matrix.SingularPosition().column;
  return false;
}

// At a short step of a transient, what ties a node to the rest may be lost beside the conductance of a large capacitor
// that it shares with another node: an inductor's h/L, or a leak. The two rows are then the same but for their sign,
// and the voltage that the pair shares is not in the stamped numbers at all, in either form of the inductor. Such a
// node keeps the voltage that it had when the time point was first tried, through the rounding of its diagonal: as
// little as a capacitance of the rounding of the node's would do, and the same in every iteration, so that the
// iterations can settle.
bool CircuitSolver::HoldUnresolvedNodes() {
  if (!circuit.InMode(kModeTransient) || circuit.InMode(kModeDc)) return false;
  const std::pair point{circuit.time, circuit.integrator.step};
  if (point != heldPoint_) {
    heldPoint_ = point;
    heldVoltages_.clear();
  }
  while (unresolvedNodes_.size() < kMostUnresolvedNodes) {
    const Equation unknown = circuit.matrix.SingularPosition().column;
    const auto node = std::ranges::find(setup.nodes, unknown, &CircuitSetup::NodeDiagonal::node);
    if (node == setup.nodes.end() ||
        std::ranges::find(unresolvedNodes_, unknown, &UnresolvedNode::node) != unresolvedNodes_.end()) {
      return false;
    }
    const Real conductance = kRoundingMargin * std::numeric_limits<Real>::epsilon() * std::abs(node->element->real);
    if (conductance == 0) return false;
    auto held = std::ranges::find(heldVoltages_, unknown, &UnresolvedNode::node);
    if (held == heldVoltages_.end()) held = heldVoltages_.insert(held, {unknown, circuit.solution[unknown]});
    node->element->real += conductance;
    unresolvedNodes_.push_back({unknown, conductance * held->value});
    if (circuit.matrix.Factor()) {
      LoadUnresolvedNodeHolds();
      return true;
    }
  }
  return false;
}

void CircuitSolver::LoadUnresolvedNodeHolds() {
  for (const UnresolvedNode& held : unresolvedNodes_) circuit.rhs[held.node] += held.value;
}

// The same walk tells whether the new solution is finite: a value that is not would pass the test of its change, for
// it compares false. So that the fault is told at the first such unknown, those after an unsettled one are looked at
// too.
Equation CircuitSolver::FirstUnsettledUnknownLooked(bool& finite) {
  // Where the matrix's threads looked at the unknowns that they solved: the same finding, merged.
  if (const std::optional<std::array<int, 2>> found = circuit.matrix.LookedAt();
      found && circuit.matrix.Size() + 1 == circuit.unknowns.size()) {
    finite = (*found)[1] == kGround;
    return finite ? (*found)[0] : (*found)[1];
  }
  return FirstUnsettledUnknown(finite);
}

// Where the matrix's threads looked at the unknowns that they solved, the run's thread need not read them all: their
// lines lie in the caches of those threads.
Equation CircuitSolver::FirstNonFiniteUnknownLooked() const {
  if (const std::optional<std::array<int, 2>> found = circuit.matrix.LookedAt();
      found && circuit.matrix.Size() + 1 == circuit.unknowns.size()) {
    return (*found)[1];
  }
  return FirstNonFiniteUnknown(1);
}

Equation CircuitSolver::FirstUnsettledUnknown(bool& finite) {
  Equation looked = 0;
  bool lookedFinite = true;
  const Equation unsettled =
      FirstChangedUnknown(circuit.rhs.data(), circuit.solution.data(), ChangeFloors(),
                          static_cast<Real>(circuit.options.reltol), circuit.unknowns.size(), looked, lookedFinite);
  if (!lookedFinite) {
    finite = false;
    return FirstNonFiniteUnknown(1);
  }
  if (unsettled == kGround) return kGround;
  const Equation nonFinite = FirstNonFiniteUnknown(looked);
  finite = nonFinite == kGround;
  return finite ? unsettled : nonFinite;
}

inline const Real* CircuitSolver::ChangeFloors() {
  const RunOptions& options = circuit.options;
  const Unknowns& unknowns = circuit.unknowns;
  const std::pair<Real, Real> tolerances{options.vntol, options.abstol};
  if (changeFloors_.size() != static_cast<size_t>(unknowns.size()) || tolerances != floorsFor_) [[unlikely]] {
    floorsFor_ = tolerances;
    changeFloors_.resize(unknowns.size());
    for (Equation unknown = 0; unknown < unknowns.size(); ++unknown) {
      changeFloors_[unknown] = unknowns.IsBranch(unknown) ? tolerances.second : tolerances.first;
    }
  }
  return changeFloors_.data();
}

// The ground's value, which no equation sets, is not looked at.
Equation CircuitSolver::FirstNonFiniteUnknown(Equation from) const {
  const auto found = std::ranges::find_if_not(circuit.rhs.begin() + from, circuit.rhs.end(),
                                              [](Real value) { return std::isfinite(value); });
  return found == circuit.rhs.end() ? kGround : static_cast<Equation>(found - circuit.rhs.begin());
}

inline void CircuitSolver::TakeNewSolution() {
  circuit.solution.swap(circuit.rhs);
  // The right-hand side holds the iteration's start, which the next loads clear first.
  if (keepStart_) [[unlikely]] circuit.rhs.swap(*std::exchange(keepStart_, nullptr));
  ++circuit.run.figures.iterations;
  if (watchIteration) watchIteration();
}

void CircuitSolver::FactorSmallSignal(Real frequency) {
  circuit.run.Poll();
  circuit.omega = 2 * kPi * frequency;
  circuit.matrix.Clear();
  circuit.acRhs.Zero(circuit.unknowns.size());
  CallEachKind(circuit, &DeviceType::acLoad, circuit);
  TieFloatingNodes(kRoundingMargin);
  if (!circuit.matrix.FactorComplex()) FailSingular(circuit.matrix.SingularPosition().column);
}

std::string CircuitSolver::DescribeTrouble(const NewtonResult& result, bool withNode) const {
  if (const DeviceInstance* instance = result.troubleInstance) {
    std::string text = Format("trouble with instance \"%s\"", instance->DisplayName());
    const auto node = std::ranges::find_if(
        instance->nodes, [&](Equation n) { return n != kNoTerminal && n != kGround && !circuit.unknowns.IsBranch(n); });
    if (withNode && node != instance->nodes.end()) AppendFormat(text, " at %s", circuit.unknowns.Describe(*node));
    return text;
  }
  return Format(result.singular ? "the matrix is singular at %s" : "trouble with %s",
                circuit.unknowns.Describe(result.troubleUnknown));
}

void CircuitSolver::FailSingular(Equation unknown) const {
  if (!setup.voltageLoop.empty()) {
    FatalError("Voltage sources and ideal inductors form a loop: %s.\nAdd some series resistance.", setup.voltageLoop);
  }
  FatalError("Matrix is singular: check %s.", circuit.unknowns.Describe(unknown));
}

}  // namespace orvane::ORVANE_PRECISION
