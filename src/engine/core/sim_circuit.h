// The circuit being simulated: all that a device reads in its operations, and the services that it calls.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/breakpoints.h"
#include "engine/core/device_set.h"
#include "engine/core/integrator.h"
#include "engine/core/setup_arena.h"
#include "engine/core/state_history.h"
#include "engine/core/topology.h"
#include "engine/core/unknowns.h"
#include "engine/matrix/sparse_matrix.h"
#include "engine/netlist/expression/shared_temporaries.h"
#include "engine/netlist/netlist.h"
#include "engine/run/run_options.h"
#include "engine/run/sim_run.h"

namespace orvane::ORVANE_PRECISION {

using SparseMatrix = BasicSparseMatrix<Real>;
using MatrixElement = BasicMatrixElement<Real>;
class ElementStamp;

// What a load is for: one analysis bit, one phase bit, and the options of the transient.
enum Mode : unsigned {
  kModeDcOp = 1 << 0,
  kModeTransientOp = 1 << 1,  // The operating point that a transient starts from.
  kModeDcSweep = 1 << 2,
  kModeTransient = 1 << 3,
  kModeDc = kModeDcOp | kModeTransientOp | kModeDcSweep,

  kModeInitJunction = 1 << 4,     // The first iteration: junctions start from their guesses.
  kModeInitFix = 1 << 5,          // Devices marked "off" are held off.
  kModeInitFloat = 1 << 6,        // An ordinary iteration.
  kModeInitSmallSignal = 1 << 7,  // After the operating point: keep the small-signal values. Stamps are ignored.
  kModeInitTransient = 1 << 8,    // The first iteration of the first time point,
  kModeInitPredictor = 1 << 9,    // and of a later one. In both the solution is still the accepted one.
  kModePhases = kModeInitJunction | kModeInitFix | kModeInitFloat | kModeInitSmallSignal | kModeInitTransient |
                kModeInitPredictor,

  kModeUseIc = 1 << 10,
  kModeStartup = 1 << 11,
  kModeLoadSteps = 1 << 12,
};

// A complex value for each equation, laid out as the matrix solves it.
struct ComplexVector {
  void Zero(int size) {
    real.assign(size, 0);
    imag.assign(size, 0);
  }
  void Add(Equation row, Complex value) {
    real[row] += value.real();
    imag[row] += value.imag();
  }
  // A current that flows through a device.
  void AddCurrent(Equation from, Equation to, Complex current) {
    Add(from, -current);
    Add(to, current);
  }
  Complex operator[](Equation row) const { return {real[row], imag[row]}; }
  Complex Between(Equation a, Equation b) const { return (*this)[a] - (*this)[b]; }

  std::vector<Real> real;
  std::vector<Real> imag;
};

// How far ".tran ... step" has come through the step lists of the current sources.
struct LoadStepSequence {
  int count = 0;  // The length of the longest list.
  int index = 0;
  Real startTime = 0;  // Of the present step.
};

// What the kinds' operations did while they built the circuit: how many matrix elements they were handed, how many
// element stamps they bound, how many bound stamps were copied, and how many rows of the right-hand side an instance
// adds to without a stamp of the row's diagonal. From these the passes tell whether every stamp of a kind lies in the
// records of its instances, and whether its rows may add at once beside their diagonals.
struct StampCensus {
  struct Counts {
    size_t gets = 0;
    size_t binds = 0;
    std::uint64_t copies = 0;
    // Rows of the right-hand side that an instance adds to without holding a stamp of their diagonal.
    size_t rowsWithoutDiagonal = 0;

    Counts operator-(const Counts& earlier) const {
      return {gets - earlier.gets, binds - earlier.binds, copies - earlier.copies,
              rowsWithoutDiagonal - earlier.rowsWithoutDiagonal};
    }
    Counts& operator+=(const Counts& more) {
      gets += more.gets;
      binds += more.binds;
      copies += more.copies;
      rowsWithoutDiagonal += more.rowsWithoutDiagonal;
      return *this;
    }
    bool operator==(const Counts&) const = default;
  };

