#include "engine/analyses/operating_point.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kMostAidSteps = 2000;
// A solve that took no more was easy, and the next stride may be longer.
constexpr int kFewIterations = 8;

constexpr Real kFirstSteppingGmin = 1e-2;  // S
constexpr Real kLastSteppingGmin = 1e-12;  // S
constexpr Real kLeastSourceStride = 1e-7;
constexpr Real kPseudoCapacitance = 1e-6;  // F, at every node.

// A solution to fall back on.
class Checkpoint {
 public:
  explicit Checkpoint(const SimCircuit& circuit) : solution_(circuit.solution), states_(circuit.states.SavePresent()) {}

  void Restore(SimCircuit& circuit) const {
    circuit.solution = solution_;
    circuit.states.RestorePresent(states_);
  }

 private:
  std::vector<Real> solution_;
  StateHistory::Snapshot states_;
};

class OperatingPointSearch {
 public:
  explicit OperatingPointSearch(CircuitSolver& solver)
      : solver_(solver), circuit_(solver.circuit), options_(solver.circuit.options) {}

  void Run() {
    if (solver_.setup.isLinear) {
      if (!SolveFromScratch()) Fail();
      return;
    }
    if (!options_.noopiter && IterateDirectly()) return;
    CallEachKind(circuit_, &DeviceType::clearOffFlags);
    if (options_.gminsteps > 0 && TryAid("Gmin stepping", &OperatingPointSearch::StepGmin)) return;
    if (options_.srcsteps > 0 && TryAid("Source stepping", &OperatingPointSearch::StepSources)) return;
    if (options_.ptrantau > 0 && TryAid("Pseudo-transient", &OperatingPointSearch::RunPseudoTransient)) return;
    if (last_.iterations == 0 && IterateDirectly()) return;  // Every way was turned off.
    Fail();
  }

 private:
  bool IterateDirectly() {
    circuit_.run.ShowStatus("Operating point: direct Newton iteration");
    if (SolveFromScratch()) return true;
    circuit_.log.Write("Direct Newton iteration failed to find the operating point.\n");
    return false;
  }

  bool SolveFromScratch() {
    circuit_.states.Reset();
    std::ranges::fill(circuit_.solution, 0);
    for (const auto* hints : {&solver_.setup.nodesets, &solver_.setup.initialConditions}) {
      for (const HeldVoltage& hint : *hints) hint.ApplyTo(circuit_.solution, circuit_.sourceFactor);
    }
    return Solve(kModeInitJunction, options_.itl1);
  }

  bool Solve(Mode phase, int mostIterations) {
    solver_.SetPhase(phase);
    last_ = solver_.Iterate(mostIterations);
    return last_.converged;
  }

  // The answer counts only when Newton's method converges on the true circuit, with the aid taken away.
  bool TryAid(const char* name, bool (OperatingPointSearch::*aid)()) {
    circuit_.log.Printf("%s started.\n", name);
    aidName_ = name;
    const bool arrived = (this->*aid)();
    SetSteppingGmin(0);
    circuit_.sourceFactor = 1;
    solver_.steppingTargets.clear();
    const bool found = arrived && Solve(kModeInitFloat, options_.itl1);
    circuit_.log.Printf(found ? "%s succeeded in finding the operating point.\n" : "%s failed.\n", name);
    return found;
  }

  void SetSteppingGmin(Real conductance) {
    circuit_.steppingGmin = conductance;
    circuit_.gmin = Max(options_.gmin, conductance);
  }

  void ShowProgress(Real share) {
    if (circuit_.run.StatusIsDue()) circuit_.run.ShowStatus(Format("%s: %.1f%%", aidName_, 100 * share));
  }

