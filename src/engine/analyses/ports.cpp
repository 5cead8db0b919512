/*
 * Resolves a source, a resistor or a pair of nodes to a port, applies a unit stimulus there and
 * reads voltage, current, gain and impedance from the solution. A port with a branch equation is
 * driven and read through it, any other through its two nodes. Drive and SolveAdjoint solve with
 * the matrix as it stands, so it has to be factored beforehand.
 */
#include "engine/analyses/ports.h"

namespace orvane::ORVANE_PRECISION {

Port Port::OfElement(const SimCircuit& circuit, std::string_view name, std::string_view card) {
  const DeviceInstance* instance = circuit.devices.FindInstance(name);
  // An instance whose m is 0 is treated as if it did not exist.
  if (instance == nullptr || instance->m == 0) FatalError("%s: Unknown element \"%s\"", card, FormatInstanceName(name));
  const DeviceType& type = *instance->model->type;
  if (!type.smallSignalPort) FatalError("%s: %s is not an independent source", card, instance->DisplayName());
  return Port(type.smallSignalPort(*instance));
}

Port Port::OfOutput(const SimCircuit& circuit, const OutputProbe& probe, std::string_view card) {
  if (probe.isCurrent) {
    const Port port = OfElement(circuit, probe.name, card);
    if (!port.HasBranch()) FatalError("%s: %s is not a voltage source", card, FormatInstanceName(probe.name));
    return port;
  }
  const auto find = [&](const std::string& name) {
    const std::optional<Equation> node = circuit.FindNode(name);
    if (!node) FatalError("%s: Unknown node \"%s\"", card, name);
    return *node;
  };
  return Port({.positive = find(probe.name), .negative = find(probe.reference)});
}

Real Port::ResistanceOr(Real otherwise) const {
  return port_.resistance > 0 && port_.resistance < kInfinity ? port_.resistance : otherwise;
}

void Port::PutGroundAtNegative() {
  // A port with a branch is left alone, because its current is counted in the direction of the
  // source.
  if (port_.positive == kGround && !HasBranch()) std::swap(port_.positive, port_.negative);
}

// `amount` in the equations that Reading looks at.
ComplexVector Port::Stimulus(const SimCircuit& circuit, Real amount) const {
  ComplexVector vector;
  vector.Zero(circuit.unknowns.size());
  if (HasBranch()) {
    vector.Add(port_.branch, amount);
  } else {
    vector.AddCurrent(port_.negative, port_.positive, amount);
  }
  return vector;
}

ComplexVector Port::Drive(SimCircuit& circuit) const {
  ComplexVector vector = Stimulus(circuit, UnitDrive());
  circuit.matrix.SolveComplex(vector.real.data(), vector.imag.data());
  return vector;
}

ComplexVector Port::SolveAdjoint(SimCircuit& circuit) const {
  // The amount is 1 even for a Norton drive; Gain applies the unit drive of the stimulated port
  // afterwards.
  ComplexVector vector = Stimulus(circuit, 1);
  circuit.matrix.SolveComplexTransposed(vector.real.data(), vector.imag.data());
  return vector;
}

Complex Port::Current(const ComplexVector& solution, bool driven) const {
  if (HasBranch()) return -solution[port_.branch];
  // What the port's own resistance takes is subtracted. A 1 V source with 50 ohms and no branch
  // drives 0.02 A; at a port voltage of 0.5 V, 0.01 A is left for the circuit.
  return (driven ? UnitDrive() : 0) - Voltage(solution) * (1 / port_.resistance);
}

Complex Port::Reading(const ComplexVector& solution) const {
  return HasBranch() ? solution[port_.branch] : Voltage(solution);
}

Complex Port::Gain(const ComplexVector& adjoint) const { return Reading(adjoint) * UnitDrive(); }

Complex Port::Impedance(const ComplexVector& solution) const {
  // A voltage source applies 1 V, so the impedance is the inverse of the current; otherwise 1 A
  // flows and the voltage is the impedance itself.
  return port_.isVoltageSource ? FiniteRatio(1, Current(solution, true)) : Voltage(solution);
}

Complex FiniteRatio(Complex a, Complex b) {
  constexpr Real kHuge = 1e20;
  if (b != Complex{}) return a / b;
  // 0/0 counts as 0, so a quantity that is absent altogether does not show up as huge.
  return a == Complex{} ? 0 : kHuge;
}

}  // namespace orvane::ORVANE_PRECISION
