/*
 * Lists the variables of a plot and later samples the currents among them. The constructor appends
 * solution variables, then device currents, then port currents, and SampleCurrents depends on this
 * order: it writes the device values first and the port sums after them. A device current has one
 * probe of its own, while a port current is a weighted sum over a range of probes, described by
 * portSums_, portProbes_ and portWeights_. The circuit is held by pointer and read again at each
 * sample, so it has to outlive the sampling.
 */
#include "engine/output/variable_table.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <map>
#include <utility>

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"
#include "engine/output/engine_listener.h"
#include "engine/output/save_list.h"
#include "foundation/text.h"
#include "waveform/rawdata/variable_names.h"

namespace orvane {
namespace {

// A further probe row counts in port currents only.
constexpr int kSavedProbeRows = 4;
// The instances are named in parts of about this many, which threads may share.
constexpr int kInstancesPerPart = 1024;
constexpr int kMostParts = 64;

// The first variable of a transfer function is recognised by its address, so a caller must pass
// the element of request.variables itself and not a copy.
std::string_view SolutionVariableType(const PlotRequest& request, const SolutionVariable& variable, bool icCapMode) {
  const std::string_view name = variable.name;
  if (request.kind == PlotKind::kTransferFunction) {
    return &variable == &request.variables.front() ? "transfer" : "impedance";
  }
  if (request.kind == PlotKind::kAc && !NetworkParameterType(name).empty()) return NetworkParameterType(name);
  if (IsCurrentName(name)) return "current";
  if (request.kind == PlotKind::kNoise) {
    if (name == "gain") return request.noiseInputIsCurrent ? "impedance" : "gain";
    // In icCapMode inoise falls through to "voltage" even for a current input, and that is what
    // lets ListedName turn it into inoise_spectrum.
    if (name == "inoise" && request.noiseInputIsCurrent && !icCapMode) return "current";
  }
  return "voltage";
}

std::string ListedName(std::string name, std::string_view type, bool icCapMode) {
  if (type != "voltage" || name.find('(') != std::string::npos) return name;
  if (icCapMode && (EqualsNoCase(name, "onoise") || EqualsNoCase(name, "inoise"))) return name + "_spectrum";
  return "V(" + name + ")";
}

// One name of a call's port list. A subcircuit may list a name more than once.
struct SavedPort {
  std::string call;
  std::string_view name;
  int namesakes = 0;
  std::vector<PortConnection> connections;
};

}  // namespace

namespace {

// Shows how far the port currents are, a few times a second, and lets the user skip them, which stops the run.
class PortCompilation {
 public:
  PortCompilation(EngineGuiFlags* gui, size_t total) : gui_(gui), total_(total) {
    if (gui_) gui_->skippableStep = true;
  }
  // A skip that comes as the step ends is not lost: it stops the run as a Halt would.
  ~PortCompilation() {
    if (!gui_) return;
    gui_->skippableStep = false;
    if (gui_->skipRequested.exchange(false)) gui_->Cancel();
    if (shown_) gui_->SetStatusText(previousStatus_);
  }
  PortCompilation(const PortCompilation&) = delete;
  PortCompilation& operator=(const PortCompilation&) = delete;

  void Done(size_t done) {
    constexpr size_t kPortsBetweenChecks = 64;
    constexpr auto kStatusInterval = std::chrono::milliseconds(250);
    // The checks come at 0, 64, 128 and so on, which keeps the cost per port small. The one at 0
    // stops a run that was already cancelled before the first port is handled.
    if (!gui_ || done % kPortsBetweenChecks != 0) return;
    if (gui_->skipRequested || gui_->Canceled()) FatalError("Simulation canceled");
    const auto now = std::chrono::steady_clock::now();
    if (now - lastStatus_ < kStatusInterval) return;
    // The earlier text is saved once, at the first display, for the destructor to restore. As
    // lastStatus_ starts at the time of construction, a step shorter than 250 ms leaves the status
    // text alone.
    if (!std::exchange(shown_, true)) previousStatus_ = gui_->StatusText();
    gui_->SetStatusText(Format("Compiling port currents: %d of %d done.", done, total_));
    gui_->Listener().RefreshStatus();
    lastStatus_ = now;
  }

