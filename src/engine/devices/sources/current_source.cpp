// The independent current source, and its forms as a load: a resistance, an I(v) table, a current that only absorbs
// power, and a list of levels that the transient steps through. The current flows through it from + to −.
#include <algorithm>

#include "engine/devices/sources/independent_source.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kLoadKnee = 1;  // V: below it a load current falls off in proportion.

// Newton's method can jump for ever between the flat ends of a piecewise-linear curve. When it turns round and would
// pass over whole segments, the one midway is tried instead.
class SegmentTracker {
 public:
  // Returns the segment to use, which is the wanted one unless the move is cut short. From segment
  // 5, reached by a move of +3, a wish for segment 1 is a move of −4; it is halved to −2 and gives
  // segment 3. The first iteration of a solution takes its move whole, and a move of 0 wipes out
  // the remembered direction.
  int Choose(int wanted, const SimCircuit& circuit, WorkerThreadRecord& worker) {
    int move = wanted - segment_;
    if (circuit.newtonIteration > 0 && move * lastMove_ < 0 && std::abs(move) > 1) {
      // The division rounds towards 0, so −3 becomes −1. As the move spans at least 2, half of it
      // is never 0 and the search goes on.
      move /= 2;
      // The segment returned is not the one that the voltage lies in, so this iteration must not
      // pass as the solution.
      worker.ReportNonConvergence();
    }
    lastMove_ = move;
    return segment_ += move;
  }

 private:
  int segment_ = 0;
  int lastMove_ = 0;
};

struct TablePoint {
  Real voltage;
  Real current;
};

// One instance takes one of four forms, which Companion tries in this order: resistance, table,
// load, plain current. A table or a load goes through `segments`, and since no instance uses both,
// they can share the tracker.
struct CurrentSourceInstance : IndependentSource {
  // A resistance wins over the load flag and is linear, so it rules out any dependence on voltage.
  bool DependsOnVoltage() const { return resistance == 0 && (isLoad || !table.empty()); }

  // The AC analysis, the small-signal port and the probes read this too, so a load must have come
  // before them.
  Norton companion;        // Of the last load.
  ConductanceStamp stamp;  // Unbound for a plain source.
  SegmentTracker segments;

  Real resistance = 0;  // 0: none.
  std::vector<Real> steps;
  std::vector<TablePoint> table;
  bool isLoad = false;
};

using CurrentSourceModels = ModelList<DeviceModel, CurrentSourceInstance>;

bool SetSteps(CurrentSourceInstance& source, ParamValue& value, RunLog&) {
  if (value.reals.size() < 2) return false;
  source.steps.assign(value.reals.begin(), value.reals.end());
  return true;
}

bool SetTable(CurrentSourceInstance& source, ParamValue& value, RunLog&) {
  const std::vector<double>& numbers = value.reals;
  if (numbers.size() < 2) return false;
  if (numbers.size() % 2 != 0) FatalError("Missing value for final voltage in I(v) table of %s", source.DisplayName());
  // A table given again replaces the earlier one instead of adding to it.
  source.table.clear();
  for (size_t i = 0; i < numbers.size(); i += 2) source.table.push_back({numbers[i], numbers[i + 1]});
  return true;
}

const ParamTable<CurrentSourceInstance> kCurrentSourceParams = {
    {"c", &CurrentSourceInstance::dc},           {"r", &CurrentSourceInstance::resistance},
    {"step", ParamType::kRealVector, SetSteps},  {"tbl", ParamType::kRealVector, SetTable},
    {"table", ParamType::kRealVector, SetTable}, {"load", &CurrentSourceInstance::isLoad},
};

// Only neighbours that are equal are merged, since a step between them would change nothing: 1 1 2
// 1 becomes 1 2 1. A list such as 5 5 has the two numbers that SetSteps asks for, but shrinks to
// one level and is fatal here.
void CompactStepList(CurrentSourceInstance& source) {
  if (source.steps.empty()) return;
  source.steps.erase(std::unique(source.steps.begin(), source.steps.end()), source.steps.end());
  if (source.steps.size() < 2) {
    FatalError("%s: There must be at least two unique step currents in the step list", source.DisplayName());
  }
}

