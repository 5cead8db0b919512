// The frame that the compact MOSFET models share: cards whose parameters scale with the channel's size, a cache of
// the values of each size, the inner nodes with their stamps, the choice and limiting of the bias, and the parts of
// the small-signal model and of the probes that follow from currents and charges given as dual numbers.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>

#include "engine/devices/mos/mosfet.h"

namespace orvane::ORVANE_PRECISION {

// Permittivities and the elementary charge as the compact models write them.
inline constexpr Real kCompactOxidePermittivity = 3.453133e-11;  // F/m
inline constexpr Real kCompactSiliconPermittivity = 1.03594e-10;  // F/m
inline constexpr Real kCompactCharge = 1.60219e-19;               // C
inline constexpr Real kCompactBoltzmannOverCharge = 8.617087e-5;  // V/K
// The junctions are limited with the thermal voltage at 27 °C, whatever the temperature.
inline constexpr Real kLimitingVt = 0.025864952917090102;  // V

// ---------------------------------------------------------------------------------------------------------------
// Cards.

// One parameter of a group that scales with the size: its name and its member.
template <class Values>
struct BinnedField {
  std::string_view name;
  Real Values::*member;
};

// The four values that a card may give for a parameter P: P itself and its terms by length, width and area.
enum class BinnedTerm { kValue, kLength, kWidth, kArea };

// Parameters P that the size of a device scales as P + PL/L + PW/W + PP/(L·W). `Values` is a record of Reals, with
// the published defaults as its initialisers; `kFieldList` names every member.
template <class Values, const auto& kFieldList>
class BinnedCard {
 public:
  using ValueType = Values;
  static constexpr std::span<const BinnedField<Values>> kFields = kFieldList;
  static constexpr size_t kCount = std::size(kFieldList);

  bool Given(Real Values::*member, BinnedTerm term = BinnedTerm::kValue) const {
    return given_[Slot(Index(member), term)];
  }
  // Setup fills what the card did not give; the card's values are never overwritten.
  void Default(Real Values::*member, Real value, BinnedTerm term = BinnedTerm::kValue) {
    if (!Given(member, term)) Value(Index(member), term) = value;
  }
  void Set(size_t field, Real value, BinnedTerm term = BinnedTerm::kValue) {
    Value(field, term) = value;
    given_[Slot(field, term)] = true;
  }
  Real& Value(Real Values::*member, BinnedTerm term) { return Value(Index(member), term); }

  // The values at the scale factors of a size: 1/Leff, 1/Weff and 1/(Leff·Weff), in the card's unit of length.
  Values At(Real byLength, Real byWidth, Real byArea) const {
    Values values = base;
    for (size_t i = 0; i < kCount; ++i) {
      Real& value = values.*kFields[i].member;
      value = value + lengthTerm[i] * byLength + widthTerm[i] * byWidth + areaTerm[i] * byArea;
    }
    return values;
  }
  // The values of an effective length and width in metres, for a card whose terms are in metres (`binUnit` 0) or
  // in micrometres (1).
  Values AtSize(Real leff, Real weff, int binUnit) const {
    const Real unit = binUnit == 1 ? 1e-6 : 1;
    return At(unit / leff, unit / weff, unit * unit / (leff * weff));
  }

  Values base;
  std::array<Real, kCount> lengthTerm{};
  std::array<Real, kCount> widthTerm{};
  std::array<Real, kCount> areaTerm{};

 private:
  static size_t Index(Real Values::*member) {
    for (size_t i = 0; i < kCount; ++i) {
      if (kFields[i].member == member) return i;
    }
    return 0;
  }
  static size_t Slot(size_t field, BinnedTerm term) { return static_cast<size_t>(term) * kCount + field; }
  Real& Value(size_t field, BinnedTerm term) {
    switch (term) {
      case BinnedTerm::kValue: return base.*kFields[field].member;
      case BinnedTerm::kLength: return lengthTerm[field];
      case BinnedTerm::kWidth: return widthTerm[field];
      case BinnedTerm::kArea: break;
    }
    return areaTerm[field];
  }

