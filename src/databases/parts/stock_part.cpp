/*
 * Describes the kinds of stock part as tables of member pointers, labels and requirements, and
 * compares, recognises and sorts parts by them. Code that walks a schema needs no branches per
 * kind: PartKindOf matches a path against the extensions, and DefaultPartOrder takes its leading
 * keys from the number fields. CompareByKey compares two parts by one key. CompareIdentity builds
 * on it to decide when two records are the same part, which SortUnique uses both to sort and to
 * drop duplicates.
 */
#include "databases/parts/stock_part.h"

#include <limits>

#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

using P = StockPart;
using enum PartKey;
using enum Requirement;

constexpr PartTextField kManufacturerField{&P::manufacturer, "Manufacturer:"};
constexpr PartTextField kPartNumberField{&P::partNumber, "Part Number:"};

// A factor turns the stored SI number into the unit of its label: 4.7e-6 F times 1e6 shows as 4.7.
// The trailing `true` marks the two padded fields.
PartSchema CapacitorSchema() {
  return {"Capacitor",
          ".cap",
          "CCapacitorRec",
          "Capacitor Database Record",
          {kManufacturerField, kPartNumberField, {&P::type, "Type:"}},
          {{&P::value, kValue, kNear, "Capacitance[µF]:", 1e6},
           {&P::voltageRating, kVoltageRating, kAtLeast, "Voltage Rating[V]:"},
           {&P::currentRating, kCurrentRating, kAtLeast, "RMS current Rating[A]:"},
           {&P::seriesResistance, kSeriesResistance, kAtMost, "Equiv. Series Resistance[ohm]:", 1, true},
           {&P::seriesInductance, kSeriesInductance, kAtMost, "Parasitic Series Inductance[nH]:", 1e9, true}}};
}

// Inductors and beads share the record class and the fields, so only the name and the extension
// tell them apart.
PartSchema InductorSchema(const char* name, const char* extension) {
  return {name,
          extension,
          "CInductorRec",
          "Inductor Database Record",
          {kManufacturerField, kPartNumberField},
          {{&P::value, kValue, kNear, "Inductance[µH]:", 1e6},
           {&P::currentRating, kCurrentRating, kAtLeast, "Peak Current[A]:"},
           {&P::seriesResistance, kSeriesResistance, kAtMost, "Series Resistance[ohm]:"},
           {&P::parallelResistance, kParallelResistance, kAtLeast, "Parallel Resistance[ohm]:"},
           {&P::parallelCapacitance, kParallelCapacitance, kAtMost, "Parallel Capacitance[pF]:", 1e12}}};
}

// Tolerance is stored as a fraction, so 0.05 shows as 5.
PartSchema ResistorSchema() {
  return {"Resistor",
          ".res",
          "CResistorRec",
          "Resistor Database Record",
          {kManufacturerField, kPartNumberField},
          {{&P::value, kValue, kNear, "Resistance[ohm]:"},
           {&P::power, kPower, kAtLeast, "Power[W]:"},
           {&P::tolerance, kTolerance, kAtMost, "Tolerance[%]:", 100}}};
}

// A bead whose impedance has no peak sorts last.
double NumberOf(const StockPart& part, PartKey key) {
  constexpr double kLast = std::numeric_limits<double>::infinity();
  switch (key) {
    case kVoltageRating: return part.voltageRating;
    case kCurrentRating: return part.currentRating;
    case kSeriesResistance: return part.seriesResistance;
    case kSeriesInductance: return part.seriesInductance;
    case kParallelResistance: return part.parallelResistance;
    case kParallelCapacitance: return part.parallelCapacitance;
    case kPower: return part.power;
    case kTolerance: return part.tolerance;
    // The bead figures are computed afresh on each call, so a sort by one of them evaluates the
    // bead model for both sides of a comparison.
    case kImpedanceAt100MHz: return BeadImpedanceAt100MHz(part.AsBead());
    case kMaxImpedance: return BeadMaxImpedance(part.AsBead()).impedance.value_or(kLast);
    case kPeakFrequency: return BeadMaxImpedance(part.AsBead()).frequency.value_or(kLast);
    // Serves kValue. The text keys would end up here too, so CompareByKey deals with them first.
    default: return part.value;
  }
}

// Once both parts have a number, only maker and number count: two records that agree in these but
// differ in voltage rating compare as equal.
int CompareIdentity(const StockPart& a, const StockPart& b, const PartOrder& order) {
  if (a.partNumber.empty() || b.partNumber.empty()) return order.Compare(a, b);
  const int byMaker = CompareByKey(a, b, kManufacturer);
  return byMaker ? byMaker : CompareByKey(a, b, kPartNumber);
}

}  // namespace

int CompareByKey(const StockPart& a, const StockPart& b, PartKey key) {
  if (key == kType) return CompareNoCase(a.type, b.type);
  if (key == kManufacturer) return CompareNoCase(a.manufacturer, b.manufacturer);
  if (key == kPartNumber) return CompareNoCase(a.partNumber, b.partNumber);
  return CompareReals(NumberOf(a, key), NumberOf(b, key));
}

const PartSchema& SchemaOf(PartKind kind) {
  // The array is indexed by the number of the enumerator, so its order must be that of PartKind.
  // It is built on the first call and lives to the end of the program, so the returned references
  // stay valid.
  static const PartSchema schemas[] = {CapacitorSchema(), InductorSchema("Inductor", ".ind"),
                                       InductorSchema("Ferrite Bead", ".bead"), ResistorSchema()};
  return schemas[static_cast<int>(kind)];
}

std::optional<PartKind> PartKindOf(std::string_view path) {
  for (const PartKind kind : kPartKinds) {
    if (HasExtension(path, SchemaOf(kind).extension)) return kind;
  }
  return std::nullopt;
}

PartOrder DefaultPartOrder(PartKind kind) {
  std::vector<PartKey> keys;
  // A resistor, for example, is ordered by value, power and tolerance before the text keys.
  for (const PartNumberField& field : SchemaOf(kind).numbers) keys.push_back(field.key);
  for (const PartKey key : {kType, kManufacturer, kPartNumber}) keys.push_back(key);
  return PartOrder(keys);
}

int SortUnique(StockParts& parts, const PartOrder& order) {
  // std::unique compares neighbours only, so equals must first be brought together by the same
  // comparison.
  HeapSort(parts, [&](const StockPart& a, const StockPart& b) { return CompareIdentity(a, b, order); });
  // From the back, so that the last of a run survives.
  const auto firstKept = std::unique(parts.rbegin(), parts.rend(), [&](const StockPart& a, const StockPart& b) {
                           return CompareIdentity(a, b, order) == 0;
                         }).base();
  // Going backwards, the survivors are packed at the end, and base() points to the first of them.
  // With two duplicates among five parts, firstKept is begin() + 2, and the two places before it
  // are erased.
  const int removed = firstKept - parts.begin();
  parts.erase(parts.begin(), firstKept);
  return removed;
}

}  // namespace orvane
