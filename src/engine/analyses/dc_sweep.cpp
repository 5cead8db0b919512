/*
 * Solves the circuit at each point of a grid of swept quantities and plots the solutions. For each
 * point, Apply brings the circuit to the settings and Solve finds the solution, and only then do
 * the probes and the plot read it. Sources and the temperature are changed in place, while a
 * changed parameter replaces rebuilt_ with a new build. Present() gives the build in use, but the
 * plot keeps the columns of first_.
 */
#include "engine/analyses/dc_sweep.h"

#include <algorithm>
#include <memory>

#include "engine/analyses/bias_file.h"
#include "engine/analyses/operating_point.h"
#include "engine/analyses/plot.h"
#include "engine/run/sweep_grid.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using TargetKind = SweepTarget::Kind;

// A parameter is used up while the netlist is read, so each of its values needs a build of its own.
bool NeedsRebuild(const SweepTarget& target) {
  return target.kind == TargetKind::kParameter || target.kind == TargetKind::kModelParameter;
}

// CheckTargets calls this for its error alone, so that an unknown name ends the run before the
// first point is solved.
DeviceInstance& SweptSource(const SimCircuit& circuit, const std::string& name) {
  for (DeviceKind kind : {DeviceKind::kVoltageSource, DeviceKind::kCurrentSource}) {
    if (auto* source = circuit.devices.FindInstance<DeviceInstance>(name, kind)) return *source;
  }
  FatalError(".dc: Unknown voltage or current source \"%s\"", FormatInstanceName(name));
}

class DcSweep {
 public:
  DcSweep(BuiltCircuit& built, const DcJob& job)
      : first_(built), run_(built.circuit.run), job_(job), grid_(job.sweeps, run_.settings.icCapMode) {}

  void Run(RunOutput& output) {
    CheckTargets();
    first_.Solver();
    Plot plot(output, first_.circuit, Request());
    // The first quantity varies fastest. If it has 11 values, points 0, 11 and 22 each start a
    // curve.
    const int curveLength = static_cast<int>(grid_.Values(0).size());
    for (int point = 0; point < grid_.PointCount(); ++point) {
      const std::vector<SweepSetting> settings = grid_.SettingsAt(point);
      const bool newCurve = point % curveLength == 0;
      if (newCurve && settings.size() > 1) AnnounceCurve(settings);
      if (run_.StatusIsDue()) run_.ShowStatus("DC Sweep: " + FormatStepDescription(settings));

      const bool rebuilt = Apply(settings);
      // At the start of a curve the last solution belongs to the far end of the previous one, and
      // a new build has no solution yet, so neither case continues from the point before.
      Solve(newCurve || rebuilt, settings);
      const SimCircuit& circuit = Present().circuit;
      plot.probes.ReadFrom(circuit);
      // Once there has been a rebuild, later points are renumbered too, including those that only
      // change a source.
      plot.AddPoint(settings.front().value, rebuilt_ ? RenumberedSolution() : circuit.solution);
    }
    plot.End();
    // The saved bias is that of the last point.
    if (const auto& job = first_.circuit.netlist.saveBias) WriteBiasFile(Present().circuit, *job);
  }

 private:
  BuiltCircuit& Present() { return rebuilt_ ? *rebuilt_ : first_; }

  void CheckTargets() {
    for (const SweptQuantity& sweep : job_.sweeps) {
      if (sweep.target.kind == TargetKind::kSource) SweptSource(first_.circuit, sweep.target.name);
      if (sweep.target.kind != TargetKind::kTemperature) continue;
      // Sweep values are in degrees Celsius, and absolute zero itself is refused.
      if (std::ranges::min(SweepValues(sweep.range)) <= -kZeroCelsius)
        FatalError(".dc: Temperature below absolute zero");
      // Set changes the temperature of a circuit already built, whose parameters were evaluated
      // during the reading of the netlist.
      if (!first_.circuit.netlist.parametersReadTemp) continue;
      run_.log.Notice("WARNING: Parameters that use \"temp\" do not follow a .dc sweep of it. Use \".step temp\".\n");
      if (run_.gui.Listener().TempUsedInParameters() == RunAnswer::kStop) throw RunCanceled{};
    }
  }

  PlotRequest Request() const {
    const auto& [target, range] = job_.sweeps.front();
    const std::vector<double>& values = grid_.Values(0);
    PlotRequest request = MakePlotRequest(first_.circuit, PlotKind::kDcSweep);
    request.variables = CircuitVariables(first_.circuit);
    // A sweep from 5 to 0 is reversed; one with a single value counts as forward.
    request.direction = values.back() < values.front() ? PlotDirection::kReverse : PlotDirection::kForward;
    const bool logarithmic = range.scale == SweepScale::kOctave || range.scale == SweepScale::kDecade;
    request.scale = logarithmic ? PlotScale::kLog : PlotScale::kLinear;
    request.sweepName = target.Label();
    request.sweepType = StepQuantityKind(target);
    request.nestedSweep = job_.sweeps.size() > 1;
    return request;
  }

