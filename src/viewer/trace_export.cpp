/*
 * Builds the whole export in memory as one string. ResolveColumns first ties each requested text
 * to a variable or a compiled expression and marks the variables it finds as needed, which has to
 * happen before the real values are loaded. ExportText then walks the points once, with a
 * StepCounter telling which step each belongs to. Complex and real data take separate paths, and
 * only the real one adds rows along parabolas.
 */
#include "viewer/trace_export.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "foundation/format.h"
#include "foundation/text.h"
#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/real_wave_expr.h"

namespace orvane {
namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kSeventh = 0.1428571428571429;

// A nonzero variable means that both pointers are null. With 0, one of them is set, real or
// complex to match the data, and the values come from it.
struct Column {
  std::string header;
  std::size_t variable = 0;  // 0 for an expression.
  std::unique_ptr<RealWaveExpr> real;
  std::unique_ptr<ComplexWaveExpr> complex;
};

std::vector<Column> ResolveColumns(CRawData& data, const std::vector<std::string>& texts) {
  std::vector<Column> columns;
  for (const std::string& text : texts) {
    Column& column = columns.emplace_back();
    // The first match wins. The search starts at 1, so the name of the abscissa is not found here
    // and is compiled as an expression.
    for (std::size_t v = 1; v < data.VariableCount() && column.variable == 0; ++v) {
      if (EqualsNoCase(data.Variables()[v].name, text)) column.variable = v;
    }
    if (column.variable) {
      // The header takes the spelling used in the data, which may differ in case from the request.
      column.header = data.Variables()[column.variable].name;
      data.MarkNeeded(column.variable);
      continue;
    }
    column.header = text;
    if (data.IsComplex()) {
      column.complex = std::make_unique<ComplexWaveExpr>();
      (void)column.complex->Compile(text, data);
    } else {
      column.real = std::make_unique<RealWaveExpr>();
      (void)column.real->Compile(text, data);
    }
  }
  return columns;
}

// Which step each point belongs to: a new one starts where the abscissa turns against the direction of the sweep.
class StepCounter {
 public:
  StepCounter(bool ascending, std::size_t steps) : ascending_(ascending), last_(steps > 0 ? steps - 1 : 0) {}
  // True when this point starts a step.
  bool Next(double x) {
    // Equal neighbours are not a turn. With an ascending sweep, 0, 1, 2, 0, 1 turns at the second
    // 0, and the points from there on belong to step 1.
    const bool turned = started_ && (ascending_ ? x < previous_ : x > previous_);
    // Further turns stay in the last step, so the index remains below the number of steps.
    if (turned && step_ < last_) ++step_;
    started_ = true;
    previous_ = x;
    return turned;
  }
  std::size_t Step() const { return step_; }

 private:
  bool ascending_;
  std::size_t last_;
  std::size_t step_ = 0;
  bool started_ = false;
  double previous_ = 0;
};

// The parabola through three points, whose x values must differ. For (0,0), (1,1), (2,4) the
// slopes are s1 = 1 and s2 = 2, so a = 1 and b = 0, and x = 1.5 gives 2.25.
double ParabolaAt(double x0, double y0, double x1, double y1, double x2, double y2, double x) {
  // A middle value that is not finite is replaced by the straight line between the outer two.
  if (!std::isfinite(y1)) y1 = y0 + (y2 - y0) * (x1 - x0) / (x2 - x0);
  const double s1 = (y1 - y0) / (x1 - x0);
  const double s2 = (y2 - y0) / (x2 - x0);
  const double a = (s2 - s1) / (x2 - x1);
  const double b = s1 - a * (x1 - x0);
  const double u = x - x0;
  return y0 + b * u + a * u * u;
}

}  // namespace

std::string FormatExportNumber(double value, int decimals) {
  std::string text = Format("%.*e", decimals, value);
  const std::size_t e = text.find_last_of("eE");
  // Texts such as inf and nan have no exponent and are returned unchanged.
  if (e == std::string::npos || e + 2 > text.size()) return text;
  const std::size_t digits = text.size() - (e + 2);
  // The position e + 2 lies behind the sign, so 1.0e-03 gets one zero there and becomes 1.0e-003.
  if (digits < 3) text.insert(e + 2, 3 - digits, '0');
  return text;
}

