// The vocabulary of a raw waveform file: flags, variables and header, shared by its readers and writers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::string_view kRawCommandText = "Brennick Corporation Orvane IV";
// Stands in the "Command:" line of a file written for IC-CAP, whose values are all doubles.
inline constexpr std::string_view kIcCapMarker = "Orvane-icap";

// The field behind "No. Points: ". Its width is fixed, so that it can be overwritten in place.
std::string FormatPointCount(std::int64_t count, double offset, bool icCapMode = false);

// A number as printf writes it, "nan" and "inf" included; 0 when the text starts with none.
double ParseStoredNumber(std::string_view text);

// The words of the "Flags:" line.
struct RawFlags {
  bool real = false;
  bool complex = false;
  bool forward = false;
  bool reverse = false;
  bool stepped = false;
  bool linear = false;
  bool log = false;
  bool doubles = false;  // "double": no value is stored as a float.
  bool fastAccess = false;
  bool noCompression = false;
};

RawFlags ParseRawFlags(std::string_view words);

enum class Quantity {
  kOther,
  kTime,
  kVoltage,
  kCurrent,
  kFrequency,
  kTemperature,
  kImpedance,
  kConductance,
  kTransfer,
  kNetworkParameter,
};

// What a voltage or a current belongs to.
enum class VariableOwner { kCircuit, kDevice, kSubcircuit };

struct RawVariable {
  std::string name;       // "V(Out)"
  std::string shortName;  // "out"
  std::string type;       // As the file has it: "voltage".
  std::string_view unit;  // "V", or empty.
  Quantity quantity = Quantity::kOther;
  VariableOwner owner = VariableOwner::kCircuit;
  bool needed = false;   // Its values are to be loaded.
  bool shown = false;    // For the viewer: it is shown as a plain trace.
  bool renamed = false;  // A pin current that has been given its pin's name.
};

// The variable of one line of the variable table: "q1#branch" becomes "I(q1)".
RawVariable MakeRawVariable(std::string_view name, std::string_view type);

// Whether the text begins with "S11(", "Zin(" or the like.
bool IsNetworkParameterName(std::string_view text);

enum class AnalysisKindOfData { kAny, kAc, kDc, kOp, kTran, kTf, kNoise };

struct RawHeader {
  std::string title;
  std::string date;
  std::string plotName;
  std::string output;  // The nodes of a noise analysis.
  std::string outputReference;
  RawFlags flags = {.real = true};
  std::size_t pointCount = 0;
  double offset = 0;  // To be added to every stored abscissa.
  double baudRate = 0;
  double eyeDiagramDelay = 0;
  std::vector<std::string> backannotations;
  std::vector<RawVariable> variables;  // Variable 0 is the abscissa.
  bool textValues = false;             // "Values:" in place of "Binary:".

  // The bytes of one binary value of a variable, its place in a point's record, and the bytes of the whole record.
  std::size_t ValueSize(std::size_t variable) const {
    if (flags.complex) return 2 * sizeof(double);
    return variable == 0 || flags.doubles ? sizeof(double) : sizeof(float);
  }
  std::size_t ValueOffset(std::size_t variable) const {
    return variable == 0 ? 0 : ValueSize(0) + (variable - 1) * ValueSize(1);
  }
  std::size_t Stride() const { return ValueOffset(variables.size()); }

  // By the plot name; kAny when it is none of the engine's.
  AnalysisKindOfData Analysis() const;
};

// The text of the header, up to and including the line "Binary:" or "Values:", encoded as the file holds it.
std::string FormatRawHeader(const RawHeader& header);

}  // namespace orvane
