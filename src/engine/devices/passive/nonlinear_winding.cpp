/*
 * Collects the parameters of a non-linear winding, checks them and gives its flux and incremental
 * inductance at a current. The parameter setters create the record on first use. SetUp() then
 * binds the flux expression or completes the core's geometry, and SetTemperature() builds the core
 * from it, so they have to run in that order. From then on Evaluate() tries currents without
 * moving the core, and Accept() moves it.
 */
#include "engine/devices/passive/nonlinear_winding.h"

namespace orvane::ORVANE_PRECISION {
namespace {

NonlinearWinding& WindingOf(WoundInstance& inductor) {
  if (!inductor.nonlinear) inductor.nonlinear = std::make_unique<NonlinearWinding>();
  return *inductor.nonlinear;
}

// The two member pointers select the struct and the field in it. The sign is dropped, and even a
// value of 0 marks the winding as having a core, so that CheckCore() can reject it.
template <auto group, auto member>
bool SetCore(WoundInstance& inductor, ParamValue& value, RunLog&) {
  NonlinearWinding& winding = WindingOf(inductor);
  (winding.*group).*member = std::abs(value.real);
  return winding.hasCore = true;
}

template <auto member>
constexpr auto kSetMaterial = SetCore<&NonlinearWinding::material, member>;
template <auto member>
constexpr auto kSetGeometry = SetCore<&NonlinearWinding::geometry, member>;

// This leaves hasCore alone: a temperature coefficient by itself does not make a core.
template <auto member>
bool SetTempco(WoundInstance& inductor, ParamValue& value, RunLog&) {
  WindingOf(inductor).*member = value.real;
  return true;
}

bool SetFlux(WoundInstance& inductor, ParamValue& value, RunLog&) {
  WindingOf(inductor).fluxExpr = std::move(value.expression);
  return true;
}

}  // namespace

ParamTable<WoundInstance> NonlinearWindingParams() {
  return {
      {"flux", ParamType::kExpression, SetFlux},
      {"hc", ParamType::kReal, kSetMaterial<&CoreMaterial::coercivity>},
      {"bs", ParamType::kReal, kSetMaterial<&CoreMaterial::saturation>},
      {"br", ParamType::kReal, kSetMaterial<&CoreMaterial::remanence>},
      {"relmusat", ParamType::kReal, kSetMaterial<&CoreMaterial::saturatedRelativePermeability>},
      {"a", ParamType::kReal, kSetGeometry<&CoreGeometry::area>},
      {"lm", ParamType::kReal, kSetGeometry<&CoreGeometry::pathLength>},
      {"lg", ParamType::kReal, kSetGeometry<&CoreGeometry::gapLength>},
      {"n", ParamType::kReal, kSetGeometry<&CoreGeometry::turns>},
      {"thc", ParamType::kReal, SetTempco<&NonlinearWinding::coercivityTempco>},
      {"tbs", ParamType::kReal, SetTempco<&NonlinearWinding::saturationTempco>},
      {"tbr", ParamType::kReal, SetTempco<&NonlinearWinding::remanenceTempco>},
  };
}

void NonlinearWinding::SetUp(const DeviceInstance& owner, Real value, SimCircuit& circuit) {
  circuit.states.Allocate(lastCurrent);
  if (fluxExpr) {
    flux = BoundExpr(*fluxExpr, owner, circuit,
                     {ExprDerivatives::kBySolution, ExprOperand::Kind::kX, "behavioral inductor"});
    return;
  }
  if (geometry.turns == 0) geometry.turns = value;
  CheckCore(owner);
}

void NonlinearWinding::CheckCore(const DeviceInstance& owner) const {
  // The gap and the saturated permeability are not listed because 0 is usable for both: the core
  // then has no gap, and MagneticCore raises the relative permeability to 1. The path length and
  // the remanence are divisors there.
  const std::pair<Real, const char*> required[] = {
      {material.coercivity, "coercive force(Hc)"},         {material.saturation, "saturation flux density(Bs)"},
      {material.remanence, "remnant flux density(Br)"},    {geometry.area, "cross sectional area"},
      {geometry.pathLength, "length of magnetic of core"}, {geometry.turns, "number of turns"},
  };
  for (const auto& [value, what] : required) {
    if (value == 0) FatalError("%s: Missing(or zero) %s for non-linear inductor.", owner.DisplayName(), what);
  }
  if (material.saturation > material.remanence) return;
  FatalError("%s: Remnant flux density(Br) must be less than saturation flux density(Bs) for non-linear inductor.",
             owner.DisplayName());
}

void NonlinearWinding::SetTemperature(const DeviceInstance& owner, Real kelvin, Real dT) {
  if (fluxExpr) return;
  const auto warmed = [&](Real nominal, Real tempco, const char* what) {
    // A coefficient of -0.004 leaves 0.6 of the nominal value at a dT of 100 and nothing at 250,
    // which is fatal.
    const Real value = nominal * (1 + tempco * dT);
    if (value <= 0) FatalError("%s: %s must be greater than zero @ Temp=%g", owner.DisplayName(), what, kelvin);
    return value;
  };
  const CoreMaterial warm = {warmed(material.coercivity, coercivityTempco, "Coercive force(Hc)"),
                             warmed(material.saturation, saturationTempco, "Saturation flux density(Bs)"),
                             warmed(material.remanence, remanenceTempco, "Remnant flux density(Br)"),
                             material.saturatedRelativePermeability};
  // Each quantity has its own coefficient, so the order that CheckCore() found can be lost. A Bs
  // of 0.5 with -0.004 per kelvin falls to 0.3 at a dT of 100, below a constant Br of 0.35.
  if (warm.remanence >= warm.saturation) {
    FatalError(
        "%s(Temp=%g): Remnant flux density(Br=%g) must be less than saturation flux density(Bs=%g) for "
        "non-linear inductor.",
        owner.DisplayName(), kelvin, warm.remanence, warm.saturation);
  }
  // Replaces a core from an earlier temperature together with its magnetic history.
  core_.emplace(geometry, warm);
}

NonlinearWinding::Linkage NonlinearWinding::Evaluate(const SimCircuit& circuit, Real current) {
  // A winding with a flux expression has no core_, since SetTemperature() returns early for it;
  // that is what picks the branch here and in Accept().
  if (core_) {
    MagneticCore trial = *core_;
    trial.MoveToCurrent(current);
    return {trial.FluxLinkage(), trial.Inductance()};
  }
  flux.SetVariable(current);
  const Real value = flux.Evaluate(circuit);
  // The derivatives are taken at the current set above, so this has to follow SetVariable() and
  // precede the read of the derivative.
  flux.evaluator.EvaluateDerivatives();
  return {value, flux.DerivativeByVariable()};
}

void NonlinearWinding::Accept(const SimCircuit& circuit, Real current) {
  // Here the stored core itself moves, so a reversal becomes part of the history that later trials
  // start from.
  if (core_) return core_->MoveToCurrent(current);
  flux.SetVariable(current);
  flux.Accept(circuit);
}

}  // namespace orvane::ORVANE_PRECISION
