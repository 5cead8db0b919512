// The places where the small-signal analyses drive a circuit and read its response.
#pragma once

#include "engine/core/sim_circuit.h"

namespace orvane::ORVANE_PRECISION {

class Port {
 public:
  // These end the run when there is no such element or node. `card` is for the message.
  // Of an independent source or a resistor.
  static Port OfElement(const SimCircuit& circuit, std::string_view name, std::string_view card);
  // Between the two nodes, or of the voltage source whose current it is.
  static Port OfOutput(const SimCircuit& circuit, const OutputProbe& probe, std::string_view card);

  bool IsVoltageDriven() const { return port_.isVoltageSource; }
  // Its own resistance, or `otherwise` when it is ideal.
  Real ResistanceOr(Real otherwise) const;
  // Turns a port around whose positive terminal is grounded.
  void PutGroundAtNegative();

  // The solution for a stimulus of 1 V or 1 A here, and none elsewhere. The small-signal matrix is factored.
  ComplexVector Drive(SimCircuit& circuit) const;
  // How the output that this port stands for answers a stimulus in each equation.
  ComplexVector SolveAdjoint(SimCircuit& circuit) const;

  Complex Voltage(const ComplexVector& solution) const { return solution.Between(port_.positive, port_.negative); }
  // Into the rest of the circuit at the positive terminal. `driven`: the solution is that of this port's Drive.
  Complex Current(const ComplexVector& solution, bool driven) const;
  // As an output: the voltage, or the current through the source.
  Complex Reading(const ComplexVector& solution) const;
  // From this port's stimulus to the output of the adjoint solution.
  Complex Gain(const ComplexVector& adjoint) const;
  // What the stimulus sees, the port's own resistance included. `solution` is that of Drive.
  Complex Impedance(const ComplexVector& solution) const;

 private:
  explicit Port(const SmallSignalPort& port) : port_(port) {}

  bool HasBranch() const { return port_.branch != kGround; }
  // A voltage source without a branch is driven as its Norton equivalent.
  Real UnitDrive() const { return port_.isVoltageSource && !HasBranch() ? 1 / port_.resistance : 1; }
  ComplexVector Stimulus(const SimCircuit& circuit, Real amount) const;

  SmallSignalPort port_;
};

// a/b, with a huge value in place of a division by zero: an open port has an impedance that can be plotted.
Complex FiniteRatio(Complex a, Complex b);

}  // namespace orvane::ORVANE_PRECISION
