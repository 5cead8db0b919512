/*
 * Plots the operating point, either as one finished point or as the path that the search took
 * towards it. Both ways start from the same request and open the plot by constructing a Plot. The
 * trace gets its points from a hook on the solver, which has to be set before the search begins.
 */
#include "engine/analyses/op_analysis.h"

#include "engine/analyses/operating_point.h"
#include "engine/analyses/plot.h"
#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {

PlotRequest OperatingPointRequest(const SimCircuit& circuit) {
  PlotRequest request = MakePlotRequest(circuit, PlotKind::kOperatingPoint);
  request.variables = CircuitVariables(circuit);
  return request;
}

void PlotOperatingPoint(SimCircuit& circuit, const PlotRequest& request, RunOutput& output, OpListing listing) {
  Plot plot(output, circuit, request);
  plot.AddPoint(0, circuit.solution);
  if (listing == OpListing::kToLog) {
    // Lists the point just added, so this has to follow AddPoint.
    circuit.log.Printf("       --- Operating Point ---\n\n%s\n", output.ListLastPoint());
    OpTable table(circuit.log);
    CallEachKind(circuit, &DeviceType::printOperatingPoint, circuit, table);
    table.Finish();
  }
  plot.End();
}

void TraceOperatingPoint(CircuitSolver& solver, RunOutput& output) {
  SimCircuit& circuit = solver.circuit;
  PlotRequest request = OperatingPointRequest(circuit);
  request.listsIterations = true;
  Plot plot(output, circuit, request);

  int iteration = 0;
  solver.watchIteration = [&] { plot.AddPoint(++iteration, circuit.solution); };
  try {
    LineariseAtOperatingPoint(solver);
  } catch (const SimulationError&) {
    // Without a single plotted iteration there is nothing to view. The error still goes on to the
    // caller.
    circuit.run.leftIterationsToView = iteration > 0;
    throw;
  }
  solver.watchIteration = nullptr;
  plot.End();
}

}  // namespace orvane::ORVANE_PRECISION
