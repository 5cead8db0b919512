// The .meas statement and its parser. Its expressions stay texts until they are evaluated.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "waveform/rawdata/raw_format.h"

namespace orvane {

enum class ComplexFormat { kPolar, kCartesian, kBode };

// "polar", "cartesian" or "bode", in any letter case.
std::optional<ComplexFormat> FindComplexFormat(std::string_view name);

// The options "measdgt" and "meascplxfmt".
struct MeasFormat {
  int measdgt = 0;
  ComplexFormat meascplxfmt = ComplexFormat::kBode;
};

// Names a place on the abscissa.
struct MeasCondition {
  enum Kind { kNone, kRise, kFall, kCross, kAt, kLastPoint };
  static constexpr int kLast = -1;

  Kind kind = kNone;
  std::string expression;  // A crossing is where this equals `value`.
  std::string value;
  std::string delay;  // Crossings before this abscissa don't count.
  int count = 1;      // Which crossing, or kLast.
  std::string at;
};

struct MeasFunction {
  enum Kind { kAvg, kMax, kMin, kPp, kRms, kInteg, kParam, kFind, kDeriv };

  Kind kind = kParam;
  std::string expression;
};

// "AVG", "INTEG", ...
std::string_view MeasFunctionName(MeasFunction::Kind kind);

// The expression whose value is taken: "D(x)" for DERIV x.
inline std::string MeasuredExpression(const MeasFunction& function) {
  return function.kind == MeasFunction::kDeriv ? "D(" + function.expression + ")" : function.expression;
}

// A run of words that are no keywords, and are passed over: the first one, and the whole run as written.
struct IgnoredWords {
  std::string word;
  std::string text;
};

struct MeasStatement {
  bool IsPointMeasurement() const { return point.kind != MeasCondition::kNone; }
  bool AppliesTo(AnalysisKindOfData kind) const { return analysis == AnalysisKindOfData::kAny || analysis == kind; }

  AnalysisKindOfData analysis = AnalysisKindOfData::kAny;
  ComplexFormat complexFormat = ComplexFormat::kBode;
  std::string name;
  MeasCondition trigger;                // TRIG or FROM
  MeasCondition target;                 // TARG or TO
  MeasCondition point;                  // WHEN, AT or PARAM
  std::vector<MeasFunction> functions;  // The first one gives the result.
};

// Empty for a line that is no .meas statement or names no result, and for a rejected one, which sets `error`. The
// runs of words that are no keywords go to `ignored`, in the order of the text, also for a rejected statement.
std::optional<MeasStatement> ParseMeasLine(std::string_view line, std::string& error,
                                           std::vector<IgnoredWords>& ignored);

// Appends the line's statement. Returns "" or, for a rejected one or one with words that are no keywords, its lines
// of the report.
std::string CollectMeasLine(std::string_view line, ComplexFormat format, std::vector<MeasStatement>& statements);

}  // namespace orvane