void CheckValues(const CurrentSourceInstance& source) {
  const bool hasCurrent = source.dc || source.HasTimeFunction() || !source.table.empty() || !source.steps.empty();
  if (hasCurrent && source.resistance != 0) {
    FatalError("Current specified with a resistance for load current %s", source.DisplayName());
  }
  // An AC value alone is enough; the DC current then counts as 0.
  if (!hasCurrent && source.resistance == 0 && !source.HasAcValue()) {
    FatalError("Missing current value for \"%s\"", source.DisplayName());
  }
  // The voltages must rise strictly. Two equal ones would make TableSegment divide by 0, and a
  // falling one would break the binary search in TableCompanion.
  const auto disorder = std::ranges::adjacent_find(source.table, std::greater_equal{}, &TablePoint::voltage);
  if (disorder != source.table.end()) {
    FatalError("Load I(v) pairs out of voltage order in source %s\n    %g is not before %g", source.DisplayName(),
               disorder[0].voltage, disorder[1].voltage);
  }
}

void CurrentSourceSetup(CurrentSourceModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, CurrentSourceInstance& source) {
    const bool grounded = source.nodes[0] == kGround || source.nodes[1] == kGround;
    // This must come before DependsOnVoltage is asked below, as the flag decides whether the
    // source gets a stamp.
    if (circuit.options.flagloads && grounded && !source.InSubcircuit()) source.isLoad = true;
    CompactStepList(source);
    // The longest list in the circuit sets the number of load steps; a source with a shorter list
    // stays at its last level. The list has to be compacted first, or merged levels would still be
    // counted.
    circuit.loadSteps.count = std::max(circuit.loadSteps.count, static_cast<int>(source.steps.size()));
    CheckValues(source);
    SetUpWaveform(source, circuit);

    const bool conducts = source.resistance != 0 || source.DependsOnVoltage();
    if (conducts) circuit.topology.RecordNodePair(source.nodes[0], source.nodes[1]);
    // With gmincurrents even a plain source needs matrix entries for its gmin, but its nodes are
    // not recorded as a pair above, because that gmin is not a conducting path of its own.
    if (conducts || circuit.options.gmincurrents) source.stamp.Bind(circuit, source.nodes[0], source.nodes[1]);
  });
}

void CurrentSourceWarnDangling(CurrentSourceModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, const CurrentSourceInstance& source) {
    if (circuit.IsDangling(source.nodes[0]) || circuit.IsDangling(source.nodes[1])) {
      FatalError("Dangling current source: %s\n", source.DisplayName());
    }
  });
}

bool CurrentSourceIsNonlinear(CurrentSourceModels& models) {
  return AnyInstance(models,
                     [](const DeviceModel&, const CurrentSourceInstance& source) { return source.DependsOnVoltage(); });
}

bool FollowsSteps(const CurrentSourceInstance& source, const SimCircuit& circuit) {
  return circuit.InMode(kModeLoadSteps) && !source.steps.empty();
}

// When the source has slewed from its previous level to the present one.
Real TransitionEnd(const CurrentSourceInstance& source, const SimCircuit& circuit) {
  const int index = circuit.loadSteps.index;
  const Real start = circuit.loadSteps.startTime;
  // There is nothing to slew from at the first level, nothing left to slew to past the end of a
  // shorter list, and no slewing without a positive rate. The transition then ends where it
  // starts.
  if (index == 0 || index >= std::ssize(source.steps) || circuit.options.stepslewrate <= 0) return start;
  // From 1 A to 3 A at 1e6 A/s takes 2 µs.
  return start + std::abs(source.steps[index] - source.steps[index - 1]) / circuit.options.stepslewrate;
}

