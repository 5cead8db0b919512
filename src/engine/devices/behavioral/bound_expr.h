// A behavioral expression tied to the circuit: it fetches its own operands. Each belongs to one instance.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/device.h"
#include "engine/netlist/expression/expr_evaluator.h"

namespace orvane::ORVANE_PRECISION {

class BoundExpr {
 public:
  // An operand that is an unknown of the circuit: a node voltage or a branch current.
  struct Unknown {
    int operand;
    Equation equation;
  };

  struct Use {
    ExprDerivatives derivatives = ExprDerivatives::kNone;
    std::optional<ExprOperand::Kind> variable;  // "x", "freq" or "state", which the device sets.
    const char* place = "expression";           // For messages.
    // With the option optimize=2, outside .ac and .noise: what this expression has in common with others that offer
    // it is computed once for all, in RefreshSharedTemporaries.
    bool offerShared = false;
  };

  // Computes the circuit-wide shared temporaries from the solution: once in each load, before any EvaluateShared.
  static void RefreshSharedTemporaries(SimCircuit& circuit);

  BoundExpr() = default;
  // In a set-up.
  BoundExpr(const BehavioralExpr& expr, const DeviceInstance& owner, SimCircuit& circuit, const Use& use);

  explicit operator bool() const { return bound_; }

  // Takes the currents of other devices. Those change during a load, so a kind calls this in its serialLoad.
  void ReadDeviceCurrents(const SimCircuit& circuit) {
    for (const DeviceCurrent& current : deviceCurrents_) {
      evaluator.Operand(current.operand) = (*current.probe)(*current.instance, circuit);
    }
  }
  void SetVariable(Real value) {
    if (variable_ != kAbsent) evaluator.Operand(variable_) = value;
  }

  Real Evaluate(const SimCircuit& circuit) { return Evaluate(circuit, circuit.solution); }
  Real Evaluate(const SimCircuit& circuit, const std::vector<Real>& solution) {
    for (const auto [operand, equation] : unknowns_) evaluator.Operand(operand) = solution[equation];
    return EvaluateAsSet(circuit);
  }
  // With the unknowns as they stand in the evaluator.
  Real EvaluateAsSet(const SimCircuit& circuit);
  // At the solution, from which the shared temporaries were refreshed.
  Real EvaluateShared(const SimCircuit& circuit);

  // In an accept operation: moves ddt, idt and delay on.
  void Accept(const SimCircuit& circuit);

  const std::vector<Unknown>& Unknowns() const { return unknowns_; }
  size_t OperandCount() const { return operandCount_; }
  bool ReadsTime() const { return time_ != kAbsent; }
  // After evaluator.EvaluateDerivatives().
  Real DerivativeByVariable() const { return variable_ == kAbsent ? 0 : evaluator.Derivative(variable_); }
  Real DerivativeByTime() const { return time_ == kAbsent ? 0 : evaluator.Derivative(time_); }

  ExprEvaluator<Real> evaluator;

 private:
  static constexpr int kAbsent = -1;

  struct DeviceCurrent {
    int operand;
    const DeviceInstance* instance;
    const ProbeSlot* probe;
  };

  void BindCurrent(const ExprOperand& operand, int index, const DeviceInstance& owner, SimCircuit& circuit);
  SharedOffer<Real> OfferTo(SimCircuit& circuit) const;
  // Sets the time and the temperature.
  ExprClock<Real> SetClockOperands(const SimCircuit& circuit);

  bool bound_ = false;
  size_t operandCount_ = 0;
  std::vector<Unknown> unknowns_;
  std::vector<DeviceCurrent> deviceCurrents_;
  int time_ = kAbsent;
  int temperature_ = kAbsent;
  int variable_ = kAbsent;
};

}  // namespace orvane::ORVANE_PRECISION
