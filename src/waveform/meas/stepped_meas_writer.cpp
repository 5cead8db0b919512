/*
 * Writes a table of stepped measurements as a text raw file with the stepped parameter as variable
 * 0. WriteSteppedMeasRawOfLog parses the log and picks one of three forms: real, complex, or
 * complex with pairs of real columns joined. Each form only reshapes the columns and leaves header
 * and values to WriteColumns. Every column must hold one value for each step, which
 * ParseSteppedMeasLog ensures.
 */
#include <algorithm>
#include <functional>
#include <optional>

#include "foundation/files.h"
#include "foundation/format.h"
#include "settings/run_paths.h"
#include "waveform/meas/stepped_meas.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {
namespace {

using Columns = std::vector<SteppedMeasColumn>;

// The pointer leads into `table.columns` and holds as long as that vector is not changed.
const SteppedMeasColumn* FindColumn(const SteppedMeasTable& table, std::string_view name) {
  const auto found = std::ranges::find(table.columns, name, &SteppedMeasColumn::name);
  return found == table.columns.end() ? nullptr : &*found;
}

struct Pairing {
  std::string base;  // The name of the complex column.
  bool isPolar = false;
  const SteppedMeasColumn* partner = nullptr;
};

// When `column` is the "mag" or the "re" of a pair of real columns that forms a complex one.
std::optional<Pairing> FindPartner(const SteppedMeasTable& table, const SteppedMeasColumn& column) {
  const bool isPolar = column.name.ends_with("mag");
  // "gainmag" looks for "gainphi" and "zre" for "zim". Both columns must be real.
  if (column.isComplex || (!isPolar && !column.name.ends_with("re"))) return std::nullopt;
  const std::string base = column.name.substr(0, column.name.size() - (isPolar ? 3 : 2));
  const SteppedMeasColumn* partner = FindColumn(table, base + (isPolar ? "phi" : "im"));
  // The joined column needs a name of its own, so there is no pair when the base is empty, is
  // "step" or already names a column.
  if (!partner || partner->isComplex || base.empty() || base == "step" || FindColumn(table, base)) return std::nullopt;
  return Pairing{base, isPolar, partner};
}

// Polar pairs hold the magnitude in dB: 20 with a phase of 0 degrees gives 10 + 0i. The values of
// both columns are matched by step.
SteppedMeasColumn Join(const SteppedMeasColumn& column, const Pairing& pairing) {
  SteppedMeasColumn joined = {pairing.base, true};
  for (size_t step = 0; step < column.values.size(); ++step) {
    const double first = column.values[step].real();
    const double second = pairing.partner->values[step].real();
    joined.values.push_back(pairing.isPolar ? FromMagnitudeAndDegrees(std::pow(10, first / 20), second)
                                            : std::complex(first, second));
  }
  return joined;
}

// Each pair becomes one complex column in the place of its "mag" or "re"; every other column stays as it is.
Columns PairComplexColumns(const SteppedMeasTable& table) {
  // All pairs are found before any column is copied, because a partner may stand before or after
  // its "mag" or "re" and must be left out in either place.
  std::vector<std::optional<Pairing>> pairings;
  std::vector<const SteppedMeasColumn*> partners;
  for (const SteppedMeasColumn& column : table.columns) {
    pairings.push_back(FindPartner(table, column));
    if (pairings.back()) partners.push_back(pairings.back()->partner);
  }
  Columns columns;
  for (size_t k = 0; k < table.columns.size(); ++k) {
    if (pairings[k]) {
      columns.push_back(Join(table.columns[k], *pairings[k]));
    } else if (std::ranges::find(partners, &table.columns[k]) == partners.end()) {
      columns.push_back(table.columns[k]);
    }
  }
  return columns;
}

// Needs at least one step, since the minimum of an empty range is undefined. The direction comes
// from the first two neighbours that differ: 1, 1, 2, 3 gives "forward", 3, 2, 1 gives "reverse",
// and 1, 2, 1, 2 gives "forward stepped". Steps that are all equal get no direction.
std::string BuildSteppedRawFlags(const std::vector<double>& steps, bool complex) {
  std::string flags = complex ? "complex" : "real";
  if (complex && std::ranges::min(steps) <= 0) flags += " linear";
  const auto change = std::ranges::adjacent_find(steps, std::not_equal_to());
  if (change == steps.end()) return flags;
  const bool rises = change[1] > change[0];
  flags += rises ? " forward" : " reverse";
  const bool monotonic = rises ? std::ranges::is_sorted(steps) : std::ranges::is_sorted(steps, std::greater());
  return monotonic ? flags : flags + " stepped";
}

Status WriteColumns(const std::string& path, const SteppedMeasTable& table, const Columns& columns, bool complex) {
  std::string text = Format(
      "Title: * .step'ed log file %sdata\nDate: N/A\nPlotname: unknown\nFlags: %s\nNo. Variables: %d\n"
      "No. Points: %d\nOffset:   0.0000000000000000e+000\nCommand: %s\nVariables:\n\t0\t%s\tstep\n",
      complex ? "complex " : "", BuildSteppedRawFlags(table.steps, complex), 1 + columns.size(), table.steps.size(),
      kRawCommandText, table.parameter);
  for (size_t k = 0; k < columns.size(); ++k) AppendFormat(text, "\t%d\t%s\tunknown\n", k + 1, columns[k].name);
  text += "Values:\n";
  for (size_t step = 0; step < table.steps.size(); ++step) {
    // In a complex file every value is a pair, so the step gets an imaginary part of zero.
    AppendFormat(text, "%d\t\t%.15e%s\n", step, table.steps[step], complex ? ",0.000000000000000e+000" : "");
    for (const SteppedMeasColumn& column : columns) {
      // A real file takes only the real parts; WriteSteppedMeasRaw puts the imaginary ones into
      // columns of their own beforehand.
      AppendFormat(text, "\t%.15e", column.values[step].real());
      text += complex ? Format(",%.15e\n", column.values[step].imag()) : "\n";
    }
  }
  return SaveTextFile(path, text) ? Status::Ok() : Status::Failure(Format("Counld not create file \"%s\"\n", path));
}

}  // namespace

