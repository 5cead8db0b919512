#include "engine/core/circuit_setup.h"

#include <algorithm>

#include "foundation/text.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr size_t kMostNodesNamed = 100;

void ApplyOptions(SimCircuit& circuit) {
  const RunOptions& options = circuit.options;
  circuit.temperature = options.temp + kZeroCelsius;
  circuit.nominalTemperature = options.tnom + kZeroCelsius;
  circuit.gmin = options.gmin;
  circuit.matrix.SetOptions(
      {options.pivtol, options.pivrel, static_cast<MatrixMode>(circuit.settings.matrixCompilerMode)});
  if (const TransientJob* job = circuit.Transient()) {
    circuit.stopTime = job->stop;
    circuit.printStep = job->printStep > 0 ? job->printStep : (job->stop - job->start) / 1000;
  }
}

void SetInitialCurrents(SimCircuit& circuit) {
  for (const auto& [probe, value] : circuit.netlist.initialConditions) {
    if (!probe.isCurrent) continue;
    DeviceInstance* inductor = circuit.devices.FindInstance(probe.name);
    if (inductor && inductor->model->type->setInitialCurrent) {
      inductor->model->type->setInitialCurrent(*inductor, value);
    } else {
      circuit.log.Printf(".ic: Inductor \"%s\" not found -- ignoring\n", probe.WrittenName());
    }
  }
}

// A source whose current is the output of the analysis must keep that current as an unknown.
void RequestOutputBranch(SimCircuit& circuit) {
  const auto request = [&](const auto& job) {
    if constexpr (requires { job.output; }) {
      if (job.output.isCurrent) circuit.FindBranch(job.output.name);
    }
  };
  std::visit(request, circuit.netlist.jobs.back().settings);
}

// A kind may create elements of the kinds after it. The last one expands into those of all others, so it goes first.
void SetUpDevices(SimCircuit& circuit) {
  for (int turn = 0; turn < kDeviceKindCount; ++turn) {
    const auto kind = static_cast<DeviceKind>((turn + kDeviceKindCount - 1) % kDeviceKindCount);
    DeviceList* list = circuit.devices.ListOf(kind);
    if (list && FindDeviceType(kind)->setup) FindDeviceType(kind)->setup(*list, circuit);
    circuit.run.Poll();
  }
}

std::vector<HeldVoltage> BindHeldVoltages(SimCircuit& circuit, const std::vector<InitialValue>& values,
                                          std::string_view card) {
  std::vector<HeldVoltage> held;
  std::vector<int> placeOfNode(values.empty() ? 0 : circuit.unknowns.size(), -1);
  for (const auto& [probe, value] : values) {
    if (probe.isCurrent) continue;
    const std::optional<Equation> node = circuit.FindNode(probe.name);
    const std::optional<Equation> reference = circuit.FindNode(probe.reference);
    if (!node || !reference || circuit.unknowns.IsBranch(*node)) {
      circuit.log.Notice("%s: Node \"%s\" not found -- ignoring\n", card,
                         reference ? probe.WrittenName() : probe.WrittenReference());
      continue;
    }
    if (placeOfNode[*node] < 0) {  // Of several values for one node the last holds.
      placeOfNode[*node] = static_cast<int>(held.size());
      held.emplace_back();
    }
    HeldVoltage& entry = held[placeOfNode[*node]] = {*node, *reference, value};
    entry.stamp.Bind(circuit, *node, *reference);
  }
  return held;
}

enum class Bridge : char { kNone, kCapacitive, kOther };

bool IsCapacitor(const DeviceInstance& instance) {
  const DeviceKind kind = instance.model->type->kind;
  return kind == DeviceKind::kCapacitor || kind == DeviceKind::kNonlinearCapacitor;
}

