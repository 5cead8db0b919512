// The frame that the compact MOSFET models share: cards whose parameters scale with the channel's size, a cache of
// the values of each size, the inner nodes with their stamps, the choice and limiting of the bias, and the parts of
// the small-signal model and of the probes that follow from currents and charges given as dual numbers.
#pragma once

#include <algorithm>
#include <bitset>
#include <cassert>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/devices/card_values.h"
#include "engine/devices/mos/mosfet.h"

namespace orvane::ORVANE_PRECISION {

// Permittivities and the elementary charge as the compact models write them.
inline constexpr Real kCompactOxidePermittivity = 3.453133e-11;   // F/m
inline constexpr Real kCompactSiliconPermittivity = 1.03594e-10;  // F/m
inline constexpr Real kCompactCharge = 1.60219e-19;               // C
inline constexpr Real kCompactBoltzmannOverCharge = 8.617087e-5;  // V/K
// The channel of a device whose card gives no l or w.
inline constexpr ChannelSize kCompactDefaultChannel = {5e-6, 5e-6};
// The junctions are limited with the thermal voltage at 27 °C, whatever the temperature.
inline constexpr Real kLimitingVt = 0.025864952917090102;  // V

// ---------------------------------------------------------------------------------------------------------------
// Cards.

// The findings of a model check: each goes to the log, and a failed one makes the check fatal.
struct ParameterCheck {
  template <class... Values>
  void Fail(bool condition, const char* format, const Values&... values) {
    if (!condition) return;
    log.Printf(format, values...);
    fatal = true;
  }
  template <class... Values>
  void Warn(bool condition, const char* format, const Values&... values) {
    if (condition) log.Printf(format, values...);
  }

