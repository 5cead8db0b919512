/*
 * Builds a plot's header, appends a binary or ASCII record for each row, and later rewrites the
 * point count in place. The constructor notes where the count field and the first record lie, and
 * later rewriting relies on those places. BeginStep marks where a step starts, so that its records
 * can be dropped, or cut to their later part and moved in time. Recompress reads unthinned records
 * back, sends them through a compressor and writes the result over them. Both the cut and the
 * recompression compare what the file holds with pointCount_ before they change it.
 */
#include "engine/output/raw_file_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

#include "engine/common/fatal_error.h"
#include "engine/output/run_output.h"
#include "foundation/clock.h"
#include "foundation/encoding.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {
namespace {

// The newline ends the line of the variable count, and keeps the search for this label from
// matching the same words inside a title.
constexpr std::string_view kPointCountLabel = "\nNo. Points: ";
constexpr int kAsciiDecimals = 15;

// The "½" of the noise name is not ASCII, so a noise header takes the constructor's encoding path.
std::string_view PlotName(PlotKind kind, bool icCapMode) {
  switch (kind) {
    case PlotKind::kOperatingPoint: return "Operating Point";
    case PlotKind::kDcSweep: return "DC transfer characteristic";
    case PlotKind::kAc: return icCapMode ? "acan" : "AC Analysis";
    case PlotKind::kTransient: return "Transient Analysis";
    case PlotKind::kNoise: return "Noise Spectral Density - (V/Hz½ or A/Hz½)";
    case PlotKind::kTransferFunction: return "Transfer Function";
  }
  return {};
}

// Each word brings its own leading space, as the header puts the result right behind "Flags:". A
// real forward plot in doubles with plotwinsize 0 gives " real double forward nocompression".
std::string FlagWords(const PlotRequest& request, const RecordFormat& format, bool icCapMode) {
  std::string words = format.complex ? " complex" : " real";
  if (icCapMode) return words;
  if (format.doubles) words += " double";
  if (request.direction == PlotDirection::kForward) words += " forward";
  if (request.direction == PlotDirection::kReverse) words += " reverse";
  if (request.scale == PlotScale::kLinear) words += " linear";
  if (request.scale == PlotScale::kLog) words += " log";
  if (request.options.plotwinsize == 0) words += " nocompression";
  if (request.step || request.nestedSweep) words += " stepped";
  return words;
}

std::string CommandText(const OutputSetup& setup, bool icCapMode) {
  if (icCapMode) return std::string(kIcCapMarker);
  return std::string(kRawCommandText) + (setup.extendedPrecision ? " -- Alternate Solver" : "");
}

// The header up to the list of its variables.
std::string HeaderStart(const OutputSetup& setup, const PlotRequest& request, const RecordFormat& format,
                        bool icCapMode) {
  std::string text =
      Format("Title: %s\nDate: %s\nPlotname: %s\n", setup.title, GetDateString(), PlotName(request.kind, icCapMode));
  if (!request.noiseOutput.empty()) text += Format("Output: %s\n", request.noiseOutput);
  if (!request.noiseOutputReference.empty()) text += Format("Output Reference: %s\n", request.noiseOutputReference);
  text += Format("Flags:%s\nNo. Variables: %zu", FlagWords(request, format, icCapMode), format.columns);
  // The zero count and offset only hold the place that Publish overwrites.
  text +=
      Format("%s%s\nCommand: %s\n", kPointCountLabel, FormatPointCount(0, 0, icCapMode), CommandText(setup, icCapMode));
  if (request.options.baudrate != 0) {
    text += Format("Baudrate: %g\nEye Diagram delay: %g\n", request.options.baudrate, request.options.delay);
  }
  for (const auto& [name, annotation] : setup.backAnnotations)
    text += Format("Backannotation: %s %s\n", name, annotation);
  return text += "Variables:\n";
}

// "\t<index>\t<name>\t<type>\n", written at once: a circuit may have a million of them.
class VariableLine {
 public:
  VariableLine(size_t index, const OutputVariable& variable)
      : digits_(std::to_chars(std::begin(number_), std::end(number_), index).ptr - number_), variable_(variable) {}

