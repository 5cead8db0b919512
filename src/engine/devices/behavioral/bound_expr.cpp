/*
 * Sorts the operands of an expression by where their values come from, then fetches those values
 * and evaluates. The constructor resolves names once into equations, device probes or operand
 * indices, so that a load only copies numbers. Device currents and the device's own variable must
 * be set before an evaluation, which itself fills in the unknowns, the time and the temperature.
 * Expressions that offer their subexpressions to the circuit's pool depend on
 * RefreshSharedTemporaries having run on the same solution before EvaluateShared.
 */
#include "engine/devices/behavioral/bound_expr.h"

#include "foundation/text.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Outside a transient the time reads 0, whatever circuit.time holds. The shared temporaries take
// their time from here too, so they agree with what each expression computes for itself.
ExprClock<Real> ClockOf(const SimCircuit& circuit) {
  const Real time = circuit.InMode(kModeTransient) ? circuit.time : 0;
  return {time, circuit.integrator.order, circuit.options.reltol, circuit.options.vntol};
}

// With the option optimize=0 every use of a subexpression computes it anew.
ExprSharing SharingOf(const RunOptions& options) {
  // Both 1 and 2 share equal subexpressions within one expression; sharing between expressions
  // needs 2 and is decided in the constructor.
  return options.optimize == 0 ? ExprSharing::kNone : ExprSharing::kEqualSubexpressions;
}

}  // namespace

BoundExpr::BoundExpr(const BehavioralExpr& expr, const DeviceInstance& owner, SimCircuit& circuit, const Use& use)
    : bound_(true), operandCount_(expr.operands.size()) {
  for (int index = 0; index < std::ssize(expr.operands); ++index) {
    const ExprOperand& operand = expr.operands[index];
    switch (operand.kind) {
      case ExprOperand::Kind::kVoltage: unknowns_.push_back({index, operand.node}); break;
      case ExprOperand::Kind::kCurrent: BindCurrent(operand, index, owner, circuit); break;
      case ExprOperand::Kind::kTime: time_ = index; break;
      case ExprOperand::Kind::kTemp: temperature_ = index; break;
      default:
        // An empty use.variable compares unequal to every kind, so a device that names no variable
        // refuses whatever reaches this case.
        if (operand.kind != use.variable) {
          FatalError("%s: Unknown quantity in %s: %s", owner.DisplayName(), use.place, operand.name);
        }
        variable_ = index;
    }
  }
  // Must follow the loop above, because OfferTo reads the unknowns, time and temperature indices
  // it collected.
  const bool offer = use.offerShared && circuit.options.optimize == 2 && !circuit.IsSmallSignalRun();
  const SharedOffer<Real> shared = offer ? OfferTo(circuit) : SharedOffer<Real>{};
  evaluator = ExprEvaluator<Real>(expr, use.derivatives, SharingOf(circuit.options), offer ? &shared : nullptr);
  if (circuit.options.optimize == 0 && evaluator.SharesSubexpressions()) {
    circuit.log.Printf(
        "%s: optimize=0 is not followed for this %s: computing each subexpression anew would make it too large.\n",
        owner.DisplayName(), use.place);
  }
}

// The unknowns, the time and the temperature read alike for every element; device currents and the variable not.
SharedOffer<Real> BoundExpr::OfferTo(SimCircuit& circuit) const {
  using Source = SharedTemporaries<Real>::Source;
  SharedTemporaries<Real>& pool = circuit.sharedTemporaries;
  // Operands start as kNone, and those that differ between elements stay so. For V(a), a device
  // current and time, only the first and third entries are filled in.
  SharedOffer<Real> offer = {&pool, std::vector<int>(operandCount_, SharedTemporaries<Real>::kNone), pool.NewUser()};
  for (const auto [operand, equation] : unknowns_) offer.operands[operand] = pool.OfferOperand({.equation = equation});
  if (time_ != kAbsent) offer.operands[time_] = pool.OfferOperand({.kind = Source::Kind::kTime});
  if (temperature_ != kAbsent) offer.operands[temperature_] = pool.OfferOperand({.kind = Source::Kind::kTemp});
  return offer;
}

void BoundExpr::RefreshSharedTemporaries(SimCircuit& circuit) {
  if (circuit.sharedTemporaries.IsEmpty()) return;
  const ExprClock<Real> clock = ClockOf(circuit);
  // The temperature is passed in Celsius, 300.15 K as 27, just as SetClockOperands sets it. The
  // two must stay alike, or shared and private parts of one expression would see different
  // temperatures.
  circuit.sharedTemporaries.Refresh(circuit.solution, clock.time, circuit.temperature - kZeroCelsius);
}

// The current of an element that is out of the circuit stays 0.
void BoundExpr::BindCurrent(const ExprOperand& operand, int index, const DeviceInstance& owner, SimCircuit& circuit) {
  // A current that is itself an unknown is preferred: it then appears in Unknowns() and can have a
  // derivative. Other currents are only read as numbers through a probe.
  const Equation branch = operand.probe == "i" ? circuit.FindBranch(operand.name) : kGround;
  if (branch != kGround) return unknowns_.push_back({index, branch});
  const DeviceInstance* instance = circuit.devices.FindInstance(operand.name);
  if (!instance) {
    if (circuit.IsShortedElement(operand.name)) return;
    FatalError("%s calls unknown device named %s", owner.DisplayName(), operand.Text());
  }
  for (const PowerProbe& probe : instance->model->type->probes) {
    if (!probe.current || !EqualsNoCase(probe.currentName, operand.probe)) continue;
    // With m = 0 the probe name is still checked, but nothing is recorded, so ReadDeviceCurrents
    // never writes this operand.
    if (instance->m != 0) deviceCurrents_.push_back({index, instance, &probe.current});
    return;
  }
  FatalError("%s: Unknown device current, %s, called", owner.DisplayName(), operand.Text());
}

ExprClock<Real> BoundExpr::SetClockOperands(const SimCircuit& circuit) {
  const ExprClock<Real> clock = ClockOf(circuit);
  if (time_ != kAbsent) evaluator.Operand(time_) = clock.time;
  if (temperature_ != kAbsent) evaluator.Operand(temperature_) = circuit.temperature - kZeroCelsius;
  return clock;
}

// Leaves the unknowns alone, so a caller can change them in the evaluator first, as the non-linear
// capacitor does.
Real BoundExpr::EvaluateAsSet(const SimCircuit& circuit) { return evaluator.Evaluate(SetClockOperands(circuit)); }

Real BoundExpr::EvaluateShared(const SimCircuit& circuit) {
  for (const auto [operand, equation] : unknowns_) evaluator.Operand(operand) = circuit.solution[equation];
  return evaluator.EvaluateShared(SetClockOperands(circuit));
}

// Evaluates again before moving the memory on, since the evaluator may still hold operands from
// another point than the accepted one. The variable is not touched here: the device must set it
// beforehand.
void BoundExpr::Accept(const SimCircuit& circuit) {
  if (!evaluator.HasMemory()) return;
  ReadDeviceCurrents(circuit);
  Evaluate(circuit);
  evaluator.Accept(ClockOf(circuit));
}

}  // namespace orvane::ORVANE_PRECISION
