// What the voltage- and the current-controlled switch share: a conductance that is on or off with hysteresis, or that
// passes smoothly from one to the other.
#pragma once

#include "engine/core/device.h"

namespace orvane::ORVANE_PRECISION {

// Levels are volts or amperes.
struct SwitchModel : DeviceModel {
  bool IsSmooth() const { return halfWidth < 0; }

  // Of a smooth switch, at a control that lies `overdrive` above the centre: ln g is a cubic, flat at both ends.
  Real SmoothConductance(Real overdrive) const;
  Real LogSlope(Real overdrive) const;
  // Of a switch with hysteresis.
  bool IsOn(Real control, bool wasOn) const { return control > upper || (wasOn && control >= lower); }
  Real Conductance(bool on) const { return on ? onConductance : offConductance; }

  Real centre = 0;
  Real halfWidth = 0;  // Of the hysteresis; negative: of a smooth transition.
  Real lower = 0;
  Real upper = 0;
  Real onConductance = 0;
  Real offConductance = 0;

  bool byLevels = false;  // The on and the off level are given in place of threshold and hysteresis.
  Real threshold = 0;
  Real hysteresis = 0;
  std::optional<Real> onLevel;
  std::optional<Real> offLevel;
  Real ron = 1;
  std::optional<Real> roff;
};

struct SwitchInstance : DeviceInstance {
  bool startsOn = false;
  ConductanceStamp stamp;
};

// The flags "on" and "off".
ParamTable<SwitchInstance> SwitchInstanceParams();

// `control` is "Voltage" or "Current".
void RefuseZeroResistance(const DeviceModel& model, const char* control, Real ron, Real roff);
void SetUpSwitchModel(SwitchModel& model, const char* control, Real defaultOnLevel, Real gmin);

// The state of a switch with hysteresis for this load. A change asks for another iteration.
bool DecideState(const SwitchModel& model, const SwitchInstance& instance, Real control, bool wasOn,
                 const SimCircuit& circuit, WorkerThreadRecord& worker);

template <class Models>
void SwitchClearOnFlags(Models& models) {
  ForEachInstance(models, [](const SwitchModel&, SwitchInstance& instance) { instance.startsOn = false; });
}

// The current of an S is counted from its second terminal to its first.
inline constexpr TerminalCurrentTerm kReversedTerminalCurrents[] = {{0, 0, -1}, {1, 0, 1}};

}  // namespace orvane::ORVANE_PRECISION
