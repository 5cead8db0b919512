/*
 * Opens a raw file and keeps its values in memory by variable. Text data, complex data and very
 * short real files are read while opening; for the others LoadRawTraces later reads the abscissa
 * and the needed columns, after FollowFile has compared the file's present header with the one in
 * memory. AppendPoints adds records that a running simulation delivers. The loaded real columns
 * and the point count must agree in length, and IndexSteps must run whenever the abscissa changes,
 * because the step and point searches rest on its results.
 */
#include "waveform/rawdata/raw_data.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/format.h"
#include "foundation/text.h"
#include "waveform/rawdata/column_loader.h"

namespace orvane {
namespace {

// Real binary files of fewer points are read when they are opened.
constexpr std::size_t kFewestLazyPoints = 6;
// The columns of so few variables are worth keeping even when all of them are loaded.
constexpr std::size_t kFewVariables = 8;

// A limit of zero or below means no limit.
std::size_t LimitedCount(std::size_t count, const RawOpenOptions& options) {
  return options.maxPoints > 0 ? std::min<std::size_t>(count, options.maxPoints) : count;
}

// The most points that the data behind the header can hold. A value as text takes a digit and a line end.
std::size_t RoomForPoints(const RawReader& reader, const RawHeader& header) {
  // The added 1 allows for a missing last line end: 2 points of 3 variables take at least 11
  // bytes, and (11 + 1) / 6 is 2.
  return header.textValues ? (reader.DataSize() + 1) / (2 * header.variables.size())
                           : reader.DataSize() / header.Stride();
}

std::string LoadingText(std::span<const RawVariable> variables, std::span<const std::size_t> wanted) {
  constexpr std::size_t kMostNames = 3;
  std::vector<std::string_view> names;
  for (const std::size_t variable : wanted) {
    // The abscissa is not named. After three names one "..." is added, which brings the list to
    // four entries and stops it there.
    if (variable == 0 || names.size() > kMostNames) continue;
    names.push_back(names.size() < kMostNames ? std::string_view(variables[variable].name) : "...");
  }
  return "Loading " + Join(names, ", ");
}

}  // namespace

std::unique_ptr<CRawData> CRawData::Open(const std::string& path, const RawOpenOptions& options, std::string* message) {
  std::unique_ptr<CRawData> data(new CRawData);
  data->path_ = path;
  data->options_ = options;
  RawHeader& header = data->header_;
  RawReader reader(path);
  if (!reader.IsOpen() || reader.ParseRawHeader(header) != RawHeaderResult::kAccepted) return nullptr;

  header.pointCount = LimitedCount(header.pointCount, options);
  // A header that claims more points than the data can hold is refused before any room is made for
  // them.
  if (header.pointCount > RoomForPoints(reader, header) || (header.pointCount == 0 && !options.growing)) return nullptr;
  data->columns_.resize(header.variables.size());
  data->hasMarkedPoints_ = data->IsTransient() && !header.flags.stepped && !header.flags.complex;
  try {
    return data->ReadAtOnce(reader) ? std::move(data) : nullptr;
  } catch (const std::bad_alloc&) {
    if (message && header.flags.complex) {
      *message =
          "Complex data file too large!\n\n"
          "You'll need to re-run the simulation with fewer frequency datapoints or fewer saved traces.";
    }
    return nullptr;
  }
}

bool CRawData::ReadAtOnce(RawReader& reader) {
  if (header_.textValues) {
    if (!ReadTextValues(reader)) return false;
  } else if (IsComplex()) {
    complexRecords_.resize(PointCount() * VariableCount());
    if (!reader.ReadData(0, std::as_writable_bytes(std::span(complexRecords_)))) return false;
    // The real parts of variable 0 are copied to its column, so that Abscissa() serves complex
    // data as well.
    for (std::size_t point = 0; point < PointCount(); ++point) {
      columns_[0].doubles.push_back(ComplexValue(0, point).real());
    }
  } else if (PointCount() > 0 && PointCount() < kFewestLazyPoints && !Flags().fastAccess) {
    std::vector<std::byte> records(PointCount() * header_.Stride());
    if (!reader.ReadData(0, records)) return false;
    StoreRecords(records, 0, /*allVariables=*/true);
  }
  // When the abscissa is not loaded yet, this finds no steps; ReadMissingColumns runs it again
  // once the values are there.
  IndexSteps(0);
  return true;
}

bool CRawData::ReadTextValues(RawReader& reader) {
  std::vector<double> numbers(VariableCount() * (IsComplex() ? 2 : 1));
  for (std::size_t point = 0; point < PointCount(); ++point) {
    if (!reader.ReadTextPoint(point, IsComplex(), numbers)) return false;
    if (IsComplex()) columns_[0].doubles.push_back(numbers[0]);
    for (std::size_t variable = 0; variable < VariableCount(); ++variable) {
      if (IsComplex()) {
        complexRecords_.emplace_back(numbers[2 * variable], numbers[2 * variable + 1]);
      } else if (header_.ValueSize(variable) == sizeof(float)) {
        columns_[variable].floats.push_back(numbers[variable]);
      } else {
        columns_[variable].doubles.push_back(numbers[variable]);
      }
    }
  }
  return true;
}

std::optional<std::size_t> CRawData::FindVariable(std::string_view name) const {
  for (std::size_t index = 0; index < VariableCount(); ++index) {
    if (EqualsNoCase(header_.variables[index].name, name)) return index;
  }
  return std::nullopt;
}

std::optional<std::string_view> CRawData::FindBackannotation(std::string_view name) const {
  for (const std::string_view line : header_.backannotations) {
    // The name must be followed by white space, so "R1" matches "R1 2 3" and yields "2 3", but
    // does not match "R10 5". The size check comes first because it makes the index valid.
    if (line.size() > name.size() && IsPrefixNoCase(name, line) && IsSpace(line[name.size()])) {
      return TrimLeft(line.substr(name.size()));
    }
  }
  return std::nullopt;
}

void CRawData::ClearNeeded() {
  for (RawVariable& variable : header_.variables) variable.needed = false;
}

bool CRawData::LoadRawTraces(const LoadProgress& progress) {
  // `progress` runs in the middle of a read, so a load that is started from within it is turned
  // away here.
  if (loading_) return false;
  if (IsComplex() || header_.textValues || PointCount() == 0) return true;
  loading_ = true;
  bool loaded = false;
  try {
    loaded = ReadMissingColumns(progress);
  } catch (const std::bad_alloc&) {
    // The load still fails, but what is freed here leaves more room for the next attempt.
    ReleaseUnneededColumns(/*force=*/true);
  }
  loading_ = false;
  return loaded;
}

bool CRawData::ReadMissingColumns(const LoadProgress& progress) {
  const auto missingVariables = [&] {
    std::vector<std::size_t> missing;
    for (std::size_t index = 0; index < VariableCount(); ++index) {
      if ((index == 0 || header_.variables[index].needed) && !IsLoaded(index)) missing.push_back(index);
    }
    return missing;
  };
  if (missingVariables().empty()) return true;

  RawReader reader(path_);
  RawHeader stored;
  if (!reader.IsOpen() || reader.ParseRawHeader(stored) != RawHeaderResult::kAccepted || !FollowFile(stored)) {
    return false;
  }
  // Asked again because FollowFile may have discarded every column. It can only lengthen the list,
  // so the list is not empty here.
  const std::vector<std::size_t> wanted = missingVariables();
  const std::string text = LoadingText(Variables(), wanted);
  const auto report = [&](const std::string& status) {
    const bool goOn = !progress || progress(status);
    aborted_ |= !goOn;
    return goOn;
  };
  std::optional<std::vector<ColumnStore>> columns;
  if (report(text)) {
    // Reads by the header just parsed, whose layout may have changed since opening, and into
    // separate columns, so that an abort or a failure leaves the loaded ones untouched.
    columns = ReadRawColumns(reader, stored, wanted, PointCount(), [&](double share) {
      return report(Format("%s %3.0f%% (Press ESC to abort)", text, 100 * share));
    });
  }
  if (progress) progress("");
  if (!columns) return false;
  for (std::size_t k = 0; k < wanted.size(); ++k) columns_[wanted[k]] = std::move((*columns)[k]);
  // The list is in ascending order, so a newly read abscissa can only be its first entry.
  if (wanted[0] == 0) IndexSteps(0);
  return true;
}

// Takes over what has changed in the file since it was opened. False when it no longer holds this data set.
bool CRawData::FollowFile(const RawHeader& stored) {
  // Column indexes and value sizes depend on the variable count and the doubles flag, so a file
  // that differs in these cannot fill the columns.
  if (stored.variables.size() != VariableCount() || stored.flags.complex || stored.textValues ||
      stored.flags.doubles != Flags().doubles || (stored.pointCount == 0 && !options_.growing)) {
    return false;
  }
  const std::size_t count = options_.growing ? PointCount() : LimitedCount(stored.pointCount, options_);
  // Old columns would differ in length from newly read ones. With a limit of 1000, a file that
  // went from 800 to 1500 points now counts 1000, and everything is read anew.
  if (count != PointCount()) DiscardValues();
  RawHeader followed = stored;
  followed.pointCount = count;
  followed.flags = header_.flags;
  followed.flags.fastAccess = stored.flags.fastAccess;
  // Views hold on to the variables and mark them, so these stay where they are.
  followed.variables = std::move(header_.variables);
  followed.backannotations = std::move(header_.backannotations);
  header_ = std::move(followed);
  return true;
}

void CRawData::RescanFlags() {
  RawReader reader(path_);
  RawHeader stored;
  if (reader.IsOpen() && reader.ParseRawHeader(stored) == RawHeaderResult::kAccepted) {
    header_.flags.fastAccess = stored.flags.fastAccess;
  }
}

void CRawData::ReleaseUnneededColumns(bool force) {
  if (IsComplex() || header_.textValues) return;  // These are read only once.
  std::size_t bytes = 0;
  bool allLoaded = true;
  for (std::size_t variable = 0; variable < VariableCount(); ++variable) {
    allLoaded &= IsLoaded(variable);
    if (IsLoaded(variable)) bytes += PointCount() * header_.ValueSize(variable);
  }
  // Without `force`, columns go when all of more than 8 variables are loaded, or when the loaded
  // values reach half of the machine's memory.
  if (!force && !(allLoaded && VariableCount() > kFewVariables) && bytes < MachineMemorySize() / 2) return;
  for (std::size_t variable = 1; variable < VariableCount(); ++variable) {
    // Assigning an empty store gives the memory back, which clearing the vectors would not.
    if (!header_.variables[variable].needed) columns_[variable] = {};
  }
}

void CRawData::ReleaseColumn(std::size_t variable) {
  if (variable > 0 && variable < VariableCount() && !IsComplex() && !header_.textValues) columns_[variable] = {};
}

void CRawData::DiscardValues() {
  for (ColumnStore& column : columns_) column = {};
  // `columns_` keeps its entries and only their contents go, so Abscissa() remains valid and is
  // empty.
  complexRecords_ = std::vector<std::complex<double>>();
  stepStarts_.clear();
  header_.pointCount = 0;
  previousPointCount_ = 0;
}

bool CRawData::AppendPoints(std::span<const std::byte> records) {
  const std::size_t before = PointCount();
  const std::size_t count = records.size() / header_.Stride();
  if (count == 0) return true;
  ReleaseUnneededColumns();
  try {
    // Text values cannot be loaded by column later, so all variables are stored.
    StoreRecords(records.first(count * header_.Stride()), before, /*allVariables=*/header_.textValues);
  } catch (const std::bad_alloc&) {
    // Some columns may have grown before memory ran out. Cutting them back to the old count keeps
    // all lengths equal; the minimum leaves unloaded columns empty and lets no resize allocate.
    for (ColumnStore& column : columns_) {
      column.floats.resize(std::min(column.floats.size(), before));
      column.doubles.resize(std::min(column.doubles.size(), before));
    }
    return false;
  }
  previousPointCount_ = before;
  header_.pointCount += count;
  IndexSteps(before);
  return true;
}

// A column that is not loaded stays so, unless these are the first points and it is needed.
void CRawData::StoreRecords(std::span<const std::byte> records, std::size_t firstPoint, bool allVariables) {
  // Needs at least one record, since the value size below is found by dividing by this total.
  const std::size_t total = firstPoint + records.size() / header_.Stride();
  if (IsComplex()) {
    complexRecords_.resize(total * VariableCount());
    std::memcpy(static_cast<void*>(&complexRecords_[firstPoint * VariableCount()]), records.data(), records.size());
  }
  for (std::size_t variable = 0; variable < (IsComplex() ? 1 : VariableCount()); ++variable) {
    const bool starts = firstPoint == 0 && (allVariables || variable == 0 || header_.variables[variable].needed);
    // A column begun in the middle would lack its earlier points and yet count as loaded.
    if (!starts && !IsLoaded(variable)) continue;
    const std::span<std::byte> bytes = ResizeColumn(columns_[variable], header_, variable, total);
    // The quotient is the size of one value: 4000 bytes for 1000 points give 4, so point 900
    // starts at byte 3600.
    GatherValues(header_, variable, records, &bytes[firstPoint * (bytes.size() / total)]);
  }
}

void CRawData::IndexSteps(std::size_t fromPoint) {
  const std::span<const double> x = Abscissa();
  ascending_ = IsComplex() || Flags().forward || hasMarkedPoints_;
  if (!ascending_ && !Flags().reverse) {
    // With neither direction flag set, the first value that differs from the start decides: 0, 0,
    // -1 is descending. Equal values, or none, count as ascending.
    const auto firstChange = std::ranges::find_if(x, [&](double value) { return value != x[0]; });
    ascending_ = firstChange == x.end() || *firstChange > x[0];
  }
  if (fromPoint == 0) stepStarts_.clear();
  if (!Flags().stepped) return;
  // The first new point is compared with the last old one, so a step that begins exactly where
  // points were appended is found. Starts are added in ascending order, as the search in
  // StepIndexAt requires.
  for (std::size_t point = std::max<std::size_t>(fromPoint, 1); point < x.size(); ++point) {
    // For 0, 1, 2, 0, 1, 2 the only start recorded is point 3. Equal neighbours start no step.
    if (ascending_ ? x[point] < x[point - 1] : x[point] > x[point - 1]) stepStarts_.push_back(point);
  }
}

std::size_t CRawData::CountSteps() {
  if (!Flags().stepped) return 0;
  if (!IsLoaded(0)) LoadRawTraces();
  return IsLoaded(0) ? stepStarts_.size() + 1 : 0;
}

PointRange CRawData::StepRange(std::size_t step) const {
  // Taking at least 1 before subtracting keeps an empty abscissa from wrapping around; the last
  // point is then 0.
  const std::size_t lastPoint = std::max<std::size_t>(Abscissa().size(), 1) - 1;
  if (step > stepStarts_.size()) return {lastPoint, lastPoint};
  // With 6 points and a start at 3, step 0 is 0 to 2 and step 1 is 3 to 5.
  return {step == 0 ? 0 : stepStarts_[step - 1], step == stepStarts_.size() ? lastPoint : stepStarts_[step] - 1};
}

std::size_t CRawData::StepIndexAt(std::size_t point) const {
  // Counts the starts at or before the point: with a start at 3, point 2 lies in step 0 and point
  // 3 in step 1.
  return std::ranges::upper_bound(stepStarts_, point) - stepStarts_.begin();
}

std::size_t CRawData::FindPoint(PointRange range, double x) const {
  while (range.first < range.last) {
    // Rounds up, so that `first = middle` shortens the range even when two points are left;
    // rounding down would loop forever. The range must lie within one step, where the abscissa
    // runs one way. For 0, 1, 2, 3 and x = 1.5, point 2 is beyond, then point 1 is not, and 1 is
    // returned.
    const std::size_t middle = range.last - (range.last - range.first) / 2;
    if (ascending_ ? AbscissaAt(middle) <= x : AbscissaAt(middle) >= x) {
      range.first = middle;
    } else {
      range.last = middle - 1;
    }
  }
  return range.first;
}

}  // namespace orvane
