// Turns the elements that the reader delivered into a system of equations, and checks its topology.
#pragma once

#include <string>
#include <vector>

#include "engine/core/sim_circuit.h"
#include "engine/core/stamps.h"

namespace orvane::ORVANE_PRECISION {

// A voltage of an .ic or .nodeset card.
struct HeldVoltage {
  void ApplyTo(std::vector<Real>& solution, Real factor = 1) const {
    if (node != kGround) {
      solution[node] = solution[reference] + factor * voltage;
    } else if (reference != kGround) {
      solution[reference] = -factor * voltage;
    }
  }

  Equation node;
  Equation reference;
  Real voltage;
  ConductanceStamp stamp;
};

// What the core itself stamps, and what it found out.
struct CircuitSetup {
  struct NodeDiagonal {
    Equation node;
    MatrixElement* element;
  };

  std::vector<NodeDiagonal> nodes;
  // Diagonals of the nodes without a DC path to ground. A part of the circuit that not even a capacitor joins to the
  // rest, such as the far side of a transformer, is tied down at one node only.
  std::vector<MatrixElement*> floatingNodes;
  // Of those, the nodes of parts that only capacitors join to the rest, perhaps with current sources: in a transient
  // their charge holds them.
  std::vector<MatrixElement*> capacitiveFloatingNodes;
  std::vector<MatrixElement*> islandAnchors;
  bool HasFloatingNodes() const {
    return !floatingNodes.empty() || !capacitiveFloatingNodes.empty() || !islandAnchors.empty();
  }
  std::vector<HeldVoltage> initialConditions;
  std::vector<HeldVoltage> nodesets;
  std::string voltageLoop;  // Names its elements; empty when there is none.
  bool isLinear = true;
};

// The circuit has its netlist and its options.
CircuitSetup SetUpCircuit(SimCircuit& circuit);

// Calls an operation of every kind that has it. The operation may add elements, also of kinds that are new.
template <class Operation, class... Args>
void CallEachKind(SimCircuit& circuit, Operation DeviceType::*operation, Args&... args) {
  for (int index = 0; index < kDeviceKindCount; ++index) {
    const auto kind = static_cast<DeviceKind>(index);
    DeviceList* list = circuit.devices.ListOf(kind);
    if (list == nullptr) continue;
    if (const Operation& call = FindDeviceType(kind)->*operation) {
      circuit.stampCensus.Charge(kind, [&] { call(*list, args...); });
    }
  }
}

}  // namespace orvane::ORVANE_PRECISION
