// The two non-linear flavours of the inductor: on a core with hysteresis, or with a flux given by an expression.
#pragma once

#include <memory>
#include <optional>

#include "engine/devices/behavioral/bound_expr.h"
#include "engine/devices/passive/magnetic_core.h"

namespace orvane::ORVANE_PRECISION {

// Of one of the m inductors.
class NonlinearWinding {
 public:
  struct Linkage {
    Real flux;
    Real inductance;  // Incremental.
  };

  // `value` is the one on the card: the turns of a core that has no `n`.
  void SetUp(const DeviceInstance& owner, Real value, SimCircuit& circuit);
  // Demagnetises the core. `dT` is counted from the nominal temperature.
  void SetTemperature(const DeviceInstance& owner, Real kelvin, Real dT);

  // A trial, from the last accepted point.
  Linkage Evaluate(const SimCircuit& circuit, Real current);
  void Accept(const SimCircuit& circuit, Real current);
  // Of a demagnetised core.
  Real InitialInductance() const { return MagneticCore(geometry, material).Inductance(); }

  StateSlot<Real> lastCurrent;  // Of all m.

  ExpressionPtr fluxExpr;  // It holds over a core.
  BoundExpr flux;

  bool hasCore = false;
  CoreGeometry geometry{};
  CoreMaterial material{};  // At the nominal temperature.
  // Per kelvin.
  Real coercivityTempco = 0;
  Real saturationTempco = 0;
  Real remanenceTempco = 0;

 private:
  void CheckCore(const DeviceInstance& owner) const;

  std::optional<MagneticCore> core_;
};

struct WoundInstance : DeviceInstance {
  std::unique_ptr<NonlinearWinding> nonlinear;  // After the set-up, null for a linear inductor.
};

ParamTable<WoundInstance> NonlinearWindingParams();

}  // namespace orvane::ORVANE_PRECISION