  std::bitset<4 * kCount> given_;
};

// A card value that lets a setter adjust it, as for densities given per cubic metre.
using CardAdjustment = Real (*)(Real value);

// Dopings are held per cm³; a value this large can only have been written per m³: above 1e20 for the channel's, above
// 1e23 for those of the gate and the diffusions.
inline Real ChannelDopingPerCm3(Real value) { return value > 1e20 ? value * 1e-6 : value; }
inline Real HeavyDopingPerCm3(Real value) { return value > 1e23 ? value * 1e-6 : value; }

struct BinnedAlias {
  std::string_view alias;  // "vtho"
  std::string_view name;   // "vth0"
};

// The rows "p", "lp", "wp" and "pp" of every field, and those of the aliases; without `withCrossTerms` no "pp".
// `adjust` may change the value of a named field as its setter stores it.
template <class Model, class Card>
void AddBinnedRows(ParamTable<Model>& table, Card Model::*card, std::span<const BinnedAlias> aliases,
                   CardAdjustment (*adjust)(std::string_view name) = nullptr, bool withCrossTerms = true) {
  // The generated names must outlive the table, which lives as long as the program.
  static std::deque<std::string> names;
  constexpr std::array<std::string_view, 4> kPrefixes = {"", "l", "w", "p"};
  const auto add = [&](std::string_view name, size_t field, int prefix) {
    const CardAdjustment adjustment = adjust ? adjust(Card::kFields[field].name) : nullptr;
    const std::string_view stored = names.emplace_back(std::string(kPrefixes[prefix]) + std::string(name));
    table.Add({stored, ParamType::kReal}, [=](Model& model, ParamValue& value, RunLog&) {
      const Real given = adjustment ? adjustment(value.real) : Real(value.real);
      (model.*card).Set(field, given, static_cast<BinnedTerm>(prefix));
      return true;
    });
  };
  for (int prefix = 0; prefix < (withCrossTerms ? 4 : 3); ++prefix) {
    for (size_t field = 0; field < Card::kCount; ++field) add(Card::kFields[field].name, field, prefix);
    for (const BinnedAlias& alias : aliases) {
      for (size_t field = 0; field < Card::kCount; ++field) {
        if (Card::kFields[field].name == alias.name) add(alias.alias, field, prefix);
      }
    }
  }
}

// Whether code written for version `supported` ("3.3.0") takes a card that asks for `wanted`: a newer release of the
// same major version does not, nor does another major version. An empty text asks for nothing.
bool IsCompatibleVersion(std::string_view supported, std::string_view wanted);

// ---------------------------------------------------------------------------------------------------------------
// The values of each size.

// The values of a model that depend only on the size of a device and the temperature, one record for each width,
// length and number of fingers that the model's instances have (a model without fingers leaves them at 1). A
// temperature pass starts it afresh.
template <class Set>
class SizeSetCache {
 public:
  void Clear() { sets_.clear(); }

  // The set of this size, and whether it was made just now and waits to be filled.
  std::pair<Set*, bool> Find(Real width, Real length, Real fingers = 1) {
    auto [entry, isNew] = sets_.try_emplace({width, length, fingers});
    if (isNew) entry->second = std::make_unique<Set>();
    return {entry->second.get(), isNew};
  }
  size_t size() const { return sets_.size(); }

 private:
  std::map<std::tuple<Real, Real, Real>, std::unique_ptr<Set>> sets_;
};

// ---------------------------------------------------------------------------------------------------------------
// Inner nodes and stamps.

// The matrix elements of a device whose currents, into `K` nodes, are functions of `V` voltages, each between two of
// those nodes. A current is given for one device and in the device's polarity, as a dual number over the voltages.
template <int K, int V>
class CompactStamps {
 public:
  static constexpr int kNoNode = -1;  // The lower node of a voltage against ground.
  struct Control {
    int plus;
    int minus;
  };

  void Bind(SimCircuit& circuit, const std::array<Equation, K>& nodes, const std::array<Control, V>& controls,
            std::initializer_list<int> rows) {
    nodes_ = nodes;
    controls_ = controls;
    for (const int row : rows) {
      for (int i = 0; i < V; ++i) {
        BindElement(circuit, row, controls[i].plus);
        if (controls[i].minus != kNoNode) BindElement(circuit, row, controls[i].minus);
      }
    }
  }

  // Binds only the matrix elements that the device has, each given by the nodes of its row and column; a slope by
  // a voltage whose node has no element in that row is left out, as the device's pattern says that those cancel.
  void Bind(SimCircuit& circuit, const std::array<Equation, K>& nodes, const std::array<Control, V>& controls,
            std::span<const std::pair<int, int>> elements) {
    nodes_ = nodes;
    controls_ = controls;
    for (const auto& [row, column] : elements) BindElement(circuit, row, column);
  }

  Equation Node(int index) const { return nodes_[index]; }

  // The voltages in the device's polarity.
  std::array<Real, V> Voltages(const std::vector<Real>& solution, int polarity) const {
    std::array<Real, V> voltages;
    for (int i = 0; i < V; ++i) voltages[i] = Voltage(solution, i, polarity);
    return voltages;
  }
  Real Voltage(const std::vector<Real>& solution, int i, int polarity) const {
    const Real minus = controls_[i].minus == kNoNode ? 0 : solution[nodes_[controls_[i].minus]];
    return polarity * (solution[nodes_[controls_[i].plus]] - minus);
  }
  std::array<Complex, V> AcVoltages(const ComplexVector& solution, int polarity) const {
    std::array<Complex, V> voltages;
    for (int i = 0; i < V; ++i) {
      const Complex minus = controls_[i].minus == kNoNode ? Complex{} : solution[nodes_[controls_[i].minus]];
      voltages[i] = Real(polarity) * (solution[nodes_[controls_[i].plus]] - minus);
    }
    return voltages;
  }

