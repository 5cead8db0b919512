/*
 * Integrates currents, voltages and dissipation over a window of simulated time and reports them
 * for each top-level device and subcircuit. The constructor collects the devices and works out
 * which device terminals feed each subcircuit port. Start takes the first readings, Accumulate has
 * to follow each accepted step with its length, and Report divides by the time gathered. Both
 * integrate between the previous and the present reading, so every sum keeps its last values.
 */
#include "engine/analyses/power_window.h"

#include <algorithm>
#include <span>

#include "engine/devices/junction/diode_ratings.h"

namespace orvane::ORVANE_PRECISION {

PowerWindow::PowerWindow(const SimCircuit& circuit) : circuit_(circuit) {
  for (const DeviceInstance* instance : circuit.devices.Instances()) {
    // The sums keep pointers to the instances, which therefore have to stay in place while the
    // window is in use.
    if (instance->m != 0) sums_.push_back({instance});
  }
  FindPorts();
}

void PowerWindow::Start() {
  time_ = 0;
  for (InstanceSums& sums : sums_) {
    const DeviceType& type = *sums.instance->model->type;
    sums.lastCurrent.clear();
    sums.lastVoltage.clear();
    for (const DissipationTerm& term : type.dissipation) {
      // These readings are the left end of the first interval. The rows follow the order of the
      // type's table, by which Accumulate finds them again.
      sums.lastCurrent.push_back(Read(term.current, *sums.instance));
      sums.lastVoltage.push_back(Read(term.voltage, *sums.instance));
    }
    sums.lastProbeCurrent.clear();
    sums.lastProbeVoltage.clear();
    for (const PowerProbe& probe : type.probes) {
      sums.lastProbeCurrent.push_back(Read(probe.current, *sums.instance));
      sums.lastProbeVoltage.push_back(Read(probe.voltage, *sums.instance));
    }
    // A fresh set of sums for each probe discards what an earlier window gathered.
    sums.currents.assign(type.probes.size(), {});
    sums.voltages.assign(type.probes.size(), {});
    sums.energy = 0;
    // Kept so that EntryOf can report the change over the window.
    sums.storedAtStart = Read(type.instancePower, *sums.instance);
  }
  for (std::vector<PortSums>& call : ports_) {
    for (PortSums& port : call) {
      port.lastCurrent = Current(port);
      port.lastVoltage = Voltage(port);
      port.current.Reset();
      port.voltage.Reset();
    }
  }
}

void PowerWindow::Accumulate(double dt) {
  time_ += dt;
  for (InstanceSums& sums : sums_) {
    const DeviceType& type = *sums.instance->model->type;
    for (size_t row = 0; row < type.dissipation.size(); ++row) {
      const double i = Read(type.dissipation[row].current, *sums.instance);
      const double u = Read(type.dissipation[row].voltage, *sums.instance);
      const double ip = sums.lastCurrent[row], up = sums.lastVoltage[row];
      // This is the mean current times the mean voltage times dt, multiplied out. A current from 0
      // to 2 A and a voltage from 4 to 6 V over 1 s give 0.25 * (0 + 12 + 0 + 8) = 5 J, as 1 A * 5
      // V does.
      sums.energy += dt * 0.25 * (ip * u + u * i + ip * up + up * i);
      sums.lastCurrent[row] = i;
      sums.lastVoltage[row] = u;
    }
    for (size_t row = 0; row < type.probes.size(); ++row) {
      const double i = Read(type.probes[row].current, *sums.instance);
      const double u = Read(type.probes[row].voltage, *sums.instance);
      // The mean of both ends stands for the interval and is weighted by its length.
      sums.currents[row].Add(0.5 * (i + sums.lastProbeCurrent[row]), dt);
      sums.voltages[row].Add(0.5 * (u + sums.lastProbeVoltage[row]), dt);
      sums.lastProbeCurrent[row] = i;
      sums.lastProbeVoltage[row] = u;
    }
  }
  for (std::vector<PortSums>& call : ports_) {
    for (PortSums& port : call) {
      const double i = Current(port), u = Voltage(port);
      port.current.Add(0.5 * (i + port.lastCurrent), dt);
      port.voltage.Add(0.5 * (u + port.lastVoltage), dt);
      port.lastCurrent = i;
      port.lastVoltage = u;
    }
  }
}

PowerReport PowerWindow::Report(RunLog& log) const {
  PowerReport report;
  // An empty window has no averages, and the divisions by time_ below need it to be positive.
  if (time_ <= 0) return report;
  report.timeBase = time_;
  std::vector<PowerTableEntry> byInstance;
  // Devices inside subcircuits are evaluated too, because the totals of the calls need them and
  // their remarks are to be reported.
  for (const InstanceSums& sums : sums_) byInstance.push_back(EntryOf(sums, report.remarks));
  for (size_t k = 0; k < sums_.size(); ++k) {
    // An unsaved device gets no row of its own but still counts in the total of its subcircuit.
    if (!sums_[k].instance->InSubcircuit() && !sums_[k].instance->unsaved) report.entries.push_back(byInstance[k]);
  }
  for (size_t c = 0; c < topCalls_.size(); ++c) {
    const SubcircuitCall& call = *topCalls_[c];
    PowerTableEntry entry{.name = call.name.substr(1)};
    for (size_t k = 0; k < sums_.size(); ++k) {
      // Devices of nested subcircuits match as well, so the total covers the whole hierarchy below
      // the call.
      if (!IsInside(sums_[k].instance->name, call.name)) continue;
      entry.energy += byInstance[k].energy;
      entry.averagePower += byInstance[k].averagePower;
    }
    for (const PortSums& port : ports_[c])
      entry.ports.push_back({port.current.Over(time_), port.voltage.Over(time_)});
    report.entries.push_back(std::move(entry));
  }
  for (const DeviceRemark& remark : report.remarks) {
    log.Notice("%s: %s\n", FormatInstanceName(remark.instanceName), remark.text);
  }
  return report;
}

bool PowerWindow::IsInside(std::string_view instance, std::string_view call) {
  const size_t first = instance.find(':');
  if (first == std::string_view::npos) return false;
  const std::string_view path = instance.substr(first + 1);
  // The colon after the match keeps similar names apart: for the call "x1", "r:x1:r2" is inside,
  // while "r:x10:r2" is not.
  return path.starts_with(call) && path.size() > call.size() && path[call.size()] == ':';
}

double PowerWindow::Read(const ProbeSlot& slot, const DeviceInstance& instance) const {
  // A type may leave a slot empty, which then reads as zero.
  return slot ? static_cast<double>(slot(instance, circuit_)) : 0;
}

void PowerWindow::FindPorts() {
  const Netlist& netlist = circuit_.netlist;
  std::vector<int> owner(netlist.ports.size(), -1);
  for (const SubcircuitCall& call : netlist.calls) {
    // A colon marks a call within another subcircuit; only top-level calls get an entry.
    if (call.name.find(':') != std::string::npos) continue;
    for (int port = call.firstPort; port < call.firstPort + call.portCount; ++port) owner[port] = topCalls_.size();
    topCalls_.push_back(&call);
  }
  std::vector<std::vector<const PortTerminal*>> wired(netlist.ports.size());
  for (const PortTerminal& terminal : netlist.portTerminals) {
    // Walks from the innermost port outwards, so a device deep in the hierarchy contributes to
    // each enclosing port that its terminal is connected through.
    for (int port = terminal.port; port != kNoPort; port = netlist.ports[port].outerPort) {
      if (owner[port] >= 0) wired[port].push_back(&terminal);
    }
  }
  // Filled in the order of topCalls_, since Report pairs the two by index.
  for (const SubcircuitCall* call : topCalls_) {
    std::vector<PortSums>& sums = ports_.emplace_back(call->portCount);
    const auto names = std::span(netlist.ports).subspan(call->firstPort, call->portCount);
    for (int k = 0; k < call->portCount; ++k) {
      sums[k].node = names[k].node;
      // Ports of the same name split their common current equally, as the division between them is
      // not known. With two of them carrying 3 A together, each gets the terms of both at a weight
      // of 0.5 and shows 1.5 A.
      const double share = 1.0 / std::ranges::count(names, names[k].name, &SubcircuitPort::name);
      for (int same = 0; same < call->portCount; ++same) {
        if (names[same].name != names[k].name) continue;
        for (const PortTerminal* terminal : wired[call->firstPort + same]) AddTerms(*terminal, share, sums[k]);
      }
    }
  }
}

void PowerWindow::AddTerms(const PortTerminal& terminal, double share, PortSums& port) const {
  const DeviceInstance* instance = circuit_.devices.Instances()[terminal.instance];
  for (const TerminalCurrentTerm& term : instance->model->type->terminalCurrents) {
    // The row points into the type's probes, where Current looks up the reading.
    if (term.terminal == terminal.terminal) port.terms.push_back({instance, term.row, term.sign * share});
  }
}

double PowerWindow::Current(const PortSums& port) const {
  double sum = 0;
  for (const PortSums::Term& term : port.terms) {
    // Terms are gathered without regard to m, so such instances are passed over here.
    if (term.instance->m == 0) continue;
    sum += term.weight * Read(term.instance->model->type->probes[term.row].current, *term.instance);
  }
  return sum;
}

PowerTableEntry PowerWindow::EntryOf(const InstanceSums& sums, std::vector<DeviceRemark>& remarks) const {
  const DeviceType& type = *sums.instance->model->type;
  PowerTableEntry entry{.name = std::string(sums.instance->name)};
  // The models of integrated circuits dissipate what their behaviour says nothing true about.
  const bool behavioural = type.kind == DeviceKind::kSpecialFunction && sums.instance->InSubcircuit();
  // The average comes from the dissipated energy even where the energy below is taken from the
  // device's own account, so the two columns need not agree.
  entry.averagePower = behavioural ? 0 : sums.energy / time_;
  // A type with instancePower reports how much that reading changed since Start; the others report
  // the integrated dissipation.
  entry.energy = type.instancePower ? Read(type.instancePower, *sums.instance) - sums.storedAtStart : sums.energy;
  for (size_t row = 0; row < type.probes.size(); ++row) {
    entry.ports.push_back({sums.currents[row].Over(time_), sums.voltages[row].Over(time_)});
  }
  if (type.kind == DeviceKind::kDiode && !entry.ports.empty()) {
    // The check uses the first probe: its lowest voltage, which is the largest reverse voltage,
    // and its rectified average current.
    for (std::string& text : DiodeStressCheck(DiodeRatingsOf(*sums.instance), entry.ports[0].voltage.minimum,
                                              entry.ports[0].current.rectifiedAverage)) {
      remarks.push_back({entry.name, std::move(text)});
    }
  }
  return entry;
}

}  // namespace orvane::ORVANE_PRECISION