  // Of bound stamps, by any thread: a copy does not know its circuit.
  static inline std::atomic<std::uint64_t> copies = 0;

  Counts Now() const { return {gets, binds, copies.load(std::memory_order_relaxed), rowsWithoutDiagonal}; }
  // Runs an operation of a kind, and charges the kind with what it did.
  template <class Operation>
  void Charge(DeviceKind kind, Operation&& operation) {
    const Counts before = Now();
    operation();
    byKind[static_cast<int>(kind)] += Now() - before;
  }

  // The passes have read the records for their stamps: the binds are counted from now on, and no longer listed.
  void EndListOfBinds() {
    listsBinds = false;
    bound = {};
  }

  size_t gets = 0;
  size_t binds = 0;
  size_t rowsWithoutDiagonal = 0;
  Counts atStart = Now();
  std::array<Counts, kDeviceKindCount> byKind{};
  // Where each stamp was bound, in the order of the binds, until the passes have read the records (see
  // ReadRecordStamps, which sorts it). A word of a record that merely holds an element's address, as two small numbers
  // side by side may, is then no stamp: which words look like one depends on where the allocator put the elements.
  std::vector<ElementStamp*> bound;
  bool listsBinds = true;
};

class SimCircuit {
 public:
  explicit SimCircuit(SimRun& run) : run(run), log(run.log), settings(run.settings), devices(unknowns, run.log) {}
  SimCircuit(const SimCircuit&) = delete;
  SimCircuit& operator=(const SimCircuit&) = delete;

  // Calls job(0) to job(jobs - 1), each once, perhaps on several threads at once.
  using ShareJobs = std::function<void(int jobs, const std::function<void(int)>& job)>;
  // The threads of the solver, while it lasts, for work that reads the circuit and writes only its own results: up to
  // `threads` at once.
  struct Sharing {
    int threads = 1;
    ShareJobs run;
    // As many jobs as the first round of loads has pieces, job k going first to the thread that loads piece k: none
    // where that round is not shared.
    int jobsInPlace = 0;
    ShareJobs runInPlace;
    // The instances of piece k of that round: visit(kind, first, end) for each run of positions in a kind's list, as
    // DeviceSet::InstancesByPosition numbers them.
    using PieceVisit = std::function<void(DeviceKind kind, size_t first, size_t end)>;
    std::function<void(int piece, const PieceVisit& visit)> visitInPlace;
  };
  Sharing sharing;

  // Set-up.

  MatrixElement* GetMatrixElement(Equation row, Equation column);
  StampCensus stampCensus;
  // Whether no element has entered the node into the matrix. For checkTopology.
  bool IsDangling(Equation node) const;
  // The branch current of the named element, made if need be; kGround when it has none or does not exist.
  Equation FindBranch(std::string_view element);
  // Whether the reader left the element out because all its terminals are one node.
  bool IsShortedElement(std::string_view element) const;
  // Reads one more element or .model card, of a kind that is set up later. Returns the new instance, if any.
  DeviceInstance* AddCard(std::string_view text);
  // Also by an alias.
  std::optional<Equation> FindNode(std::string_view name) const;
  // Whether the run's analysis is .ac or .noise.
  bool IsSmallSignalRun() const;
  // Null when the run has no transient.
  const TransientJob* Transient() const { return std::get_if<TransientJob>(&netlist.jobs.back().settings); }

  // Loads and probes.

  // Whether any of the bits is set.
  bool InMode(unsigned bits) const { return (mode & bits) != 0; }
  bool InAllModes(unsigned bits) const { return (mode & bits) == bits; }
  // In a transient, a floating part of the circuit that only capacitors join to the rest is held by its charge, not
  // tied to ground.
  bool ChargeHoldsFloatingParts() const { return InMode(kModeTransient) && !InMode(kModeDc); }

  Real Voltage(Equation a, Equation b) const { return solution[a] - solution[b]; }
  // For a convergence test: by the solve that followed the last load.
  Real NewVoltage(Equation a, Equation b) const { return rhs[a] - rhs[b]; }

