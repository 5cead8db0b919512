// The model parameters that say how warm a device is, and where its values were measured. Many kinds share them.
#pragma once

#include <optional>
#include <span>

#include "engine/core/device.h"

namespace orvane::ORVANE_PRECISION {

// Temperatures in kelvin.
struct ThermalModel : DeviceModel {
  Real NominalTemperature(const SimCircuit& circuit) const { return tnom.value_or(circuit.nominalTemperature); }

  // `own` is the instance's "temp".
  Real InstanceTemperature(const std::optional<Real>& own, const SimCircuit& circuit) const {
    if (own) return *own;
    return tAbs ? *tAbs + tRelLocal : circuit.temperature + tRelGlobal;
  }

  std::optional<Real> tnom;
  std::optional<Real> tAbs;
  Real tRelLocal = 0;
  Real tRelGlobal = 0;
};

inline ParamTable<ThermalModel> ThermalModelParams() {
  return {
      {"tnom", &ThermalModel::tnom, kCelsius},    {"t_measured", &ThermalModel::tnom, kCelsius},
      {"t_abs", &ThermalModel::tAbs, kCelsius},   {"t_rel_local", &ThermalModel::tRelLocal},
      {"t_rel_gobal", &ThermalModel::tRelGlobal},  // So it is spelt in the libraries.
  };
}

// 1 + tc1·dT + tc2·dT²
constexpr Real TemperatureFactor(Real tc1, Real tc2, Real dT) { return 1 + (tc1 + tc2 * dT) * dT; }

// 1 + tc[0]·dT + tc[1]·dT² + ...
inline Real TemperatureFactor(std::span<const Real> tc, Real dT) {
  Real sum = 0;
  for (auto coefficient = tc.rbegin(); coefficient != tc.rend(); ++coefficient) sum = (sum + *coefficient) * dT;
  return 1 + sum;
}

}  // namespace orvane::ORVANE_PRECISION