  RunLog& log;
  bool fatal = false;
};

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

// The first rows of a compact kind's instance: the drawn size, the junctions' areas and perimeters, the squares of
// the drain and source diffusions, and `off`.
template <class Instance>
ParamTable<Instance> MosGeometryParams() {
  return {{"l", &Instance::l},     {"w", &Instance::w},     {"ad", &Instance::ad},
          {"as", &Instance::as},   {"pd", &Instance::pd},   {"ps", &Instance::ps},
          {"nrd", &Instance::nrd}, {"nrs", &Instance::nrs}, {"off", &Instance::off}};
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

// The steps of a size set that the kinds of the BSIM3 core share, each over a record `Size` of the core's names.

// An offset of the effective length or width from the card's terms in the drawn length and width, given as their
// powers l^ln and w^wn: base + byLength / l^ln + byWidth / w^wn + byArea / (l^ln · w^wn).
inline Real SizeOffset(Real base, Real byLength, Real byWidth, Real byArea, Real lengthPower, Real widthPower) {
  return base + byLength / lengthPower + byWidth / widthPower + byArea / (lengthPower * widthPower);
}

// The mobility, saturation velocity, series resistance and mobility degradation at the temperature ratio T/Tnom;
// `widthFactor` is (Weff in µm)^wr. A mobility above 1 is taken as given in cm²/Vs.
template <class Size>
void WarmChannel(Size& size, Real ratio, Real widthFactor) {
  if (size.u0 > 1) size.u0 *= 1e-4;
  size.u0temp = size.u0 * std::pow(ratio, size.ute);
  size.vsattemp = size.vsat - size.at * (ratio - 1);
  size.rds0 = (size.rdsw + size.prt * (ratio - 1)) / widthFactor;
  size.ua += size.ua1 * (ratio - 1);
  size.ub += size.ub1 * (ratio - 1);
  size.uc += size.uc1 * (ratio - 1);
}

// The capacitances of a size set that BSIM3, BSIM4 and B3SOI share, those of the lightly doped overlaps and of the
// interface traps and the channel's coupling in the subthreshold swing: of a magnitude less than kLargestCapacitance
// as their size makes them, for below zero they still shape a charge or a swing that a fitted card may use.
template <class Size>
void RequireSizeCapacitances(std::string_view owner, const Size& size) {
  RequireCapacitanceMagnitude(owner, {{"cgsl", size.cgsl},
                                      {"cgdl", size.cgdl},
                                      {"cdsc", size.cdsc},
                                      {"cdscb", size.cdscb},
                                      {"cdscd", size.cdscd},
                                      {"cit", size.cit}});
}

// The surface potential of strong inversion and what follows from it and the channel's doping: the depletion depth
// and charge at no body bias, the characteristic length and the built-in voltage.
template <class Size>
void SetSurfacePotential(Size& size, Real vtm, Real ni, Real tox) {
  size.phi = 2 * vtm * std::log(size.nch / ni);
  size.sqrtPhi = std::sqrt(size.phi);
  size.phis3 = size.sqrtPhi * size.phi;
  size.xdep0 = std::sqrt(2 * kCompactSiliconPermittivity / (kCompactCharge * size.nch * 1e6)) * size.sqrtPhi;
  size.sqrtXdep0 = std::sqrt(size.xdep0);
  size.litl = std::sqrt(3 * size.xj * tox);
  size.vbi = vtm * std::log(1e20 * size.nch / Square(ni));
  size.cdep0 = std::sqrt(kCompactCharge * kCompactSiliconPermittivity * size.nch * 1e6 / 2 / size.phi);
}

// A card that gives only one of k1 and k2 takes the other's default, and the log says so.
inline void DefaultOtherBodyEffect(RunLog& log, bool k1Given, bool k2Given, Real& k1, Real& k2) {
  if (!k1Given) {
    log.Printf("Warning: k1 should be specified with k2.\n");
    k1 = 0.53;
  }
  if (!k2Given) {
    log.Printf("Warning: k2 should be specified with k1.\n");
    k2 = -0.0186;
  }
}

// k1 and k2 from the body effect of the doping near the surface (gamma1) and deep in the body (gamma2), which meet
// at the body bias vbx; vbm is the deepest body bias fitted.
struct BodyEffect {
  Real k1, k2;
};
inline BodyEffect BodyEffectOfDoping(Real phi, Real sqrtPhi, Real gamma1, Real gamma2, Real vbx, Real vbm) {
  const Real t0 = gamma1 - gamma2;
  const Real t1 = std::sqrt(phi - vbx) - sqrtPhi;
  const Real t2 = std::sqrt(phi * (phi - vbm)) - phi;
  const Real k2 = t0 * t1 / (2 * t2 + vbm);
  return {gamma2 - 2 * k2 * std::sqrt(phi - vbm), k2};
}

// The body bias beyond which the threshold's quadratic in √(φ − Vbs) would turn back, within [−30, −3] and not
// above vbm.
inline Real BodyBiasLimit(Real k1, Real k2, Real phi, Real vbm) {
  Real vbsc = -30;
  if (k2 < 0) {
    const Real t0 = 0.5 * k1 / k2;
    vbsc = Clamp(0.9 * (phi - t0 * t0), -30, -3);
  }
  return vbsc > vbm ? vbm : vbsc;
}

// The drain-induced barrier lowering's roll-off with the length, for the threshold (dsub) and the output resistance
// (drout, pdiblc1, pdiblc2), over the depth √(εsi/εox · tox · Xdep0).
struct DiblRollOff {
  Real threshold, outputResistance;
};
inline DiblRollOff DiblRollOffs(Real dsub, Real drout, Real pdiblc1, Real pdiblc2, Real leff, Real depth) {
  const Real e1 = std::exp(-0.5 * dsub * leff / depth);
  const Real e2 = std::exp(-0.5 * drout * leff / depth);
  return {e1 + 2 * e1 * e1, pdiblc1 * (e2 + 2 * e2 * e2) + pdiblc2};
}

// ---------------------------------------------------------------------------------------------------------------
// Inner nodes and stamps.

// The matrix elements of a device whose currents, into `K` nodes, are functions of `V` voltages, each between two of
// those nodes. A current is given for one device and in the device's polarity, as a dual number over the voltages.
// Only the bound elements are held, row after row, so that a load reads a row's stamps from one or two cache lines;
// `kMostElements` bounds how many a device may bind. Each row's addition to the right-hand side comes with a stamp of
// that row's diagonal, so that a round of kinds that declare `rhsBesideDiagonals` may add to owned rows at once; a
// row of a node that has none of its diagonal is counted by the set-up's census, which then keeps the kind's rows
// batched.
template <int K, int V, int kMostElements = K* K>
class CompactStamps {
 public:
  static constexpr int kNoNode = -1;  // The lower node of a voltage against ground.
  struct Control {
    int plus;
    int minus;
  };

  void Bind(SimCircuit& circuit, const std::array<Equation, K>& nodes, const std::array<Control, V>& controls,
            std::initializer_list<int> rows) {
    std::vector<std::pair<int, int>> elements;
    for (const int row : rows) {
      for (int i = 0; i < V; ++i) {
        elements.emplace_back(row, controls[i].plus);
        if (controls[i].minus != kNoNode) elements.emplace_back(row, controls[i].minus);
      }
    }
    Bind(circuit, nodes, controls, elements);
  }

  // Binds only the matrix elements that the device has, each given by the nodes of its row and column; a slope by
  // a voltage whose node has no element in that row is left out, as the device's pattern says that those cancel.
  void Bind(SimCircuit& circuit, const std::array<Equation, K>& nodes, const std::array<Control, V>& controls,
            std::span<const std::pair<int, int>> elements) {
    nodes_ = nodes;
    controls_ = controls;
    // Row after row, and in the order of the columns within a row, as the slopes that reach them are added.
    std::vector<std::pair<int, int>> sorted(elements.begin(), elements.end());
    std::ranges::sort(sorted);
    const auto [last, end] = std::ranges::unique(sorted);
    sorted.erase(last, end);
    assert(std::ssize(sorted) <= kMostElements);
    for (int row = 0, next = 0; row < K; ++row) {
      rowStart_[row] = static_cast<Index>(next);
      for (; next < std::ssize(sorted) && sorted[next].first == row; ++next) {
        columns_[next] = static_cast<std::int8_t>(sorted[next].second);
      }
    }
    rowStart_[K] = static_cast<Index>(sorted.size());
    // In the order given, in which the matrix numbers the elements that it makes.
    elements_ = {};
    for (const std::pair<int, int>& element : elements) {
      ElementStamp& stamp = elements_[std::ranges::lower_bound(sorted, element) - sorted.begin()];
      if (!stamp.IsBound()) stamp.Bind(circuit, nodes_[element.first], nodes_[element.second]);
    }
    FindDiagonals(circuit);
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
    for (int b = rowStart_[row]; b < rowStart_[row + 1]; ++b) {
      const int column = columns_[b];
      if (byNode[column] != 0) elements_[b].Add(worker, byNode[column]);
    }
    const int diagonal = diagonals_[row];
    worker.AddRhs(nodes_[row], -polarity * m * atZero, diagonal != kNoStamp && elements_[diagonal].IsOwned());
    return atZero;
  }

  // Adds admittances by voltage into the node of `row`, for m devices.
  void AddAc(int row, const std::array<Complex, V>& admittances, Real m) const {
    std::array<Complex, K> byNode{};
    for (int i = 0; i < V; ++i) {
      byNode[controls_[i].plus] += m * admittances[i];
      if (controls_[i].minus != kNoNode) byNode[controls_[i].minus] -= m * admittances[i];
    }
    for (int b = rowStart_[row]; b < rowStart_[row + 1]; ++b) {
      const int column = columns_[b];
      if (byNode[column] != Complex{}) elements_[b].AddAc(byNode[column]);
    }
  }

 private:
  // A position among the bound stamps.
  using Index = std::conditional_t<(kMostElements < 127), std::int8_t, std::int16_t>;
  static constexpr Index kNoStamp = -1;

  // The stamp of each row's own diagonal: that of the row's slot if it has one, else any bound stamp whose row and
  // column are the row's node (slots that the set-up made one node share it).
  void FindDiagonals(SimCircuit& circuit) {
    for (int row = 0; row < K; ++row) {
      diagonals_[row] = kNoStamp;
      const Equation node = nodes_[row];
      if (node == kGround) continue;
      for (int slot = row, tried = 0; tried < K && diagonals_[row] == kNoStamp; slot = (slot + 1) % K, ++tried) {
        if (nodes_[slot] != node) continue;
        for (int b = rowStart_[slot]; b < rowStart_[slot + 1]; ++b) {
          if (nodes_[columns_[b]] == node) {
            diagonals_[row] = static_cast<Index>(b);
            break;
          }
        }
      }
      if (diagonals_[row] == kNoStamp) ++circuit.stampCensus.rowsWithoutDiagonal;
    }
  }

  std::array<Equation, K> nodes_{};
  std::array<Control, V> controls_{};
  // The stamps of the bound elements, those of a row in the order of their columns, and the slot of each column.
  std::array<ElementStamp, kMostElements> elements_{};
  std::array<std::int8_t, kMostElements> columns_{};
  std::array<Index, K + 1> rowStart_{};  // Where the stamps of each row begin.
  std::array<Index, K> diagonals_{};     // The stamp of each row's diagonal, or kNoStamp.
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

// The flat band of the charges, smoothed so that it follows the gate in accumulation and stays at `vfb` above.
inline MosQuantity SmoothedFlatBand(Real vfb, const MosQuantity& vgs, const MosQuantity& vbs) {
  constexpr Real kDelta3 = 0.02;  // V
  const MosQuantity v3 = vfb - vgs + vbs - kDelta3;
  return vfb - 0.5 * (v3 + Sqrt(v3 * v3 + (vfb <= 0 ? -4 : 4) * kDelta3 * vfb));
}

// The charges of the smooth charge-sheet model: one equation from accumulation through depletion into inversion.
// The accumulation charge is that of the flat band `vfbeff` below `vfb`; the depletion charge that of the gate voltage
// `depletion` above the flat band and below the inversion layer (vgs − vfbeff − vbs − drive); the inversion charge
// that of the gate drive `drive` with the drain voltage smoothed into its saturation value. `coxWLacc` and
// `coxWLinv` are the gate's capacitances to the accumulation (and depletion) and the inversion layers.
struct SheetCharges {
  MosQuantity gate, bulk, drain;
  MosQuantity inversion;  // Negative for electrons.
};

inline SheetCharges SmoothSheetCharges(const MosQuantity& coxWLacc, const MosQuantity& coxWLinv,
                                       const MosQuantity& vfbeff, Real vfb, const MosQuantity& depletion, Real k1ox,
                                       const MosQuantity& drive, const MosQuantity& abulkCV, const MosQuantity& vds,
                                       Real xpart) {
  constexpr Real kDelta4 = 0.02;  // V
  const MosQuantity qac0 = coxWLacc * (vfbeff - vfb);
  const Real half = 0.5 * k1ox;
  MosQuantity root;
  if (k1ox == 0) {
    root = half;
  } else if (depletion.value < 0) {
    root = half + depletion / k1ox;
  } else {
    root = Sqrt(half * half + depletion);
  }
  const MosQuantity qsub0 = coxWLacc * k1ox * (root - half);

  const MosQuantity vdsat = drive / abulkCV;
  const MosQuantity v4 = vdsat - vds - kDelta4;
  const MosQuantity r4 = Sqrt(v4 * v4 + 4 * kDelta4 * vdsat);
  // Deep in saturation the second form keeps the digits that the first loses.
  MosQuantity vdseff = v4.value >= 0 ? vdsat - 0.5 * (v4 + r4) : vdsat * (1 - 2 * kDelta4 / (r4 - v4));
  if (vds.value == 0) vdseff = 0;
  const MosQuantity e = abulkCV * vdseff;
  const ChannelCharge channel = PartitionedCharge(drive, e, xpart);
  // The bulk charge that the drain's field takes off the depletion layer below the channel.
  const MosQuantity channelBulk =
      coxWLinv * (1 - abulkCV) * (0.5 * vdseff - e * vdseff / (12 * (drive - 0.5 * e + 1e-20)));
  // The gate mirrors the inversion charge and the bulk charge that the drain's field removes.
  return {.gate = -coxWLinv * channel.inversion - channelBulk + qac0 + qsub0,
          .bulk = channelBulk - qac0 - qsub0,
          .drain = coxWLinv * channel.drain,
          .inversion = coxWLinv * channel.inversion};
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

// A warning of a card's check: the line, when its condition holds.
inline void WarnIf(RunLog& log, bool condition, const char* format, Real value) {
  if (condition) log.Printf(format, value);
}

// The fatal rows of a card's check that the kinds of the BSIM3 core share, from the barrier lowering's length to the
// output resistance; true when one of them holds.
template <class Size>
bool FailsCoreChannel(RunLog& log, const Size& size) {
  bool fatal = false;
  const auto fail = [&](bool condition, const char* format, Real value) {
    if (!condition) return;
    log.Printf(format, value);
    fatal = true;
  };
  fail(size.dsub < 0, "Fatal: Dsub = %g is negative.\n", size.dsub);
  if (size.b1 == -size.weff) {
    log.Printf("Fatal: (B1 + Weff) = 0 causing divided-by-zero.\n");
    fatal = true;
  }
  fail(size.u0temp <= 0, "Fatal: u0 at current temperature = %g is not positive.\n", size.u0temp);
  fail(size.delta < 0, "Fatal: Delta = %g is less than zero.\n", size.delta);
  fail(size.vsattemp <= 0, "Fatal: Vsat at current temperature = %g is not positive.\n", size.vsattemp);
  fail(size.pclm <= 0, "Fatal: Pclm = %g is not positive.\n", size.pclm);
  fail(size.drout < 0, "Fatal: Drout = %g is negative.\n", size.drout);
  return fatal;
}

// The rows of a card's check that the kinds of the BSIM3 core share, in the order of their checks: the effective
// sizes, the oxide and the channel's doping,
template <class Size>
void WarnCoreSizes(RunLog& log, const Size& size, Real tox) {
  WarnIf(log, size.leff <= 5e-8, "Warning: Leff = %g may be too small.\n", size.leff);
  WarnIf(log, size.leffCV <= 5e-8, "Warning: Leff for CV = %g may be too small.\n", size.leffCV);
  WarnIf(log, size.weff <= 1e-7, "Warning: Weff = %g may be too small.\n", size.weff);
  WarnIf(log, size.weffCV <= 1e-7, "Warning: Weff for CV = %g may be too small.\n", size.weffCV);
  WarnIf(log, size.nlx < 0, "Warning: Nlx = %g is negative.\n", size.nlx);
  WarnIf(log, tox < 1e-9, "Warning: Tox = %g is less than 10\xC5.\n", tox);
  if (size.nch <= 1e15) {
    log.Printf("Warning: Nch = %g may be too small.\n", size.nch);
  } else if (size.nch >= 1e21) {
    log.Printf("Warning: Nch = %g may be too large.\n", size.nch);
  }
}
// the gate's doping and the short-channel, narrow-width and subthreshold terms,
template <class Size>
void WarnCoreShape(RunLog& log, const Size& size) {
  WarnIf(log, size.ngate > 0 && size.ngate <= 1e18, "Warning: Ngate = %g is less than 1.E18cm^-3.\n", size.ngate);
  WarnIf(log, size.dvt0 < 0, "Warning: Dvt0 = %g is negative.\n", size.dvt0);
  if (std::abs(1e-6 / (size.w0 + size.weff)) > 10) log.Printf("Warning: (W0 + Weff) may be too small.\n");
  WarnIf(log, size.nfactor < 0, "Warning: Nfactor = %g is negative.\n", size.nfactor);
  WarnIf(log, size.cdsc < 0, "Warning: Cdsc = %g is negative.\n", size.cdsc);
  WarnIf(log, size.cdscd < 0, "Warning: Cdscd = %g is negative.\n", size.cdscd);
  WarnIf(log, size.eta0 < 0, "Warning: Eta0 = %g is negative.\n", size.eta0);
  if (std::abs(1e-6 / (size.b1 + size.weff)) > 10) log.Printf("Warning: (B1 + Weff) may be too small.\n");
}
// and the saturation velocity and the output resistance.
template <class Size>
void WarnCoreSaturation(RunLog& log, const Size& size) {
  WarnIf(log, size.vsattemp < 1000, "Warning: Vsat at current temperature = %g may be too small.\n", size.vsattemp);
  WarnIf(log, size.pdiblc1 < 0, "Warning: Pdibl1 = %g is negative.\n", size.pdiblc1);
  WarnIf(log, size.pdiblc2 < 0, "Warning: Pdibl2 = %g is negative.\n", size.pdiblc2);
}

// A switch out of its range takes its default, and the log says so.
inline void RepairSwitch(int& value, std::initializer_list<int> allowed, int fallback, const char* name, RunLog& log) {
  if (std::ranges::find(allowed, value) != allowed.end()) return;
  value = fallback;
  log.Printf("Warning: %s has been set to its default value: %d.\n", name, fallback);
}

}  // namespace orvane::ORVANE_PRECISION
