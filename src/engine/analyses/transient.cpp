#include "engine/analyses/transient.h"

#include <algorithm>
#include <utility>

#include "engine/analyses/bias_file.h"
#include "engine/analyses/operating_point.h"
#include "engine/analyses/plot.h"
#include "engine/analyses/pseudo_transient.h"
#include "engine/analyses/switching_supply.h"
#include "foundation/numbers.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kDefaultPoints = 1000;
constexpr Real kMinStepShare = 1e-11;  // Of the maximum step.
constexpr Real kMinBreakShare = 5e-5;  // Of the maximum step or the shortest edge.
constexpr Real kTimeRounding = 1e-15;  // Of the present time.

// The first step has no past to judge its error by. Of the maximum step, or the way to the first breakpoint:
constexpr Real kFirstStepShare = 1e-2;
constexpr Real kFirstStepShareWithUic = 1e-6;  // The circuit may be far from rest.

constexpr Real kStepAfterBreakpoint = 0.1;
constexpr Real kGrowth = 2;
// A linear circuit keeps its factors while the step stays the same, and refactoring a large one costs as much as several
// points. So its step grows only once the error allows one this much longer: a step that grew by a tenth or a fifth
// at every point, as it does after an edge, would refactor at every point for little.
constexpr Real kGrowthWorthFactors = 1.5;
constexpr Real kCutAfterFailure = 8;
constexpr Real kRejectBelow = 0.8;  // A step is repeated when less than this share of it was allowed.
// Halving a step lets a smooth error allow twice the share of it, or more. Across a jump it allows no more than this.
constexpr Real kShareAcrossAJump = 1.5;

// When even this share of the maximum step fails, the solution has a jump that no shorter step will smooth out.
constexpr Real kSnapOverShare = 1e-6;
constexpr int kMostSnapOverSteps = 300;

constexpr int kFailuresPerDefCon = 2;
constexpr int kHighestDefCon = 4;
constexpr int kPointsToCalmDown = 10;
// A true jump passes in a few steps of the least length; more of them in a row will never get anywhere.
constexpr int kMostLeastSteps = 1000;
// Steps this much shorter than the longest one, taken for so many points in a row, would take some billion points to
// reach the end: the step has collapsed, and the run ends before it fills the disk.
constexpr Real kCollapsedShare = 1e-6;
constexpr int kMostCollapsedSteps = 200000;

unsigned TransientOptionBits(const TransientJob& job) {
  return (job.uic ? kModeUseIc : 0u) | (job.startup ? kModeStartup : 0u) | (job.stepLoad ? kModeLoadSteps : 0u);
}

void ChooseStepLimits(SimCircuit& circuit, const TransientJob& job) {
  const RunOptions& options = circuit.options;
  Real maxStep = Min(job.maxStep > 0 ? job.maxStep : kInfinity, options.maxstep > 0 ? options.maxstep : kInfinity);
  if (maxStep == kInfinity) maxStep = (job.stop - job.start) / kDefaultPoints;

  TransientLimits limits{.maxStep = Min(maxStep, job.stop), .minStep = kInfinity};
  CallEachKind(circuit, &DeviceType::limitTransient, circuit, limits);
  if (!(limits.maxStep > 10 * kTimeRounding * job.stop)) {
    FatalError("A maximum time step of %g can't reach the stop time of %g.", limits.maxStep, job.stop);
  }
  circuit.maxStep = circuit.startupInterval = limits.maxStep;
  circuit.minBreak =
      options.minbreak > 0 ? options.minbreak : kMinBreakShare * Min(limits.maxStep, limits.shortestEdge);
  circuit.minStep = Min(Min(limits.minStep, kMinStepShare * limits.maxStep), circuit.minBreak / 100);
}

PlotRequest TransientPlotRequest(const SimCircuit& circuit) {
  PlotRequest request = MakePlotRequest(circuit, PlotKind::kTransient);
  request.variables = CircuitVariables(circuit);
  request.direction = PlotDirection::kForward;
  request.smoothRinging = circuit.options.method == IntegrationMethod::kModifiedTrap;
  return request;
}

class TimeStepper {
 public:
  TimeStepper(CircuitSolver& solver, const TransientJob& job, RunOutput& output)
      : solver_(solver),
        circuit_(solver.circuit),
        job_(job),
        plot_(output, circuit_, TransientPlotRequest(circuit_)),
        biasJob_(circuit_.netlist.saveBias ? &*circuit_.netlist.saveBias : nullptr) {}
  ~TimeStepper() {
    solver_.passes.EstimateTruncationsInLoads(nullptr);
    solver_.KeepStart(nullptr);
  }
  TimeStepper(const TimeStepper&) = delete;
  TimeStepper& operator=(const TimeStepper&) = delete;

