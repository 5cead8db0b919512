#include "engine/analyses/switching_supply.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/devices/junction/diode_ratings.h"
#include "engine/devices/special/special_function.h"
#include "engine/netlist/netlist_reader.h"
#include "foundation/clock.h"
#include "foundation/fft.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "waveform/rawdata/raw_format.h"
#include "waveform/rawdata/raw_reader.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// Cycles of an error amplifier whose averages must agree, and edges of a burst controller, for a steady state.
constexpr int kSteadyCycles = 8;
constexpr int kSteadyBurstEdges = 6;
constexpr double kFraSettleShare = 0.2;  // Of the sampling time, spent before the first sample.
// The least number of steady states at a load level before the next.
constexpr int kLeastSettleCount = 3;
// Before the first load step, the waveform of so many steady states at a time is dropped.
constexpr int kPointsBetweenClearings = 50;

enum class Status { kRunning, kSteadyByBursts, kSteadyByErrorAmplifiers };

// "a0" named on an instance inside "x1" is "a:x1:0".
std::string QualifyLike(std::string_view instance, std::string_view name) {
  const std::string lower = ToLower(name);
  const size_t first = instance.find(':');
  if (first == std::string_view::npos || lower.empty()) return lower;
  const std::string_view path = instance.substr(first + 1, instance.rfind(':') - first - 1);
  return Format("%c:%s:%s", lower[0], path, std::string_view(lower).substr(1));
}

struct SignalSums {
  void Reset() { *this = {}; }
  void Add(double value, double dt) {
    sum += value * dt;
    magnitude += std::abs(value) * dt;
    square += value * value * dt;
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
  }
  SignalStatistics Over(double time) const {
    return {sum / time, magnitude / time, std::sqrt(square / time), minimum, maximum};
  }

  double sum = 0, magnitude = 0, square = 0;
  double minimum = kInfinity, maximum = -kInfinity;
};

// The energy and the signals of one instance over the power window.
struct InstanceSums {
  const DeviceInstance* instance;
  std::vector<double> lastCurrent, lastVoltage;  // of the dissipation rows
  std::vector<double> lastProbeCurrent, lastProbeVoltage;
  std::vector<SignalSums> currents, voltages;
  double energy = 0;
  double storedAtStart = 0;
};

// One port of a top-level subcircuit call: the current into it, summed over the device terminals wired to it, and its
// voltage.
struct PortSums {
  struct Term {
    const DeviceInstance* instance;
    int row;
    double weight;
  };
  std::vector<Term> terms;
  Equation node = kGround;
  double lastCurrent = 0, lastVoltage = 0;
  SignalSums current, voltage;
};

class PowerWindow {
 public:
  explicit PowerWindow(const SimCircuit& circuit) : circuit_(circuit) {
    for (const DeviceInstance* instance : circuit.devices.Instances()) {
      if (instance->m != 0) sums_.push_back({instance});
    }
    FindPorts();
  }

