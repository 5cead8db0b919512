// Solves a circuit by letting it settle in a time of its own, with a capacitor at every node. Unlike a stepping, this
// gets across a fold of the solution, as a real circuit does when it snaps over.
#pragma once

#include <vector>

#include "engine/core/circuit_solver.h"

namespace orvane::ORVANE_PRECISION {

// A solution to fall back on.
class Checkpoint {
 public:
  explicit Checkpoint(const SimCircuit& circuit)
      : solution_(circuit.solution), states_(circuit.states.SavePresent()), mode_(circuit.mode) {}

  void Restore(SimCircuit& circuit) const {
    circuit.solution = solution_;
    circuit.states.RestorePresent(states_);
    circuit.mode = mode_;
  }

 private:
  std::vector<Real> solution_;
  StateHistory::Snapshot states_;
  unsigned mode_;
};

// A solve that took no more was easy, and the next stride may be longer.
inline constexpr int kFewIterations = 8;
// A conductance at every node that no longer shows.
inline constexpr Real kNegligibleSteppingGmin = 1e-12;

// Starts from the circuit's solution and phase. The sources rise within `riseTime`, or are on from the start when that
// is 0. The result is that of Newton's method on the true circuit, or of the solve that stood in the way.
NewtonResult SolveByPseudoTransient(CircuitSolver& solver, Real riseTime, int mostSteps);

}  // namespace orvane::ORVANE_PRECISION
