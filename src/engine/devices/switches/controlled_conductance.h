// The linearised current of a voltage-controlled switch, which both levels stamp and report alike.
#pragma once

#include "engine/devices/switches/switch_model.h"

namespace orvane::ORVANE_PRECISION {

// From the first terminal to the second flows conductance·v + transconductance·vc + current.
struct SwitchCompanion {
  Real conductance;
  Real transconductance;
  // The constant rest, chosen so that at the voltages of the load the three terms add up to the
  // current of the switch.
  Real current;
};

// Nodes 0 and 1 carry the current, nodes 2 and 3 sense the control. A load must fill companion
// before it calls Stamp.
struct VoltageControlledSwitch : SwitchInstance {
  Real Control(const SimCircuit& circuit) const { return circuit.Voltage(nodes[2], nodes[3]); }
  Real ForwardCurrent(const SwitchCompanion& at, const SimCircuit& circuit) const {
    return at.conductance * stamp.Voltage(circuit) + at.transconductance * Control(circuit) + at.current;
  }

  void Bind(SimCircuit& circuit, bool isContinuous) {
    stamp.Bind(circuit, nodes[0], nodes[1]);
    // Only a switch whose current has a derivative by the control gets these matrix entries;
    // IsBound later tells the two kinds apart.
    if (isContinuous) controlStamp.Bind(circuit, nodes[0], nodes[1], nodes[2], nodes[3]);
    circuit.topology.RecordNodePair(nodes[0], nodes[1]);
  }

  void Stamp(WorkerThreadRecord& worker) const {
    stamp.AddNorton(worker, companion.conductance, companion.current);
    // An unbound switch must leave its transconductance at zero, because ForwardCurrent adds that
    // term regardless.
    if (controlStamp.IsBound()) controlStamp.Add(worker, companion.transconductance);
  }

  TransconductanceStamp controlStamp;
  SwitchCompanion companion{};  // Of the last load,
  Real noisyConductance = 0;    // as is this.
};

template <class Models>
void SwitchAcLoad(Models& models, SimCircuit&) {
  ForEachInstance(models, [](const DeviceModel&, const VoltageControlledSwitch& sw) {
    // The constant current is left out, since small-signal analysis sees only deviations from the
    // operating point.
    sw.stamp.AddAc(sw.companion.conductance);
    if (sw.controlStamp.IsBound()) sw.controlStamp.AddAc(sw.companion.transconductance);
  });
}

template <class Models>
void SwitchNoise(Models& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const auto& model, const VoltageControlledSwitch& sw) {
    if (model.noiseless) return;
    noise.AddSource(sw, noise.ThermalNoiseDensity(sw.nodes[0], sw.nodes[1], sw.noisyConductance, circuit.temperature));
  });
}

inline Real SwitchCurrent(const VoltageControlledSwitch& sw, const SimCircuit& circuit) {
  // The linearised current at the present solution, negated because it is reported from the second
  // terminal to the first.
  return -sw.ForwardCurrent(sw.companion, circuit);
}

inline Complex SwitchAcCurrent(const VoltageControlledSwitch& sw, const SimCircuit& circuit) {
  const Complex control = circuit.acSolution.Between(sw.nodes[2], sw.nodes[3]);
  return -sw.companion.conductance * sw.stamp.AcVoltage(circuit) - sw.companion.transconductance * control;
}

}  // namespace orvane::ORVANE_PRECISION