  // To a reader of the log, the curves of a nested sweep are steps.
  void AnnounceCurve(const std::vector<SweepSetting>& settings) {
    // The first quantity is left out because it is the axis of the curve. The settings that first_
    // was built with follow those of the outer sweeps.
    std::vector<SweepSetting> outer(settings.begin() + 1, settings.end());
    outer.insert(outer.end(), first_.settings.begin(), first_.settings.end());
    const std::string description = FormatStepDescription(outer);
    run_.log.Printf(".step %s\n", description);
    run_.gui.Listener().ShowStepProgress(description);
  }

  // True when the circuit had to be built anew.
  bool Apply(const std::vector<SweepSetting>& settings) {
    // Before the first point applied_ is empty and all levels count as changed, so a swept
    // parameter causes a rebuild even there.
    const auto changed = [&](size_t level) {
      return applied_.empty() || applied_[level].value != settings[level].value;
    };
    bool rebuild = false;
    for (size_t level = 0; level < settings.size(); ++level) {
      rebuild |= changed(level) && NeedsRebuild(settings[level].target);
    }
    if (rebuild) {
      // The new build receives the settings of all levels, which leaves nothing for Set. With a
      // source of 11 values inside a parameter of 3, points 0, 11 and 22 rebuild and the other 30
      // only set the source.
      Rebuild(settings);
    } else {
      for (size_t level = 0; level < settings.size(); ++level) {
        if (changed(level)) Set(settings[level]);
      }
    }
    applied_ = settings;
    return rebuild;
  }

  void Rebuild(const std::vector<SweepSetting>& settings) {
    std::vector<SweepSetting> all = first_.settings;
    all.insert(all.end(), settings.begin(), settings.end());
    // The new build is made before the assignment releases the previous one, so both exist for a
    // moment, besides first_.
    rebuilt_ = std::make_unique<BuiltCircuit>(run_, std::move(all));
    rebuilt_->Solver();
    const SimCircuit& circuit = rebuilt_->circuit;
    // The plot was laid out for the first build, so a different number of instances ends the run.
    const bool sameColumns = circuit.devices.Instances().size() == first_.circuit.devices.Instances().size();
    if (!sameColumns) FatalError("Invalid .stepped circuit!");
  }

  void Set(const SweepSetting& setting) {
    SimCircuit& circuit = Present().circuit;
    if (setting.target.kind == TargetKind::kTemperature) {
      circuit.temperature = setting.value + kZeroCelsius;
      // The circuit holds kelvin. The solver has to be told of the change.
      Present().Solver().UpdateTemperatures();
    } else {
      // The source is looked up in the present circuit, since each build has its own instances.
      circuit.devices.SetInstanceParamByName(SweptSource(circuit, setting.target.name), "dc", setting.value);
    }
  }

  // The solution in the numbering of the first build. A parameter that passes 0 can add or take away an internal node.
  std::vector<Real> RenumberedSolution() const {
    const Unknowns& listed = first_.circuit.unknowns;
    const SimCircuit& circuit = rebuilt_->circuit;
    std::vector<Real> solution(listed.size());
    // Unknowns are matched by name. One that the new build lacks reads the ground's entry, and one
    // that only the new build has is dropped.
    for (Equation unknown = 1; unknown < listed.size(); ++unknown) {
      solution[unknown] = circuit.solution[circuit.unknowns.Find(listed.Name(unknown)).value_or(kGround)];
    }
    return solution;
  }

  void Solve(bool fromScratch, const std::vector<SweepSetting>& settings) {
    CircuitSolver& solver = Present().Solver();
    solver.SetPhase(kModeInitFloat);
    // The quick way: iterate from the solution of the previous point, for at most itl2 iterations.
    // If that fails, the full search for an operating point below takes over.
    if (!fromScratch && solver.Iterate(solver.circuit.options.itl2)) return;
    try {
      FindOperatingPoint(solver, kModeDcSweep);
    } catch (const SimulationError& error) {
      // Adds the values of the failing point to the message.
      FatalError("DC sweep at %s: %s", FormatStepDescription(settings), error.what());
    }
  }

  BuiltCircuit& first_;
  SimRun& run_;
  const DcJob& job_;
  const SweepGrid grid_;
  // Null until the first rebuild; from then on Present() no longer returns first_.
  std::unique_ptr<BuiltCircuit> rebuilt_;
  // The settings of the previous point, against which Apply detects changes.
  std::vector<SweepSetting> applied_;
};

}  // namespace

void RunDcSweep(BuiltCircuit& built, const DcJob& job, RunOutput& output) { DcSweep(built, job).Run(output); }

}  // namespace orvane::ORVANE_PRECISION
