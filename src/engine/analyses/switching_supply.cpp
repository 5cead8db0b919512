#include "engine/analyses/switching_supply.h"

#include <algorithm>
#include <cmath>

#include "engine/analyses/frequency_response.h"
#include "engine/analyses/power_window.h"
#include "engine/devices/special/special_function.h"
#include "engine/netlist/netlist_reader.h"
#include "foundation/text.h"
#include "waveform/rawdata/raw_reader.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Cycles of an error amplifier whose averages must agree, and edges of a burst controller, for a steady state.
constexpr int kSteadyCycles = 8;
constexpr int kSteadyBurstEdges = 6;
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

std::unique_ptr<SwitchingSupplyWatch> SwitchingSupplyWatch::Make(SimCircuit& circuit, const TransientJob& job,
                                                                 Plot& plot) {
  const bool fra = !circuit.options.frain.empty() || !circuit.options.fraout.empty();
  if (!job.steady && !job.stepLoad && !fra) return nullptr;
  return std::make_unique<Watch>(circuit, job, plot);
}

}  // namespace orvane::ORVANE_PRECISION
