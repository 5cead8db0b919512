// The expression that lets the time function of a voltage source run, from its beginning, while it is true.
#pragma once

#include "engine/devices/behavioral/bound_expr.h"

namespace orvane::ORVANE_PRECISION {

class SourceTrigger {
 public:
  explicit SourceTrigger(ExpressionPtr expr) : expr_(std::move(expr)) {}

  void Bind(const DeviceInstance& source, SimCircuit& circuit) { condition_ = BoundExpr(*expr_, source, circuit, {}); }

  // For a serialLoad. Returns whether the trigger has changed since the load before.
  bool Update(const SimCircuit& circuit) {
    condition_.ReadDeviceCurrents(circuit);
    const bool before = on_;
    on_ = IsTrue(condition_.Evaluate(circuit));
    if (!wasOn_) startTime_ = circuit.time;
    return on_ != before;
  }

  void Accept(const SimCircuit& circuit) {
    wasOn_ = on_;
    condition_.Accept(circuit);
  }

  bool IsOn() const { return on_; }
  bool ChangesInThisStep() const { return on_ != wasOn_; }
  Real Elapsed(const SimCircuit& circuit) const {
    return on_ && circuit.InMode(kModeTransient) ? circuit.time - startTime_ : 0;
  }

 private:
  ExpressionPtr expr_;
  BoundExpr condition_;
  bool on_ = false;
  bool wasOn_ = false;  // At the last accepted point.
  Real startTime_ = 0;
};

}  // namespace orvane::ORVANE_PRECISION
