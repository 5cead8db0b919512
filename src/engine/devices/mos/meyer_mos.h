// Level 6 and EKV, whose gates are three capacitances in place of a charge, and whose junctions are linear in reverse.
#pragma once

#include "engine/devices/mos/mosfet.h"

namespace orvane::ORVANE_PRECISION {

// A capacitance that is no charge's slope. Over a step it is taken at its mean.
struct MeyerCapacitor {
  Charge charge;
  Real voltage;
  Real capacitance;
};

struct MeyerState {
  MeyerCapacitor gateSource;
  MeyerCapacitor gateDrain;
  MeyerCapacitor gateBulk;
  Charge drainJunction;
  Charge sourceJunction;
};

// At the forward voltages.
struct MeyerEvaluation {
  Channel channel;
  MosQuantity substrateCurrent;  // The part of the channel's current that leaves through the bulk.
  GateCapacitances gate;         // Without the overlaps.
};

struct MeyerMosInstance : MosWithHotInside {
  // After Connect.
  void AllocateCharges(SimCircuit& circuit);
  void Load(const MosVoltages& at, const MeyerEvaluation& evaluation, SimCircuit& circuit, WorkerThreadRecord& worker);
  // Whether the currents of the last load still hold, within the tolerances, at these voltages.
  bool CurrentsHoldAt(const MosVoltages& at, const SimCircuit& circuit) const;
  void LimitTimeStep(const SimCircuit& circuit, WorkerThreadRecord& worker) const;

  StateSlot<MeyerState> charges;  // Only with capacitances.
  // Of the last load, without the currents of the gate's capacitances.
  MosQuantity drainCurrent;
  MosQuantity bulkCurrent;
};

// The operations that are the same for both kinds.
template <class Models>
DeviceType MeyerMosType(DeviceKind kind) {
  DeviceType type = MosfetType<Models>(kind);
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const MosModel&, const MeyerMosInstance& mos) {
      if (!mos.CurrentsHoldAt(mos.VoltagesIn(circuit.rhs), circuit)) worker.ReportNonConvergence();
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker,
                    [&](const MosModel&, const MeyerMosInstance& mos) { mos.LimitTimeStep(circuit, worker); });
  };
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
