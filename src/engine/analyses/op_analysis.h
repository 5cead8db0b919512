// The operating point as a result: its plot, and its listing in the log.
#pragma once

#include "engine/core/circuit_solver.h"
#include "engine/output/run_output.h"

namespace orvane::ORVANE_PRECISION {

enum class OpListing { kNone, kToLog };

// Writes the circuit's present solution as a plot of one point.
void PlotOperatingPoint(SimCircuit& circuit, const PlotRequest& request, RunOutput& output, OpListing listing);
PlotRequest OperatingPointRequest(const SimCircuit& circuit);

// For the option debugop: finds the operating point with each iteration as a point of the plot, which stays when the
// search fails.
void TraceOperatingPoint(CircuitSolver& solver, RunOutput& output);

}  // namespace orvane::ORVANE_PRECISION