std::optional<std::string> ExportText(CRawData& data, const StepList& stepList, const ExportRequest& request) {
  std::vector<Column> columns = ResolveColumns(data, request.texts);
  const bool complex = data.IsComplex();
  if (!complex && !data.LoadRawTraces()) return std::nullopt;

  const bool stepped = data.Flags().stepped;
  const std::size_t stepCount = std::max<std::size_t>(stepped ? data.CountSteps() : 1, 1);
  const auto isWritten = [&](std::size_t step) {
    // A step beyond the end of a list that isn't empty is not written.
    return request.steps.empty() || (step < request.steps.size() && request.steps[step]);
  };
  std::string out;
  const auto endLine = [&] { out += "\r\n"; };

  if (complex) {
    out += "Freq.";
    for (const Column& column : columns) out += "\t" + column.header;
    endLine();
    StepCounter counter(true, stepCount);
    // No step has this number, so the first point written in stepped data gets its heading.
    std::size_t shownStep = SIZE_MAX;
    for (std::size_t p = 0; p < data.PointCount(); ++p) {
      const double f = data.ComplexValue(0, p).real();
      // The counter must see every point, also those of steps that are skipped, or it would miss
      // turns.
      counter.Next(f);
      if (!isWritten(counter.Step())) continue;
      if (stepped && shownStep != counter.Step()) {
        shownStep = counter.Step();
        out += "Step Information: " + FormatRunLabel(stepList, shownStep);
        endLine();
      }
      out += FormatExportNumber(f, 14);
      for (const Column& column : columns) {
        const std::complex<double> z =
            column.variable ? data.ComplexValue(column.variable, p) : column.complex->Evaluate(p);
        if (request.polar) {
          // A value of 0+10i is written as 20 dB and 90°.
          out += "\t(" + FormatExportNumber(20 * std::log10(std::abs(z)), 14) + "dB," +
                 FormatExportNumber(std::atan2(z.imag(), z.real()) * kDegreesPerRadian, 14) + "°)";
        } else {
          out += "\t" + FormatExportNumber(z.real(), 14) + "," + FormatExportNumber(z.imag(), 14);
        }
      }
      endLine();
    }
    return out;
  }

  // Only here does a negative stored time mark the middle of a parabola; x() removes the sign.
  const bool parabolic = data.IsTransient() && !stepped;
  const int decimals = data.Flags().doubles ? 15 : 6;
  const std::span<const double> stored = data.Abscissa();
  const std::size_t n = std::min(data.PointCount(), stored.size());
  const auto x = [&](std::size_t p) { return parabolic ? std::abs(stored[p]) : stored[p]; };
  const auto value = [&](const Column& column, std::size_t p, double at) {
    return column.variable ? data.Column(column.variable)[p] : column.real->Evaluate(p, at);
  };
  out += data.Variables()[0].name;
  for (const Column& column : columns) out += "\t" + column.header;
  endLine();
  StepCounter counter(data.IsAscending() || parabolic, stepCount);
  std::size_t shownStep = SIZE_MAX;
  for (std::size_t p = 0; p < n; ++p) {
    counter.Next(x(p));
    if (!isWritten(counter.Step())) continue;
    // Of neighbouring points with the same abscissa only the first gets a row.
    if (p > 0 && x(p) == x(p - 1)) continue;
    if (stepped && shownStep != counter.Step()) {
      shownStep = counter.Step();
      out += "Step Information: " + FormatRunLabel(stepList, shownStep);
      endLine();
    }
    // Both neighbours are needed; a marked point at either end gets an ordinary row. With
    // neighbours at 0 and 7 the rows stand at 1 to 6, and the middle point gets no row of its own.
    if (parabolic && stored[p] < 0 && p > 0 && p + 1 < n) {
      // The middle of a parabola is written as six rows that cut the segment into seven equal parts.
      const double x0 = x(p - 1);
      const double x2 = x(p + 1);
      for (int j = 1; j <= 6; ++j) {
        const double at = x0 + j * (x2 - x0) * kSeventh;
        out += FormatExportNumber(at, 15);
        for (const Column& column : columns) {
          // Variables are interpolated between stored values, while expressions are evaluated at
          // the new time itself.
          const double v = column.variable ? ParabolaAt(x0, value(column, p - 1, x0), x(p), value(column, p, x(p)), x2,
                                                        value(column, p + 1, x2), at)
                                           : column.real->Evaluate(p, at);
          out += "\t" + FormatExportNumber(v, decimals);
        }
        endLine();
      }
      continue;
    }
    out += FormatExportNumber(x(p), 15);
    for (const Column& column : columns) out += "\t" + FormatExportNumber(value(column, p, x(p)), decimals);
    endLine();
  }
  return out;
}

}  // namespace orvane
