// The data set of one raw file. Opening reads the header; the values of a real binary file are read by column, when
// their variable has been marked as needed. One thread uses a data set at a time, unless all of them only read it.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "waveform/rawdata/raw_format.h"

namespace orvane {

// The values of one real variable, as floats or as doubles. Valid until its data set loads, releases or appends.
struct RawColumn {
  std::span<const float> floats;
  std::span<const double> doubles;

  // True when the column is not loaded.
  bool empty() const { return floats.empty() && doubles.empty(); }
  double operator[](std::size_t point) const { return doubles.empty() ? floats[point] : doubles[point]; }
  // Calls `visitor` with the span that holds the values, so that a loop need not ask for their type.
  template <class Visitor>
  auto Visit(Visitor&& visitor) const {
    return doubles.empty() ? visitor(floats) : visitor(doubles);
  }
};

// Holds the values of one variable; at most one of the two is in use.
struct ColumnStore {
  std::vector<float> floats;
  std::vector<double> doubles;
};

// The points from `first` to `last`, both included.
struct PointRange {
  std::size_t first = 0;
  std::size_t last = 0;

  std::size_t Count() const { return last - first + 1; }
  bool operator==(const PointRange&) const = default;
};

struct RawOpenOptions {
  std::int64_t maxPoints = 0;  // 0: all.
  // A run is writing the file. It may hold no point yet, and the point count changes only by AppendPoints.
  bool growing = false;
};

// Receives the text for the status line, now and then during a long read and "" at its end. False aborts the read.
using LoadProgress = std::function<bool(const std::string& statusText)>;

class RawReader;

class CRawData {
 public:
  // Null when the file is missing or refused. `message` receives the reason where the user is to be told one.
  static std::unique_ptr<CRawData> Open(const std::string& path, const RawOpenOptions& options = {},
                                        std::string* message = nullptr);

  const std::string& Path() const { return path_; }
  const RawHeader& Header() const { return header_; }
  const RawFlags& Flags() const { return header_.flags; }
  const std::string& PlotName() const { return header_.plotName; }
  bool IsComplex() const { return header_.flags.complex; }
  bool IsTransient() const { return header_.Analysis() == AnalysisKindOfData::kTran; }
  bool IsNoise() const { return header_.Analysis() == AnalysisKindOfData::kNoise; }
  // In an unstepped transient a negative stored time marks the middle point of a parabola; its time is the magnitude.
  bool HasMarkedPoints() const { return hasMarkedPoints_; }

  std::size_t PointCount() const { return header_.pointCount; }
  // The point count before the last AppendPoints.
  std::size_t PreviousPointCount() const { return previousPointCount_; }

  std::size_t VariableCount() const { return header_.variables.size(); }
  std::span<RawVariable> Variables() { return header_.variables; }
  std::span<const RawVariable> Variables() const { return header_.variables; }
  // By full name, in any letter case.
  std::optional<std::size_t> FindVariable(std::string_view name) const;
  // The rest of the "Backannotation:" line that begins with that name.
  std::optional<std::string_view> FindBackannotation(std::string_view name) const;

  void MarkNeeded(std::size_t variable) { header_.variables[variable].needed = true; }
  void ClearNeeded();
  // Reads the abscissa and every needed variable that is not loaded. `progress` must not change the data set.
  bool LoadRawTraces(const LoadProgress& progress = {});
  bool IsLoading() const { return loading_; }
  // Set once `progress` has aborted a read.
  bool Aborted() const { return aborted_; }
  void ClearAborted() { aborted_ = false; }
  // Frees the columns that are not needed, when memory calls for it or when told to `force` it.
  void ReleaseUnneededColumns(bool force = false);
  // Frees the values of one variable, which LoadRawTraces reads again when it is needed. The abscissa stays.
  void ReleaseColumn(std::size_t variable);
  // Leaves a data set of no points.
  void DiscardValues();
  // Takes over whole records in the binary layout. False when memory ran out.
  bool AppendPoints(std::span<const std::byte> records);
  // Notices that the file has been converted to the Fast Access layout.
  void RescanFlags();

  // The stored abscissae, of complex data too; empty until loaded.
  std::span<const double> Abscissa() const { return columns_[0].doubles; }
  // The abscissa of a point, without its mark.
  double AbscissaAt(std::size_t point) const {
    const double stored = columns_[0].doubles[point];
    return hasMarkedPoints_ && stored < 0 ? -stored : stored;
  }
  // Of real data.
  RawColumn Column(std::size_t variable) const { return {columns_[variable].floats, columns_[variable].doubles}; }
  // Of complex data, which are always loaded.
  std::complex<double> ComplexValue(std::size_t variable, std::size_t point) const {
    return complexRecords_[point * VariableCount() + variable];
  }

  // A step ends where the abscissa turns back. Data that are not flagged as stepped form one step. Apart from
  // CountSteps, these need the abscissa loaded, and cost no more than a binary search.
  bool IsAscending() const { return ascending_; }
  // 0 when the data are not stepped. Loads the abscissa.
  std::size_t CountSteps();
  // Steps count from 0. Beyond the last step: the last point alone.
  PointRange StepRange(std::size_t step) const;
  std::size_t StepIndexAt(std::size_t point) const;
  PointRange StepAround(std::size_t point) const { return StepRange(StepIndexAt(point)); }
  std::size_t StepStart(std::size_t point) const { return StepAround(point).first; }
  std::size_t StepEnd(std::size_t point) const { return StepAround(point).last; }
  // The last point of the range that does not lie beyond x; the first point when all do.
  std::size_t FindPoint(PointRange range, double x) const;

 private:
  CRawData() = default;

  bool ReadAtOnce(RawReader& reader);
  bool ReadTextValues(RawReader& reader);
  bool IsLoaded(std::size_t variable) const { return !Column(variable).empty(); }
  bool ReadMissingColumns(const LoadProgress& progress);
  bool FollowFile(const RawHeader& stored);
  void StoreRecords(std::span<const std::byte> records, std::size_t firstPoint, bool allVariables);
  void IndexSteps(std::size_t fromPoint);

  std::string path_;
  RawOpenOptions options_;
  RawHeader header_;
  std::vector<ColumnStore> columns_;
  std::vector<std::complex<double>> complexRecords_;
  std::vector<std::size_t> stepStarts_;  // The first points of all steps but the first.
  std::size_t previousPointCount_ = 0;
  bool hasMarkedPoints_ = false;
  bool ascending_ = true;
  bool loading_ = false;
  bool aborted_ = false;
};

}  // namespace orvane
