/*
 * Runs the frequency sweeps and the transfer function on the linearised circuit. At a frequency
 * the matrix is factored once, and the solves that follow share its factors: one for the node
 * responses, an adjoint one for noise, or one from each port for the transfer function. The
 * results go to a plot as rows whose order must match the names that its request declared, so
 * names and values are put together in the same order.
 */
#include "engine/analyses/small_signal.h"

#include <algorithm>

#include "engine/analyses/network_parameters.h"
#include "engine/analyses/plot.h"
#include "engine/core/noise_record.h"
#include "foundation/numbers.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The frequencies must not be empty. A sweep that touches 0 Hz gets a linear axis whatever its
// scale, since zero has no logarithm. A single frequency counts as forward.
PlotRequest FrequencyPlotRequest(const SimCircuit& circuit, PlotKind kind, SweepScale scale,
                                 const std::vector<double>& frequencies) {
  PlotRequest request = MakePlotRequest(circuit, kind);
  request.direction = frequencies.back() < frequencies.front() ? PlotDirection::kReverse : PlotDirection::kForward;
  const bool linear = scale == SweepScale::kLinear || std::ranges::min(frequencies) <= 0;
  request.scale = linear ? PlotScale::kLinear : PlotScale::kLog;
  request.singleFrequency = frequencies.size() == 1;
  return request;
}

// Leaves the matrix factored at this frequency, which the solves after it rely on.
void GoToFrequency(CircuitSolver& solver, std::string_view analysis, double frequency) {
  SimRun& run = solver.circuit.run;
  if (run.StatusIsDue()) run.ShowStatus(Format("%s: frequency = %s", analysis, FormatNumber(frequency, "Hz")));
  solver.FactorSmallSignal(frequency);
}

bool HasStimulus(const ComplexVector& rhs) {
  const auto nonzero = [](Real value) { return value != 0; };
  return std::ranges::any_of(rhs.real, nonzero) || std::ranges::any_of(rhs.imag, nonzero);
}

// The gain, each source's share, and the totals at the output and referred to the input. `names` is optional.
std::vector<Real> NoiseAt(CircuitSolver& solver, const Port& input, const Port& output, double frequency,
                          std::vector<std::string>* names) {
  SimCircuit& circuit = solver.circuit;
  GoToFrequency(solver, "Noise Analysis", frequency);
  // One adjoint solve gives the transfer from anywhere in the circuit to the output, so the noise
  // sources need no solve of their own.
  const ComplexVector adjoint = output.SolveAdjoint(circuit);
  if (names) names->push_back("gain");
  NoiseRecord noise(adjoint, frequency, names);
  CallEachKind(circuit, &DeviceType::noise, circuit, noise);
  if (names) names->insert(names->end(), {"onoise", "inoise"});

  const Real gain = std::abs(input.Gain(adjoint));
  // Powers add, not amplitudes: sources that give 3 and 4 nV at the output total 5 nV.
  const Real outputNoise = std::sqrt(noise.TotalDensity());
  std::vector<Real> values = {gain};
  values.insert(values.end(), noise.Amplitudes().begin(), noise.Amplitudes().end());
  // Dividing by the gain refers the noise to the input: 10 nV at the output with a gain of 5 is 2
  // nV there.
  values.insert(values.end(), {outputNoise, FiniteRatio(outputNoise, gain).real()});
  return values;
}

std::string OutputLabel(const OutputProbe& probe) {
  if (probe.isCurrent) return Format("I(%s)", probe.name);
  return probe.reference == "0" ? Format("V(%s)", probe.name) : Format("V(%s,%s)", probe.name, probe.reference);
}

}  // namespace

