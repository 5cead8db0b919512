/*
 * Turns a raw file that stores its values point by point into one that stores them variable by
 * variable, under the same path. ConvertToFastAccess reads the header, turns away the files that
 * RefusalText objects to, and leaves the rest to FastAccessConversion. That class reads a window
 * of records at a time, gathers each variable's values from it and writes them into that
 * variable's stretch of the output, which is committed at the end. FastAccessThread runs the same
 * function on a thread of its own and hands the progress text to the polling thread under a mutex.
 */
#include "waveform/rawdata/fast_access.h"

#include <algorithm>
#include <new>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "waveform/rawdata/column_loader.h"

namespace orvane {
namespace {

// With fewer variables or points than this, a column is about as much to read as the whole file.
constexpr std::size_t kFewestWorthConverting = 3;
// A window that gives each column a write of this size is as fast as any larger one, and takes less memory.
constexpr std::size_t kAmpleWindowPoints = 1 << 16;

constexpr const char* kCanceled = "File Conversion Canceled";

// An empty text lets the conversion go on. Past these checks there are at least three variables
// and three points, so the window and the divisions by the point count can rely on a count above
// zero.
std::string RefusalText(const std::string& path, RawHeaderResult result, const RawHeader& header) {
  if (header.flags.fastAccess) return Format("File %s is already in Fast Access format.", path);
  if (result == RawHeaderResult::kIncomplete || header.pointCount == 0) return "empty file";
  if (result == RawHeaderResult::kBadVariableTable) return "Corrupt format format.";
  if (std::min(header.variables.size(), header.pointCount) < kFewestWorthConverting) {
    return Format("There's no advantage in converting \"%s\" to Fast Access format.", path);
  }
  if (result == RawHeaderResult::kUnknownLayout || header.textValues) {
    return "Only binary files can be converted to Fast Access format.";
  }
  return header.flags.complex ? "Can't convert complex data files to Fast Access format." : "";
}

// Keeps references to its arguments, which must outlive it.
class FastAccessConversion {
 public:
  FastAccessConversion(const std::string& path, const RawReader& reader, const RawHeader& header,
                       const FastAccessOptions& options)
      : path_(path), reader_(reader), header_(header), options_(options), output_(path) {}

  std::string Run() {
    if (!output_.Good()) return Format("Can't create output file \"%s\"", path_);
    if (!Report(Format("Preparing output file for %s  %.1f%% done", path_, 0.0))) return kCanceled;
    const std::size_t stored = reader_.DataSize() / header_.Stride();
    // The division above drops a partial last record: 100 bytes at a stride of 16 hold 6 points,
    // so a header that claims 8 reports 2 missing.
    if (stored < header_.pointCount) return ReadFailure(header_.pointCount - stored);
    if (!AllocateWindow()) return "There isn't enough address space availible to do this conversion.";

    WriteHeader();
    for (std::size_t first = 0; first < header_.pointCount && output_.Good(); first += window_) {
      if (const std::string failure = ConvertWindow(first); !failure.empty()) return failure;
    }
    if (!Report(Format("Renaming %s", path_))) return kCanceled;
    if (!output_.Commit()) return Format("Trouble writing data to \"%s\"\n   Disk Full?  Permission problem?", path_);
    return "";
  }

 private:
  bool Report(const std::string& text) const { return !options_.progress || options_.progress(text); }

  std::string ReadFailure(std::size_t count) const {
    return Format("Trouble reading %d more points from \"%s\"", count, path_);
  }

  bool AllocateWindow() {
    const auto affordable = static_cast<std::size_t>(options_.memoryShare * MachineMemorySize() / header_.Stride());
    const std::size_t largest = std::min(header_.pointCount, kAmpleWindowPoints);
    // When memory runs out, `continue` still halves the window, and halving 1 gives 0, which ends
    // the loop. The column buffer has room for doubles, so it fits floats too.
    for (window_ = std::clamp<std::size_t>(affordable, 1, largest); window_ > 0; window_ /= 2) {
      try {
        records_.resize(window_ * header_.Stride());
        column_.resize(window_ * sizeof(double));
        return true;
      } catch (const std::bad_alloc&) {
        continue;
      }
    }
    return false;
  }

  void WriteHeader() {
    RawHeader converted = header_;
    converted.flags.fastAccess = true;
    const std::string text = FormatRawHeader(converted);
    output_.Write(text);
    // Every column is placed relative to the end of this text, so the header must be written
    // before the first window.
    dataStart_ = text.size();
  }

  std::string ConvertWindow(std::size_t first) {
    const std::size_t count = std::min(window_, header_.pointCount - first);
    const std::span records = std::span(records_).first(count * header_.Stride());
    if (!reader_.ReadData(first * header_.Stride(), records)) return ReadFailure(count);
    const std::size_t variableCount = header_.variables.size();
    for (std::size_t variable = 0; variable < variableCount; ++variable) {
      // Counts a window's points in proportion to its finished variables: with 1000 points, first
      // = 400, count = 400 and variable 2 of 4, this is (400 + 200) / 1000, or 60%.
      const double percent = 100.0 * (first + count * variable / variableCount) / header_.pointCount;
      if (!Report(Format("Converting %s  %.1f%% done (Window=%u)", path_, percent, window_))) return kCanceled;
      const std::size_t size = header_.ValueSize(variable);
      GatherValues(header_, variable, records, column_.data());
      // A variable's column begins at its offset within a record times the point count. With
      // offset 12, 1000 points, 4-byte values and first = 400, that is 12000 + 1600 bytes behind
      // the header.
      output_.Seek(dataStart_ + header_.ValueOffset(variable) * header_.pointCount + first * size);
      output_.Write(column_.data(), count * size);
    }
    return "";
  }

  const std::string& path_;
  const RawReader& reader_;
  const RawHeader& header_;
  const FastAccessOptions& options_;
  SafeFileWriter output_;
  std::size_t dataStart_ = 0;
  std::size_t window_ = 0;  // The records that are read at once.
  std::vector<std::byte> records_;
  std::vector<std::byte> column_;
};

}  // namespace

std::string ConvertToFastAccess(const std::string& path, const FastAccessOptions& options) {
  // What a killed conversion left goes, whether or not this one comes to write.
  RemoveAbandonedTemporaries(StripFileName(path));
  RawReader reader(path);
  if (!reader.IsOpen()) return Format("Can't open input file \"%s\"", path);
  RawHeader header;
  const RawHeaderResult result = reader.ParseRawHeader(header);
  if (std::string refusal = RefusalText(path, result, header); !refusal.empty()) return refusal;
  return FastAccessConversion(path, reader, header, options).Run();
}

FastAccessThread::FastAccessThread(std::string path, double memoryShare)
    : thread_([this, path = std::move(path), memoryShare](std::stop_token stop) {
        const auto progress = [&](const std::string& text) {
          const std::scoped_lock lock(mutex_);
          progressText_ = text;
          return !stop.stop_requested();
        };
        // The message is stored before the atomic flag is set, so a thread that sees Finished()
        // can read it without the lock.
        message_ = ConvertToFastAccess(path, {memoryShare, progress});
        finished_ = true;
      }) {}

std::string FastAccessThread::ProgressText() const {
  const std::scoped_lock lock(mutex_);
  return finished_ ? "done" : progressText_;
}

}  // namespace orvane
