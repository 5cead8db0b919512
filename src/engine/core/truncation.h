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

// The estimate of charges, with what the step and the tolerances give read once, for a pass over many of them.
class ChargeTruncation {
 public:
  ChargeTruncation(const SimCircuit& circuit, const ChargeTolerances& tolerances)
      : present_(circuit.states.Points()[0]),
        previous_(circuit.states.Points()[1]),
        older_(circuit.states.Points()[2]),
        oldest_(circuit.states.Points()[3]),
        weight0_(circuit.integrator.errorWeights[0]),
        weight1_(circuit.integrator.errorWeights[1]),
        weight2_(circuit.integrator.errorWeights[2]),
        inverseStep_(circuit.integrator.inverseStep),
        trtol_(circuit.options.trtol),
        firstOrder_(circuit.integrator.order == 1),
        integrator_(circuit.integrator),
        tolerances_(tolerances) {}

  // `state` is a reference into the circuit's states. The step is never asked to fall below `floor`. `resolution`
  // gives the tolerances' resolution; it is asked only of an error that the tolerance does not allow.
  template <std::invocable Resolution>
  void operator()(const Charge& state, WorkerThreadRecord& worker, Real floor, Resolution resolution) const {
    Estimate(reinterpret_cast<const std::byte*>(&state) - present_, worker, floor, resolution);
  }
  void operator()(const Charge& state, WorkerThreadRecord& worker, Real floor = 0) const {
    (*this)(state, worker, floor, [&] { return tolerances_.resolution; });
  }
  void operator()(StateSlot<Charge> slot, WorkerThreadRecord& worker) const {
    Estimate(slot.offset, worker, 0, [&] { return tolerances_.resolution; });
  }

 private:
  template <std::invocable Resolution>
  void Estimate(std::size_t offset, WorkerThreadRecord& worker, Real floor, Resolution resolution) const {
    const Charge& state = At(present_, offset);
    const Charge& previous = At(previous_, offset);
    const auto term = [&](Real weight, const Charge& point) { return weight * (point.charge - previous.charge); };
    const Real error =
        std::abs(term(weight0_, state) + term(weight1_, At(older_, offset)) + term(weight2_, At(oldest_, offset)));

    const Real ofCurrent = tolerances_.relative * MaxMagnitude(state.current, previous.current) + tolerances_.current;
    const Real charge = Max(MaxMagnitude(state.charge, previous.charge), tolerances_.charge);
    const Real tolerance = trtol_ * Max(ofCurrent, tolerances_.relative * charge * inverseStep_);

    // The error goes with the step to the power of the order. Most charges allow more than is asked already, which
    // shows without a division or a root.
    const Real growth = worker.findings.stepLimit * inverseStep_;
    if (!(error * (firstOrder_ ? growth : Square(growth)) > tolerance)) [[likely]] return;
    const Real noise = (std::abs(weight0_) + std::abs(weight1_) + std::abs(weight2_)) * resolution();
    if (error <= noise) return;
    const Real ratio = tolerance / error;
    worker.LimitStep(Max(floor, integrator_.step * (firstOrder_ ? ratio : std::sqrt(ratio))));
  }
  static const Charge& At(const std::byte* point, std::size_t offset) {
    return *reinterpret_cast<const Charge*>(point + offset);
  }

  const std::byte* present_;  // The points of the states, by age.
  const std::byte* previous_;
  const std::byte* older_;
  const std::byte* oldest_;
  Real weight0_;  // Of the error.
  Real weight1_;
  Real weight2_;
  Real inverseStep_;
  Real trtol_;
  bool firstOrder_;
  const Integrator& integrator_;
  ChargeTolerances tolerances_;
};

template <std::invocable Resolution>
void TruncationTimestep(const Charge& state, const SimCircuit& circuit, WorkerThreadRecord& worker,
                        const ChargeTolerances& tolerances, Real floor, Resolution resolution) {
  ChargeTruncation(circuit, tolerances)(state, worker, floor, resolution);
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