  void Run() {
    Begin();
    while (circuit_.previousTime < circuit_.stopTime) {
      PlaceNextPoint();
      if (SolvePoint() && JudgeError()) {
        AcceptPoint();
      } else {
        ++circuit_.run.figures.rejected;
        RestoreAccepted();
      }
    }
    if (biasJob_) WriteBiasFile(circuit_, *biasJob_);  // Its time lies beyond the end.
    if (watch_) watch_->Finish();
    plot_.End();
  }

 private:
  void Begin() {
    circuit_.mode = kModeTransient | kModeInitTransient | TransientOptionBits(job_);
    circuit_.matrix.RequestReorder();
    circuit_.run.gui.Listener().WidenTimeAxis(job_.stop - job_.start);
    circuit_.SetBreakpoint(circuit_.stopTime);
    circuit_.SetBreakpoint(job_.start);
    if (biasJob_ && biasJob_->time) circuit_.SetBreakpoint(*biasJob_->time);
    // No point wants a step longer than twice the longest, but for rounding; those that do take every kind.
    solver_.passes.PlanTruncations(kGrowth * circuit_.maxStep * (1 + 1e-6));
    solver_.passes.Accept();
    solver_.passes.PlanLaterAccepts();
    // What the step that converges asks of its error is known before its iterations, but for a snap-over's.
    solver_.passes.EstimateTruncationsInLoads(
        [this] { return snapping_ ? std::numeric_limits<Real>::quiet_NaN() : LongestWanted(); });
    if (!job_.uic) OutputPoint();
    watch_ = SwitchingSupplyWatch::Make(circuit_, job_, plot_);
    circuit_.states.FillPast();
    accepted_ = circuit_.solution;
    wantedStep_ = Min(circuit_.maxStep, NextBreakpoint()) * (job_.uic ? kFirstStepShareWithUic : kFirstStepShare);
  }

  Real NextBreakpoint() const { return Min(circuit_.breakpoints.Next(), circuit_.stopTime); }

  void PlaceNextPoint() {
    const Real breakpoint = NextBreakpoint();
    const Real remaining = breakpoint - circuit_.previousTime;
    wantedStep_ = Clamp(wantedStep_, circuit_.minStep, circuit_.maxStep);
    Real step = wantedStep_;
    circuit_.atBreakpoint = remaining <= step * (1 + 1e-6);
    if (circuit_.atBreakpoint) {
      step = remaining;
    } else if (remaining < 1.5 * step) {
      step = remaining / 2;  // Leave no sliver.
    }
    circuit_.time = circuit_.atBreakpoint ? breakpoint : circuit_.previousTime + step;
    // Equal steps keep the matrix the same, so the rounding of the time is only heeded where it matters.
    if (step < 1e-9 * circuit_.time) step = circuit_.time - circuit_.previousTime;
    circuit_.integrator.BeginStep(circuit_.options.method, order_, step);
  }

  bool AtLeastStep() const { return Min(wantedStep_, circuit_.integrator.step) <= circuit_.minStep; }

  void StartPoint() {
    solver_.passes.RestoreStatesBeforeLoads(circuit_.states.Bytes(),
                                            [&](int part, int parts) { circuit_.states.RestorePresent(part, parts); });
    solver_.SetPhase(circuit_.timePointCount == 0 ? kModeInitTransient : kModeInitPredictor);
  }

  // For a circuit that switches by a feedback without any delay, like a Schmitt trigger of ideal transistors.
  bool SnapOver(const NewtonResult& failure) {
    if (solver_.setup.isLinear || failure.stepRejected) return false;
    if (circuit_.integrator.step > kSnapOverShare * circuit_.maxStep) return false;
    RestoreAccepted();
    // The pseudo-transient sets the solution itself.
    if (solver_.StartOnlyInSolution()) std::ranges::copy(circuit_.solution, accepted_.begin());
    solver_.KeepStart(nullptr);
    StartPoint();
    snapping_ = true;
    const bool converged = SolveByPseudoTransient(solver_, 0, kMostSnapOverSteps).converged;
    snapping_ = false;
    return converged;
  }

