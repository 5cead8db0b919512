/*
 * Rebuilds the table of a stepped run from the text of its log. SteppedLogReader goes through the
 * lines once: the step lines come first and give the parameter and its values, then each
 * measurement heading opens a column that is filled from numbered rows. Errors travel as texts,
 * with "" for success. At the end ParseSteppedMeasLog decides from the values, not from the
 * notation, which columns are complex.
 */
#include <algorithm>
#include <numbers>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "waveform/meas/stepped_meas.h"
#include "waveform/rawdata/raw_format.h"
#include "waveform/rawdata/step_list.h"

namespace orvane {
namespace {

constexpr std::string_view kTablePrefix = "Measurement: ";

struct DataRow {
  size_t index = 0;
  bool isComplex = false;
  std::complex<double> value;
};

bool StartsWithNumber(std::string_view text) {
  if (text.starts_with('-')) text.remove_prefix(1);
  return ScanDecimal(text).length > 0 || text.starts_with("nan") || text.starts_with("inf");
}

// "1.5", "(-3dB,-45°)", "(0.7,-45°)" or "(0.5,-0.5)" behind the number of the step.
std::optional<DataRow> ParseSteppedMeasValue(std::string_view line) {
  const std::string_view index = NextToken(line);
  const std::string_view value = NextToken(line);
  if (!std::ranges::all_of(index, IsDigit) || value.empty()) return std::nullopt;
  // A step number that can't be parsed becomes 0, which matches no row because rows count from 1.
  DataRow row = {static_cast<size_t>(ParseInt64(index).value_or(0)), value.starts_with('(')};
  // Skips the opening parenthesis of a complex value: the flag serves as an offset of 0 or 1.
  const std::string_view first = value.substr(row.isComplex);
  if (!StartsWithNumber(first)) return std::nullopt;
  row.value = ParseStoredNumber(first);
  if (!row.isComplex) return row;

  const size_t comma = first.find(',');
  if (comma == kNotFound || !StartsWithNumber(first.substr(comma + 1))) return std::nullopt;
  const double second = ParseStoredNumber(first.substr(comma + 1));
  const double magnitude =
      first.substr(0, comma).ends_with("dB") ? std::pow(10, row.value.real() / 20) : row.value.real();
  // The degree sign tells polar from Cartesian. "(-3dB,-45°)" has the magnitude 10^(-3/20), about
  // 0.708, and becomes about 0.5 - 0.5i, whereas "(0.5,-0.5)" is taken as it stands.
  row.value = value.ends_with("°)") ? FromMagnitudeAndDegrees(magnitude, second) : std::complex(magnitude, second);
  return row;
}

// Keeps a view of the log, which has to outlive the reader.
class SteppedLogReader {
 public:
  explicit SteppedLogReader(std::string_view log) : rest_(log) {}

  // Returns "" or what is wrong.
  std::string_view Read(SteppedMeasTable& table) {
    // NextLogLine passes over empty lines, so an empty one means the end of the log.
    for (std::string_view line = NextLogLine(); !line.empty(); line = NextLogLine()) {
      std::string_view error;
      if (line.starts_with(kTablePrefix) && !table.steps.empty()) {
        error = StartColumn(line.substr(kTablePrefix.size()), table);
      } else if (table.columns.empty()) {
        // Step lines count only until the first column is opened. After that, a line that is no
        // data row is passed over without an error.
        ReadStep(line, table);
      } else if (const auto row = ParseSteppedMeasValue(line)) {
        error = AppendRow(*row, table.columns.back());
      }
      if (!error.empty()) return error;
    }
    return CheckTable(table);
  }

 private:
  std::string_view NextLogLine() {
    std::string_view line;
    while (line.empty() && !rest_.empty()) line = NextLine(rest_);
    return line;
  }

  // Only the first parameter of a line counts: its name ends at the first equals sign, and the
  // number right behind that is the step. The name is taken from the first step line alone.
  static void ReadStep(std::string_view line, SteppedMeasTable& table) {
    const size_t equals = line.find('=');
    if (!line.starts_with(kStepLinePrefix) || equals == kNotFound) return;
    if (table.steps.empty()) table.parameter = line.substr(kStepLinePrefix.size(), equals - kStepLinePrefix.size());
    table.steps.push_back(ParseDecimal(line.substr(equals + 1)));
  }

  // Consumes two more lines, the heading that begins with "  step" and the row of step 1. That row
  // settles whether the column is complex, and AppendRow holds the later rows to it.
  std::string_view StartColumn(std::string_view name, SteppedMeasTable& table) {
    const bool isFirst = table.columns.empty();
    if (!NextLogLine().starts_with("  step")) {
      return isFirst ? "Expected step afer initial Measurement:..." : "Expected step afer subsequent Measurement:...";
    }
    const std::optional<DataRow> row = ParseSteppedMeasValue(NextLogLine());
    if (!row) return isFirst ? "missing step data point" : "missing inital step";
    if (row->index != 1) return isFirst ? "Initial step index error." : "initial index error";
    table.columns.push_back({std::string(name), row->isComplex, {row->value}});
    return "";
  }

  static std::string_view AppendRow(const DataRow& row, SteppedMeasColumn& column) {
    if (row.isComplex != column.isComplex) return "Unexpected data type change";
    column.values.push_back(row.value);
    // Rows must follow one another without gaps: with two values stored, the next row has to be
    // number 3.
    return column.values.size() == row.index ? "" : "subsqent index error";
  }

  static std::string_view CheckTable(const SteppedMeasTable& table) {
    if (table.steps.empty()) return "No .step'ed data found.";
    if (table.columns.empty()) return "No .measure data.";
    for (const SteppedMeasColumn& column : table.columns) {
      // The writers index every column by step, so each one needs exactly one value for each step.
      if (column.values.size() != table.steps.size()) return "Incoherent .measure data";
    }
    return table.steps.size() < 2 ? "Too few data points found" : "";
  }

  std::string_view rest_;
};

}  // namespace

// Exact on the real axis, so that a column of real values is known as such.
std::complex<double> FromMagnitudeAndDegrees(double magnitude, double degrees) {
  // The sine of a rounded pi is not zero: a magnitude of 1 at 180 degrees would keep an imaginary
  // part of about 1.2e-16, and ParseSteppedMeasLog would take the column for a complex one.
  if (std::abs(degrees) == 180) return -magnitude;
  const double radians = degrees * std::numbers::pi / 180;
  return {magnitude * std::cos(radians), magnitude * std::sin(radians)};
}

// A quick search that looks for a measurement heading at the start of a line behind the first step
// line. The log may still fail to parse.
bool HasSteppedMeas(std::string_view log) {
  const size_t step = log.find(kStepLinePrefix);
  return step != kNotFound && log.find("\n" + std::string(kTablePrefix), step) != kNotFound;
}

std::optional<SteppedMeasTable> ParseSteppedMeasLog(std::string_view log, std::string& error) {
  SteppedMeasTable table;
  error = SteppedLogReader(log).Read(table);
  if (!error.empty()) return std::nullopt;
  for (SteppedMeasColumn& column : table.columns) {
    // Replaces what the notation said: a column written in polar form whose phases are all 0 or
    // 180 degrees becomes real, so "(20dB,180°)" counts as -10.
    column.isComplex = std::ranges::any_of(column.values, [](auto value) { return std::abs(value.imag()) > 0; });
  }
  return table;
}

}  // namespace orvane
