// Two views of the charge under a MOSFET's gate. Both take the forward voltages and the whole oxide capacitance.
#pragma once

#include "engine/devices/mos/mosfet.h"

namespace orvane::ORVANE_PRECISION {

// Charges that are functions of the voltages, and so are conserved. In saturation the channel's is all on the source.
// The model has a threshold of its own, from a flat band of -1 V, the body coefficient `k1` and the potential `phi`.
MosTerminalValues GateChargeModel(const MosVoltages& at, Real oxide, Real k1, Real phi);

// Meyer's split of the oxide capacitance.
GateCapacitances MeyerGateCapacitances(const MosVoltages& at, const Channel& channel, Real oxide, Real phi);

// Those of the forward voltages, at the device's own terminals.
inline GateCapacitances Oriented(const GateCapacitances& forward, const MosVoltages& at) {
  return at.IsReversed() ? GateCapacitances{forward.drain, forward.source, forward.bulk} : forward;
}

// Adds what goes from the gate to the other three terminals.
inline void AddFromGate(MosTerminalValues& values, const MosQuantity& toSource, const MosQuantity& toDrain,
                        const MosQuantity& toBulk) {
  values.gate += toSource + toDrain + toBulk;
  values.drain -= toDrain;
  values.bulk -= toBulk;
}

// Adds the charges of three plain capacitors on the gate.
inline void AddGateCapacitors(MosTerminalValues& charges, const GateCapacitances& capacitances, const MosVoltages& at) {
  AddFromGate(charges, capacitances.source * at.Vgs(), capacitances.drain * (at.Vgs() - at.Vds()),
              capacitances.bulk * (at.Vgs() - at.Vbs()));
}

}  // namespace orvane::ORVANE_PRECISION
