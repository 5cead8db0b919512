// The lossless line. Each port is the impedance z0 in series with the wave that left the other port one delay ago.
#include <deque>

#include "engine/models/lines/two_port.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// A corner that arrives sooner than this, or has already arrived, does not limit the step.
constexpr Real kShortestStepLimit = 5e-16;  // s

struct TranlineHistoryEntry {
  Real time;
  std::array<Real, 2> waves;  // V + z0·I, leaving each port.
};

struct TranlineInstance : TwoPortLine {
  std::optional<Real> z0;
  std::optional<Real> td;
  Real frequency = 1e9;
  Real wavelengths = 0.25;  // At that frequency.
  Real relativeTolerance = 1;
  Real absoluteTolerance = 1;

  std::deque<TranlineHistoryEntry> history;  // At least three entries.
  // When the wave that arrives now left within the present step, this share of it is the one being solved for.
  Real presentShare = 0;
  CornerRelay corners;

  // Without td, the delay is the time that the given number of wavelengths takes: by default 0.25
  // / 1e9 Hz = 0.25 ns.
  Real Delay() const { return td.value_or(wavelengths / frequency); }
  std::array<Real, 2> Waves(const LineState& state) const {
    return {state[0].voltage + *z0 * state[0].current, state[1].voltage + *z0 * state[1].current};
  }
};

using TranlineModels = ModelList<DeviceModel, TranlineInstance>;

const ParamTable<TranlineInstance> kTranlineInstanceParams = {
    {"z0", &TranlineInstance::z0},
    {"zo", &TranlineInstance::z0},
    {"f", &TranlineInstance::frequency},
    {"td", &TranlineInstance::td},
    {"nl", &TranlineInstance::wavelengths},
    {"rel", &TranlineInstance::relativeTolerance},
    {"abs", &TranlineInstance::absoluteTolerance},
};

void TranlineSetup(TranlineModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, TranlineInstance& line) {
    if (!line.z0) FatalError("%s: transmission line Z0 must be given", line.DisplayName());
    // Written as a negation so that a NaN fails too. The other operations read *z0 unchecked and
    // rely on this.
    if (!(*line.z0 > 0)) FatalError("%s: transmission line Z0 must be positive", line.DisplayName());
    // Without td, a frequency of 0 can make the delay infinite. Only a transient keeps a history,
    // so only there does this matter.
    if (circuit.Transient() && !(line.Delay() > 0 && std::isfinite(line.Delay()))) {
      FatalError("%s: Td must be positive definite in a transient analysis.", line.DisplayName());
    }
    line.Setup(circuit);
  });
}

void TranlineLimitTransient(TranlineModels& models, SimCircuit& circuit, TransientLimits& limits) {
  ForEachInstance(models, [&](const DeviceModel&, const TranlineInstance& line) {
    LimitStepByDelay(circuit, line.Delay(), limits);
  });
}

// Splits the wave that reaches each port at `time` into a known part, in sources, and a share of
// the state being solved for. The history must hold at least three entries.
void InterpolateArrivingWaves(TranlineInstance& line, Real time) {
  const auto& history = line.history;
  const Real departure = time - line.Delay();
  const TranlineHistoryEntry& newest = history.back();
  line.presentShare = 0;
  if (departure > newest.time) {
    // A delay shorter than the step: the wave runs straight from the newest entry to the present one.
    line.presentShare = (departure - newest.time) / (time - newest.time);
    // With the newest entry at 8 ns, now at 10 ns and a delay of 0.5 ns, the wave left at 9.5 ns.
    // The share is then 0.75, and a quarter of the newest wave is known.
    for (const int port : {0, 1}) line.sources[port] = (1 - line.presentShare) * newest.waves[OtherPort(port)];
    return;
  }
  // Looks for the first entry after the departure, but not below index 2, since the parabola also
  // takes the two entries before it. With entries at 0, 1, 2 and 3 ns, a departure at 1.5 ns uses
  // the first three and one at 2.5 ns the last three. If none is later, the newest serves.
  size_t last = 2;
  while (last + 1 < history.size() && history[last].time <= departure) ++last;

  const auto weights = ParabolaWeights(departure, history[last - 2].time, history[last - 1].time, history[last].time);
  for (const int port : {0, 1}) {
    line.sources[port] = 0;
    // What arrives at a port is the wave that left the other one.
    for (int i = 0; i < 3; ++i) line.sources[port] += weights[i] * history[last - 2 + i].waves[OtherPort(port)];
  }
}

