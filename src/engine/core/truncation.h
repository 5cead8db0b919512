// The time step that the local truncation error of a charge allows. For the truncError operations.
#pragma once

#include <concepts>

#include "engine/core/sim_circuit.h"
#include "engine/core/worker.h"

namespace orvane::ORVANE_PRECISION {

struct ChargeTolerances {
  Real relative;
  Real current;  // A
  Real charge;   // C
  // C: how far rounding in the solution may move the charge at any one point. An error that so little could make up
  // says nothing of the step, and a shorter step would only make it larger.
  Real resolution = 0;
};

// `state` is a reference into the circuit's states. The step is never asked to fall below `floor`. `resolution` gives
// the tolerances' resolution; it is asked only of an error that the tolerance does not allow.
template <std::invocable Resolution>
void TruncationTimestep(const Charge& state, const SimCircuit& circuit, WorkerThreadRecord& worker,
                        const ChargeTolerances& tolerances, Real floor, Resolution resolution) {
  const Integrator& integrator = circuit.integrator;
  const Charge& previous = circuit.states.Previous(state);
  const auto term = [&](int index, const Charge& point) {
    return integrator.errorWeights[index] * (point.charge - previous.charge);
  };
  const Real error = std::abs(term(0, state) + term(1, circuit.states.Previous(state, 2)) +
                              term(2, circuit.states.Previous(state, 3)));

  const Real ofCurrent = tolerances.relative * MaxMagnitude(state.current, previous.current) + tolerances.current;
  const Real charge = Max(MaxMagnitude(state.charge, previous.charge), tolerances.charge);
  const Real tolerance = circuit.options.trtol * Max(ofCurrent, tolerances.relative * charge * integrator.inverseStep);

  // The error goes with the step to the power of the order. Most charges allow more than is asked already, which
  // shows without a division or a root.
  const Real growth = worker.findings.stepLimit * integrator.inverseStep;
  if (!(error * (integrator.order == 1 ? growth : Square(growth)) > tolerance)) return;
  const auto& weights = integrator.errorWeights;
  const Real noise = (std::abs(weights[0]) + std::abs(weights[1]) + std::abs(weights[2])) * resolution();
  if (error <= noise) return;
  const Real ratio = tolerance / error;
  worker.LimitStep(Max(floor, integrator.step * (integrator.order == 1 ? ratio : std::sqrt(ratio))));
}

inline void TruncationTimestep(const Charge& state, const SimCircuit& circuit, WorkerThreadRecord& worker,
                               const ChargeTolerances& tolerances, Real floor = 0) {
  TruncationTimestep(state, circuit, worker, tolerances, floor, [&] { return tolerances.resolution; });
}

// With the run's tolerances.
inline void TruncationTimestep(const Charge& state, const SimCircuit& circuit, WorkerThreadRecord& worker,
                               Real floor = 0, Real resolution = 0) {
  const RunOptions& options = circuit.options;
  TruncationTimestep(state, circuit, worker, {options.reltol, options.abstol, options.chgtol, resolution}, floor);
}

template <std::invocable Resolution>
void TruncationTimestep(const Charge& state, const SimCircuit& circuit, WorkerThreadRecord& worker, Real floor,
                        Resolution resolution) {
  const RunOptions& options = circuit.options;
  TruncationTimestep(state, circuit, worker, {options.reltol, options.abstol, options.chgtol}, floor, resolution);
}

}  // namespace orvane::ORVANE_PRECISION
