// The libraries of diodes and transistors: plain ".model" statements that also carry a maker and ratings.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class ModelKind { kBipolar, kDiode, kJfet, kMosfet };
inline constexpr ModelKind kModelKinds[] = {ModelKind::kBipolar, ModelKind::kDiode, ModelKind::kJfet,
                                            ModelKind::kMosfet};

enum class ModelPolarity { kNone, kN, kP };

// Ratings are in SI units, and 0 when the statement has none.
struct ModelEntry {
  std::string name;
  std::string manufacturer;
  std::string type;  // "npn", "pjf", "N-chan", or a diode's own "type".
  ModelPolarity polarity = ModelPolarity::kNone;
  double voltageRating = 0;  // Vceo, Vpk or Vds.
  double currentRating = 0;  // IcRating or Iave.
  double onResistance = 0;
  double gateCharge = 0;
  std::string statement;  // As one line.

  bool operator==(const ModelEntry&) const = default;
};
using ModelEntries = std::vector<ModelEntry>;

enum class ModelKey { kName, kManufacturer, kType, kVoltageRating, kCurrentRating, kOnResistance, kGateCharge };
int CompareByKey(const ModelEntry& a, const ModelEntry& b, ModelKey key);

const char* ModelExtension(ModelKind kind);
std::optional<ModelKind> ModelKindOf(std::string_view path);
// The library folder's database or model library with that extension; the user's own, where there is one.
std::string StandardDatabasePath(std::string_view extension);

// A stretch of a library's text: a statement with its continuation lines, or any other line.
struct LibraryPiece {
  std::string_view source;  // With its line ends.
  std::string model = {};   // The statement as one line, when it is a ".model" outside all subcircuits.
};
std::vector<LibraryPiece> SplitLibrary(std::string_view text);
std::string_view ModelNameOf(std::string_view statement);

// In the order of the file; with a polarity, only the models that have it. None when the file can't be read or
// is enciphered.
ModelEntries ReadModelFile(ModelKind kind, const std::string& path, ModelPolarity polarity = ModelPolarity::kNone);
// The first of that name in any letter case, or null.
const ModelEntry* FindModel(const ModelEntries& entries, std::string_view name);

}  // namespace orvane