void RunSmallSignal(CircuitSolver& solver, const AcJob& job, RunOutput& output) {
  SimCircuit& circuit = solver.circuit;
  const int size = circuit.unknowns.size();
  const std::vector<double> frequencies = SweepFrequencies(job.frequencies);
  std::optional<NetworkParameters> network;
  if (circuit.netlist.network) network.emplace(circuit, *circuit.netlist.network);

  PlotRequest request = FrequencyPlotRequest(circuit, PlotKind::kAc, job.frequencies.scale, frequencies);
  request.variables = CircuitVariables(circuit);
  const std::vector<std::string> networkNames = network ? network->Names() : std::vector<std::string>{};
  AppendVariables(request, networkNames, size);
  Plot plot(output, circuit, request);

  // Network parameters give a result without any AC source, so asking for them silences the notice
  // at the end.
  bool stimulated = network.has_value();
  std::vector<Complex> values;
  for (double frequency : frequencies) {
    GoToFrequency(solver, "AC Analysis", frequency);
    stimulated = stimulated || HasStimulus(circuit.acRhs);
    // The solve works in place, so the right-hand side is copied and stays as it was.
    circuit.acSolution = circuit.acRhs;
    circuit.matrix.SolveComplex(circuit.acSolution.real.data(), circuit.acSolution.imag.data());
    // Cuts off the network values appended at the previous frequency. With 10 unknowns and 4 such
    // values, the row goes back from 14 to 10 before it is filled again.
    values.resize(size);
    for (Equation unknown = 0; unknown < size; ++unknown) values[unknown] = circuit.acSolution[unknown];
    if (network) network->AppendValues(values);
    plot.AddPoint(frequency, values);
  }
  plot.End();
  if (!stimulated)
    circuit.log.Notice("No AC stimulus found: give a voltage or current source a value such as \"AC 1\".\n");
}

void RunSmallSignal(CircuitSolver& solver, const NoiseJob& job, RunOutput& output) {
  SimCircuit& circuit = solver.circuit;
  const Port inputPort = Port::OfElement(circuit, job.source, ".noise");
  const Port outputPort = Port::OfOutput(circuit, job.output, ".noise");
  const std::vector<double> frequencies = SweepFrequencies(job.frequencies);

  std::vector<std::string> names;
  // The plot needs its variable names before it can begin, and only a pass over the devices yields
  // them. The first frequency is therefore computed ahead of the plot, and its values are kept as
  // the first point.
  const std::vector<Real> first = NoiseAt(solver, inputPort, outputPort, frequencies.front(), &names);
  PlotRequest request = FrequencyPlotRequest(circuit, PlotKind::kNoise, job.frequencies.scale, frequencies);
  AppendVariables(request, names);
  request.noiseOutput = job.output.name;
  if (job.output.reference != "0") request.noiseOutputReference = job.output.reference;
  request.noiseInputIsCurrent = !inputPort.IsVoltageDriven();
  Plot plot(output, circuit, request);

  plot.AddPoint(frequencies.front(), first);
  // The first point is already plotted. A sweep of one frequency leaves nothing here.
  for (double frequency : std::span(frequencies).subspan(1)) {
    const std::vector<Real> values = NoiseAt(solver, inputPort, outputPort, frequency, nullptr);
    // A row must fit the names fixed at the first frequency: with 5 noise entries that is 8
    // values, counting the gain and the two totals.
    if (values.size() != names.size()) FatalError("The noise sources of the circuit changed at %g Hz.", frequency);
    plot.AddPoint(frequency, values);
  }
  plot.End();
}

void RunSmallSignal(CircuitSolver& solver, const TransferFunctionJob& job, RunOutput& output) {
  SimCircuit& circuit = solver.circuit;
  const Port inputPort = Port::OfElement(circuit, job.source, ".tf");
  const Port outputPort = Port::OfOutput(circuit, job.output, ".tf");
  // At 0 Hz the reactive terms vanish, so the real parts read below are the whole answer. Both
  // drives use this one factorisation.
  solver.FactorSmallSignal(0);
  // Driving the input yields both the transfer and the input impedance. The output impedance needs
  // a drive of its own from the output port.
  const ComplexVector forward = inputPort.Drive(circuit);
  const ComplexVector reverse = outputPort.Drive(circuit);

  const std::vector<std::string> names = {"Transfer_function", job.source + "#Input_impedance",
                                          "Output_impedance_at_" + OutputLabel(job.output)};
  const std::vector<Real> values = {outputPort.Reading(forward).real(), inputPort.Impedance(forward).real(),
                                    outputPort.Impedance(reverse).real()};
  PlotRequest request = MakePlotRequest(circuit, PlotKind::kTransferFunction);
  AppendVariables(request, names);
  Plot plot(output, circuit, request);
  plot.AddPoint(0, values);
  plot.End();
  // Names and values pair up by index, here as in the plot.
  for (size_t i = 0; i < names.size(); ++i) circuit.log.Printf("%s = %g\n", names[i], values[i]);
}

}  // namespace orvane::ORVANE_PRECISION