bool SteppedMeasHasPairs(const SteppedMeasTable& table) {
  const auto hasPartner = [&](const SteppedMeasColumn& column) { return FindPartner(table, column).has_value(); };
  return std::ranges::any_of(table.columns, hasPartner);
}

// True for a table without columns, as is SteppedMeasIsAllComplex.
bool SteppedMeasIsAllReal(const SteppedMeasTable& table) {
  return std::ranges::none_of(table.columns, &SteppedMeasColumn::isComplex);
}

bool SteppedMeasIsAllComplex(const SteppedMeasTable& table) {
  return std::ranges::all_of(table.columns, &SteppedMeasColumn::isComplex);
}

Status WriteSteppedMeasRaw(const std::string& path, const SteppedMeasTable& table) {
  Columns columns;
  for (const SteppedMeasColumn& column : table.columns) {
    columns.push_back(column);
    if (!column.isComplex) continue;
    // Only the name changes here. The values stay complex, and WriteColumns drops their imaginary
    // parts.
    columns.back().name += ".re";
    // Named after the table's own column, which has no ".re" suffix. The reference holds while the
    // values are filled in because `columns` does not grow in that loop.
    SteppedMeasColumn& imaginary = columns.emplace_back(SteppedMeasColumn{column.name + ".im"});
    for (const std::complex<double> value : column.values) imaginary.values.emplace_back(value.imag());
  }
  return WriteColumns(path, table, columns, /*complex=*/false);
}

// Real columns are written with an imaginary part of zero.
Status WriteSteppedMeasComplexRaw(const std::string& path, const SteppedMeasTable& table) {
  return WriteColumns(path, table, table.columns, /*complex=*/true);
}

Status WriteSteppedMeasJoinedRaw(const std::string& path, const SteppedMeasTable& table) {
  return WriteColumns(path, table, PairComplexColumns(table), /*complex=*/true);
}

Status WriteSteppedMeasRawOfLog(const std::string& logPath) {
  std::string ignored;
  // A log that can't be read counts as empty text, finds no steps and so ends in success like a
  // log without a table.
  const auto table = ParseSteppedMeasLog(ReadTextFile(logPath).value_or(DecodedText{}).text, ignored);
  if (!table) return Status::Ok();
  const std::string path = SteppedMeasRawPath(logPath);
  // Pairs come first, since their columns are real and would otherwise go to the real file. A
  // table that mixes real and complex columns without pairs takes the complex form.
  if (SteppedMeasHasPairs(*table)) return WriteSteppedMeasJoinedRaw(path, *table);
  return SteppedMeasIsAllReal(*table) ? WriteSteppedMeasRaw(path, *table) : WriteSteppedMeasComplexRaw(path, *table);
}

}  // namespace orvane
