// Finds the DC solution: by Newton's method, and when that fails with the help of three aids.
#pragma once

#include "engine/core/circuit_solver.h"

namespace orvane::ORVANE_PRECISION {

// Solves from scratch in `mode`, one of the DC modes with its options, or ends the run naming the culprit.
void FindOperatingPoint(CircuitSolver& solver, unsigned mode);

// Finds the operating point and has the devices keep their small-signal values there.
void LineariseAtOperatingPoint(CircuitSolver& solver);

}  // namespace orvane::ORVANE_PRECISION