  // Follows the solution while deform(0) turns into deform(1), from the present one for 0.
  bool Continue(const std::function<void(Real)>& deform, Real stride, Real leastStride) {
    Checkpoint solved(circuit_);
    Real reached = 0;
    for (int step = 0; step < kMostAidSteps && reached < 1 && stride >= leastStride; ++step) {
      const Real target = Min(1, reached + stride);
      deform(target);
      if (Solve(kModeInitFloat, options_.itl2)) {
        reached = target;
        solved = Checkpoint(circuit_);
        if (last_.iterations <= kFewIterations) stride *= 1.5;
      } else {
        solved.Restore(circuit_);
        stride = (target - reached) / 4;
      }
      ShowProgress(reached);
    }
    return reached == 1;
  }

  bool StepGmin() {
    Real first = kFirstSteppingGmin;
    for (SetSteppingGmin(first); !SolveFromScratch(); SetSteppingGmin(first)) {
      first *= 100;
      if (first > options_.gmax) return false;
    }
    const Real decades = std::log10(first / kLastSteppingGmin);
    const auto deform = [&](Real share) { SetSteppingGmin(first * std::pow(Real{10}, -share * decades)); };
    return Continue(deform, Real{1} / options_.gminsteps, options_.mindeltagmin / decades);
  }

  bool StepSources() {
    const auto deform = [&](Real share) { circuit_.sourceFactor = share; };
    deform(0);
    return SolveFromScratch() && Continue(deform, Real{1} / options_.srcsteps, kLeastSourceStride);
  }

  // A capacitor hangs on every node while the sources rise within ptrantau. The backward Euler formula damps all
  // ringing, and its step then grows until the capacitors no longer show. Unlike a stepping, this gets across a fold
  // of the solution, as a real circuit does when it snaps over.
  bool RunPseudoTransient() {
    const Real riseTime = options_.ptrantau;
    Real step = 1e-7 * riseTime;
    circuit_.sourceFactor = 0;
    circuit_.steppingGmin = kPseudoCapacitance / step;
    if (!SolveFromScratch()) return false;

    Checkpoint solved(circuit_);
    Real time = 0;
    for (int attempt = 0; attempt < 10 * kMostAidSteps && step > 1e-15 * riseTime; ++attempt) {
      if (time < riseTime) step = Min(step, riseTime / 50);
      circuit_.sourceFactor = Min(1, (time + step) / riseTime);
      circuit_.steppingGmin = kPseudoCapacitance / step;
      solver_.steppingTargets = circuit_.solution;
      if (!Solve(kModeInitFloat, options_.itl2)) {
        solved.Restore(circuit_);
        step /= 8;
        continue;
      }
      if (circuit_.sourceFactor == 1 && circuit_.steppingGmin < kLastSteppingGmin) return true;
      solved = Checkpoint(circuit_);
      time += step;
      step *= last_.iterations <= kFewIterations ? 2 : 1.1;
      ShowProgress(time / (time + riseTime));
    }
    return false;
  }

  [[noreturn]] void Fail() const {
    if (last_.singular) solver_.FailSingular(last_.troubleUnknown);
    FatalError("Could not find the operating point: %s.", solver_.DescribeTrouble(last_));
  }

  CircuitSolver& solver_;
  SimCircuit& circuit_;
  const RunOptions& options_;
  NewtonResult last_;
  const char* aidName_ = "";
};

// Rounding can hide from the matrix that a loop makes it singular.
void RefuseVoltageLoop(const CircuitSolver& solver) {
  const RunOptions& options = solver.circuit.options;
  const bool sourcesHaveResistance = options.thevlim != 0 || options.floatthevlim != 0;
  if (!solver.setup.voltageLoop.empty() && options.topologycheck && !sourcesHaveResistance)
    solver.FailSingular(kGround);
}

}  // namespace

void FindOperatingPoint(CircuitSolver& solver, unsigned mode) {
  RefuseVoltageLoop(solver);
  solver.circuit.mode = mode;
  OperatingPointSearch(solver).Run();
}

void LineariseAtOperatingPoint(CircuitSolver& solver) {
  FindOperatingPoint(solver, kModeDcOp);
  solver.SetPhase(kModeInitSmallSignal);
  solver.LoadStates();
}

}  // namespace orvane::ORVANE_PRECISION
