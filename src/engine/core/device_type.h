// The descriptor of a device kind: its records, its parameters and the table of its operations.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/model_list.h"
#include "engine/core/param_table.h"
#include "engine/output/circuit_view.h"

namespace orvane {
class OpTable;
}

namespace orvane::ORVANE_PRECISION {

class NoiseRecord;
class SimCircuit;
struct StateRuns;

// An operation of a kind, or none. It is filled with a function over the kind's own list or instance type, and
// called with the base of that type.
template <class Signature>
class Slot;

template <class Result, class Base, class... Args>
class Slot<Result(Base&, Args...)> {
 public:
  Slot() = default;

  template <class Own>
  requires std::convertible_to<Own*, const Base*> Slot(Result (*function)(Own&, Args...))
      : function_(reinterpret_cast<AnyFunction>(function)), call_([](AnyFunction stored, Base& base, Args... args) {
          return reinterpret_cast<Result (*)(Own&, Args...)>(stored)(static_cast<Own&>(base), args...);
        }) {}

  explicit operator bool() const { return function_ != nullptr; }
  Result operator()(Base& base, Args... args) const { return call_(function_, base, args...); }

 private:
  using AnyFunction = void (*)();

  AnyFunction function_ = nullptr;
  Result (*call_)(AnyFunction, Base&, Args...) = nullptr;
};

using SerialSlot = Slot<void(DeviceList&, SimCircuit&)>;
// Runs on several threads at once, each with its share of the instances. It writes only those instances, their
// states, and what the worker offers.
using PassSlot = Slot<void(DeviceList&, SimCircuit&, WorkerThreadRecord&)>;
// A reading of one instance at the circuit's present solution.
using ProbeSlot = Slot<Real(const DeviceInstance&, const SimCircuit&)>;
using AcProbeSlot = Slot<Complex(const DeviceInstance&, const SimCircuit&)>;

// A current that can be saved or read by an expression, with the voltage that the power report pairs it with.
struct PowerProbe {
  std::string_view currentName;  // "Ic" gives Ic(Q1).
  ProbeSlot current;
  AcProbeSlot acCurrent;
  std::string_view voltageName;
  ProbeSlot voltage;
};

enum class ProbeUse { kSaved, kSavedOnRequest, kAbsent };

// An instance dissipates the sum of these products.
struct DissipationTerm {
  ProbeSlot current;
  ProbeSlot voltage;
};

// A source or load as the small-signal analyses drive and measure it.
struct SmallSignalPort {
  Equation positive = kGround;  // The node that a positive stimulus raises.
  Equation negative = kGround;
  Equation branch = kGround;  // Of a voltage source that has one.
  bool isVoltageSource = false;
  // In series with a voltage source; else across the terminals, and infinite for an ideal current source.
  Real resistance = kInfinity;
};

// What the devices may ask of a transient before it starts. They only lower these.
struct TransientLimits {
  Real maxStep;
  Real minStep;
  Real shortestEdge = kInfinity;  // Of the sources; breakpoints are told apart on a much finer scale.
};

// An empty slot means that the kind takes no part in that step. Kinds are visited in the order of DeviceKind.
struct DeviceType {
  DeviceKind kind;
  std::unique_ptr<DeviceList> (*makeList)();
  ParamRows<DeviceInstance> instanceParams;
  ParamRows<DeviceModel> modelParams;
  // For a kind whose cards name a built-in type in place of a model.
  bool (*hasBuiltInType)(std::string_view name) = nullptr;
  // The length and width of a device that gives neither, for a kind that settles them itself.
  std::optional<ChannelSize> ownDefaultChannel;

  // Building the circuit, once. Each step is done for all kinds before the next begins.
  SerialSlot prepare;        // What the set-ups of other kinds depend on.
  SerialSlot setup;          // Nodes, matrix elements, states, topology records; elements of later kinds.
  SerialSlot checkTopology;  // What needs the finished circuit.
  // Derives the working values from those of the cards. Runs again for every new temperature.
  SerialSlot temperature;
  // Whether the matrix stamps depend on anything but the time step: on the solution, or on the time. A circuit
  // without such stamps is solved once for each point.
  Slot<bool(DeviceList&)> isNonlinear;

  // Matrix stamps that change with the temperature only. They are loaded once, and every iteration starts from them.
  PassSlot fixedLoad;