// Marks, by their lowest node, the islands that some element joins to another part of the circuit, and whether only
// capacitors do.
std::vector<Bridge> FindBridgedIslands(SimCircuit& circuit) {
  std::vector<Bridge> bridged(circuit.unknowns.size(), Bridge::kNone);
  const auto mark = [&](Equation island, Bridge bridge) {
    if (bridged[island] != Bridge::kOther) bridged[island] = bridge;
  };
  for (const DeviceInstance* instance : circuit.devices.Instances()) {
    if (instance->m == 0 || instance->nodes[0] == kNoTerminal) continue;
    const Bridge bridge = IsCapacitor(*instance) ? Bridge::kCapacitive : Bridge::kOther;
    const Equation first = circuit.topology.IslandOf(instance->nodes[0]);
    for (Equation node : instance->nodes) {
      if (node == kNoTerminal) continue;
      const Equation island = circuit.topology.IslandOf(node);
      if (island == first) continue;
      mark(island, bridge);
      mark(first, bridge);
    }
  }
  return bridged;
}

void ReportFloatingNodes(const SimCircuit& circuit, const std::vector<Equation>& nodes) {
  if (!circuit.options.topologycheck || (circuit.run.step && circuit.run.step->index > 0)) return;
  for (Equation node : std::span(nodes).first(std::min(nodes.size(), kMostNodesNamed))) {
    circuit.log.Notice("WARNING: Node %s is floating: it has no DC path to ground.\n", circuit.unknowns.Name(node));
  }
  if (nodes.size() > kMostNodesNamed) {
    circuit.log.Notice("WARNING: %d more nodes are floating.\n", nodes.size() - kMostNodesNamed);
  }
}

void BindNodes(SimCircuit& circuit, CircuitSetup& setup) {
  std::vector<Equation> floating;
  for (Equation node = 1; node < circuit.unknowns.size(); ++node) {
    if (circuit.unknowns.IsBranch(node)) continue;
    setup.nodes.push_back({node, circuit.matrix.GetElement(node, node)});
    if (circuit.topology.IslandOf(node) != kGround) floating.push_back(node);
  }
  if (floating.empty()) return;

  ReportFloatingNodes(circuit, floating);
  const std::vector<Bridge> bridged = FindBridgedIslands(circuit);
  for (Equation node : floating) {
    const Equation island = circuit.topology.IslandOf(node);
    if (bridged[island] == Bridge::kCapacitive) {
      setup.capacitiveFloatingNodes.push_back(circuit.matrix.GetElement(node, node));
    } else if (bridged[island] == Bridge::kOther) {
      setup.floatingNodes.push_back(circuit.matrix.GetElement(node, node));
    } else if (node == island) {
      setup.islandAnchors.push_back(circuit.matrix.GetElement(node, node));
    }
  }
}

std::string NameVoltageLoop(const SimCircuit& circuit) {
  std::vector<std::string> names;
  for (std::string_view element : circuit.topology.FindVoltageLoop()) names.push_back(FormatInstanceName(element));
  return Join(names, ", ");
}

}  // namespace

CircuitSetup SetUpCircuit(SimCircuit& circuit) {
  ApplyOptions(circuit);
  SetInitialCurrents(circuit);
  CallEachKind(circuit, &DeviceType::prepare, circuit);
  RequestOutputBranch(circuit);
  SetUpDevices(circuit);
  CallEachKind(circuit, &DeviceType::checkTopology, circuit);

  CircuitSetup setup;
  BindNodes(circuit, setup);
  setup.initialConditions = BindHeldVoltages(circuit, circuit.netlist.initialConditions, ".ic");
  setup.nodesets = BindHeldVoltages(circuit, circuit.netlist.nodesets, ".nodeset");
  setup.voltageLoop = NameVoltageLoop(circuit);
  setup.isLinear = std::ranges::none_of(circuit.devices.Kinds(), [](const DeviceSet::Kind& kind) {
    return kind.type->isNonlinear && kind.type->isNonlinear(*kind.list);
  });

  const int size = circuit.unknowns.size();
  circuit.matrix.Grow(size - 1);
  circuit.solution.assign(size, 0);
  circuit.rhs.assign(size, 0);
  circuit.states.Reset();
  return setup;
}

}  // namespace orvane::ORVANE_PRECISION