 private:
  EngineGuiFlags* gui_;
  size_t total_;
  bool shown_ = false;
  std::string previousStatus_;
  std::chrono::steady_clock::time_point lastStatus_ = std::chrono::steady_clock::now();
};

}  // namespace

VariableTable::VariableTable(const CircuitView& circuit, const PlotRequest& request, const SaveList& saveList,
                             bool icCapMode, RunLog& log, EngineGuiFlags* gui)
    : circuit_(&circuit) {
  AddSolutionVariables(request, saveList, icCapMode);
  if (HasDeviceCurrents(request.kind) && saveList.MaySaveCurrents()) {
    AddDeviceCurrents(saveList, icCapMode);
    AddPortCurrents(saveList, log, gui);
  }
}

void VariableTable::AddSolutionVariables(const PlotRequest& request, const SaveList& saveList, bool icCapMode) {
  const bool icCapNoise = icCapMode && request.kind == PlotKind::kNoise;
  for (const SolutionVariable& variable : request.variables) {
    if (variable.hidden || variable.name.ends_with(kBranchSuffix)) continue;
    // A run of a million nodes that saves a few of them asks this of every node: no copy for the names left out.
    std::string stripped;
    const std::string_view name = HasHierarchyMarks(variable.name)
                                      ? std::string_view(stripped = StripHierarchyMarks(variable.name))
                                      : variable.name;
    if (!saveList.SavesNode(name)) continue;
    if (icCapNoise && (name == "gain" || name.find(':') != std::string::npos)) continue;
    const std::string_view type = SolutionVariableType(request, variable, icCapMode);
    const bool isCurrent = IsCurrentName(name);
    // This entry and the index below are added together, so that position n in solutionIndices_
    // belongs to the variable at position n.
    variables_.push_back({ListedName(std::string(name), type, icCapMode), type, isCurrent});
    solutionIndices_.push_back(variable.index);
  }
}

void VariableTable::AddDeviceCurrents(const SaveList& saveList, bool icCapMode) {
  // Room for the most that the instances can have: what stays unused is never touched, so it costs no memory, and a
  // circuit of many devices is spared the copies and first touches of a growing list.
  const auto list = [&](int first, int end, std::vector<OutputVariable>& variables, std::vector<ProbeRef>& probes) {
    variables.reserve(variables.size() + size_t{kSavedProbeRows} * (end - first));
    probes.reserve(probes.size() + size_t{kSavedProbeRows} * (end - first));
    ProbedInstance instance;
    std::string scratch;
    for (int index = first; index < end; ++index) {
      circuit_->DescribeInstance(index, instance);
      if (instance.unsaved) continue;
      const std::string_view name = DisplayInstanceName(instance.name, scratch);
      const bool byDefault = !instance.probes.empty() && saveList.SavesCurrentsByDefault(name);
      for (const CurrentProbe& probe : instance.probes) {
        if (probe.row >= kSavedProbeRows || !saveList.SavesDeviceCurrent(instance, name, probe, byDefault)) continue;
        if (icCapMode) {
          variables.push_back({std::string(name) + std::string(kBranchSuffix), "current", true});
        } else {
          variables.emplace_back(DeviceCurrentName(probe.prefix, name), "device_current", true);
        }
        // Added in step with the variable above, so that a probe and its variable are linked by
        // position alone.
        probes.push_back({index, probe.row});
      }
    }
  };
  const int count = circuit_->InstanceCount();
  // With 5000 instances this gives 5000 / 1024 = 4 parts, and with 100000 it is held to 64 instead
  // of 97. Below 2048 instances, or on a single thread, the plain loop runs.
  const int64_t partCount = circuit_->SharingThreads() > 1 ? std::clamp(count / kInstancesPerPart, 1, kMostParts) : 1;
  if (partCount == 1) return list(0, count, variables_, deviceProbes_);

  // On several threads each part of the instances lists its currents on its own, and the parts are joined in order.
  struct Part {
    std::vector<OutputVariable> variables;
    std::vector<ProbeRef> probes;
  };
  std::vector<Part> parts(partCount);
  circuit_->Share(static_cast<int>(partCount), [&](int number) {
    // The end of a part is computed like the start of the next, so no instance is skipped or
    // listed twice: 5000 instances in 4 parts give 0 to 1250, 1250 to 2500 and so on. The product
    // is taken in 64 bits, since a large count times the part number can exceed an int.
    const int first = static_cast<int>(count * int64_t{number} / partCount);
    const int end = static_cast<int>(count * (int64_t{number} + 1) / partCount);
    list(first, end, parts[number].variables, parts[number].probes);
  });
  size_t listed = 0;
  for (const Part& part : parts) listed += part.probes.size();
  variables_.reserve(variables_.size() + listed);
  deviceProbes_.reserve(listed);
  // Joining by part number, not by completion, gives the same order as a single thread. Clearing a
  // part once it is joined frees its memory early.
  for (Part& part : parts) {
    std::ranges::move(part.variables, std::back_inserter(variables_));
    deviceProbes_.insert(deviceProbes_.end(), part.probes.begin(), part.probes.end());
    part = {};
  }
}

void VariableTable::AddPortCurrents(const SaveList& saveList, RunLog& log, EngineGuiFlags* gui) {
  // Has to outlive the map below, whose keys and port names are views into these strings.
  const std::vector<CallPort> ports = circuit_->Ports();
  PortCompilation compilation(gui, ports.size());
  std::map<std::pair<std::string_view, std::string_view>, SavedPort> byName;
  std::vector<SavedPort*> savedAs(ports.size(), nullptr);
  std::vector<const SavedPort*> inOrder;
  for (size_t i = 0; i < ports.size(); ++i) {
    compilation.Done(i);
    std::string call = StripHierarchyMarks(ports[i].call);
    if (!saveList.SavesPortCurrent(call, ports[i].name)) continue;
    // Entries of a std::map do not move when others are added, so the pointers in savedAs and
    // inOrder stay valid. A name that a call lists twice finds its first entry again, which raises
    // namesakes to 2 but leaves a single place in inOrder.
    savedAs[i] = &byName.try_emplace({ports[i].call, ports[i].name}, std::move(call), ports[i].name).first->second;
    if (savedAs[i]->namesakes++ == 0) inOrder.push_back(savedAs[i]);
  }
  if (inOrder.empty()) return;

  for (const PortConnection& connection : circuit_->PortConnections()) {
    // A current at a device terminal also passes the ports further out: with port 7 inside port 2,
    // and nothing around 2, the connection is recorded for 7 and then for 2. Ports that are not
    // saved are stepped over without ending the walk.
    for (int port = connection.port; port >= 0; port = ports[port].outerPort) {
      if (savedAs[port]) savedAs[port]->connections.push_back(connection);
    }
  }
  for (const SavedPort* port : inOrder) {
    const size_t firstTerm = portProbes_.size();
    // Two listings of one name share a list of connections, and their terms are then weighted by
    // 1/2. A port that gets no terms adds neither a variable nor a sum, which keeps those two
    // lists in step.
    AddPortTerms(port->connections, 1.0 / port->namesakes);
    if (portProbes_.size() == firstTerm) {
      log.Printf("Ignoring empty pin current: Ix(%s:%s)\n", port->call, port->name);
      continue;
    }
    variables_.push_back({PortCurrentName(port->call, port->name), "subckt_current", true});
    portSums_.push_back({firstTerm, portProbes_.size()});
  }
}

void VariableTable::AddPortTerms(std::span<const PortConnection> connections, double scale) {
  ProbedInstance instance;
  for (const PortConnection& connection : connections) {
    circuit_->DescribeInstance(connection.instance, instance);
    for (const TerminalCurrentTerm& term : instance.terminalCurrents) {
      if (term.terminal != connection.terminal) continue;
      portProbes_.push_back({connection.instance, term.row});
      portWeights_.push_back(term.sign * scale);
    }
  }
}

template <class Value>
void VariableTable::SumPortCurrents(const std::vector<Value>& terms, Value* values) const {
  for (const PortCurrentSum& port : portSums_) {
    Value sum = 0;
    // With weights 1 and -0.5 and terms of 4 mA and 2 mA the sum is 4 - 1 = 3 mA.
    for (size_t term = port.firstTerm; term < port.endTerm; ++term) sum += portWeights_[term] * terms[term];
    *values++ = sum;
  }
}

// The caller's array needs room for deviceProbes_.size() + portSums_.size() values. With 3 device
// probes and 2 ports, values[0] to values[2] come straight from the circuit, and values[3] and
// values[4] from the sums. portTerms_ is a member, so its storage is reused from point to point.
void VariableTable::SampleCurrents(double* values) {
  circuit_->ReadCurrents(deviceProbes_, {values, deviceProbes_.size()});
  if (portSums_.empty()) return;
  portTerms_.resize(portProbes_.size());
  circuit_->ReadCurrents(portProbes_, portTerms_);
  SumPortCurrents(portTerms_, values + deviceProbes_.size());
}

void VariableTable::SampleCurrents(std::complex<double>* values) {
  circuit_->ReadAcCurrents(deviceProbes_, {values, deviceProbes_.size()});
  acPortTerms_.resize(portProbes_.size());
  circuit_->ReadAcCurrents(portProbes_, acPortTerms_);
  SumPortCurrents(acPortTerms_, values + deviceProbes_.size());
}

}  // namespace orvane
