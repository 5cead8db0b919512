// The two ways in which a controlled source drives its first two terminals.
#pragma once

#include "engine/core/device.h"

namespace orvane::ORVANE_PRECISION {

// The resistance that the options put into the branch of every voltage source.
inline Real TheveninLimit(const DeviceInstance& source, const RunOptions& options) {
  const bool floats = source.nodes[0] != kGround && source.nodes[1] != kGround;
  return floats && options.floatthevlim != 0 ? options.floatthevlim : options.thevlim;
}

// A branch whose equation reads V(+, −) = what the source adds to the right of it.
class VoltageOutput {
 public:
  Equation MakeBranch(const DeviceInstance& source, SimCircuit& circuit) {
    if (branch_ == kGround) branch_ = circuit.unknowns.MakeBranchEquation(source);
    return branch_;
  }
  Equation Branch() const { return branch_; }

  void Bind(const DeviceInstance& source, SimCircuit& circuit) {
    incidence_.Bind(circuit, source.nodes[0], source.nodes[1], MakeBranch(source, circuit));
    resistance_ = TheveninLimit(source, circuit.options);
    if (resistance_ != 0) diagonal_.Bind(circuit, branch_, branch_);
    circuit.topology.RecordVoltageBranch(source.name, source.nodes[0], source.nodes[1]);
    circuit.topology.RecordNodePair(source.nodes[0], source.nodes[1]);
  }

  void AddFixed(WorkerThreadRecord& worker) const {
    incidence_.Add(worker);
    if (resistance_ != 0) diagonal_.Add(worker, -resistance_);
  }
  void AddAc() const {
    incidence_.AddAc();
    if (resistance_ != 0) diagonal_.AddAc(-resistance_);
  }

 private:
  Equation branch_ = kGround;
  Real resistance_ = 0;
  BranchStamp incidence_;
  ElementStamp diagonal_;
};

// The conductance across a current source, if it has any.
class OutputShunt {
 public:
  void Bind(const DeviceInstance& source, SimCircuit& circuit, Real conductance) {
    conductance_ = conductance;
    if (conductance != 0) stamp_.Bind(circuit, source.nodes[0], source.nodes[1]);
  }
  // What the option gmincurrents asks for.
  void BindDefault(const DeviceInstance& source, SimCircuit& circuit) {
    Bind(source, circuit, circuit.options.gmincurrents ? circuit.options.gmin : 0);
  }

  void AddFixed(WorkerThreadRecord& worker) const {
    if (conductance_ != 0) stamp_.Add(worker, conductance_);
  }
  void AddAc() const {
    if (conductance_ != 0) stamp_.AddAc(conductance_);
  }

  Real Conductance() const { return conductance_; }
  Real Current(const SimCircuit& circuit) const { return conductance_ * stamp_.Voltage(circuit); }
  Complex AcCurrent(const SimCircuit& circuit) const { return conductance_ * stamp_.AcVoltage(circuit); }

 private:
  Real conductance_ = 0;
  ConductanceStamp stamp_;
};

// The branch current of the element that controls an F, H or W.
inline Equation FindControllingBranch(const DeviceInstance& owner, std::string_view control, SimCircuit& circuit) {
  const Equation branch = circuit.FindBranch(control);
  if (branch == kGround) {
    FatalError("%s: Unknown controlling source %s", owner.DisplayName(), FormatInstanceName(control));
  }
  return branch;
}

}  // namespace orvane::ORVANE_PRECISION
