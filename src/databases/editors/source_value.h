// The value of an independent source, taken apart into what its dialogs show and put together again.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// In the order of the dialog's buttons.
enum class SourceFunctionKind { kNone, kPulse, kSine, kExp, kSffm, kPwl, kPwlFile, kTable };

inline constexpr size_t kSourceParameterCount = 8;

struct SourceValue {
  bool isVoltage = true;
  std::string dcValue;
  // The value gave a DC value beside its function, which the operating point takes. A DC value that is left from
  // before a function was chosen is not written.
  bool dcBesideFunction = false;
  SourceFunctionKind function = SourceFunctionKind::kNone;
  std::array<std::string, kSourceParameterCount> parameters;
  std::vector<std::string> extraValues;  // Of a PWL or a table, after its parameters.
  std::string pwlFile;                   // With its quotes, if any.
  std::string acAmplitude;
  std::string acPhase;
  std::string seriesResistance;     // Of a voltage source.
  std::string parallelCapacitance;  // Likewise.
  bool isLoad = false;              // Of a current source.
  std::string otherWords;           // What no dialog has a field for.

  bool showValue = true;
  bool showAc = true;
  bool showParasitics = true;

  bool HasPointList() const { return function == SourceFunctionKind::kPwl || function == SourceFunctionKind::kTable; }
  // The parameters and the extra values in one row.
  std::vector<std::string> PointValues() const;
  void SetPointValues(const std::vector<std::string>& values);
};

// The texts of the attributes Value, Value2 and SpiceLine.
struct SourceTexts {
  std::string value;
  std::string ac;
  std::string parasitics;

  bool operator==(const SourceTexts&) const = default;
};

SourceValue ParseSourceValue(std::string_view text, bool isVoltage);
SourceTexts ComposeSourceValue(const SourceValue& source);

// Such a list has more structure than the dialogs can keep.
bool IsPwlWithRepeatOrScale(std::string_view text);

}  // namespace orvane
