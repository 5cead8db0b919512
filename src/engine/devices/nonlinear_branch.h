// The parts from which a semiconductor device is put together. The device states its currents and charges as dual
// numbers; their stamps, their small-signal model and their probes follow from that.
#pragma once

#include <array>

#include "engine/core/device.h"
#include "engine/core/dual.h"

namespace orvane::ORVANE_PRECISION {

// Two nodes, for a voltage across them or a current from the first to the second.
struct NodePair {
  // A device of polarity -1 sees every pair the other way round, so that its equations are those of polarity +1.
  static NodePair Oriented(int polarity, Equation plus, Equation minus) {
    return polarity > 0 ? NodePair{plus, minus} : NodePair{minus, plus};
  }

  Real Voltage(const SimCircuit& circuit) const { return circuit.Voltage(plus, minus); }
  Real NewVoltage(const SimCircuit& circuit) const { return circuit.NewVoltage(plus, minus); }

  Equation plus = kGround;
  Equation minus = kGround;
};

// The current of a charge in this step, with its derivatives; nothing outside a transient.
template <int N>
Dual<N> DisplacementCurrent(const SimCircuit& circuit, Charge& state, const Dual<N>& charge) {
  return charge.Chain(circuit.IntegrateCharge(state, charge.value), circuit.integrator.ag0);
}

// A path through a device whose current depends on N voltages.
template <int N>
class NonlinearBranch {
 public:
  using Voltages = std::array<Real, N>;

  void Bind(SimCircuit& circuit, NodePair path, const std::array<NodePair, N>& controls) {
    path_ = path;
    controls_ = controls;
    for (int i = 0; i < N; ++i) stamps_[i].Bind(circuit, path.plus, path.minus, controls[i].plus, controls[i].minus);
  }
  void Bind(SimCircuit& circuit, NodePair path) requires(N == 1) { Bind(circuit, path, {path}); }

  bool IsBound() const { return stamps_[0].IsBound(); }
  NodePair Path() const { return path_; }

  // Stamps the tangent of a current at the given voltages.
  void Load(WorkerThreadRecord& worker, const Voltages& at, const Dual<N>& conduction) {
    conduction_ = conduction;
    Stamp(worker, at, conduction);
  }
  // Likewise for a path that also carries the current of a charge.
  void Load(WorkerThreadRecord& worker, const Voltages& at, const Dual<N>& conduction, const Dual<N>& charge,
            const Dual<N>& displacement) {
    conduction_ = conduction;
    capacitance_ = charge.slope;
    Stamp(worker, at, conduction + displacement);
  }
  void Load(WorkerThreadRecord& worker, const SimCircuit& circuit, const Voltages& at, const Dual<N>& conduction,
            const Dual<N>& charge, Charge& state) {
    Load(worker, at, conduction, charge, DisplacementCurrent(circuit, state, charge));
  }

  // Stamps the last load's tangent again, for a device that finds that nothing has moved since.
  void Reload(WorkerThreadRecord& worker) const {
    Real atZero = total_.value;
    for (int i = 0; i < N; ++i) {
      stamps_[i].Add(worker, total_.slope[i]);
      atZero -= total_.slope[i] * at_[i];
    }
    worker.AddCurrent(path_.plus, path_.minus, atZero);
  }

  // As of the last load.
  const Dual<N>& Conduction() const { return conduction_; }
  Real Capacitance(int control = 0) const { return capacitance_[control]; }

  // The conduction current that the last load's tangent gives at other voltages, or after the solve that followed it.
  Real ConductionAt(const Voltages& voltages) const { return Extrapolate(conduction_, voltages); }
  Real NewConduction(const SimCircuit& circuit) const {
    return ConductionAt(ControlValues([&](NodePair nodes) { return nodes.NewVoltage(circuit); }));
  }
  Real PresentConduction(const SimCircuit& circuit) const {
    return ConductionAt(ControlValues([&](NodePair nodes) { return nodes.Voltage(circuit); }));
  }

  // The whole current at the circuit's solution. A branch that is not bound carries none.
  Real Current(const SimCircuit& circuit) const {
    return Extrapolate(total_, ControlValues([&](NodePair nodes) { return nodes.Voltage(circuit); }));
  }

