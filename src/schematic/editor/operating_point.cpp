/*
 * Finds the operating point that belongs to a raw file and turns expressions over it into text for
 * labels. LoadOperatingPoint yields a data set with its traces loaded, which FormatOperatingValue
 * needs to evaluate an expression at point 0.
 */
#include "schematic/editor/operating_point.h"

#include <cmath>

#include "foundation/numbers.h"
#include "settings/run_paths.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {

std::shared_ptr<CRawData> LoadOperatingPoint(const std::string& rawPath, const CRawData* plotted) {
  std::shared_ptr<CRawData> data = plotted ? nullptr : CRawData::Open(rawPath);
  if (!plotted && !data) return nullptr;
  const AnalysisKindOfData analysis = (plotted ? plotted : data.get())->Header().Analysis();
  if (analysis == AnalysisKindOfData::kDc) return nullptr;
  // For other analyses the operating point comes from a second file, whose name is made from the
  // first.
  if (analysis != AnalysisKindOfData::kOp) data = CRawData::Open(MakeOpRawFileName(rawPath));
  if (!data || data->PointCount() == 0) return nullptr;
  // Marked before loading, since a later expression may name any of the variables.
  for (RawVariable& variable : data->Variables()) variable.needed = true;
  return data->LoadRawTraces() ? data : nullptr;
}

std::optional<std::string> FormatOperatingValue(CRawData& data, const std::string& expression,
                                                const std::string& aliasNet) {
  WaveExprOptions options = LiveWaveExprOptions();
  options.alias = aliasNet;
  RealWaveExpr compiled;
  // Compile returns a text that is empty on success.
  if (!compiled.Compile(expression, data, options).empty()) return std::nullopt;
  double value = 0;
  compiled.EvaluatePoints(0, {&value, 1});
  // The file's values are single precision: any further digit would be noise.
  constexpr int kSixSignificantDigits = -6;
  if (!std::isfinite(value)) return std::nullopt;
  return FormatNumber(value, compiled.UnitText(), kAutoPrefix, kSixSignificantDigits);
}

void UpdateDataFlagValue(SchDataFlag& flag, const SheetScope& scope, CRawData* data) {
  // A flag without an expression shows the voltage of its own net.
  const std::string expression = flag.expression.empty() ? "$" : flag.expression;
  flag.displayText =
      data ? FormatOperatingValue(*data, expression, scope.QualifyNetName(flag.netText)).value_or("") : "";
}

}  // namespace orvane