  bool SolvePoint() {
    StartPoint();
    const NewtonResult result = solver_.Iterate(std::max(circuit_.options.itl4, 3) * (1 + circuit_.defConLevel));
    if (result || SnapOver(result)) return true;

    if (result.singular && (solver_.setup.isLinear || circuit_.timePointCount == 0) && AtLeastStep()) {
      solver_.FailSingular(result.troubleUnknown);
    }
    if (AtLeastStep()) FailStepTooSmall(result);
    if (++failuresInARow_ % kFailuresPerDefCon == 0) {
      circuit_.defConLevel = std::min(circuit_.defConLevel + 1, kHighestDefCon);
    }
    calmPoints_ = 0;
    wantedStep_ = circuit_.integrator.step / kCutAfterFailure;
    order_ = 1;
    return false;
  }

  // Also chooses the step to try next.
  bool JudgeError() {
    const Real step = circuit_.integrator.step;
    const bool atLeastStep = AtLeastStep();
    const Real longest = LongestWanted();
    const PassFindings findings = solver_.passes.EstimateTruncation(longest);
    if (findings.stepLimiter) lastStepLimiter_ = findings.stepLimiter;
    wantedStep_ = findings.stepLimit;
    bool tooLong = findings.stepLimit < kRejectBelow * step;
    if (tooLong && !atLeastStep && circuit_.timePointCount > 0) {
      if (!findings.abruptChange || !JumpIsUnresolvable(step, findings.stepLimit)) return Reject(findings);
      tooLong = false;
      restartAfterJump_ = true;
    }
    if (findings.abruptChange) jump_ = {};
    leastStepsInARow_ = tooLong && atLeastStep ? leastStepsInARow_ + 1 : 0;
    if (leastStepsInARow_ > kMostLeastSteps) FailStepTooSmall({.troubleInstance = findings.stepLimiter});
    collapsedStepsInARow_ = step < kCollapsedShare * circuit_.maxStep ? collapsedStepsInARow_ + 1 : 0;
    if (collapsedStepsInARow_ > kMostCollapsedSteps) FailStepTooSmall({.troubleInstance = lastStepLimiter_});
    nextStepLimit_ = findings.nextStepLimit;
    return true;
  }

  // The solution of the last accepted point.
  void RestoreAccepted() {
    if (!solver_.StartOnlyInSolution()) circuit_.solution = accepted_;
  }

  // Of the truncation estimate of the point in hand. A step that was only cut short to meet a breakpoint says nothing
  // against the one that was wanted.
  Real LongestWanted() const {
    const Real step = circuit_.integrator.step;
    return circuit_.atBreakpoint ? Max(wantedStep_, step) : kGrowth * step;
  }

  bool Reject(const PassFindings& findings) {
    wantedStep_ = Max(findings.stepLimit, circuit_.integrator.step / kCutAfterFailure);
    return false;
  }

  // Across an abrupt change, the error estimates of the charges measure its jump, which a shorter step does not make
  // smaller in proportion: the step would shrink towards the instant of the change until rounding stopped Newton's
  // method. So once halving the step has not raised the share of it that they allow, the step is taken, and the next
  // starts afresh, as after a breakpoint.
  bool JumpIsUnresolvable(Real step, Real allowed) {
    const Real share = allowed / step;
    if (jump_.step == 0 || share > kShareAcrossAJump * jump_.share) {
      jump_ = Jump{step, share};
      return false;
    }
    return step <= jump_.step / 2;
  }

  void AcceptPoint() {
    ++circuit_.timePointCount;
    circuit_.minStep = Max(circuit_.minStep, kTimeRounding * circuit_.time);
    circuit_.minBreak = Max(circuit_.minBreak, 4 * kTimeRounding * circuit_.time);
    if (circuit_.atBreakpoint) circuit_.breakpoints.DropUpTo(circuit_.time);
    solver_.passes.AcceptLater();
    OutputPoint();

    circuit_.states.Advance();
    circuit_.integrator.AcceptStep();
    circuit_.previousTime = circuit_.time;
    solver_.KeepStart(&accepted_);  // The next point starts from the solution.
    if (watch_ && !watch_->Accepted()) circuit_.stopTime = circuit_.time;
    PlanNextStep();
    CalmDown();
    if (circuit_.run.StatusIsDue()) ShowProgress();
  }