  void AcLoad(const SimCircuit& circuit) const {
    for (int i = 0; IsBound() && i < N; ++i) stamps_[i].AddAc(Admittance(i, circuit.omega));
  }
  Complex AcCurrent(const SimCircuit& circuit) const {
    Complex current = 0;
    for (int i = 0; i < N; ++i) {
      current += Admittance(i, circuit.omega) * circuit.acSolution.Between(controls_[i].plus, controls_[i].minus);
    }
    return current;
  }

  Real ShotNoise(const NoiseRecord& noise, Real current) const {
    return noise.ShotNoiseDensity(path_.plus, path_.minus, current);
  }
  Real ThermalNoise(const NoiseRecord& noise, Real conductance, Real kelvin) const {
    return noise.ThermalNoiseDensity(path_.plus, path_.minus, conductance, kelvin);
  }
  // Of m devices that share `current`.
  Real FlickerNoise(const NoiseRecord& noise, Real kf, Real af, Real current, Real m) const {
    if (kf == 0 || current == 0) return 0;
    const Real density = m * kf * std::pow(std::abs(current / m), af) / noise.frequency;
    return density * noise.NoiseGainSquared(path_.plus, path_.minus);
  }

  Real smallSignalDelay = 0;  // With which the current follows the first voltage.

 private:
  // Inlined: its stamps cost no more than the call.
  [[gnu::always_inline]] void Stamp(WorkerThreadRecord& worker, const Voltages& at, const Dual<N>& total) {
    at_ = at;
    total_ = total;
    Real atZero = total.value;
    for (int i = 0; i < N; ++i) {
      stamps_[i].Add(worker, total.slope[i]);
      atZero -= total.slope[i] * at[i];
    }
    worker.AddCurrent(path_.plus, path_.minus, atZero);
  }

  Voltages ControlValues(auto read) const {
    Voltages voltages;
    for (int i = 0; i < N; ++i) voltages[i] = read(controls_[i]);
    return voltages;
  }

  Real Extrapolate(const Dual<N>& current, const Voltages& voltages) const {
    Real value = current.value;
    for (int i = 0; i < N; ++i) value += current.slope[i] * (voltages[i] - at_[i]);
    return value;
  }

  Complex Admittance(int control, Real omega) const {
    const Complex admittance{conduction_.slope[control], omega * capacitance_[control]};
    return control == 0 && smallSignalDelay != 0 ? admittance * std::polar<Real>(1, -omega * smallSignalDelay)
                                                 : admittance;
  }

  NodePair path_;
  std::array<NodePair, N> controls_;
  std::array<TransconductanceStamp, N> stamps_;
  Voltages at_{};
  Dual<N> conduction_;
  Dual<N> total_;
  std::array<Real, N> capacitance_{};
};

// So that one sum of branch currents serves a terminal's probe in every analysis.
struct ReadCurrent {
  Real operator()(const auto& branch) const { return branch.Current(circuit); }
  const SimCircuit& circuit;
};
struct ReadAcCurrent {
  Complex operator()(const auto& branch) const { return branch.AcCurrent(circuit); }
  const SimCircuit& circuit;
};

// The resistance between a terminal and the device proper. Without one, the inner node is the terminal.
class TerminalResistance {
 public:
  // Returns the inner node.
  Equation Setup(SimCircuit& circuit, const DeviceInstance& instance, Equation terminal, std::string_view innerName,
                 Real cardResistance) {
    if (cardResistance == 0) return terminal;
    nodes_ = {terminal, circuit.unknowns.MakeInternalNode(instance, innerName)};
    stamp_.Bind(circuit, nodes_.plus, nodes_.minus);
    circuit.topology.RecordNodePair(nodes_.plus, nodes_.minus);
    return nodes_.minus;
  }

  bool IsPresent() const { return stamp_.IsBound(); }
  Real Conductance() const { return conductance_; }

  // A resistance that its temperature factor takes to 0 or below is all but a short.
  static Real Warmed(Real resistance, Real factor) { return resistance * Max(factor, kLeastFactor); }
  void Set(Real resistance, Real inParallel) { conductance_ = IsPresent() ? inParallel / resistance : 0; }