  // Each Newton iteration.
  PassSlot serialLoad;  // On one thread, before any `load`: for what reads or writes other instances.
  // Whether the set-up has left the serial load anything to do. Empty: it has.
  Slot<bool(DeviceList&)> hasSerialLoad;
  PassSlot load;
  // Whether the fixed stamps have left the load anything to do. Empty: they have.
  Slot<bool(DeviceList&)> hasLoad;
  // Whether the load keeps anything of the solution that it starts from, such as a charge, for the states of a linear
  // circuit are taken by a load at its solution. Empty: it does.
  Slot<bool(DeviceList&)> loadKeepsStates;
  PassSlot convergenceTest;  // After the solve, when no load has objected.
  // Whether the set-up has left any instance something to test. Empty: it has.
  Slot<bool(DeviceList&)> hasConvergenceTest;
  // Its `load` adds to a row of the right-hand side only together with a stamp of that row's diagonal that the
  // instance holds, and tells the worker whether that stamp owns its element (`ElementStamp::IsOwned`). A shared load
  // of such kinds alone may then add at once to the rows that no earlier piece reaches.
  bool rhsBesideDiagonals = false;

  // The operating point.
  Slot<void(DeviceList&)> clearOffFlags;  // Direct iteration has failed, so "off" and "on" were bad hints.
  Slot<void(DeviceList&, const SimCircuit&, OpTable&)> printOperatingPoint;

  // The transient.
  Slot<void(DeviceList&, SimCircuit&, TransientLimits&)> limitTransient;
  SerialSlot setInitialConditions;  // With "uic": the solution holds the .ic values.
  PassSlot truncError;              // After Newton has converged, before the point is accepted.
  Slot<bool(DeviceList&)> hasTruncError;  // Whether any instance has an error to estimate. Empty: some has.
  // Whether any instance may do something in a truncation pass that wants no step longer than `longest`: estimate an
  // error, or ask for a shorter step, this one or the next. Empty: some may.
  Slot<bool(DeviceList&, Real longest)> limitsStepsBelow;
  // Its truncError reads only the integrator and the states that the instances' last load wrote: nothing of the
  // solution, nor anything that a convergence test writes. So the loaders of a shared pass may estimate each piece's
  // errors as soon as they have loaded it (see DevicePasses::EstimateTruncationsInLoads).
  bool truncErrorAfterLoad = false;
  // Adds the states of the instances at positions [first, end), every one that their passes read or write, so that
  // the thread that loads them can start their time point. Empty: they are not told, and every thread of the first
  // loads of a point waits for the whole copy.
  Slot<void(DeviceList&, size_t first, size_t end, StateRuns&)> statesOf;
  SerialSlot accept;                // At every accepted point; first at time 0, in kModeInitTransient.
  Slot<bool(DeviceList&)> hasAccept;  // Whether any instance has something to accept. Empty: some has.
  // After the first point of a transient: whether any instance may have something to accept at the later ones.
  // Empty: some may.
  Slot<bool(DeviceList&, const SimCircuit&)> acceptsLater;

  // Small signal.
  SerialSlot acLoad;
  Slot<void(DeviceList&, const SimCircuit&, NoiseRecord&)> noise;

  // Asked of one instance.
  Slot<Equation(DeviceInstance&, SimCircuit&)> findBranch;  // Creates the branch if need be; kGround: it has none.
  Slot<void(DeviceInstance&, Real)> setInitialCurrent;      // From ".ic I(name)", before the set-up.
  Slot<SmallSignalPort(const DeviceInstance&)> smallSignalPort;
  // For a capacitance: it alone joins the floating part of the circuit at this terminal to the rest.
  Slot<void(DeviceInstance&, int terminal)> setSoleBridge;

  std::vector<PowerProbe> probes;                           // The main current first.
  // The currents of all rows of `probes` at once, each as its row's own reading gives it: for a kind whose readings
  // all work out the same tangents first, so that reading several rows of an instance costs one.
  Slot<void(const DeviceInstance&, const SimCircuit&, std::span<Real> rows)> probeCurrents;
  Slot<ProbeUse(const DeviceInstance&, int row)> probeUse;  // Empty: all are saved.
  std::span<const TerminalCurrentTerm> terminalCurrents;    // How the probes make up the current of each terminal.
  bool isTransistor = false;                                // It can be saved with its main current only.
  std::vector<DissipationTerm> dissipation;
  ProbeSlot instancePower;  // The stored energy.
};

inline bool AlwaysNonlinear(DeviceList&) { return true; }

// One current, in at the first terminal and out at the second.
inline constexpr TerminalCurrentTerm kTwoTerminalCurrents[] = {{0, 0, 1}, {1, 0, -1}};

// Null for a kind that Orvane does not have.
const DeviceType* FindDeviceType(DeviceKind kind);
// What the netlist's reader needs to know of the kind; null likewise.
const DeviceKindDesc* DescribeDeviceKind(DeviceKind kind);

}  // namespace orvane::ORVANE_PRECISION
