// Solves the equations of a circuit as its mode has them: by Newton's method, or linearised at one frequency.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/circuit_setup.h"
#include "engine/core/device_passes.h"

namespace orvane::ORVANE_PRECISION {

struct NewtonResult {
  explicit operator bool() const { return converged; }

  bool converged = false;
  int iterations = 0;
  // What stood in the way at the last iteration: an instance, or else an unknown.
  const DeviceInstance* troubleInstance = nullptr;
  Equation troubleUnknown = kGround;
  bool singular = false;
  bool stepRejected = false;  // An instance asks for a shorter time step.
};

class CircuitSolver {
 public:
  // Sets the circuit up, at the temperature of its options.
  explicit CircuitSolver(SimCircuit& circuit);
  ~CircuitSolver();

  // What the end of the solver does, for a process that ends with the run and leaves the solver to its exit: the
  // circuit is no longer shared, the run has the figures, and the threads end without being waited for. Nothing may
  // be solved after it.
  void StopForExit();

  // After circuit.temperature has changed.
  void UpdateTemperatures();

  void SetPhase(Mode phase) { circuit.mode = (circuit.mode & ~kModePhases) | phase; }

  // Iterates from the circuit's solution and phase, and leaves the last iterate in the solution. A linear circuit takes
  // one iteration.
  NewtonResult Iterate(int mostIterations) { return setup.isLinear ? SolveLinear() : IterateNewton(mostIterations); }
  // The solution that the next iterations start from is kept in `*keep` by the first of them that finds a new one,
  // which swaps the vectors where a copy would read them all. Until then the solution itself holds it. Null: none is
  // kept.
  void KeepStart(std::vector<Real>* keep) { keepStart_ = keep; }
  // Whether the start that KeepStart asked for is still the solution alone.
  bool StartOnlyInSolution() const { return keepStart_ != nullptr; }

  // Lets the devices take their states from the solution, and solves nothing.
  void LoadStates() { passes.LoadDevices(); }

  // Factors the small-signal matrix, and leaves the stimulus of the sources in circuit.acRhs.
  void FactorSmallSignal(Real frequency);

  // For a message: "trouble with node "out"".
  // With `withNode`, a troublesome instance is placed by its first node.
  std::string DescribeTrouble(const NewtonResult& result, bool withNode = false) const;
  [[noreturn]] void FailSingular(Equation unknown) const;

  SimCircuit& circuit;
  const CircuitSetup setup;
  DevicePasses passes;

  // The voltages towards which circuit.steppingGmin pulls the nodes. Empty: towards ground.
  std::vector<Real> steppingTargets;
  // Called with each new iterate.
  std::function<void()> watchIteration;

 private:
  // The circuit is no longer shared, and the run has the figures.
  void Finish();
  void LoadFixedStamps();
  // After a change of the factor of the gains that lie among the fixed stamps.
  void FollowGainFactor() {
    if (circuit.fixedStampsScaleGains && circuit.ControlledSourceFactor() != fixedGainFactor_) [[unlikely]] {
      LoadFixedStamps();
    }
  }
  NewtonResult IterateNewton(int mostIterations);
  // With `kSharesMatrix`, where the matrix has threads: they may solve it in the round that refactors it, and test
  // the change there too.
  template <bool kSharesMatrix>
  [[gnu::always_inline]] inline NewtonResult IterateNewtonOn(int mostIterations);
  NewtonResult SolveLinear();
  // A linear circuit's loads and factors, when what its matrix depends on has changed.
  [[gnu::noinline]] bool LoadAndFactorLinear(NewtonResult& result);
  // Inline in their callers: a small circuit's iteration would spend more on the calls than on what they decide.
  template <bool kSharesMatrix>
  [[gnu::always_inline]] inline bool IterateOnce(NewtonResult& result);
  [[gnu::always_inline]] inline PassFindings Load();
  // A pass of loads on the factors in hand, for `part` alone.
  [[gnu::always_inline]] inline PassFindings LoadFor(SimCircuit::LoadsFor part);
  void LoadSteppingGmin();
  // Most circuits have no stimulus in series with a source.
  void AddSeriesStimulus() {
    if (circuit.seriesStimulus.branch != kGround) AddSeriesVoltage();
  }
  void AddSeriesVoltage();
  void LoadHintsAndInitialConditions();
  void LoadHeldVoltages(const std::vector<HeldVoltage>& held);
  void TieFloatingNodes(Real roundingMargin);
  // With `solveInto`, the right-hand side of the Solve that follows, and `look` (see BasicSparseMatrix::Factor).
  bool Factor(NewtonResult& result, Real* solveInto = nullptr, const SolutionLook* look = nullptr);
  bool HoldUnresolvedNodes();
  void LoadUnresolvedNodeHolds();
  // kGround when every unknown has settled; `finite` turns false where the one returned is not finite.
  Equation FirstUnsettledUnknown(bool& finite);
  // The same from what the matrix's threads found, where they looked (see lookAtChange_).
  Equation FirstUnsettledUnknownLooked(bool& finite);
  // The least change that each unknown's test allows, by unknown, for the tolerances in force.
  [[gnu::always_inline]] inline const Real* ChangeFloors();
  // From unknown `from` on; kGround when all are.
  Equation FirstNonFiniteUnknown(Equation from) const;
  // The same from 1, from what the matrix's threads found, where they looked (see lookAtFiniteness_).
  Equation FirstNonFiniteUnknownLooked() const;
  [[gnu::always_inline]] inline void TakeNewSolution();

  // What the matrix of a linear circuit depends on.
  struct MatrixKey {
    unsigned mode = 0;
    Real ag0 = 0;
    bool operator==(const MatrixKey&) const = default;
  };
  MatrixKey factoredFor_;
  Real fixedGainFactor_ = 1;  // That the fixed stamps hold.

  // Nodes that the last factorisation held at a voltage, since their ties were lost in the rounding: what each adds to
  // its right-hand side. And the voltages at which the nodes are held at this time point.
  struct UnresolvedNode {
    Equation node;
    Real value;
  };
  std::vector<UnresolvedNode> unresolvedNodes_;
  std::vector<Real>* keepStart_ = nullptr;  // See KeepStart.
  std::vector<UnresolvedNode> heldVoltages_;
  std::pair<Real, Real> heldPoint_{-1, 0};  // The time and step of the voltages.

  std::vector<Real> changeFloors_;
  // The test of each unknown's change, and whether each is finite, where the matrix's threads take them.
  SolutionLook lookAtChange_;
  SolutionLook lookAtFiniteness_;
  std::pair<Real, Real> floorsFor_{0, 0};  // The tolerances of a node's voltage and a branch's current in them.
};

}  // namespace orvane::ORVANE_PRECISION
