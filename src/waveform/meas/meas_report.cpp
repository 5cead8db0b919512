/*
 * Turns the results of one statement into log text. LayoutOf picks the wording and the format
 * strings by the kind of statement, and FormatMeasReport fills them with the value and the
 * interval's ends, once for a single step or once per table row. Numbers pass through
 * FormatMeasNumber, so the digit limits and the spelling of NaN are the same throughout.
 */
#include "waveform/meas/meas_report.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "expr/expression_extent.h"
#include "foundation/format.h"

namespace orvane {
namespace {

constexpr int kFewestDigits = 6;
constexpr int kMostDigits = 12;

// The result points into the argument, so the string must outlive it.
std::string_view OrNull(const std::string& expression) { return expression.empty() ? "(null)" : expression.c_str(); }

std::string_view StripOuterParentheses(std::string_view text) {
  // The first bracket must close at the very end: "(a+b)" becomes "a+b", but "(a)*(b)" stays
  // whole.
  const bool enclosed = text.starts_with('(') && FindMatchingBracket(text) == text.size() - 1;
  return enclosed ? text.substr(1, text.size() - 2) : text;
}

// How one kind of statement is written. The formats take the value, the start and the end of the interval.
struct Layout {
  std::string lineStart;
  const char* line;
  std::string heading;
  const char* row;
};

// Formats may have fewer places than the three texts they are given. The order is fixed as value,
// start, end, so a shorter format leaves out the later ones.
Layout LayoutOf(const MeasStatement& statement) {
  const std::string& name = statement.name;
  if (!statement.IsPointMeasurement()) {
    std::string label = name;
    if (!statement.functions.empty()) {
      const MeasFunction& function = statement.functions[0];
      label = Format("%s(%s)", MeasFunctionName(function.kind), StripOuterParentheses(function.expression));
    }
    return {statement.functions.empty() ? name : name + ": " + label, "=%s FROM %s TO %s\n", label + "\tFROM\tTO",
            "%s\t%s\t%s\n"};
  }
  const std::string expression(statement.functions.empty() ? "(null)" : MeasuredExpression(statement.functions[0]));
  // This case comes before the others because the last point needs no "at".
  if (statement.point.kind == MeasCondition::kLastPoint) return {name + ": " + expression, "=%s\n", expression, "%s\n"};
  if (!statement.functions.empty()) return {name + ": " + expression, "=%s at %s\n", expression + "\tat", "%s\t%s\n"};
  // Without a function the condition itself is the label, and the value printed after "AT" is the
  // abscissa, which MeasureAtPoint stores as the value.
  const std::string equation = Format("%s=%s", OrNull(statement.point.expression), OrNull(statement.point.value));
  return {name + ": " + equation, " AT %s\n", equation, "%s\n"};
}

// AVG, RMS and INTEG work on magnitudes, and an abscissa is real.
bool HasComplexValue(const MeasStatement& statement) {
  if (statement.functions.empty()) return false;
  const MeasFunction::Kind kind = statement.functions[0].kind;
  return kind != MeasFunction::kAvg && kind != MeasFunction::kRms && kind != MeasFunction::kInteg;
}

std::string FormatMeasNumber(double value, int measdgt) {
  if (std::isnan(value)) return "nan";
  // The inner call builds the pattern: a measdgt of 8 gives "%.8g", while 0 is raised to 6 and 20
  // is lowered to 12.
  return Format(Format("%%.%dg", std::clamp(measdgt, kFewestDigits, kMostDigits)), value);
}

std::string FormatMeasComplex(std::complex<double> z, ComplexFormat format, int measdgt) {
  const auto pair = [measdgt](const char* pattern, double first, double second) {
    return Format(pattern, FormatMeasNumber(first, measdgt), FormatMeasNumber(second, measdgt));
  };
  const double degrees = std::arg(z) * 180 / std::numbers::pi;
  switch (format) {
    case ComplexFormat::kPolar: return pair("(%s,%s°)", std::abs(z), degrees);
    case ComplexFormat::kCartesian: return pair("(%s,%s)", z.real(), z.imag());
    // Decibels of a magnitude: 10 gives 20 dB, and 0 gives minus infinity.
    default: return pair("(%sdB,%s°)", 20 * std::log10(std::abs(z)), degrees);
  }
}

}  // namespace

std::string FormatMeasReport(const MeasStatement& statement, std::span<const std::optional<MeasResult>> steps,
                             bool complexData, int measdgt) {
  // An empty list of steps also counts as failed, which covers data that has no points or could
  // not be loaded.
  if (std::ranges::none_of(steps, [](const auto& result) { return result.has_value(); })) {
    return Format("\nMeasurement \"%s\" FAIL'ed\n", statement.name);
  }
  const auto fill = [&](const char* format, const std::optional<MeasResult>& step) {
    // A failed step among good ones gets NaN in all its figures, so its table row keeps its
    // columns.
    const MeasResult result = step.value_or(MeasResult{{NAN, NAN}, NAN, NAN});
    // For real data, and for figures that are real by nature, the imaginary part is dropped.
    const std::string value = complexData && HasComplexValue(statement)
                                  ? FormatMeasComplex(result.value, statement.complexFormat, measdgt)
                                  : FormatMeasNumber(result.value.real(), measdgt);
    return Format(format, value, FormatMeasNumber(result.from, measdgt), FormatMeasNumber(result.to, measdgt));
  };
  const Layout layout = LayoutOf(statement);
  if (steps.size() == 1) return layout.lineStart + fill(layout.line, steps[0]);
  std::string table = Format("\nMeasurement: %s\n  step\t%s\n", statement.name, layout.heading);
  for (std::size_t step = 0; step < steps.size(); ++step) {
    AppendFormat(table, "%6d\t%s", step + 1, fill(layout.row, steps[step]));
  }
  return table;
}

}  // namespace orvane
