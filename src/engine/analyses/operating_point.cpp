/*
 * Searches for the DC solution, first by plain Newton iteration and then by up to three aids in
 * turn. Each aid makes the circuit easier and follows its solution; TryAid then restores the true
 * circuit and iterates once more from where the aid arrived. Gmin and source stepping share
 * Continue, which adapts its stride to success and failure. The attempts share the circuit's
 * solution, states, gmin and source factor, and `last_` keeps the latest outcome for the error
 * message.
 */
#include "engine/analyses/operating_point.h"

#include <algorithm>

#include "engine/analyses/pseudo_transient.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr int kMostStrides = 2000;
constexpr int kMostPseudoTransientSteps = 20000;
constexpr Real kFirstSteppingGmin = 1e-2;  // S
constexpr Real kLeastSourceStride = 1e-7;

class OperatingPointSearch {
 public:
  explicit OperatingPointSearch(CircuitSolver& solver)
      : solver_(solver), circuit_(solver.circuit), options_(solver.circuit.options) {}

  void Run() {
    // A linear circuit gets a single attempt, as the aids are meant for nonlinear devices.
    if (solver_.setup.isLinear) {
      if (!SolveFromScratch()) Fail();
      return;
    }
    if (!options_.noopiter && IterateDirectly()) return;
    // This runs also when noopiter skipped the direct attempt, so the aids start with the flags
    // cleared either way.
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

  void StartFromScratch() {
    circuit_.states.Reset();
    std::ranges::fill(circuit_.solution, 0);
    for (const auto* hints : {&solver_.setup.nodesets, &solver_.setup.initialConditions}) {
      // The source factor scales the hints, so a caller that ramps the sources has to set it
      // before starting from scratch.
      for (const HeldVoltage& hint : *hints) hint.ApplyTo(circuit_.solution, circuit_.sourceFactor);
    }
    solver_.SetPhase(kModeInitJunction);
  }

  bool SolveFromScratch() {
    StartFromScratch();
    return Solve(options_.itl1);
  }

  bool Solve(int mostIterations) {
    last_ = solver_.Iterate(mostIterations);
    return last_.converged;
  }

  // The answer counts only when Newton's method converges on the true circuit, with the aid taken away.
  bool TryAid(const char* name, bool (OperatingPointSearch::*aid)()) {
    circuit_.log.Printf("%s started.\n", name);
    aidName_ = name;
    circuit_.run.ShowStatus(name);
    const bool arrived = (this->*aid)();
    // Both are put back even when the aid failed, or the next aid would start on a deformed
    // circuit.
    SetSteppingGmin(0);
    circuit_.sourceFactor = 1;
    // This continues from the solution that the aid left, not from zero.
    const bool found = arrived && Solve(options_.itl1);
    circuit_.log.Printf(found ? "%s succeeded in finding the operating point.\n" : "%s failed.\n", name);
    return found;
  }

  void SetSteppingGmin(Real conductance) {
    circuit_.steppingGmin = conductance;
    // Stepping can raise gmin above the option but not lower it; a conductance of 0 gives the
    // option's value back.
    circuit_.gmin = Max(options_.gmin, conductance);
  }

  void ShowProgress(Real share) {
    if (circuit_.run.StatusIsDue()) circuit_.run.ShowStatus(Format("%s: %.1f%%", aidName_, 100 * share));
  }

  // Follows the solution while deform(0) turns into deform(1), from the present one for 0.
  bool Continue(const std::function<void(Real)>& deform, Real stride, Real leastStride) {
    Checkpoint solved(circuit_);
    Real reached = 0;
    for (int step = 0; step < kMostStrides && reached < 1 && stride >= leastStride; ++step) {
      // Clipping makes the last target exactly 1, which the comparison at the end relies on.
      const Real target = Min(1, reached + stride);
      deform(target);
      if (Solve(options_.itl2)) {
        reached = target;
        solved = Checkpoint(circuit_);
        if (last_.iterations <= kFewIterations) stride *= 1.5;
      } else {
        // A failed iteration leaves a useless solution behind, so the next try starts from the
        // last one that converged.
        solved.Restore(circuit_);
        // A quarter of the distance really tried, which clipping may have shortened: from 0.9 with
        // a stride of 0.4 the target is 1, and failure there gives 0.025.
        stride = (target - reached) / 4;
      }
      ShowProgress(reached);
    }
    return reached == 1;
  }

  bool StepGmin() {
    Real first = kFirstSteppingGmin;
    for (SetSteppingGmin(first); !SolveFromScratch(); SetSteppingGmin(first)) {
      // Each failure makes the start 100 times more conductive, from 1e-2 to 1 to 100 S, until
      // gmax is passed.
      first *= 100;
      if (first > options_.gmax) return false;
    }
    const Real decades = std::log10(first / kNegligibleSteppingGmin);
    // The share counts decades, not siemens: 0 gives `first`, 1 gives the negligible conductance,
    // and equal strides divide gmin by equal factors.
    const auto deform = [&](Real share) { SetSteppingGmin(first * std::pow(Real{10}, -share * decades)); };
    // The least stride is given in decades and becomes a share here. Over 10 decades, 25 steps
    // mean a first stride of 0.04, or 0.4 decades.
    return Continue(deform, Real{1} / options_.gminsteps, options_.mindeltagmin / decades);
  }

  bool StepSources() {
    const auto deform = [&](Real share) { circuit_.sourceFactor = share; };
    // The sources have to be off before the first solution, which is the starting point that
    // Continue expects.
    deform(0);
    return SolveFromScratch() && Continue(deform, Real{1} / options_.srcsteps, kLeastSourceStride);
  }

  bool RunPseudoTransient() {
    circuit_.sourceFactor = 0;
    StartFromScratch();
    last_ = SolveByPseudoTransient(solver_, options_.ptrantau, kMostPseudoTransientSteps);
    return last_.converged;
  }

  [[noreturn]] void Fail() const {
    // A singular matrix is reported first, since it can be traced to an unknown.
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
  // Either option, when not zero, counts as resistance in the sources, and a loop of them is then
  // let through.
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
  // The phase has to be set before the load, which evaluates the devices in it.
  solver.SetPhase(kModeInitSmallSignal);
  solver.LoadStates();
}

}  // namespace orvane::ORVANE_PRECISION