  void Start() {
    time_ = 0;
    for (InstanceSums& sums : sums_) {
      const DeviceType& type = *sums.instance->model->type;
      sums.lastCurrent.clear();
      sums.lastVoltage.clear();
      for (const DissipationTerm& term : type.dissipation) {
        sums.lastCurrent.push_back(Read(term.current, *sums.instance));
        sums.lastVoltage.push_back(Read(term.voltage, *sums.instance));
      }
      sums.lastProbeCurrent.clear();
      sums.lastProbeVoltage.clear();
      for (const PowerProbe& probe : type.probes) {
        sums.lastProbeCurrent.push_back(Read(probe.current, *sums.instance));
        sums.lastProbeVoltage.push_back(Read(probe.voltage, *sums.instance));
      }
      sums.currents.assign(type.probes.size(), {});
      sums.voltages.assign(type.probes.size(), {});
      sums.energy = 0;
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

  void Accumulate(double dt) {
    time_ += dt;
    for (InstanceSums& sums : sums_) {
      const DeviceType& type = *sums.instance->model->type;
      for (size_t row = 0; row < type.dissipation.size(); ++row) {
        const double i = Read(type.dissipation[row].current, *sums.instance);
        const double u = Read(type.dissipation[row].voltage, *sums.instance);
        const double ip = sums.lastCurrent[row], up = sums.lastVoltage[row];
        sums.energy += dt * 0.25 * (ip * u + u * i + ip * up + up * i);
        sums.lastCurrent[row] = i;
        sums.lastVoltage[row] = u;
      }
      for (size_t row = 0; row < type.probes.size(); ++row) {
        const double i = Read(type.probes[row].current, *sums.instance);
        const double u = Read(type.probes[row].voltage, *sums.instance);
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

  PowerReport Report(RunLog& log) const {
    PowerReport report;
    if (time_ <= 0) return report;
    report.timeBase = time_;
    std::vector<PowerTableEntry> byInstance;
    for (const InstanceSums& sums : sums_) byInstance.push_back(EntryOf(sums, report.remarks));
    for (size_t k = 0; k < sums_.size(); ++k) {
      if (!sums_[k].instance->InSubcircuit() && !sums_[k].instance->unsaved) report.entries.push_back(byInstance[k]);
    }
    for (size_t c = 0; c < topCalls_.size(); ++c) {
      const SubcircuitCall& call = *topCalls_[c];
      PowerTableEntry entry{.name = call.name.substr(1)};
      for (size_t k = 0; k < sums_.size(); ++k) {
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

 private:
  static bool IsInside(std::string_view instance, std::string_view call) {
    const size_t first = instance.find(':');
    if (first == std::string_view::npos) return false;
    const std::string_view path = instance.substr(first + 1);
    return path.starts_with(call) && path.size() > call.size() && path[call.size()] == ':';
  }

  double Read(const ProbeSlot& slot, const DeviceInstance& instance) const {
    return slot ? static_cast<double>(slot(instance, circuit_)) : 0;
  }

  // The ports of every top-level call, in the order of its port list. A current that a device sends into a port
  // of an inner call flows through the outer ports that this one is wired to. Ports of a call that share a name
  // share their current.
  void FindPorts() {
    const Netlist& netlist = circuit_.netlist;
    std::vector<int> owner(netlist.ports.size(), -1);
    for (const SubcircuitCall& call : netlist.calls) {
      if (call.name.find(':') != std::string::npos) continue;
      for (int port = call.firstPort; port < call.firstPort + call.portCount; ++port) owner[port] = topCalls_.size();
      topCalls_.push_back(&call);
    }
    std::vector<std::vector<const PortTerminal*>> wired(netlist.ports.size());
    for (const PortTerminal& terminal : netlist.portTerminals) {
      for (int port = terminal.port; port != kNoPort; port = netlist.ports[port].outerPort) {
        if (owner[port] >= 0) wired[port].push_back(&terminal);
      }
    }
    for (const SubcircuitCall* call : topCalls_) {
      std::vector<PortSums>& sums = ports_.emplace_back(call->portCount);
      const auto names = std::span(netlist.ports).subspan(call->firstPort, call->portCount);
      for (int k = 0; k < call->portCount; ++k) {
        sums[k].node = names[k].node;
        const double share = 1.0 / std::ranges::count(names, names[k].name, &SubcircuitPort::name);
        for (int same = 0; same < call->portCount; ++same) {
          if (names[same].name != names[k].name) continue;
          for (const PortTerminal* terminal : wired[call->firstPort + same]) AddTerms(*terminal, share, sums[k]);
        }
      }
    }
  }

  void AddTerms(const PortTerminal& terminal, double share, PortSums& port) const {
    const DeviceInstance* instance = circuit_.devices.Instances()[terminal.instance];
    for (const TerminalCurrentTerm& term : instance->model->type->terminalCurrents) {
      if (term.terminal == terminal.terminal) port.terms.push_back({instance, term.row, term.sign * share});
    }
  }

  double Current(const PortSums& port) const {
    double sum = 0;
    for (const PortSums::Term& term : port.terms) {
      if (term.instance->m == 0) continue;
      sum += term.weight * Read(term.instance->model->type->probes[term.row].current, *term.instance);
    }
    return sum;
  }

  double Voltage(const PortSums& port) const { return static_cast<double>(circuit_.solution[port.node]); }

  PowerTableEntry EntryOf(const InstanceSums& sums, std::vector<DeviceRemark>& remarks) const {
    const DeviceType& type = *sums.instance->model->type;
    PowerTableEntry entry{.name = std::string(sums.instance->name)};
    // The models of integrated circuits dissipate what their behaviour says nothing true about.
    const bool behavioural = type.kind == DeviceKind::kSpecialFunction && sums.instance->InSubcircuit();
    entry.averagePower = behavioural ? 0 : sums.energy / time_;
    entry.energy = type.instancePower ? Read(type.instancePower, *sums.instance) - sums.storedAtStart : sums.energy;
    for (size_t row = 0; row < type.probes.size(); ++row) {
      entry.ports.push_back({sums.currents[row].Over(time_), sums.voltages[row].Over(time_)});
    }
    if (type.kind == DeviceKind::kDiode && !entry.ports.empty()) {
      for (std::string& text : DiodeStressCheck(DiodeRatingsOf(*sums.instance), entry.ports[0].voltage.minimum,
                                                entry.ports[0].current.rectifiedAverage)) {
        remarks.push_back({entry.name, std::move(text)});
      }
    }
    return entry;
  }

  const SimCircuit& circuit_;
  std::vector<InstanceSums> sums_;
  std::vector<const SubcircuitCall*> topCalls_;
  std::vector<std::vector<PortSums>> ports_;  // of each of topCalls_
  double time_ = 0;
};

// An error amplifier: its output current averaged over each cycle of the clock that paces it.
struct ErrorAmplifier {
  const SpecialFunctionInstance* amplifier;
  const SpecialFunctionInstance* clock;
  bool clockWasHigh = false;
  double charge = 0;  // since the last rising edge of the clock
  double cycleStart = -1;
  double lastCurrent = 0;
  double peak = 0;
  std::vector<double> averages;
};

struct BurstController {
  const SpecialFunctionInstance* controller;
  bool wasHigh = false;
  int edges = 0;
};

// The samples of the input and the output, each averaged over one sample period.
class FrequencyResponseRun {
 public:
  FrequencyResponseRun(SimCircuit& circuit) : circuit_(circuit) {
    const RunOptions& options = circuit.options;
    input_ = NodeOf(options.frain);
    output_ = NodeOf(options.fraout);
    count_ = options.frasamples;
    period_ = 1 / (2.0 * options.oversample * options.fraspan);
    branch_ = FindSource().branch;
    tones_ = std::max(1, count_ / (2 * options.oversample));
    amplitude_ = options.fralevel / std::sqrt(static_cast<double>(tones_));
  }

  bool Started() const { return startTime_ >= 0; }
  bool Done() const { return index_ >= count_; }

  void Start(double now) {
    startTime_ = now + kFraSettleShare * count_ * period_;
    const double df = 1 / (count_ * period_);
    const double stimulusStart = now;
    const double amplitude = amplitude_;
    const int tones = tones_;
    circuit_.seriesStimulus.voltage = [=](Real time) {
      const double t = static_cast<double>(time) - stimulusStart;
      if (t <= 0) return Real{0};
      double sum = 0;
      for (int k = 1; k < tones; ++k) {
        const double phase = -std::numbers::pi * k * (k - 1) / tones;
        sum += std::sin(kTwoPi * k * df * t + phase);
      }
      return static_cast<Real>(amplitude * sum);
    };
    circuit_.seriesStimulus.branch = branch_;
    circuit_.stopTime = static_cast<Real>(startTime_ + (count_ + 1e-4) * period_);
    circuit_.SetBreakpoint(circuit_.stopTime);
    circuit_.maxStep = Min(circuit_.maxStep, static_cast<Real>(period_ / 2));
    lastTime_ = now;
    lastIn_ = Voltage(input_);
    lastOut_ = Voltage(output_);
  }

  // Returns true when the waveform before this point is no longer wanted: the settling is over.
  bool Sample(double now) {
    const double vin = Voltage(input_), vout = Voltage(output_);
    bool clear = false;
    double t0 = lastTime_, in0 = lastIn_, out0 = lastOut_;
    const auto at = [&](double t, double before, double after) {
      return now > lastTime_ ? before + (after - before) * (t - lastTime_) / (now - lastTime_) : after;
    };
    while (t0 < now && !Done()) {
      if (index_ < 0) {
        if (now <= startTime_) break;
        if (t0 < startTime_) {
          in0 = at(startTime_, lastIn_, vin);
          out0 = at(startTime_, lastOut_, vout);
          t0 = startTime_;
        }
        index_ = 0;
        clear = true;
      }
      const double end = SampleEnd();
      const double t1 = std::min(now, end);
      const double in1 = at(t1, lastIn_, vin), out1 = at(t1, lastOut_, vout);
      inAccumulator_ += 0.5 * (in0 + in1) * (t1 - t0);
      outAccumulator_ += 0.5 * (out0 + out1) * (t1 - t0);
      if (t1 >= end) {
        inputs_.push_back(inAccumulator_ / period_);
        outputs_.push_back(outAccumulator_ / period_);
        inAccumulator_ = outAccumulator_ = 0;
        ++index_;
        // A long run keeps only its latest eighth of waveform, or so.
        const int eighth = count_ / 8;
        if (eighth > 0 && index_ % eighth == 0 && index_ <= count_ - eighth) clear = true;
      }
      t0 = t1;
      in0 = in1;
      out0 = out1;
    }
    lastTime_ = now;
    lastIn_ = vin;
    lastOut_ = vout;
    return clear;
  }

  void Finish(const std::string& rawPath, const std::string& title, bool extended) {
    circuit_.seriesStimulus = {};
    if (!Done()) return;
    std::vector<std::complex<double>> in(inputs_.begin(), inputs_.end());
    std::vector<std::complex<double>> out(outputs_.begin(), outputs_.end());
    std::vector<std::complex<double>> unsmoothed;
    const std::vector<std::complex<double>> response =
        FrequencyResponseOfSamples(in, out, circuit_.options.fravref, circuit_.options.oversample, &unsmoothed);
    const std::string path = ReplaceExtension(rawPath, ".fra");
    WriteInspectionFiles(StripFileName(path), unsmoothed);
    WriteFrequencyResponseFile(path, title, response, 1 / (count_ * period_), extended);
    circuit_.run.gui.Listener().OpenFrequencyResponse(path, "gain");
  }

 private:
  // The samples, and the response before it was smoothed, as text for a plotting program.
  void WriteInspectionFiles(const std::string& folder, const std::vector<std::complex<double>>& response) const {
    std::string samples;
    for (const auto& [label, values] : {std::pair{"in", &inputs_}, std::pair{"out", &outputs_}}) {
      double mean = 0;
      for (const double value : *values) mean += value / std::max<size_t>(values->size(), 1);
      AppendFormat(samples, "\"%s\n", label);
      for (size_t k = 0; k < values->size(); ++k) AppendFormat(samples, "%g %g\n", k * period_, (*values)[k] - mean);
    }
    const double df = 1 / (count_ * period_);
    std::string transfer = "\n\"mag\n";
    for (size_t k = 0; k < response.size(); ++k) AppendFormat(transfer, "%g %g\n", k * df, std::abs(response[k]));
    transfer += "\n\"phase\n";
    for (size_t k = 0; k < response.size(); ++k) AppendFormat(transfer, "%g %g\n", k * df, std::arg(response[k]));
    if (!SaveFile(JoinPath(folder, "fraTime.xg"), samples) || !SaveFile(JoinPath(folder, "xfer.xg"), transfer)) {
      circuit_.log.Notice("Could not write the inspection files of the frequency response\n");
    }
  }

  struct VoltageSourceRef {
    Equation branch;
  };

  Equation NodeOf(const std::string& name) const {
    const std::optional<Equation> node = circuit_.FindNode(name);
    if (!node || *node == kGround) FatalError("The frequency response needs a node \"%s\"", name);
    return *node;
  }

  VoltageSourceRef FindSource() const {
    for (const DeviceInstance* instance : circuit_.devices.Instances()) {
      if (instance->model->type->kind != DeviceKind::kVoltageSource || instance->m == 0) continue;
      if (instance->nodes[0] != input_) continue;
      const Equation branch = circuit_.FindBranch(instance->name);
      if (branch != kGround) return {branch};
    }
    FatalError("No Frequency Response Analysis source found at node \"%s\"", circuit_.options.frain);
  }

  double Voltage(Equation node) const { return static_cast<double>(circuit_.solution[node]); }
  double SampleEnd() const { return startTime_ + (index_ + 1) * period_; }

  SimCircuit& circuit_;
  Equation input_ = kGround, output_ = kGround;
  Equation branch_ = kGround;  // of the source in series with the stimulus
  int count_ = 0;
  int tones_ = 1;
  double period_ = 0;
  double amplitude_ = 0;
  double startTime_ = -1;
  int index_ = -1;  // -1 until the settling is over
  double inAccumulator_ = 0, outAccumulator_ = 0;
  double lastTime_ = 0, lastIn_ = 0, lastOut_ = 0;
  std::vector<double> inputs_, outputs_;
};

class Watch final : public SwitchingSupplyWatch {
 public:
  Watch(SimCircuit& circuit, const TransientJob& job, Plot& plot)
      : circuit_(circuit),
        job_(job),
        plot_(plot),
        power_(circuit),
        steadyRun_(job.steady || job.stepLoad),
        steady_(steadyRun_) {
    if (job.stepLoad && circuit.loadSteps.count < 2) {
      FatalError("Step load response simulation requested without defining a stepped load in circuit.");
    }
    circuit.loadSteps.index = 0;
    FindWatchedDevices();
    if (!circuit.options.frain.empty() || !circuit.options.fraout.empty()) fra_.emplace(circuit);
    // Without a device to watch, the whole run is the window.
    if (steady_ && amplifiers_.empty() && bursts_.empty()) steady_ = false;
    if (steadyRun_) power_.Start();
    windowOpen_ = steadyRun_ && !steady_;
  }

  bool Accepted() override {
    ++pointsKept_;
    const double now = static_cast<double>(circuit_.time);
    const double dt = now - lastTime_;
    lastTime_ = now;
    // A window that begins here begins with this point.
    if (windowOpen_) power_.Accumulate(dt);
    if (steady_) {
      Steady(now, dt);
      ServeMarks(now);
    }
    if (fra_) {
      if (!steady_ && !fra_->Started()) fra_->Start(now);
      if (fra_->Started() && fra_->Sample(now) && !job_.noDiscard) ClearPast();
    }
    return !ended_;
  }

  void Finish() override {
    if (steadyRun_) circuit_.run.power = power_.Report(circuit_.log);
    if (keepFrom_) plot_.KeepWaveformFrom(*keepFrom_);
    if (fra_) fra_->Finish(circuit_.run.rawPath, circuit_.run.reader->Title(), std::is_same_v<Real, long double>);
  }

 private:
  void FindWatchedDevices() {
    auto* list = circuit_.devices.ListOf<SpecialFunctionModels>(DeviceKind::kSpecialFunction);
    if (!list) return;
    ForEachInstance(*list, [&](const SpecialFunctionModel&, const SpecialFunctionInstance& a) {
      if (!a.eaclk.empty()) {
        const std::string name = QualifyLike(a.name, a.eaclk);
        const auto* clock = circuit_.devices.FindInstance<SpecialFunctionInstance>(name, DeviceKind::kSpecialFunction);
        if (!clock) FatalError("%s: the clock \"%s\" must be a special-function device", a.DisplayName(), a.eaclk);
        amplifiers_.push_back({&a, clock});
      }
      if (!a.burst.empty()) bursts_.push_back({&a});
    });
  }

  // A clamp returns what the source drives, so the source's own current tells whether the amplifier has settled.
  double OutputCurrent(const SpecialFunctionInstance& a) const {
    return static_cast<double>(SpecialFunctionEvalCurrent(a, circuit_));
  }

  // Whether a cycle of any error amplifier has ended at this point.
  bool SampleErrorAmplifiers(double now, double dt) {
    bool triggered = false;
    for (ErrorAmplifier& amp : amplifiers_) {
      const double current = OutputCurrent(*amp.amplifier);
      amp.charge += 0.5 * (current + amp.lastCurrent) * dt;
      amp.lastCurrent = current;
      amp.peak = std::max(amp.peak, std::abs(current));
      const bool high = SpecialFunctionStateHigh(*amp.clock, circuit_);
      if (high && !amp.clockWasHigh) {
        if (amp.cycleStart >= 0 && now > amp.cycleStart) {
          amp.averages.push_back(amp.charge / (now - amp.cycleStart));
          triggered = true;
        }
        amp.cycleStart = now;
        amp.charge = 0;
      }
      amp.clockWasHigh = high;
    }
    return triggered;
  }

  bool CountBurstEdges() {
    bool edge = false;
    for (BurstController& burst : bursts_) {
      const bool high = SpecialFunctionOutputHigh(*burst.controller, circuit_);
      if (high && !burst.wasHigh) {
        ++burst.edges;
        edge = true;
      }
      burst.wasHigh = high;
    }
    return edge;
  }

  // The average current of each over its recent cycles has fallen to nearly nothing, as an integrator's does.
  bool ErrorAmplifiersSettled() const {
    for (const ErrorAmplifier& amp : amplifiers_) {
      if (std::ssize(amp.averages) < kSteadyCycles) return false;
      const double tolerance = amp.amplifier->ierr ? static_cast<double>(*amp.amplifier->ierr)
                                                   : circuit_.options.sstol * amp.peak + circuit_.options.abstol;
      for (const double average : std::span(amp.averages).last(kSteadyCycles)) {
        if (std::abs(average) > tolerance) return false;
      }
    }
    return true;
  }

  void ClearPast() {
    plot_.ClearWaveformPast();
    pointsKept_ = 0;
    if (circuit_.InMode(kModeLoadSteps)) {
      circuit_.run.gui.Listener().ShowNotice("Waveform Past cleared to conserve memory\nSimulation time reset", 2000);
    }
  }

  // A clearing of the run's own, which gives way to the user's "Clear Waveforms" and to nodiscard.
  void ClearPastUnlessKept() {
    if (!job_.noDiscard && !plot_.ClearedByUser()) ClearPast();
  }

  // The waveform of a long search for the steady state would fill the memory.
  bool WaveformFillsMemory() const {
    const double recordBytes = 4.0 * (circuit_.unknowns.size() + 1);
    return pointsKept_ * recordBytes > MachineMemorySize() / 8.0;
  }

  // A new window for the power report and the steady-state tests.
  void Mark(double now) {
    if (!loadStepping_ && WaveformFillsMemory()) ClearPastUnlessKept();
    marked_ = true;
    markTime_ = now;
    confirmations_ = 0;
    for (ErrorAmplifier& amp : amplifiers_) {
      amp.averages.clear();
      amp.peak = 0;
    }
    for (BurstController& burst : bursts_) burst.edges = 0;
    power_.Start();
    windowOpen_ = true;
  }

  void Steady(double now, double dt) {
    const bool triggered = SampleErrorAmplifiers(now, dt);
    const bool edges = CountBurstEdges();
    Status status = Status::kRunning;
    if (!marked_) return Mark(now);
    if (edges && !bursts_.empty()) {
      const bool allCycled = std::ranges::all_of(bursts_, [](const BurstController& b) { return b.edges > 0; });
      const int most = std::ranges::max(bursts_, {}, &BurstController::edges).edges;
      if (allCycled && most >= kSteadyBurstEdges) status = Status::kSteadyByBursts;
    }
    if (triggered && !amplifiers_.empty() && ++confirmations_ >= kSteadyCycles) {
      if (ErrorAmplifiersSettled()) {
        status = Status::kSteadyByErrorAmplifiers;
      } else {
        marked_ = false;
      }
    }
    if (status != Status::kRunning) Reached(now);
  }

  // The user's "Mark Start" begins the window here, and "Mark End" takes the state as steady.
  void ServeMarks(double now) {
    std::atomic<ClearRequest>& request = circuit_.run.gui.clearRequest;
    if (request.load(std::memory_order_relaxed) == ClearRequest::kMarkStart) {
      ClearPast();
      Mark(now);
      request = ClearRequest::kStartMarked;
    } else if (request.load(std::memory_order_relaxed) == ClearRequest::kMarkEnd && steady_) {
      request = ClearRequest::kNone;
      Reached(now);
    }
  }

  void Reached(double now) {
    if (!loadStepping_ && !job_.noDiscard) keepFrom_ = markTime_;
    if (circuit_.InMode(kModeLoadSteps)) return SettleLoadStep(now);
    circuit_.log.Printf("Steady state reached at %g s\n", now);
    steady_ = false;
    if (fra_) {
      keepFrom_.reset();
      return fra_->Start(now);
    }
    // The stretch that proved the steady state is the waveform to keep, and the power report covers it.
    ended_ = true;
  }

  // Each load step lasts three times as long as the supply took to settle after it, and the last one at least as
  // long as the one before.
  void SettleLoadStep(double now) {
    LoadStepSequence& steps = circuit_.loadSteps;
    ++settleCount_;
    if (!std::exchange(levelSettled_, true)) circuit_.log.Printf("Steady state reached at %g s\n", now);
    if (lastLevelSettled_) {
      if (now - levelStart_ >= lastStepDuration_) ended_ = true;
      return;
    }
    if (!loadStepping_) {
      // The start-up is over: the response to the load steps begins here.
      loadStepping_ = true;
      loadStepStart_ = levelStart_ = now;
      ClearPastUnlessKept();
      return;
    }
    if (!settleStarted_) {
      settleWait_ = 3 * (now - loadStepStart_);
      settleStarted_ = true;
    }
    if (settleCount_ >= kLeastSettleCount && now - loadStepStart_ >= settleWait_) return NextLoadStep(now);
    // Before the first step, only its last stretch is of interest.
    if (steps.index == 0 && now - loadStepStart_ < 0.75 * settleWait_ && ++waitingCounter_ > kPointsBetweenClearings) {
      waitingCounter_ = 0;
      ClearPastUnlessKept();
    }
  }

  void NextLoadStep(double now) {
    LoadStepSequence& steps = circuit_.loadSteps;
    settleStarted_ = false;
    settleCount_ = 0;
    loadStepStart_ = now;
    if (steps.index + 1 < steps.count) {
      ++steps.index;
      lastStepDuration_ = now - levelStart_;
      levelStart_ = now;
      steps.startTime = circuit_.time;
      levelSettled_ = false;
      marked_ = false;
      return;
    }
    lastLevelSettled_ = true;
    SettleLoadStep(now);
  }

  SimCircuit& circuit_;
  const TransientJob& job_;
  Plot& plot_;
  PowerWindow power_;
  const bool steadyRun_;  // Asked for, whether or not there are devices to watch.
  std::optional<FrequencyResponseRun> fra_;
  std::vector<ErrorAmplifier> amplifiers_;
  std::vector<BurstController> bursts_;
  bool steady_;
  bool marked_ = false;
  bool windowOpen_ = false;
  bool loadStepping_ = false;  // The start-up is over, and the load steps.
  bool ended_ = false;
  int confirmations_ = 0;
  std::optional<double> keepFrom_;  // The waveform from then on is the result.
  // Of the present load level.
  double levelStart_ = 0;
  bool levelSettled_ = false;
  bool lastLevelSettled_ = false;  // It only has to last as long as the level before.
  double lastStepDuration_ = 0;    // Of the level before.
  // Of the wait for the next load step.
  double loadStepStart_ = 0;
  int settleCount_ = 0;  // The steady states seen since it began.
  bool settleStarted_ = false;
  double settleWait_ = 0;
  int waitingCounter_ = 0;
  long long pointsKept_ = 0;  // in the raw file
  double markTime_ = 0;
  double lastTime_ = 0;
};

}  // namespace

std::vector<std::complex<double>> FrequencyResponseOfSamples(std::vector<std::complex<double>> input,
                                                             std::vector<std::complex<double>> output,
                                                             double referenceVoltage, int oversample,
                                                             std::vector<std::complex<double>>* unsmoothed) {
  const size_t n = std::min(input.size(), output.size());
  input.resize(n);
  output.resize(n);
  for (std::complex<double>& value : input) value += referenceVoltage;
  MixedRadixFft(input);
  MixedRadixFft(output);
  const size_t m = n / (2 * static_cast<size_t>(std::max(oversample, 1)));
  std::vector<std::complex<double>> h(m);
  for (size_t k = 0; k < m; ++k) h[k] = output[k] / input[k];
  if (unsmoothed) *unsmoothed = h;
  if (m < 3) return h;
  std::vector<std::complex<double>> smooth = h;
  for (size_t k = 1; k + 1 < m; ++k) {
    const double wa = std::norm(input[k - 1]), wb = 2 * std::norm(input[k]), wc = std::norm(input[k + 1]);
    smooth[k] = (wa * h[k - 1] + wb * h[k] + wc * h[k + 1]) / (wa + wb + wc);
  }
  for (int pass = 0; pass < 5; ++pass) {
    h = smooth;
    for (size_t k = 1; k + 1 < m; ++k) smooth[k] = (h[k - 1] + 2.0 * h[k] + h[k + 1]) * 0.25;
  }
  return smooth;
}

void WriteFrequencyResponseFile(const std::string& path, const std::string& title,
                                const std::vector<std::complex<double>>& response, double df, bool extendedPrecision) {
  std::string text =
      Format("Title: %s\nDate: %s\nPlotname: FRA Analysis\nFlags: complex\nNo. Variables: 2\n", title, GetDateString());
  AppendFormat(text, "No. Points: %s\nCommand: %s%s\n", FormatPointCount(std::ssize(response), 0), kRawCommandText,
               extendedPrecision ? " -- Alternate Solver" : "");
  text += "Variables:\n\t0\tfrequency\tfrequency\n\t1\tgain\tgain\nValues:\n";
  for (size_t k = 0; k < response.size(); ++k) {
    AppendFormat(text, "%d\t\t%.15e,%.15e\n\t%.15e,%.15e\n", k, k * df, 0.0, response[k].real(), response[k].imag());
  }
  if (!SaveFile(path, text)) FatalError("Could not create file \"%s\" for FRA data", path);
}

std::unique_ptr<SwitchingSupplyWatch> SwitchingSupplyWatch::Make(SimCircuit& circuit, const TransientJob& job,
                                                                 Plot& plot) {
  const bool fra = !circuit.options.frain.empty() || !circuit.options.fraout.empty();
  if (!job.steady && !job.stepLoad && !fra) return nullptr;
  return std::make_unique<Watch>(circuit, job, plot);
}

}  // namespace orvane::ORVANE_PRECISION
