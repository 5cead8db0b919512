// The transient analysis.
#pragma once

#include "engine/core/circuit_solver.h"
#include "engine/output/run_output.h"

namespace orvane::ORVANE_PRECISION {

// Puts the circuit in its state at time 0: the operating point, or with "uic" the initial conditions.
void FindTransientStart(CircuitSolver& solver, const TransientJob& job);

// Goes on from there to the stop time.
void RunTransient(CircuitSolver& solver, const TransientJob& job, RunOutput& output);

}  // namespace orvane::ORVANE_PRECISION