  // The 4 stands for three tabs and the newline. It must match what WriteTo puts out, as the
  // callers reserve exactly this many bytes: index 0 with name "time" and type "time" takes 1 + 4
  // + 4 + 4 = 13.
  size_t Size() const { return digits_ + variable_.name.size() + variable_.type.size() + 4; }
  void WriteTo(char* out) const {
    *out++ = '\t';
    out = std::copy_n(number_, digits_, out);
    *out++ = '\t';
    out = Put(variable_.name, out);
    *out++ = '\t';
    out = Put(variable_.type, out);
    *out = '\n';
  }

 private:
  // Between plain pointers, which become the library's block copies.
  static char* Put(std::string_view text, char* out) { return std::copy_n(text.data(), text.size(), out); }

  // Holds the 20 digits of the largest 64-bit index, so to_chars can't run out of room. It must
  // stay declared before digits_, whose initializer fills it.
  char number_[24];
  size_t digits_;
  const OutputVariable& variable_;
};

// A middle time keeps its sign, and its magnitude moves with the others.
double MovedTime(double time, double shift) { return time < 0 ? time + shift : time - shift; }

}  // namespace

RawFileWriter::RawFileWriter(const OutputSetup& setup, const PlotRequest& request,
                             const std::optional<OutputVariable>& leading, std::span<const OutputVariable> variables,
                             const RecordFormat& format, bool icCapMode)
    : file_(OutputFile::Create(setup.rawPath)),
      format_(format),
      recordSize_(format.BinarySize()),
      icCapMode_(icCapMode) {
  // The code below uses file_ without a check, so it relies on this call not returning.
  if (!file_) FatalError("Could not open file \"%s\" for output", setup.rawPath);
  // Numbers the columns in the order in which a row holds their values: with a leading variable,
  // the first of `variables` has index 1, else 0.
  const auto eachColumn = [&](auto&& visit) {
    size_t index = 0;
    if (leading) visit(index++, *leading);
    for (const OutputVariable& variable : variables) visit(index++, variable);
  };
  const std::string_view end = format.ascii ? "Values:\n" : "Binary:\n";
  std::string text = HeaderStart(setup, request, format, icCapMode);
  bool ascii = IsAllAscii(text);
  // The columns share a few type words, each of which is checked once in a run of them.
  std::string_view checkedType;
  eachColumn([&](size_t, const OutputVariable& column) {
    // Compares addresses, not characters. The same word at another address is merely checked
    // again, and a type that failed has already made `ascii` false for good.
    const bool checked = column.type.data() == checkedType.data() && column.type.size() == checkedType.size();
    ascii = ascii && IsAllAscii(column.name) && (checked || IsAllAscii(column.type));
    checkedType = column.type;
  });
  if (ascii) {
    // A circuit may have a million variables: their lines go to the file as they are made.
    pointCountPos_ = text.find(kPointCountLabel) + kPointCountLabel.size();
    // This is the first text in the file, so a position within it is also a position in the file.
    file_->Append(text);
    eachColumn([&](size_t index, const OutputVariable& column) {
      const VariableLine line(index, column);
      line.WriteTo(reinterpret_cast<char*>(file_->Extend(line.Size())));
    });
    file_->Append(end);
  } else {
    eachColumn([&](size_t index, const OutputVariable& column) {
      const VariableLine line(index, column);
      // Grows the text by one line, which is then written into the new tail.
      text.resize(text.size() + line.Size());
      line.WriteTo(text.data() + text.size() - line.Size());
    });
    const std::string header = EncodeText(text += end);
    // The search runs over the encoded bytes, as encoding can change the length of the title or
    // plot name that stands before the count.
    pointCountPos_ = header.find(kPointCountLabel) + kPointCountLabel.size();
    file_->Append(header);
  }
  dataStartPos_ = file_->Size();
}

void RawFileWriter::AddCorner(std::span<const double> row) {
  // The index is taken before Add raises the count, so the first record has index 0. The indices
  // ascend, which Recompress relies on.
  corners_.push_back(pointCount_);
  Add(row);
}