  // Adds the tangent of a current into the node of `row` of m devices; a current with fewer slopes than V depends
  // only on the first voltages. Zero slopes, and elements that no slope reaches, add nothing. Returns the tangent's
  // value at no voltage.
  template <int N>
  Real Add(WorkerThreadRecord& worker, int row, const Dual<N>& current, const std::array<Real, V>& at, Real m,
           int polarity) const {
    static_assert(N <= V);
    Real atZero = current.value;
    if (nodes_[row] == kGround) {
      for (int i = 0; i < N; ++i) atZero -= current.slope[i] * at[i];
      return atZero;
    }
    std::array<Real, K> byNode{};
    for (int i = 0; i < N; ++i) {
      const Real slope = current.slope[i];
      if (slope == 0) continue;
      atZero -= slope * at[i];
      const Real conductance = m * slope;
      byNode[controls_[i].plus] += conductance;
      if (controls_[i].minus != kNoNode) byNode[controls_[i].minus] -= conductance;
    }
    for (int b = 0; b < boundCount_[row]; ++b) {
      const int column = boundColumns_[row][b];
      if (byNode[column] != 0) elements_[row][column].Add(worker, byNode[column]);
    }
    worker.AddRhs(nodes_[row], -polarity * m * atZero);
    return atZero;
  }

  // Adds admittances by voltage into the node of `row`, for m devices.
  void AddAc(int row, const std::array<Complex, V>& admittances, Real m) const {
    std::array<Complex, K> byNode{};
    for (int i = 0; i < V; ++i) {
      byNode[controls_[i].plus] += m * admittances[i];
      if (controls_[i].minus != kNoNode) byNode[controls_[i].minus] -= m * admittances[i];
    }
    for (int b = 0; b < boundCount_[row]; ++b) {
      const int column = boundColumns_[row][b];
      if (byNode[column] != Complex{}) elements_[row][column].AddAc(byNode[column]);
    }
  }

 private:
  void BindElement(SimCircuit& circuit, int row, int column) {
    ElementStamp& element = elements_[row][column];
    if (element.IsBound()) return;
    element.Bind(circuit, nodes_[row], nodes_[column]);
    if (!element.IsBound()) return;
    // In the order of the columns, as the slopes that reach them are added.
    auto& columns = boundColumns_[row];
    std::int8_t& count = boundCount_[row];
    columns[count++] = static_cast<std::int8_t>(column);
    std::sort(columns.begin(), columns.begin() + count);
  }

