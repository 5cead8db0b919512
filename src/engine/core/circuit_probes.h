// Shows a circuit to the output stage.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/sim_circuit.h"
#include "engine/output/circuit_view.h"

namespace orvane::ORVANE_PRECISION {

class CircuitProbes final : public CircuitView {
 public:
  explicit CircuitProbes(const SimCircuit& circuit);

  // Takes the currents from another build of the same netlist, as a sweep of a parameter makes for each point.
  void ReadFrom(const SimCircuit& twin) { readFrom_ = &twin; }

  int InstanceCount() const override { return static_cast<int>(circuit_.devices.Instances().size()); }
  void DescribeInstance(int id, ProbedInstance& out) const override;
  std::vector<CallPort> Ports() const override;
  std::vector<PortConnection> PortConnections() const override;
  void ReadCurrents(std::span<const ProbeRef> probes, std::span<double> currents) const override;
  void ReadAcCurrents(std::span<const ProbeRef> probes, std::span<std::complex<double>> currents) const override;
  // On the threads of the circuit's solver, if it has one.
  int SharingThreads() const override { return circuit_.sharing.run ? circuit_.sharing.threads : 1; }
  void Share(int jobs, const std::function<void(int)>& job) const override;

 private:
  template <class Value, class Reader>
  void Read(std::span<const ProbeRef> probes, Reader PowerProbe::*reader, std::span<Value> values) const;

  const SimCircuit& circuit_;
  const SimCircuit* readFrom_;
  std::vector<bool> unsaved_;
};

// The circuit as it was at one point, for an output that another thread writes while the run goes on: the instances
// are described by the circuit, whose names, kinds and ports the run does not change, and their currents are those
// that every probe of every instance read at the point, on the threads that load the instances where the circuit's
// loads are shared. Its output shares no work.
class ProbesAtPoint final : public CircuitView {
 public:
  explicit ProbesAtPoint(const SimCircuit& circuit);

  int InstanceCount() const override { return probes_.InstanceCount(); }
  void DescribeInstance(int id, ProbedInstance& out) const override { probes_.DescribeInstance(id, out); }
  std::vector<CallPort> Ports() const override { return probes_.Ports(); }
  std::vector<PortConnection> PortConnections() const override { return probes_.PortConnections(); }
  void ReadCurrents(std::span<const ProbeRef> probes, std::span<double> currents) const override;
  // Of a real point, which has none.
  void ReadAcCurrents(std::span<const ProbeRef> probes, std::span<std::complex<double>> currents) const override;

 private:
  void ReadInstances(int first, int end, std::vector<ProbeRef>& rows) const;

  CircuitProbes probes_;
  std::vector<size_t> firstRow_;  // Of each instance's rows in currents_, and their end.
  std::unique_ptr<double[]> currents_;
};

}  // namespace orvane::ORVANE_PRECISION