void TranlineLoad(TranlineModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, TranlineInstance& line) {
    // Both ports obey V − z0·I = V′ + z0·I′, where the primes mean the other port one delay ago.
    PortEquation<Real> equation{.own = {1, -*line.z0}};
    // At DC the sum of the two equations makes the currents opposite, and their difference then
    // gives V1 − V2 = gmin·z0·I1. The line is thus nearly a short circuit, with a tiny resistance.
    if (circuit.InMode(kModeDc)) {
      // Without gmin a loop of lines would be singular.
      equation.other = {-1, -(1 - circuit.gmin) * *line.z0};
    } else {
      // The arriving waves depend only on the time and the history, so later loads of the same
      // point keep them.
      if (StartsTimePoint(circuit)) InterpolateArrivingWaves(line, circuit.time);
      equation.other = {-line.presentShare, -line.presentShare * *line.z0};
      line.LoadSources(worker);
    }
    line.LoadTerminals(worker);
    // The line is symmetrical, so one set of factors serves both ports.
    for (const int port : {0, 1}) line.LoadEquation(worker, port, equation);
  });
}

void TranlineAccept(TranlineModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, TranlineInstance& line) {
    auto& history = line.history;
    const Real delay = line.Delay();
    // The solution at time 0 need not agree with initial conditions that the user gave, so these
    // take its place.
    const LineState state = circuit.time == 0 ? line.StartingState(circuit) : line.State(circuit);
    line.corners.Accept(circuit, delay, state);
    if (circuit.time == 0) {
      const auto waves = line.Waves(state);
      // The line was at rest before time 0. Three equal entries let the parabola work from the
      // first step, and reach back far enough for any departure after that.
      history = {{-2 * delay, waves}, {-delay, waves}, {0, waves}};
      return;
    }
    while (history.size() > 3 && history[2].time < circuit.time - delay) history.pop_front();
    // ParabolaWeights divides by the differences between entry times, so a point too close to the
    // newest entry is not stored.
    if (circuit.time - history.back().time > circuit.minBreak) {
      history.push_back({circuit.time, line.Waves(state)});
    }
  });
}

// A corner that has just left one port must not be stepped over at the other.
void TranlineTruncError(TranlineModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  const auto [lastStep, stepBefore] = circuit.integrator.pastSteps;
  // The earlier slope needs two steps behind the present point, and would otherwise divide by 0.
  if (stepBefore == 0) return;
  ForEachInstance(models, worker, [&](const DeviceModel&, const TranlineInstance& line) {
    const auto waves = line.Waves(line.State(circuit));
    const TranlineHistoryEntry& newest = line.history.back();
    const TranlineHistoryEntry& older = line.history.end()[-2];
    // The possible corner is at the newest entry, because the slopes on its two sides are
    // compared. If it left at 10 ns with a delay of 5 ns and it is now 11 ns, the next step may be
    // at most 4 ns, so as to end no later than the arrival.
    const Real untilArrival = newest.time + line.Delay() - circuit.time;
    for (const int port : {0, 1}) {
      const Real slope = (waves[port] - newest.waves[port]) / lastStep;
      const Real earlierSlope = (newest.waves[port] - older.waves[port]) / stepBefore;
      if (untilArrival > kShortestStepLimit &&
          WaveBends(slope, earlierSlope, line.relativeTolerance, line.absoluteTolerance)) {
        worker.LimitStep(untilArrival);
      }
    }
  });
}

void TranlineAcLoad(TranlineModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, const TranlineInstance& line) {
    // A lossless line only turns the phase, so the lag has magnitude 1. A quarter of a wavelength
    // turns it by 90 degrees, to −j.
    const Complex lag = std::polar<Real>(1, -circuit.omega * line.Delay());
    const PortEquation<Complex> equation{{1, -*line.z0}, {-lag, -lag * *line.z0}};
    line.AcLoad({equation, equation});
  });
}

}  // namespace

DeviceType TranlineType() {
  // The dissipation below pairs the current and voltage of the first two probes, one for each
  // port, so it depends on their order in TwoPortProbes.
  const std::vector<PowerProbe> probes = TwoPortProbes();
  return {
      .kind = DeviceKind::kTranline,
      .makeList = TranlineModels::Make,
      .instanceParams = kTranlineInstanceParams + TwoPortInitialConditions(),
      .setup = TranlineSetup,
      .load = TranlineLoad,
      .limitTransient = TranlineLimitTransient,
      .truncError = TranlineTruncError,
      .accept = TranlineAccept,
      .acLoad = TranlineAcLoad,
      .probes = probes,
      .terminalCurrents = kTwoPortCurrents,
      .dissipation = {{probes[0].current, probes[0].voltage}, {probes[1].current, probes[1].voltage}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