Real StepCurrent(const CurrentSourceInstance& source, const SimCircuit& circuit) {
  // The list must not be empty, or the size less 1 would wrap round; FollowsSteps sees to that.
  const size_t index = std::min<size_t>(circuit.loadSteps.index, source.steps.size() - 1);
  const Real start = circuit.loadSteps.startTime;
  const Real end = TransitionEnd(source, circuit);
  // Equal ends include index 0, so this return also keeps the interpolation below from reading
  // level −1 and from dividing by 0.
  if (end == start || circuit.time >= end) return source.steps[index];
  return std::lerp(source.steps[index - 1], source.steps[index], (circuit.time - start) / (end - start));
}

// Source stepping leaves time functions, and the DC value of a plain operating point, at their full size.
Real NominalCurrent(const CurrentSourceInstance& source, const SimCircuit& circuit) {
  const Real ramp = source.StartupFactor(circuit) * circuit.sourceFactor;
  // A step list takes precedence over both the waveform and the DC value while load steps run.
  if (FollowsSteps(source, circuit)) return StepCurrent(source, circuit) * ramp;
  if (source.FollowsWaveform(circuit)) return EvaluateSourceWaveform(*source.waveform, SourceTime(circuit));
  return source.dc.value_or(0) * (circuit.InMode(kModeDcOp | kModeDcSweep) ? 1 : ramp);
}

// Segment k lies between the points k − 1 and k; the first and the last are flat.
Norton TableSegment(const std::vector<TablePoint>& table, size_t segment) {
  if (segment == 0) return {0, table.front().current};
  if (segment == table.size()) return {0, table.back().current};
  const TablePoint& from = table[segment - 1];
  const Real slope = (table[segment].current - from.current) / (table[segment].voltage - from.voltage);
  // The second number is the line's current at 0 V, not at its first point. From (1 V, 1 A) to (3
  // V, 2 A) the slope is 0.5 S and this is 0.5 A, which gives 1.5 A at 2 V.
  return {slope, from.current - slope * from.voltage};
}

Norton TableCompanion(CurrentSourceInstance& source, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  // The first point above the voltage has the index of the segment that ends there: 0 below the
  // whole table, its size at or beyond the last point. A voltage right on a point belongs to the
  // segment above it.
  const auto next = std::ranges::upper_bound(source.table, source.stamp.Voltage(circuit), {}, &TablePoint::voltage);
  const int segment = source.segments.Choose(static_cast<int>(next - source.table.begin()), circuit, worker);
  const Norton line = TableSegment(source.table, segment);
  const Real ramp = source.StartupFactor(circuit) * circuit.sourceFactor;
  // Scaling both parts shrinks the currents of the whole curve and leaves its voltages where they
  // are.
  return {line.conductance * ramp, line.current * ramp};
}

Norton LoadCompanion(CurrentSourceInstance& source, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  enum Region { kOff, kResistive, kSaturated };
  const Real current = NominalCurrent(source, circuit);
  // The voltage counted along the current, positive when the source absorbs power. A load of −2 A
  // at −0.5 V has a drive of 0.5 V.
  const Real drive = std::copysign(Real{1}, current) * source.stamp.Voltage(circuit);
  // The regions serve as segments 0 to 2, so a jump back from saturated to off is tried at the
  // resistive one first. The three lines meet at their ends: at the knee the resistive current
  // equals the full one. The −2 A load at −0.5 V gets 2 S and carries −1 A.
  switch (source.segments.Choose(drive < 0 ? kOff : drive < kLoadKnee ? kResistive : kSaturated, circuit, worker)) {
    case kOff: return {};
    case kResistive: return {std::abs(current) / kLoadKnee, 0};
    default: return {0, current};
  }
}

Norton Companion(CurrentSourceInstance& source, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  // A resistance leaves before gmin is added and is not scaled by any ramp.
  if (source.resistance != 0) return {1 / source.resistance, 0};
  Norton companion = !source.table.empty() ? TableCompanion(source, circuit, worker)
                     : source.isLoad       ? LoadCompanion(source, circuit, worker)
                                           : Norton{0, NominalCurrent(source, circuit)};
  if (circuit.options.gmincurrents) companion.conductance += circuit.gmin;
  return companion;
}

