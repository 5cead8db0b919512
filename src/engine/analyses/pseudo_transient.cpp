/*
 * Marches the circuit through a pseudo time until its node capacitors carry almost nothing, then
 * solves the true circuit from there. Each converged step becomes the checkpoint to which a failed
 * one returns.
 */
#include "engine/analyses/pseudo_transient.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kNodeCapacitance = 1e-6;  // F
constexpr Real kFirstStep = 1e-8;        // s
constexpr Real kLeastStep = 1e-16;       // s
constexpr Real kLeastRiseSteps = 50;

// The backward Euler formula damps all ringing, and its step grows until the capacitors no longer show.
NewtonResult Settle(CircuitSolver& solver, Real riseTime, int mostSteps) {
  SimCircuit& circuit = solver.circuit;
  solver.passes.FinishBeforeLoads();  // The checkpoint reads the states.
  Checkpoint solved(circuit);
  NewtonResult result;
  Real time = 0;
  Real step = kFirstStep;
  for (int attempt = 0; attempt < mostSteps && step > kLeastStep; ++attempt) {
    if (time < riseTime) step = Min(step, riseTime / kLeastRiseSteps);
    circuit.sourceFactor = time + step < riseTime ? (time + step) / riseTime : 1;
    // A capacitor's backward Euler step is a conductance C/step towards the last solution: 1e-6 F
    // over 1e-8 s is 100 S.
    circuit.steppingGmin = kNodeCapacitance / step;
    solver.steppingTargets = circuit.solution;
    result = solver.Iterate(circuit.options.itl2);
    if (result.stepRejected) return result;
    if (!result) {
      // The failed iterate must not become the next target. Nine failures in a row from 1e-8 s
      // pass the least step.
      solved.Restore(circuit);
      step /= 8;
      continue;
    }
    // This needs a step above 1e6 s, 47 doublings from the first.
    if (circuit.sourceFactor == 1 && circuit.steppingGmin < kNegligibleSteppingGmin) return result;
    solved = Checkpoint(circuit);
    time += step;
    step *= result.iterations <= kFewIterations ? 2 : 1.1;
  }
  // The last step may have converged with the capacitors still showing.
  result.converged = false;
  return result;
}

}  // namespace

NewtonResult SolveByPseudoTransient(CircuitSolver& solver, Real riseTime, int mostSteps) {
  const NewtonResult settled = Settle(solver, riseTime, mostSteps);
  // Reset after failure too, so that later solves see the true circuit.
  solver.circuit.sourceFactor = 1;
  solver.circuit.steppingGmin = 0;
  solver.steppingTargets.clear();
  return settled ? solver.Iterate(solver.circuit.options.itl1) : settled;
}

}  // namespace orvane::ORVANE_PRECISION