  void Load(WorkerThreadRecord& worker) const {
    if (IsPresent()) stamp_.Add(worker, conductance_);
  }
  void AcLoad() const {
    if (IsPresent()) stamp_.AddAc(conductance_);
  }
  Real Noise(const NoiseRecord& noise, Real kelvin) const {
    return noise.ThermalNoiseDensity(nodes_.plus, nodes_.minus, conductance_, kelvin);
  }

 private:
  static constexpr Real kLeastFactor = 1e-6;

  NodePair nodes_;
  ConductanceStamp stamp_;
  Real conductance_ = 0;
};

// Where one load of one instance takes its voltages from.
class BiasSource {
 public:
  BiasSource(const SimCircuit& circuit, bool off) : circuit_(circuit), kind_(KindOf(circuit, off)) {}

  // `state` holds the voltage of the last load. `initial` is for "uic", and `guess` starts an operating point.
  Real Voltage(NodePair nodes, const Real& state, Real initial, Real guess) const {
    if (kind_ == Kind::kIterate) [[likely]]
      return nodes.Voltage(circuit_);
    switch (kind_) {
      case Kind::kPrediction: return circuit_.PredictState(state);
      case Kind::kInitialCondition: return initial;
      case Kind::kGuess: return guess * circuit_.sourceFactor;
      case Kind::kOff: return 0;
      default: return nodes.Voltage(circuit_);
    }
  }

  // The voltages are a step from those of the last load, and that step must be limited.
  bool IsNewtonStep() const { return kind_ == Kind::kIterate || kind_ == Kind::kPrediction; }

 private:
  enum class Kind { kIterate, kPrediction, kOperatingPoint, kInitialCondition, kGuess, kOff };

  static Kind KindOf(const SimCircuit& circuit, bool off) {
    if (circuit.InMode(kModeInitFloat)) return Kind::kIterate;
    if (circuit.InMode(kModeInitPredictor)) return Kind::kPrediction;
    if (circuit.InMode(kModeInitFix)) return off ? Kind::kOff : Kind::kIterate;
    if (circuit.InMode(kModeInitSmallSignal)) return Kind::kOperatingPoint;
    if (circuit.InMode(kModeUseIc)) return Kind::kInitialCondition;
    if (circuit.InMode(kModeInitTransient)) return Kind::kOperatingPoint;
    return off ? Kind::kOff : Kind::kGuess;
  }

  const SimCircuit& circuit_;
  Kind kind_;
};

// Whether the solve has left a junction's current close to where the load had it. A test of many junctions reads the
// tolerances once.
struct JunctionCurrentTolerance {
  explicit JunctionCurrentTolerance(const RunOptions& options)
      : relative(10 * options.reltol), absolute(1000 * options.abstol) {}
  bool HasSettled(Real loaded, Real solved) const {
    return std::abs(solved - loaded) <= relative * MaxMagnitude(loaded, solved) + absolute;
  }

  Real relative;
  Real absolute;
};
inline bool JunctionCurrentHasSettled(Real loaded, Real solved, const RunOptions& options) {
  return JunctionCurrentTolerance(options).HasSettled(loaded, solved);
}

template <class Models>
void ClearOffFlags(Models& models) {
  ForEachInstance(models, [](const DeviceModel&, auto& instance) { instance.off = false; });
}

// For "ic=first[,second]".
template <class Instance, std::optional<Real> Instance::*kFirst, std::optional<Real> Instance::*kSecond>
bool SetInitialVoltages(Instance& instance, ParamValue& value, RunLog&) {
  if (value.reals.empty() || value.reals.size() > 2) return false;
  instance.*kFirst = value.reals[0];
  if (value.reals.size() == 2) instance.*kSecond = value.reals[1];
  return true;
}

// For the type word of a model card.
template <class Model, int kPolarity>
bool SetPolarity(Model& model, ParamValue&, RunLog&) {
  model.polarity = kPolarity;
  return true;
}

// For the operating-point tables, which show 0 for a quotient that does not exist.
inline Real QuotientOrZero(Real dividend, Real divisor) { return divisor != 0 ? dividend / divisor : 0; }

}  // namespace orvane::ORVANE_PRECISION