  void PlanNextStep() {
    // The second order needs three points behind it, on a smooth stretch.
    const bool restart = circuit_.atBreakpoint || std::exchange(restartAfterJump_, false) || leastStepsInARow_ > 0 ||
                         circuit_.timePointCount < 2;
    order_ = restart ? 1 : std::min(circuit_.options.maxord, 2);
    if (circuit_.atBreakpoint) {
      const Real toNext = NextBreakpoint() - circuit_.time;
      wantedStep_ = Min(kStepAfterBreakpoint * Min(wantedStep_, toNext), kGrowth * circuit_.integrator.step);
    }
    wantedStep_ = Min(wantedStep_, nextStepLimit_);
    // Only a step longer by a clear factor, or the maximum, is worth new factors. The shorter step kept is no less
    // accurate than the one allowed.
    if (wantedStep_ < circuit_.maxStep && solver_.setup.isLinear) KeepStep();
  }

  void KeepStep() {
    const Real step = circuit_.integrator.step;
    if (wantedStep_ > step && wantedStep_ < kGrowthWorthFactors * step && !circuit_.atBreakpoint &&
        order_ == circuit_.integrator.order) {
      wantedStep_ = step;
    }
  }

  void CalmDown() {
    failuresInARow_ = 0;
    if (circuit_.defConLevel > 0 && ++calmPoints_ == kPointsToCalmDown) {
      --circuit_.defConLevel;
      calmPoints_ = 0;
    }
  }

  void OutputPoint() {
    const Real time = circuit_.time;
    if (biasJob_ && time >= biasJob_->time.value_or(0) - circuit_.minBreak) {
      WriteBiasFile(circuit_, *std::exchange(biasJob_, nullptr));
    }
    // Initial conditions name only some of the voltages. The tiny first step has found all the others.
    if (job_.uic && circuit_.timePointCount == 1 && job_.start == 0) plot_.AddPoint(0, circuit_.solution, true);
    if (time >= job_.start - circuit_.minBreak / 2) plot_.AddPoint(time, circuit_.solution, circuit_.atBreakpoint);
  }

  void ShowProgress() const {
    std::string status = Format("Transient Analysis: %.1f%% done; time = %s", 100 * circuit_.time / circuit_.stopTime,
                                FormatNumber(static_cast<double>(circuit_.time), "s", kAutoPrefix, 4));
    if (circuit_.defConLevel > 0) AppendFormat(status, "; Def Con %d", circuit_.defConLevel);
    circuit_.run.ShowStatus(std::move(status));
  }

  [[noreturn]] void FailStepTooSmall(const NewtonResult& result) const {
    FatalError("Time step too small; time = %g, timestep = %g: %s.", circuit_.time, circuit_.integrator.step,
               solver_.DescribeTrouble(result, true));
  }

  CircuitSolver& solver_;
  SimCircuit& circuit_;
  const TransientJob& job_;
  Plot plot_;
  const SaveBiasJob* biasJob_;  // Null once it is done.
  std::unique_ptr<SwitchingSupplyWatch> watch_;

  std::vector<Real> accepted_;  // The solution at the previous time.
  Real wantedStep_ = 0;
  Real nextStepLimit_ = kInfinity;
  int order_ = 1;
  int failuresInARow_ = 0;
  int calmPoints_ = 0;
  int leastStepsInARow_ = 0;
  int collapsedStepsInARow_ = 0;
  struct Jump {
    Real step = 0;   // The rejected step across an abrupt change that the next are measured by, or 0.
    Real share = 0;  // Of it, that the error estimates allowed.
  } jump_;
  bool restartAfterJump_ = false;
  bool snapping_ = false;  // The pseudo-transient of a snap-over iterates.
  const DeviceInstance* lastStepLimiter_ = nullptr;  // The latest instance whose error cut the step.
};

}  // namespace

void FindTransientStart(CircuitSolver& solver, const TransientJob& job) {
  SimCircuit& circuit = solver.circuit;
  ChooseStepLimits(circuit, job);
  const unsigned mode = kModeTransientOp | TransientOptionBits(job);
  if (!job.uic) return FindOperatingPoint(solver, mode);

  circuit.mode = mode | kModeInitJunction;
  circuit.states.Reset();
  std::ranges::fill(circuit.solution, 0);
  for (const HeldVoltage& condition : solver.setup.initialConditions) condition.ApplyTo(circuit.solution);
  CallEachKind(circuit, &DeviceType::setInitialConditions, circuit);
  solver.LoadStates();
}

void RunTransient(CircuitSolver& solver, const TransientJob& job, RunOutput& output) {
  TimeStepper(solver, job, output).Run();
}

}  // namespace orvane::ORVANE_PRECISION
