/*
 * Turns one channel evaluation into the currents of the device's terminals and stamps them.
 * `AllocateCharges` must run before the first load, since it places the tangents and reserves the
 * charge states. `Load` then adds up channel, junctions, substrate current and, if there are
 * capacitances, the displacement currents. It leaves behind the currents that `CurrentsHoldAt`
 * extrapolates and the gate charges by which `LimitTimeStep` bounds the step.
 */
#include "engine/devices/mos/meyer_mos.h"

#include "engine/devices/mos/gate_charge.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Below 0 the junction is a straight line of conductance Is/vt, so its reverse current grows with
// the voltage and does not level off at Is. `gmin` adds its slope on both sides.
Dual<1> JunctionCurrent(const MosHot& mos, const ExponentialLaw& junction, Real voltage, Real gmin) {
  const auto variable = Dual<1>::Variable(0, voltage);
  const Dual<1> leakage = gmin * variable;
  return leakage + (voltage > 0 ? junction.Current(variable, mos.junctions->inverseVt)
                                : junction.saturationCurrent / mos.junctions->vt * variable);
}

MosQuantity CapacitorCurrent(MeyerCapacitor& state, const MosQuantity& voltage, Real capacitance,
                             const SimCircuit& circuit) {
  state.voltage = voltage.value;
  state.capacitance = capacitance;
  MeyerCapacitor& previous = circuit.states.Previous(state);
  // Outside a transient the charge is plainly C·V and no current flows. The first transient step
  // also copies itself into the previous state, so the voltage step is 0 and only the slope
  // remains.
  if (!circuit.InMode(kModeTransient) || circuit.InMode(kModeInitTransient)) {
    state.charge = {capacitance * voltage.value, 0};
    if (!circuit.InMode(kModeTransient)) return 0;
    previous = state;
  }
  // Charge is accumulated with the mean of the old and new capacitance: from 1 fF to 3 fF, a step
  // of 0.5 V adds 1 fC. It therefore depends on the path taken, and `previous` must hold the last
  // accepted step.
  const Real mean = (capacitance + previous.capacitance) / 2;
  return DisplacementCurrent(circuit, state.charge, previous.charge.charge + mean * (voltage - previous.voltage));
}

void AddGateCurrents(MosTerminalValues& currents, const GateCapacitances& capacitances, const MosVoltages& at,
                     MeyerState& state, const SimCircuit& circuit) {
  AddFromGate(currents, CapacitorCurrent(state.gateSource, at.Vgs(), capacitances.source, circuit),
              CapacitorCurrent(state.gateDrain, at.Vgs() - at.Vds(), capacitances.drain, circuit),
              CapacitorCurrent(state.gateBulk, at.Vgs() - at.Vbs(), capacitances.bulk, circuit));
}

void AddSubstrateCurrent(MosTerminalValues& currents, const MosVoltages& at, const MosQuantity& forward) {
  const MosQuantity current = at.IsReversed() ? Mirrored(forward) : forward;
  currents.bulk -= current;
  // The EKV channel current already includes this one. In reverse the device's own source acts as
  // the drain and supplies it, so the drain's share is given back.
  if (at.IsReversed()) currents.drain += current;
}

GateCapacitances WithOverlaps(const GateCapacitances& inner, const GateCapacitances& overlap) {
  return {inner.source + overlap.source, inner.drain + overlap.drain, inner.bulk + overlap.bulk};
}

}  // namespace

void MeyerMosInstance::AllocateCharges(SimCircuit& circuit) {
  PlaceTangents();
  if (capacitances) circuit.states.Allocate(charges);
}

void MeyerMosInstance::Load(const MosVoltages& at, const MeyerEvaluation& evaluation, SimCircuit& circuit,
                            WorkerThreadRecord& worker) {
  von = evaluation.channel.von;
  const JunctionPair junctions = {JunctionCurrent(*this, MosHot::junctions->drain, at.vbs - at.vds, circuit.gmin),
                                  JunctionCurrent(*this, MosHot::junctions->source, at.vbs, circuit.gmin)};
  MosTerminalValues currents = ChannelAndJunctions(at, evaluation.channel, junctions);
  AddSubstrateCurrent(currents, at, evaluation.substrateCurrent);
  const bool linearises = circuit.InMode(kModeInitSmallSignal);
  // Comes before the displacement currents are added, so the operating point keeps only the static
  // ones. It also has to precede the charges added to `operatingPoint` below.
  if (linearises) KeepOperatingPoint(at, evaluation.channel, currents, junctions);
  drainCurrent = currents.drain;
  bulkCurrent = currents.bulk;

  if (capacitances) {
    MeyerState& state = circuit.states[charges];
    const JunctionPair stored = {capacitances->drainJunction.StoredCharge(at.vbs - at.vds),
                                 capacitances->sourceJunction.StoredCharge(at.vbs)};
    AddJunctions(currents, {DisplacementCurrent(circuit, state.drainJunction, stored.drain),
                            DisplacementCurrent(circuit, state.sourceJunction, stored.source)});
    // Taken again with the junctions' displacement currents but before the gate's, which the
    // convergence test thus leaves out.
    drainCurrent = currents.drain;
    bulkCurrent = currents.bulk;
    // Overlaps belong to the device's own terminals, so they are added after the inner
    // capacitances are turned round.
    const GateCapacitances gate = WithOverlaps(Oriented(evaluation.gate, at), capacitances->overlap);
    AddGateCurrents(currents, gate, at, state, circuit);
    if (linearises) {
      AddJunctions(operatingPoint->charges, stored);
      AddGateCapacitors(operatingPoint->charges, gate, at);
    }
  }
  Stamp(worker, at, currents, m, tangents);
}

bool MeyerMosInstance::CurrentsHoldAt(const MosVoltages& at, const SimCircuit& circuit) const {
  const MosVoltages step = at - circuit.states[voltages];
  const auto holds = [&](const MosQuantity& current) {
    // Compares each current with its linear prediction at the new voltages: 1 mS over a step of 1
    // mV predicts a change of 1 µA.
    return MosCurrentHasSettled(current.value, current.value + step.Change(current), circuit.options);
  };
  return holds(drainCurrent) && holds(bulkCurrent);
}

void MeyerMosInstance::LimitTimeStep(const SimCircuit& circuit, WorkerThreadRecord& worker) const {
  // Without capacitances no charge states were allocated, so there is nothing to read.
  if (!capacitances) return;
  const MeyerState& state = circuit.states[charges];
  for (const MeyerCapacitor* capacitor : {&state.gateSource, &state.gateDrain, &state.gateBulk}) {
    TruncationTimestep(capacitor->charge, circuit, worker);
  }
}

}  // namespace orvane::ORVANE_PRECISION