  // Stores a charge in its state and returns its current, which is 0 outside a transient. The capacitance C adds the
  // conductance C·integrator.ag0. A transient starts at rest from the charge of its first load.
  Real IntegrateCharge(Charge& state, Real charge) const {
    Charge& previous = states.Previous(state);
    if (InMode(kModeInitTransient)) previous = {charge, 0};
    const Real older = states.Previous(state, 2).charge - previous.charge;
    state.charge = charge;
    state.current = integrator.Formula().Current(charge - previous.charge, older, previous.current);
    return state.current;
  }

  // Continues the last two accepted values of a state in a straight line to the present time.
  Real PredictState(const Real& state) const {
    const Real previous = states.Previous(state);
    return previous + integrator.predictorRatio * (previous - states.Previous(state, 2));
  }

  // What the gains of controlled sources are multiplied by.
  Real ControlledSourceFactor() const { return options.srcstepmethod == 0 ? sourceFactor : 1; }

  // For set-up and accept. Times that have been reached are ignored.
  void SetBreakpoint(Real when);

  SimRun& run;
  RunLog& log;
  const Settings& settings;
  Netlist netlist;
  RunOptions options;

  Unknowns unknowns;
  DeviceSet devices;
  Topology topology;
  SparseMatrix matrix;
  StateHistory states;
  std::array<size_t, kDeviceKindCount> stateBytesOfKind{};  // That each kind's set-up allocated.
  SetupArena arena;  // What devices bind at their set-up and read at every load, in the order of the set-up.

  unsigned mode = kModeDcOp | kModeInitJunction;
  int newtonIteration = 0;  // From 0 in each solve.
  // A linear circuit loads again on the factors that it has for the right-hand side alone, and after the solution for
  // the states alone; a load may then leave out what the matrix, or the matrix and the right-hand side, would receive.
  enum class LoadsFor : char { kAll, kRightHandSide, kStates };
  LoadsFor loadsFor = LoadsFor::kAll;
  // By equation. `solution` is the iterate that loads start from, and the result that probes read.
  std::vector<Real> solution;
  std::vector<Real> rhs;

  Real temperature = 0;  // K
  Real nominalTemperature = 0;

  // The aids of the operating point, and the defence of a transient.
  Real gmin = 0;          // Across junctions: the option, or more during Gmin stepping.
  Real steppingGmin = 0;  // From every node to ground; 0 unless an aid is at work.
  Real sourceFactor = 1;  // The share of the independent sources that is applied.
  // Some fixed stamps are gains, which ControlledSourceFactor() scales: they are loaded again when it changes.
  bool fixedStampsScaleGains = false;
  int defConLevel = 0;    // Above 0 while the transient recovers from repeated failures.

  // The transient. The present and the past steps are the integrator's.
  Real time = 0;
  Real previousTime = 0;
  Real printStep = 0;  // These two are known at set-up; the print step has a default.
  Real stopTime = 0;
  Real maxStep = 0;
  Real minStep = 0;
  Real minBreak = 0;         // Times closer than this are one.
  Real startupInterval = 0;  // The first maxStep.
  bool atBreakpoint = true;  // The present point lies on one, as time 0 does.
  long timePointCount = 0;   // Accepted after time 0.
  Integrator integrator;
  Breakpoints breakpoints;
  LoadStepSequence loadSteps;
  // Of the behavioral sources, with the option optimize=2.
  SharedTemporaries<Real> sharedTemporaries;
  // A voltage in series with one source, as the frequency response of a loop is measured by.
  struct {
    Equation branch = kGround;
    std::function<Real(Real time)> voltage;
  } seriesStimulus;

  // Small signal.
  Real omega = 0;
  ComplexVector acRhs;
  ComplexVector acSolution;

 private:
  std::vector<char> inMatrix_;  // Bytes: set up a million times, where bits would cost a read each.
};

// Probe voltages, with the terminals counted from 1: TerminalVoltage<1, 2> is that of a two-terminal device.
template <int A, int B>
Real TerminalVoltage(const DeviceInstance& instance, const SimCircuit& circuit) {
  return circuit.Voltage(instance.nodes[A - 1], instance.nodes[B - 1]);
}

}  // namespace orvane::ORVANE_PRECISION
