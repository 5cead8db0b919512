// A record of the capacitor, inductor, ferrite-bead or resistor database, and what each of the four makes of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "databases/parts/bead_impedance.h"
#include "databases/parts/sort_keys.h"

namespace orvane {

enum class PartKind { kCapacitor, kInductor, kFerriteBead, kResistor };
inline constexpr PartKind kPartKinds[] = {PartKind::kCapacitor, PartKind::kInductor, PartKind::kFerriteBead,
                                          PartKind::kResistor};

// Numbers are in SI units and of single precision, as in the files. 0 is "not stated", and so is what a kind lacks.
struct StockPart {
  std::string manufacturer;
  std::string partNumber;
  std::string type;
  float value = 0;  // The capacitance, inductance or resistance.
  float voltageRating = 0;
  float currentRating = 0;  // RMS for a capacitor, peak for an inductor.
  float seriesResistance = 0;
  float seriesInductance = 0;
  float parallelResistance = 0;
  float parallelCapacitance = 0;
  float power = 0;
  float tolerance = 0;  // A fraction.

  bool operator==(const StockPart&) const = default;
  BeadModel AsBead() const { return {value, seriesResistance, parallelResistance, parallelCapacitance}; }
};
using StockParts = std::vector<StockPart>;

// What lists of parts are sorted by. The last three are derived, for beads.
enum class PartKey {
  kValue,
  kVoltageRating,
  kCurrentRating,
  kSeriesResistance,
  kSeriesInductance,
  kParallelResistance,
  kParallelCapacitance,
  kPower,
  kTolerance,
  kType,
  kManufacturer,
  kPartNumber,
  kImpedanceAt100MHz,
  kMaxImpedance,
  kPeakFrequency,
};
using PartOrder = SortKeyOrder<PartKey>;

int CompareByKey(const StockPart& a, const StockPart& b, PartKey key);

// Which way a number of a part may differ from the wanted one.
enum class Requirement { kNear, kAtLeast, kAtMost };

struct PartNumberField {
  float StockPart::*member;
  PartKey key;
  Requirement requirement;
  const char* label;         // In the record dialog.
  double displayFactor = 1;  // From the SI unit to that of the label, and of clipboard text.
  bool padded = false;       // In the file, an unused word follows it.
};

struct PartTextField {
  std::string StockPart::*member;
  const char* label;
};

struct PartSchema {
  const char* name;  // "Ferrite Bead"
  const char* extension;
  const char* recordClass;  // As the file names it.
  const char* recordTitle;
  std::vector<PartTextField> texts;      // In the order of the file.
  std::vector<PartNumberField> numbers;  // Likewise; the value comes first.
};

const PartSchema& SchemaOf(PartKind kind);
std::optional<PartKind> PartKindOf(std::string_view path);
// By the numbers, then by type, manufacturer and part number.
PartOrder DefaultPartOrder(PartKind kind);

// Sorts by manufacturer and part number, or by `order` where a part has no number, and keeps one of each run of equals.
// Returns how many parts it removed.
int SortUnique(StockParts& parts, const PartOrder& order);

}  // namespace orvane
