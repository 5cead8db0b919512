#include "engine/core/circuit_probes.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace orvane::ORVANE_PRECISION {

CircuitProbes::CircuitProbes(const SimCircuit& circuit)
    : circuit_(circuit), readFrom_(&circuit), unsaved_(circuit.devices.Instances().size()) {
  for (InstanceId id : circuit.netlist.protectedInstances) unsaved_[id] = true;
}

void CircuitProbes::DescribeInstance(int id, ProbedInstance& out) const {
  const DeviceInstance& instance = *circuit_.devices.Instances()[id];
  const DeviceType& type = *instance.model->type;
  out.name = instance.name;
  out.terminalCurrents = type.terminalCurrents;
  out.isTransistor = type.isTransistor;
  out.unsaved = unsaved_[id] || instance.unsaved;
  out.rowNeverFlowing = -1;
  // The instances of a kind lie together, and most kinds offer all their probes on each.
  if (!type.probeUse && out.probesOfKind == &type) return;
  out.probes.clear();
  for (int row = 0; row < std::ssize(type.probes); ++row) {
    const ProbeUse use = type.probeUse ? type.probeUse(instance, row) : ProbeUse::kSaved;
    if (use == ProbeUse::kSavedOnRequest) out.rowNeverFlowing = row;
    if (use != ProbeUse::kAbsent) out.probes.push_back({type.probes[row].currentName, row});
  }
  out.probesOfKind = type.probeUse ? nullptr : &type;
}

void CircuitProbes::Share(int jobs, const std::function<void(int)>& job) const {
  if (circuit_.sharing.run) return circuit_.sharing.run(jobs, job);
  CircuitView::Share(jobs, job);
}

std::vector<CallPort> CircuitProbes::Ports() const {
  const Netlist& netlist = circuit_.netlist;
  std::vector<CallPort> ports(netlist.ports.size());
  for (const SubcircuitCall& call : netlist.calls) {
    for (int port = call.firstPort; port < call.firstPort + call.portCount; ++port) {
      ports[port] = {call.name, netlist.ports[port].name, netlist.ports[port].outerPort};
    }
  }
  return ports;
}

std::vector<PortConnection> CircuitProbes::PortConnections() const {
  std::vector<PortConnection> connections;
  for (const auto& [port, instance, terminal] : circuit_.netlist.portTerminals) {
    connections.push_back({port, instance, terminal});
  }
  return connections;
}

template <class Value, class Reader>
void CircuitProbes::Read(std::span<const ProbeRef> probes, Reader PowerProbe::*reader, std::span<Value> values) const {
  for (size_t i = 0; i < probes.size(); ++i) {
    const DeviceInstance& instance = *readFrom_->devices.Instances()[probes[i].instance];
    const Reader& read = instance.model->type->probes[probes[i].row].*reader;
    const Value value = read && instance.m != 0 ? static_cast<Value>(read(instance, *readFrom_)) : Value{};
    // A current of nothing has no sign: a p-channel device's type × 0 would otherwise be listed as "-0".
    values[i] = value == Value{} ? Value{} : value;
  }
}

// Where the rows of one instance follow each other and its kind reads them all at once, they are read at once.
void CircuitProbes::ReadCurrents(std::span<const ProbeRef> probes, std::span<double> currents) const {
  constexpr size_t kMostRowsAtOnce = 8;
  std::array<Real, kMostRowsAtOnce> rows;
  size_t unread = 0;  // The first probe that is neither read yet nor one of a run read at once.
  for (size_t first = 0, end = 0; first < probes.size(); first = end) {
    for (end = first + 1; end < probes.size() && probes[end].instance == probes[first].instance;) ++end;
    const DeviceInstance& instance = *readFrom_->devices.Instances()[probes[first].instance];
    const DeviceType& type = *instance.model->type;
    if (end - first < 2 || !type.probeCurrents || instance.m == 0 || type.probes.size() > rows.size()) continue;
    Read(probes.subspan(unread, first - unread), &PowerProbe::current, currents.subspan(unread, first - unread));
    type.probeCurrents(instance, *readFrom_, std::span(rows).first(type.probes.size()));
    for (size_t i = first; i < end; ++i) {
      const double value = static_cast<double>(rows[probes[i].row]);
      currents[i] = value == 0 ? 0 : value;
    }
    unread = end;
  }
  Read(probes.subspan(unread), &PowerProbe::current, currents.subspan(unread));
}

