// Writes a raw file: its header, its point records, and the count and offset in the header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/output/output_file.h"
#include "engine/output/plot_request.h"
#include "engine/output/variable_table.h"

namespace orvane {

struct OutputSetup;

// One stage on a point's road to the file. A row holds the values of one record; a complex value takes two places.
class RowSink {
 public:
  virtual ~RowSink() = default;
  virtual void Add(std::span<const double> row) = 0;
  // A row that thinning must keep, as at a corner of a source's waveform.
  virtual void AddCorner(std::span<const double> row) { Add(row); }
  // Passes on all that is held back. The next row has no predecessor.
  virtual void Finish() {}
};

struct RecordFormat {
  bool ascii = false;
  bool complex = false;
  bool doubles = false;  // Else a real record holds floats after its first value.
  size_t columns = 0;

  size_t RowLength() const { return complex ? 2 * columns : columns; }
  size_t BinarySize() const {
    return complex || doubles ? RowLength() * sizeof(double) : sizeof(double) + (columns - 1) * sizeof(float);
  }
};

// Of the stored times of a plot's records, in order: the first record of the stretch from `from` on. A negative time
// marks the middle of a parabola, which never begins the stretch: its whole segment is kept.
size_t FirstRecordFrom(std::span<const double> times, double from);

// The records that the header counts never change, until DropRecordsOfStep or KeepRecordsOfStepFrom.
class RawFileWriter final : public RowSink {
 public:
  // Creates the file and writes the header of a plot whose columns are `leading`, if any, and the variables.
  RawFileWriter(const OutputSetup& setup, const PlotRequest& request, const std::optional<OutputVariable>& leading,
                std::span<const OutputVariable> variables, const RecordFormat& format, bool icCapMode);

  const RecordFormat& Layout() const { return format_; }
  std::int64_t PointCount() const { return pointCount_; }

  void Add(std::span<const double> row) override;
  // Remembers the row's place, for a later Recompress.
  void AddCorner(std::span<const double> row) override;
  // From now on binary records are also appended to `copy`, unless it is null.
  void CopyRecordsTo(std::vector<std::byte>* copy) { copy_ = copy; }
  void SetOffset(double offset) { offset_ = offset; }
  // Brings the file on the disk, and its header, up to date.
  void Publish();

  void BeginStep();
  void DropRecordsOfStep();
  // Keeps only the records of the present step whose times lie from `from` on, moved so that the first is at time 0,
  // and sets `shift` to the time by which they moved. False when the records can't be read back.
  bool KeepRecordsOfStepFrom(double from, double& shift);
  // Thins all binary real records of the file, written unthinned, through `compress`, which passes them on to the
  // sink that it is given; corners stay. False when the records can't be read back.
  bool Recompress(const std::function<std::unique_ptr<RowSink>(RowSink& next)>& compress);
  void Flush() { file_->Flush(); }
  void Close() { file_->Close(); }

 private:
  // Out of the way of the binary records' inline path, which keeps no registers of its own.
  [[gnu::noinline]] void CopyRecord(const std::byte* record);
  void EncodeBinary(std::span<const double> row, std::byte* record) const;
  void DecodeBinary(const std::byte* record, std::span<double> row) const;
  [[gnu::noinline]] void AddAscii(std::span<const double> row);
  void AppendAsciiValue(double value, bool isRealPart, bool isImaginaryPart);
  bool KeepBinaryRecordsFrom(double from, double& shift);
  bool KeepAsciiRecordsFrom(double from, double& shift);

  std::unique_ptr<OutputFile> file_;
  const RecordFormat format_;
  const size_t recordSize_;  // Of a binary record.
  bool icCapMode_;
  std::int64_t pointCountPos_ = 0;
  std::int64_t pointCount_ = 0;
  std::int64_t stepStartPos_ = 0;
  std::int64_t stepStartCount_ = 0;
  std::int64_t dataStartPos_ = 0;
  std::vector<std::int64_t> corners_;  // Indices of the records that were added as corners.
  double offset_ = 0;
  std::vector<std::byte>* copy_ = nullptr;
};

}  // namespace orvane
