// The analyses of the linearised circuit. Each starts where LineariseAtOperatingPoint has left it.
#pragma once

#include "engine/core/circuit_solver.h"
#include "engine/output/run_output.h"

namespace orvane::ORVANE_PRECISION {

void RunSmallSignal(CircuitSolver& solver, const AcJob& job, RunOutput& output);
void RunSmallSignal(CircuitSolver& solver, const NoiseJob& job, RunOutput& output);
void RunSmallSignal(CircuitSolver& solver, const TransferFunctionJob& job, RunOutput& output);

}  // namespace orvane::ORVANE_PRECISION