  std::array<Equation, K> nodes_{};
  std::array<Control, V> controls_{};
  // By the nodes of row and column: the stamps of the slopes that reach a node, summed over the voltages.
  std::array<std::array<ElementStamp, K>, K> elements_{};
  // The columns of the bound elements of each row.
  std::array<std::array<std::int8_t, K>, K> boundColumns_{};
  std::array<std::int8_t, K> boundCount_{};
};

// The current of a tangent at other voltages.
template <int V>
Real TangentCurrent(Real atZero, const std::array<Real, V>& slopes, const std::array<Real, V>& voltages) {
  Real current = atZero;
  for (int i = 0; i < V; ++i) current += slopes[i] * voltages[i];
  return current;
}

template <int V>
Complex AcCurrent(const std::array<Complex, V>& admittances, const std::array<Complex, V>& voltages) {
  Complex current = 0;
  for (int i = 0; i < V; ++i) current += admittances[i] * voltages[i];
  return current;
}

// Extends a function of the first N voltages to one of V, which it does not depend on.
template <int V, int N>
Dual<V> Widened(const Dual<N>& value) {
  Dual<V> wide = value.value;
  for (int i = 0; i < N; ++i) wide.slope[i] = value.slope[i];
  return wide;
}

template <int N>
std::array<Real, N> Slopes(const Dual<N>& value) {
  return value.slope;
}

// ---------------------------------------------------------------------------------------------------------------
// Charges.

// The inversion charge of a channel with the gate drive a and the drain voltage times the bulk-charge factor e,
// over Cox·W·L; the drain's share of it by the partition, as published (0/100, 40/60 by Ward and Dutton, 50/50).
struct ChannelCharge {
  MosQuantity inversion;  // Negative for electrons.
  MosQuantity drain;
};

inline ChannelCharge PartitionedCharge(const MosQuantity& a, const MosQuantity& e, Real xpart) {
  const MosQuantity denominator = 12 * (a - 0.5 * e + 1e-20);
  const MosQuantity inversion = -(a - 0.5 * e + e * e / denominator);
  MosQuantity source;
  if (xpart > 0.5) {
    source = -(0.5 * a + 0.25 * e - e * e / (2 * denominator));
  } else if (xpart < 0.5) {
    const MosQuantity half = denominator / 12;
    const MosQuantity t3 = a * (2 * e * e / 3 + a * (a - 4 * e / 3)) - 2 * e * e * e / 15;
    source = -0.5 * t3 / (half * half);
  } else {
    source = 0.5 * inversion;
  }
  return {inversion, inversion - source};
}

// The charge of a junction's depletion layer of zero-bias capacitance c0; in forward bias its capacitance grows
// linearly from c0, with the slope that it has at 0.
inline Dual<1> DepletionCharge(Real c0, Real potential, Real grading, Real voltage) {
  const auto v = Dual<1>::Variable(0, voltage);
  if (c0 <= 0) return 0;
  if (voltage >= 0) return c0 * v * (1 + 0.5 * grading / potential * v);
  const Dual<1> arg = 1 - v / potential;
  const Dual<1> sarg = grading == 0.5 ? 1 / Sqrt(arg) : Pow(arg, -grading);
  return potential * c0 * (1 - arg * sarg) / (1 - grading);
}

// ---------------------------------------------------------------------------------------------------------------
// The bias of a load.

// Whether a load computes the charges: in a transient, in the small-signal pass, and in the operating point that
// starts a transient, whose charges are the past from which the first steps are judged.
inline bool NeedsCharges(const SimCircuit& circuit) {
  return circuit.InMode(kModeTransient | kModeTransientOp | kModeInitSmallSignal);
}

// Where a load takes the voltages of the channel from, by the circuit's mode.
enum class CompactBiasSource {
  kOperatingPoint,  // Those of the last load: the small-signal pass.
  kAccepted,        // Those of the last accepted point: the first iteration of a transient.
  kStart,           // The first iteration of an operating point: initial conditions, or a guess.
  kOff,             // All zero, for a device marked "off".
  kPrediction,      // Continued from the accepted points.
  kSolution,        // The circuit's solution.
};

inline CompactBiasSource BiasSourceOf(const SimCircuit& circuit, bool off) {
  if (circuit.InMode(kModeInitSmallSignal)) return CompactBiasSource::kOperatingPoint;
  if (circuit.InMode(kModeInitTransient)) return CompactBiasSource::kAccepted;
  if (circuit.InMode(kModeInitJunction)) return off ? CompactBiasSource::kOff : CompactBiasSource::kStart;
  if (circuit.InMode(kModeInitFix) && off) return CompactBiasSource::kOff;
  if (circuit.InMode(kModeInitPredictor)) return CompactBiasSource::kPrediction;
  return CompactBiasSource::kSolution;
}

// Whether the initial conditions of an instance hold the start of an operating point, or ask for the guess: a guess
// where all are 0, unless a transient starts from them with "uic".
inline bool StartsFromGuess(const SimCircuit& circuit, const MosVoltages& initial) {
  const bool allZero = initial.vgs == 0 && initial.vds == 0 && initial.vbs == 0;
  return allZero && (circuit.InMode(kModeDcOp | kModeDcSweep | kModeTransient) || !circuit.InMode(kModeUseIc));
}

// Bounds a Newton step of the channel and then of the junction at its lower end. The junctions are limited against
// the critical voltage `vcrit`.
inline MosVoltages LimitCompactStep(const MosVoltages& proposed, const MosVoltages& old, Real von, Real vcrit,
                                    bool& limited) {
  const auto [vgs, vds] = LimitLargeChannelStep({proposed.vgs, proposed.vds}, {old.vgs, old.vds}, von, limited);
  if (vds >= 0) return {vgs, vds, LimitJunctionVoltage(proposed.vbs, old.vbs, kLimitingVt, vcrit, limited)};
  const Real vbd = LimitJunctionVoltage(proposed.vbs - proposed.vds, old.vbs - old.vds, kLimitingVt, vcrit, limited);
  return {vgs, vds, vbd + vds};
}

// ---------------------------------------------------------------------------------------------------------------
// Messages.

// A switch out of its range takes its default, and the log says so.
inline void RepairSwitch(int& value, std::initializer_list<int> allowed, int fallback, const char* name,
                         RunLog& log) {
  if (std::ranges::find(allowed, value) != allowed.end()) return;
  value = fallback;
  log.Printf("Warning: %s has been set to its default value: %d.\n", name, fallback);
}

}  // namespace orvane::ORVANE_PRECISION