// With the encoding inline, as it is done for every row.
[[gnu::flatten]] void RawFileWriter::Add(std::span<const double> row) {
  if (format_.ascii) [[unlikely]] {
    AddAscii(row);
  } else {
    std::byte* const record = file_->Extend(recordSize_);
    EncodeBinary(row, record);
    if (copy_) [[unlikely]]
      CopyRecord(record);
  }
  // Comes after the writing, because AddAscii uses the old count as the index of its record.
  ++pointCount_;
}

void RawFileWriter::CopyRecord(const std::byte* record) { copy_->insert(copy_->end(), record, record + recordSize_); }

void RawFileWriter::EncodeBinary(std::span<const double> row, std::byte* record) const {
  // Equal sizes mean that every value is stored as a double: a complex plot, one in doubles, or a
  // single column. Three real columns with floats take 8 + 2 * 4 = 16 bytes against 24 in the row,
  // and go on below.
  if (recordSize_ == row.size_bytes()) {
    std::memcpy(record, row.data(), row.size_bytes());
    return;
  }
  std::memcpy(record, row.data(), sizeof(double));
  for (size_t i = 1; i < row.size(); ++i) {
    const auto value = static_cast<float>(row[i]);
    // The floats follow the first double without a gap: value 1 lies at byte 8, value 2 at byte
    // 12.
    std::memcpy(record + sizeof(double) + (i - 1) * sizeof value, &value, sizeof value);
  }
}

// Reverses EncodeBinary. A finite float widened here narrows to the same float again, so a record
// that thinning keeps unchanged loses nothing more.
void RawFileWriter::DecodeBinary(const std::byte* record, std::span<double> row) const {
  if (recordSize_ == row.size_bytes()) {
    std::memcpy(row.data(), record, row.size_bytes());
    return;
  }
  std::memcpy(row.data(), record, sizeof(double));
  for (size_t i = 1; i < row.size(); ++i) {
    float value;
    std::memcpy(&value, record + sizeof(double) + (i - 1) * sizeof value, sizeof value);
    row[i] = value;
  }
}

void RawFileWriter::AddAscii(std::span<const double> row) {
  // The first value adds a tab of its own, so two tabs part the index from the time.
  // KeepAsciiRecordsFrom searches for that pair.
  file_->Append(std::to_string(pointCount_) + '\t');
  for (size_t i = 0; i < row.size(); ++i) {
    // A complex row alternates real and imaginary parts. The pair shares one line, as
    // "real,imaginary" behind a single tab.
    const bool isRealPart = format_.complex && i % 2 == 0;
    AppendAsciiValue(row[i], isRealPart, format_.complex && !isRealPart);
  }
}

void RawFileWriter::AppendAsciiValue(double value, bool isRealPart, bool isImaginaryPart) {
  // The longest number, such as -1.234567890123456e-308, has 23 characters; with its tab and
  // separator it takes 25.
  char text[32];
  char* end = text;
  if (!isImaginaryPart) *end++ = '\t';
  end = std::to_chars(end, std::end(text) - 1, value, std::chars_format::scientific, kAsciiDecimals).ptr;
  *end++ = isRealPart ? ',' : '\n';
  file_->Append({text, end});
}

// Called once records are appended, or before they are cut off, so that the header doesn't count
// more than was written.
void RawFileWriter::Publish() { file_->Overwrite(pointCountPos_, FormatPointCount(pointCount_, offset_, icCapMode_)); }

// Must come before the first record of a step. Until then stepStartPos_ is 0, and dropping the
// step would cut off the header as well.
void RawFileWriter::BeginStep() {
  stepStartPos_ = file_->Size();
  stepStartCount_ = pointCount_;
}

void RawFileWriter::DropRecordsOfStep() {
  // The count goes first, so that the header never promises more than the file holds.
  pointCount_ = stepStartCount_;
  Publish();
  file_->Truncate(stepStartPos_);
  std::erase_if(corners_, [&](std::int64_t corner) { return corner >= stepStartCount_; });
}