void CircuitProbes::ReadAcCurrents(std::span<const ProbeRef> probes, std::span<std::complex<double>> currents) const {
  Read(probes, &PowerProbe::acCurrent, currents);
}

ProbesAtPoint::ProbesAtPoint(const SimCircuit& circuit) : probes_(circuit) {
  const auto& instances = circuit.devices.Instances();
  const SimCircuit::Sharing& sharing = circuit.sharing;
  const int jobs = sharing.runInPlace && sharing.visitInPlace ? sharing.jobsInPlace : 0;
  // Where the loads are shared, job k reads the instances of the k-th piece of their first round, so that what a
  // piece's loader last wrote is read where it lies; the instances of the kinds outside that round are shared in
  // parts of their own.
  std::array<std::vector<InstanceId>, kDeviceKindCount> byPosition;
  firstRow_.assign(instances.size() + 1, 0);
  if (jobs < 2) {
    for (size_t id = 0; id < instances.size(); ++id) firstRow_[id + 1] = instances[id]->model->type->probes.size();
  } else {
    byPosition = circuit.devices.InstancesByPosition();
    // Without reading the instances' records again.
    for (const DeviceSet::Kind& kind : circuit.devices.Kinds()) {
      for (const InstanceId id : byPosition[static_cast<int>(kind.type->kind)]) {
        firstRow_[id + 1] = kind.type->probes.size();
      }
    }
  }
  std::partial_sum(firstRow_.begin(), firstRow_.end(), firstRow_.begin());
  // Not cleared: every row is written once, by the thread that reads its instance.
  currents_ = std::make_unique_for_overwrite<double[]>(firstRow_.back());
  if (jobs < 2) {
    std::vector<ProbeRef> rows;
    ReadInstances(0, static_cast<int>(instances.size()), rows);
    return;
  }
  std::array<bool, kDeviceKindCount> inPieces{};
  for (int piece = 0; piece < jobs; ++piece) {
    sharing.visitInPlace(piece, [&](DeviceKind kind, size_t, size_t) { inPieces[static_cast<int>(kind)] = true; });
  }
  std::vector<InstanceId> others;
  for (int kind = 0; kind < kDeviceKindCount; ++kind) {
    if (!inPieces[kind]) others.insert(others.end(), byPosition[kind].begin(), byPosition[kind].end());
  }
  sharing.runInPlace(jobs, [&](int job) {
    std::vector<InstanceId> ids(others.begin() + others.size() * job / jobs,
                                others.begin() + others.size() * (job + 1) / jobs);
    sharing.visitInPlace(job, [&](DeviceKind kind, size_t first, size_t end) {
      const std::vector<InstanceId>& ofKind = byPosition[static_cast<int>(kind)];
      ids.insert(ids.end(), ofKind.begin() + first, ofKind.begin() + end);
    });
    // Instances that follow each other are read as one run.
    std::ranges::sort(ids);
    std::vector<ProbeRef> rows;
    for (size_t at = 0, after = 0; at < ids.size(); at = after) {
      for (after = at + 1; after < ids.size() && ids[after] == ids[after - 1] + 1;) ++after;
      ReadInstances(ids[at], ids[after - 1] + 1, rows);
    }
  });
}

// Every probe of the instances first to end - 1, listed in `rows`.
void ProbesAtPoint::ReadInstances(int first, int end, std::vector<ProbeRef>& rows) const {
  rows.clear();
  for (int id = first; id < end; ++id) {
    for (int row = 0; row < static_cast<int>(firstRow_[id + 1] - firstRow_[id]); ++row) rows.push_back({id, row});
  }
  probes_.ReadCurrents(rows, std::span(currents_.get() + firstRow_[first], rows.size()));
}

void ProbesAtPoint::ReadCurrents(std::span<const ProbeRef> probes, std::span<double> currents) const {
  for (size_t i = 0; i < probes.size(); ++i) currents[i] = currents_[firstRow_[probes[i].instance] + probes[i].row];
}

void ProbesAtPoint::ReadAcCurrents(std::span<const ProbeRef>, std::span<std::complex<double>> currents) const {
  std::ranges::fill(currents, std::complex<double>{});
}

}  // namespace orvane::ORVANE_PRECISION
