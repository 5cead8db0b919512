#include "engine/core/circuit_setup.h"

#include <algorithm>
#include <array>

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
    if (list && FindDeviceType(kind)->setup) {
      const size_t states = circuit.states.Bytes();
      circuit.stampCensus.Charge(kind, [&] { FindDeviceType(kind)->setup(*list, circuit); });
      circuit.stateBytesOfKind[static_cast<int>(kind)] = circuit.states.Bytes() - states;
    }
    circuit.run.Poll();
  }
}

std::vector<HeldVoltage> BindHeldVoltages(SimCircuit& circuit, const std::vector<InitialValue>& values,
                                          std::string_view card) {
  std::vector<HeldVoltage> held;
  held.reserve(values.size());  // Bound stamps are not copied, so each element is reached from a known place.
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

// kCharged: capacitors and current sources, which only move the charge that the capacitors hold. kFed: current sources
// alone, which hold nothing.
enum class Bridge : char { kNone, kCapacitive, kCharged, kFed, kOther };

Bridge Joined(Bridge before, Bridge added) {
  if (before == Bridge::kNone || before == added) return added;
  if (before == Bridge::kOther || added == Bridge::kOther) return Bridge::kOther;
  return Bridge::kCharged;  // Some capacitor and some current source.
}

bool IsCapacitor(const DeviceInstance& instance) {
  const DeviceKind kind = instance.model->type->kind;
  return kind == DeviceKind::kCapacitor || kind == DeviceKind::kNonlinearCapacitor;
}

// Marks, by their lowest node, the islands that some element joins to another part of the circuit, and by what kinds.
std::vector<Bridge> FindBridgedIslands(SimCircuit& circuit) {
  std::vector<Bridge> bridged(circuit.unknowns.size(), Bridge::kNone);
  const auto mark = [&](Equation island, Bridge bridge) { bridged[island] = Joined(bridged[island], bridge); };
  for (const DeviceInstance* instance : circuit.devices.Instances()) {
    if (instance->m == 0 || instance->nodes[0] == kNoTerminal) continue;
    const DeviceKind kind = instance->model->type->kind;
    const Bridge bridge = IsCapacitor(*instance)               ? Bridge::kCapacitive
                          : kind == DeviceKind::kCurrentSource ? Bridge::kFed
                                                               : Bridge::kOther;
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

// A floating part that one capacitor alone joins to the rest has no other way for charge to enter or leave it, so in a
// transient that capacitor carries no current. Stamped between its nodes, its conductance C/h would still hand the
// rest the rounding of C/h times their voltage as a current, which an inductor in series takes for a real one: its
// error then grows as the step shrinks, and the step collapses. Such a capacitor enters the equations of its own part
// only. A part that only such parts and one more capacitor join to the rest is a dead end too, so the search works
// inwards from the far ends.
void MarkSoleBridges(SimCircuit& circuit, const std::vector<Bridge>& bridged) {
  struct Link {
    DeviceInstance* instance;
    std::array<Equation, 2> islands;
    bool cut = false;
  };
  std::vector<Link> links;
  std::vector<std::vector<int>> linksOf(bridged.size());
  std::vector<int> openLinks(bridged.size(), 0);
  for (DeviceInstance* instance : circuit.devices.Instances()) {
    if (instance->m == 0 || !IsCapacitor(*instance) || !instance->model->type->setSoleBridge) continue;
    const std::array<Equation, 2> islands{circuit.topology.IslandOf(instance->nodes[0]),
                                          circuit.topology.IslandOf(instance->nodes[1])};
    if (islands[0] == islands[1]) continue;
    for (Equation island : islands) {
      linksOf[island].push_back(static_cast<int>(links.size()));
      ++openLinks[island];
    }
    links.push_back({instance, islands});
  }
  const auto isDeadEnd = [&](Equation island) {
    return island != kGround && bridged[island] == Bridge::kCapacitive && openLinks[island] == 1;
  };
  std::vector<Equation> deadEnds;
  for (Equation island = 1; island < static_cast<Equation>(bridged.size()); ++island) {
    if (isDeadEnd(island)) deadEnds.push_back(island);
  }
  while (!deadEnds.empty()) {
    const Equation island = deadEnds.back();
    deadEnds.pop_back();
    if (!isDeadEnd(island)) continue;  // Its other end was cut first: both of its parts float.
    Link& link = links[*std::ranges::find_if(linksOf[island], [&](int index) { return !links[index].cut; })];
    link.cut = true;
    for (Equation end : link.islands) --openLinks[end];
    const int terminal = link.islands[0] == island ? 0 : 1;
    link.instance->model->type->setSoleBridge(*link.instance, terminal);
    if (isDeadEnd(link.islands[1 - terminal])) deadEnds.push_back(link.islands[1 - terminal]);
  }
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
  setup.nodes.reserve(circuit.unknowns.size());
  for (Equation node = 1; node < circuit.unknowns.size(); ++node) {
    if (circuit.unknowns.IsBranch(node)) continue;
    setup.nodes.push_back({node, circuit.matrix.GetElement(node, node)});
    if (circuit.topology.IslandOf(node) != kGround) floating.push_back(node);
  }
  if (floating.empty()) return;

  ReportFloatingNodes(circuit, floating);
  const std::vector<Bridge> bridged = FindBridgedIslands(circuit);
  MarkSoleBridges(circuit, bridged);
  for (Equation node : floating) {
    const Equation island = circuit.topology.IslandOf(node);
    if (bridged[island] == Bridge::kCapacitive || bridged[island] == Bridge::kCharged) {
      setup.capacitiveFloatingNodes.push_back(circuit.matrix.GetElement(node, node));
    } else if (bridged[island] != Bridge::kNone) {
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