bool RawFileWriter::KeepRecordsOfStepFrom(double from, double& shift) {
  // A shift of 0 with a true result tells the caller that no time was moved.
  shift = 0;
  if (pointCount_ == stepStartCount_) return true;
  return format_.ascii ? KeepAsciiRecordsFrom(from, shift) : KeepBinaryRecordsFrom(from, shift);
}

bool RawFileWriter::KeepBinaryRecordsFrom(double from, double& shift) {
  const size_t size = format_.BinarySize();
  const auto count = static_cast<size_t>(pointCount_ - stepStartCount_);
  std::vector<std::byte> records(count * size);
  // Nothing has been changed yet, so a false result leaves the file and the count as they were.
  if (file_->Size() - stepStartPos_ != std::ssize(records) || !file_->Read(stepStartPos_, records)) return false;
  std::vector<double> times(count);
  // The time is a double at the start of the record in both binary layouts.
  for (size_t i = 0; i < count; ++i) std::memcpy(&times[i], &records[i * size], sizeof(double));
  const size_t first = FirstRecordFrom(times, from);
  if (first == 0) return true;
  shift = times[first];
  for (size_t i = first; i < count; ++i) {
    // With a shift of 2 us, a time of 5 us becomes 3 us, and a middle stored as -4 us becomes -2
    // us.
    const double moved = MovedTime(times[i], shift);
    std::memcpy(&records[i * size], &moved, sizeof(double));
  }
  const auto kept = std::span(records).subspan(first * size);
  // A copy, because DropRecordsOfStep erases the corners of this step.
  std::vector<std::int64_t> corners = corners_;
  DropRecordsOfStep();
  for (const std::int64_t corner : corners) {
    // For a step that starts at record 100 and loses its first 3, corner 105 becomes 102 and
    // corner 101 is gone.
    if (corner >= stepStartCount_ + static_cast<std::int64_t>(first)) corners_.push_back(corner - first);
  }
  file_->Append({reinterpret_cast<const char*>(kept.data()), kept.size()});
  pointCount_ = stepStartCount_ + static_cast<std::int64_t>(count - first);
  Publish();
  return true;
}

namespace {

constexpr size_t kRecompressedBytes = 16 << 20;  // Read at a time.

// Holds the thinned rows.
class RowCollector final : public RowSink {
 public:
  void Add(std::span<const double> row) override { rows.emplace_back(row.begin(), row.end()); }
  std::vector<std::vector<double>> rows;
};

}  // namespace