void CurrentSourceLoad(CurrentSourceModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, CurrentSourceInstance& source) {
    source.companion = Companion(source, circuit, worker);
    // An unbound stamp loses nothing: it belongs to a plain source without gmincurrents, whose
    // conductance is 0.
    if (source.stamp.IsBound()) source.stamp.Add(worker, source.companion.conductance);
    worker.AddCurrent(source.nodes[0], source.nodes[1], source.companion.current);
  });
}

void CurrentSourceLimitTransient(CurrentSourceModels& models, SimCircuit&, TransientLimits& limits) {
  ForEachInstance(models, [&](const DeviceModel&, const CurrentSourceInstance& source) {
    LimitTransientByWaveform(source, limits);
  });
}

void CurrentSourceTruncError(CurrentSourceModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DeviceModel&, const CurrentSourceInstance& source) {
    SourceWaveformStepLimit(source, circuit.time, circuit, worker);
  });
}

bool CurrentSourceLimitsStepsBelow(CurrentSourceModels& models, Real longest) {
  return AnyInstance(models, [&](const DeviceModel&, const CurrentSourceInstance& source) {
    return WaveformLimitsStepsBelow(source, longest);
  });
}

void CurrentSourceAccept(CurrentSourceModels& models, SimCircuit& circuit) {
  // The startup ramp is common to the circuit, so its breakpoint is set once and not for each
  // source.
  SetStartupBreakpoint(circuit);
  ForEachInstance(models, [&](const DeviceModel&, CurrentSourceInstance& source) {
    // The current has a corner where the slewing ends, and a time step across it would smear it.
    // The time is worked out at each call because it moves with the present load step.
    if (FollowsSteps(source, circuit)) circuit.SetBreakpoint(TransitionEnd(source, circuit));
    SourceWaveformBreakpoints(source, circuit);
  });
}

void CurrentSourceAcLoad(CurrentSourceModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DeviceModel&, const CurrentSourceInstance& source) {
    // The conductance is that of the last load, the slope of the table or load at the operating
    // point.
    if (source.stamp.IsBound()) source.stamp.AddAc(source.companion.conductance);
    circuit.acRhs.AddCurrent(source.nodes[0], source.nodes[1], source.AcValue());
  });
}

SmallSignalPort CurrentSourcePort(const CurrentSourceInstance& source) {
  const Real conductance = source.companion.conductance;
  // The current flows through the source from + to −, so it enters the circuit at the second node,
  // which is therefore the positive side of the port.
  return {.positive = source.nodes[1],
          .negative = source.nodes[0],
          .resistance = conductance != 0 ? 1 / conductance : kInfinity};
}

Real CurrentSourceCurrent(const CurrentSourceInstance& source, const SimCircuit& circuit) {
  // The line of the last load is evaluated at the present voltage, which covers all forms: a
  // resistance gives v / r, a plain source its current.
  return source.companion.CurrentAt(TerminalVoltage<1, 2>(source, circuit));
}

Complex CurrentSourceAcCurrent(const CurrentSourceInstance& source, const SimCircuit& circuit) {
  return source.AcValue() + source.companion.conductance * circuit.acSolution.Between(source.nodes[0], source.nodes[1]);
}

}  // namespace

// With short functions refused, a sine, sffm or pwl needs at least two numbers on a current
// source.
DeviceType CurrentSourceType() {
  return {
      .kind = DeviceKind::kCurrentSource,
      .makeList = CurrentSourceModels::Make,
      .instanceParams = kCurrentSourceParams + IndependentSourceParams(ShortFunctions::kRefused),
      .setup = CurrentSourceSetup,
      .checkTopology = CurrentSourceWarnDangling,
      .isNonlinear = CurrentSourceIsNonlinear,
      .load = CurrentSourceLoad,
      .limitTransient = CurrentSourceLimitTransient,
      .truncError = CurrentSourceTruncError,
      .limitsStepsBelow = CurrentSourceLimitsStepsBelow,
      .accept = CurrentSourceAccept,
      .acLoad = CurrentSourceAcLoad,
      .smallSignalPort = CurrentSourcePort,
      .probes = {{"I", CurrentSourceCurrent, CurrentSourceAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{CurrentSourceCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
