#include "engine/devices/behavioral/bound_expr.h"

#include "foundation/text.h"

namespace orvane::ORVANE_PRECISION {
namespace {

ExprClock<Real> ClockOf(const SimCircuit& circuit) {
  const Real time = circuit.InMode(kModeTransient) ? circuit.time : 0;
  return {time, circuit.integrator.order, circuit.options.reltol, circuit.options.vntol};
}

// With the option optimize=0 every use of a subexpression computes it anew.
ExprSharing SharingOf(const RunOptions& options) {
  return options.optimize == 0 ? ExprSharing::kNone : ExprSharing::kEqualSubexpressions;
}

}  // namespace

BoundExpr::BoundExpr(const BehavioralExpr& expr, const DeviceInstance& owner, SimCircuit& circuit, const Use& use)
    : evaluator(expr, use.derivatives, SharingOf(circuit.options)), bound_(true), operandCount_(expr.operands.size()) {
  if (circuit.options.optimize == 0 && evaluator.SharesSubexpressions()) {
    circuit.log.Printf(
        "%s: optimize=0 is not followed for this %s: computing each subexpression anew would make it too large.\n",
        owner.DisplayName(), use.place);
  }
  for (int index = 0; index < std::ssize(expr.operands); ++index) {
    const ExprOperand& operand = expr.operands[index];
    switch (operand.kind) {
      case ExprOperand::Kind::kVoltage: unknowns_.push_back({index, operand.node}); break;
      case ExprOperand::Kind::kCurrent: BindCurrent(operand, index, owner, circuit); break;
      case ExprOperand::Kind::kTime: time_ = index; break;
      case ExprOperand::Kind::kTemp: temperature_ = index; break;
      default:
        if (operand.kind != use.variable) {
          FatalError("%s: Unknown quantity in %s: %s", owner.DisplayName(), use.place, operand.name);
        }
        variable_ = index;
    }
  }
}

// The current of an element that is out of the circuit stays 0.
void BoundExpr::BindCurrent(const ExprOperand& operand, int index, const DeviceInstance& owner, SimCircuit& circuit) {
  const Equation branch = operand.probe == "i" ? circuit.FindBranch(operand.name) : kGround;
  if (branch != kGround) return unknowns_.push_back({index, branch});
  const DeviceInstance* instance = circuit.devices.FindInstance(operand.name);
  if (!instance) {
    if (circuit.IsShortedElement(operand.name)) return;
    FatalError("%s calls unknown device named %s", owner.DisplayName(), operand.Text());
  }
  for (const PowerProbe& probe : instance->model->type->probes) {
    if (!probe.current || !EqualsNoCase(probe.currentName, operand.probe)) continue;
    if (instance->m != 0) deviceCurrents_.push_back({index, instance, &probe.current});
    return;
  }
  FatalError("%s: Unknown device current, %s, called", owner.DisplayName(), operand.Text());
}

Real BoundExpr::EvaluateAsSet(const SimCircuit& circuit) {
  const ExprClock<Real> clock = ClockOf(circuit);
  if (time_ != kAbsent) evaluator.Operand(time_) = clock.time;
  if (temperature_ != kAbsent) evaluator.Operand(temperature_) = circuit.temperature - kZeroCelsius;
  return evaluator.Evaluate(clock);
}

void BoundExpr::Accept(const SimCircuit& circuit) {
  if (!evaluator.HasMemory()) return;
  ReadDeviceCurrents(circuit);
  Evaluate(circuit);
  evaluator.Accept(ClockOf(circuit));
}

}  // namespace orvane::ORVANE_PRECISION