bool RawFileWriter::Recompress(const std::function<std::unique_ptr<RowSink>(RowSink& next)>& compress) {
  // ASCII and complex files stay as they are, and so do fewer than three points, which have little
  // between their ends to thin.
  if (format_.ascii || format_.complex || pointCount_ < 3) return true;
  const size_t size = format_.BinarySize();
  const auto count = static_cast<size_t>(pointCount_);
  if (file_->Size() - dataStartPos_ != static_cast<std::int64_t>(count * size)) return false;

  // Thinned records never outrun those read, so they overwrite the file behind the reading, a stretch at a time.
  RowCollector kept;
  // The compressor passes its rows to `kept`, which is declared first and so outlives it.
  const std::unique_ptr<RowSink> compressor = compress(kept);
  std::int64_t written = 0;
  std::vector<std::byte> bytes;
  const auto writeKept = [&] {
    bytes.resize(kept.rows.size() * size);
    for (size_t i = 0; i < kept.rows.size(); ++i) EncodeBinary(kept.rows[i], &bytes[i * size]);
    file_->Overwrite(dataStartPos_ + written * static_cast<std::int64_t>(size),
                     {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    written += std::ssize(kept.rows);
    kept.rows.clear();
  };
  // Counted in records: 16-byte records are read 1048576 at a time, and a record above 16 MiB
  // still goes alone.
  const size_t stretch = std::max<size_t>(kRecompressedBytes / size, 1);
  std::vector<std::byte> records;
  std::vector<double> row(format_.columns);
  // Moves forward only, side by side with the record index, as corners_ is in ascending order.
  auto corner = corners_.begin();
  bool readable = true;
  for (size_t first = 0; first < count && readable; first += stretch) {
    records.resize(std::min(stretch, count - first) * size);
    readable = file_->Read(dataStartPos_ + static_cast<std::int64_t>(first * size), records);
    for (size_t i = 0; readable && i < records.size() / size; ++i) {
      DecodeBinary(&records[i * size], row);
      const auto index = static_cast<std::int64_t>(first + i);
      while (corner != corners_.end() && *corner < index) ++corner;
      corner != corners_.end() && *corner == index ? compressor->AddCorner(row) : compressor->Add(row);
    }
    // The stretch is already in memory, so writing over its place in the file loses no row.
    if (readable) writeKept();
  }
  // What could not be read is lost; the file keeps what was thinned before it.
  if (readable) compressor->Finish();
  // Writes the rows that Finish released. After a failed read nothing has been collected, and this
  // adds no record.
  writeKept();

  pointCount_ = written;
  Publish();
  file_->Truncate(dataStartPos_ + written * static_cast<std::int64_t>(size));
  // The old indices no longer fit the thinned records. The step marks move to the end, so a later
  // drop removes none of these.
  corners_.clear();
  stepStartPos_ = file_->Size();
  stepStartCount_ = pointCount_;
  return readable;
}

// A record of a real plot is a line of its index and time, and a line that begins with a tab for each further value.
bool RawFileWriter::KeepAsciiRecordsFrom(double from, double& shift) {
  std::string text(file_->Size() - stepStartPos_, '\0');
  if (!file_->Read(stepStartPos_, std::as_writable_bytes(std::span(text)))) return false;
  std::vector<size_t> starts;
  std::vector<double> times;
  for (size_t line = 0; line < text.size();) {
    const size_t lineEnd = text.find('\n', line);
    if (lineEnd == std::string::npos) return false;
    if (text[line] != '\t') {
      const size_t value = text.find("\t\t", line);
      double time = 0;
      // A missing pair of tabs gives npos, which is also above lineEnd. A pair found only in a
      // later line is refused the same way.
      if (value > lineEnd || std::from_chars(&text[value + 2], &text[lineEnd], time).ec != std::errc{}) return false;
      starts.push_back(line);
      times.push_back(time);
    }
    line = lineEnd + 1;
  }
  if (std::ssize(starts) != pointCount_ - stepStartCount_) return false;
  const size_t first = FirstRecordFrom(times, from);
  if (first == 0) return true;
  shift = times[first];
  // Views the text in memory, so the records remain at hand after the file is truncated.
  const std::string_view all(text);
  // The step's corners are not put back as in the binary case: Recompress leaves ASCII files
  // alone.
  DropRecordsOfStep();
  for (size_t i = first; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    const std::string_view record = all.substr(starts[i], end - starts[i]);
    const size_t firstLineEnd = record.find('\n') + 1;
    // DropRecordsOfStep has set the count back to the start of the step, so the kept records are
    // numbered on from there.
    file_->Append(std::to_string(pointCount_++) + '\t');
    AppendAsciiValue(MovedTime(times[i], shift), false, false);
    // The lines after the first hold no time, and are copied as they stand.
    file_->Append(record.substr(firstLineEnd));
  }
  Publish();
  return true;
}

// Searches from the end and stops at the last time below `from`. With times 0, 1, -2, 3 and `from`
// 2, it stops at the middle -2 and steps back to 1, where that segment begins.
size_t FirstRecordFrom(std::span<const double> times, double from) {
  size_t first = times.size();
  while (first > 0 && std::abs(times[first - 1]) >= from) --first;
  // Neither can begin the stretch: a middle, whose segment then starts a little earlier, or nothing at all.
  if (first > 0 && first < times.size() && times[first] < 0) --first;
  // When all times lie before `from`, the last record is kept; an empty list gives 0.
  if (first == times.size() && first > 0) --first;
  return first;
}

}  // namespace orvane
