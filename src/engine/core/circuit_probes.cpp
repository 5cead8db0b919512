#include "engine/core/circuit_probes.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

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
  const int jobs = circuit.sharing.runInPlace ? circuit.sharing.jobsInPlace : 0;
  // Where the loads are shared, job k reads the k-th share of each model's instances, about what the k-th piece of the
  // loads holds (its cuts move a little, to where the circuit's cells meet), so that what a piece's loader last wrote
  // is mostly read where it lies. The models are numbered as they
  // first appear; a circuit's instances mostly take turns among a few of them.
  std::vector<int> modelOf;                  // Of each instance, then its job.
  std::vector<std::pair<int, int>> ofModel;  // The instances of each model, and those shared so far.
  std::unordered_map<const DeviceModel*, int> numbers;
  std::array<std::pair<const DeviceModel*, int>, 4> recent{};
  size_t rows = 0;
  firstRow_.reserve(instances.size() + 1);
  if (jobs > 1) modelOf.reserve(instances.size());
  for (const DeviceInstance* instance : instances) {
    firstRow_.push_back(rows);
    rows += instance->model->type->probes.size();
    if (jobs < 2) continue;
    auto seen = std::ranges::find(recent, instance->model, &std::pair<const DeviceModel*, int>::first);
    if (seen == recent.end()) {
      const auto [entry, added] = numbers.try_emplace(instance->model, static_cast<int>(ofModel.size()));
      if (added) ofModel.emplace_back(0, 0);
      std::ranges::rotate(recent, recent.end() - 1);
      recent.front() = {instance->model, entry->second};
      seen = recent.begin();
    }
    modelOf.push_back(seen->second);
    ++ofModel[seen->second].first;
  }
  firstRow_.push_back(rows);
  // Not cleared: every row is written once, by the thread that reads its instance.
  currents_ = std::make_unique_for_overwrite<double[]>(rows);
  if (jobs < 2) {
    ReadInstances(0, static_cast<int>(instances.size()));
    return;
  }
  std::vector<int> firstOfJob(jobs + 1, 0);
  for (int& modelThenJob : modelOf) {
    auto& [count, shared] = ofModel[modelThenJob];
    modelThenJob = static_cast<int>(int64_t{shared++} * jobs / count);
    ++firstOfJob[modelThenJob + 1];
  }
  for (int job = 0; job < jobs; ++job) firstOfJob[job + 1] += firstOfJob[job];
  std::vector<int> byJob(instances.size());
  std::vector<int> next(firstOfJob.begin(), firstOfJob.end() - 1);
  for (size_t id = 0; id < instances.size(); ++id) byJob[next[modelOf[id]]++] = static_cast<int>(id);
  circuit.sharing.runInPlace(jobs, [&](int job) {
    // Instances that follow each other are read as one run.
    for (int at = firstOfJob[job], end = firstOfJob[job + 1], after = at; at < end; at = after) {
      for (after = at + 1; after < end && byJob[after] == byJob[after - 1] + 1;) ++after;
      ReadInstances(byJob[at], byJob[after - 1] + 1);
    }
  });
}

// Every probe of the instances first to end - 1.
void ProbesAtPoint::ReadInstances(int first, int end) const {
  std::vector<ProbeRef> rows;
  rows.reserve(firstRow_[end] - firstRow_[first]);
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
