/*
 * Reads a raw file in two ways over one open handle: header and text values as lines from the
 * buffered stream, binary values by position from its descriptor. ParseRawHeader has to come
 * first, since it finds where the data starts and how large the file is, and leaves the stream at
 * the first value. After it, ReadData may be called for any offset, while ReadTextPoint goes on
 * from the stream and must be called for the points in turn. Lines pass through one shared buffer,
 * so a view of a line lasts until the next one is read.
 */
#include "waveform/rawdata/raw_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"

namespace orvane {
namespace {

// Bounds the memory that a file without line ends can take.
constexpr size_t kLongestLine = 1 << 20;

struct HeaderExtras {
  size_t variableCount = 0;
  bool icCap = false;
};

// Text that is no number and a negative count both give 0.
size_t ParseCount(std::string_view text) { return std::max(0LL, ParseInt64(text).value_or(0)); }

// Expects the keyword in lower case. An unknown keyword is passed over, a repeated one replaces
// the earlier value, and backannotations add up.
void ApplyHeaderLine(const std::string& keyword, std::string_view value, RawHeader& header, HeaderExtras& extras) {
  if (keyword == "title") header.title = value;
  if (keyword == "date") header.date = value;
  if (keyword == "plotname") header.plotName = value;
  if (keyword == "output") header.output = value;
  if (keyword == "output reference") header.outputReference = value;
  if (keyword == "flags") header.flags = ParseRawFlags(value);
  if (keyword == "no. variables") extras.variableCount = ParseCount(value);
  if (keyword == "no. points") header.pointCount = ParseCount(value);
  if (keyword == "offset") header.offset = ParseDecimal(value);
  if (keyword == "command") extras.icCap = value.find(kIcCapMarker) != kNotFound;
  if (keyword == "baudrate") header.baudRate = ParseDecimal(value);
  if (keyword == "eye diagram delay") header.eyeDiagramDelay = ParseDecimal(value);
  if (keyword == "backannotation") header.backannotations.emplace_back(value);
}

bool TakeIndex(std::string_view& line, size_t expected) {
  // A token that is no number yields an empty optional, which equals no index. The token is
  // consumed in either case.
  return ParseInt64(NextToken(line)) == static_cast<long long>(expected);
}

}  // namespace

std::size_t MachineMemorySize() { return sysconf(_SC_PHYS_PAGES) * sysconf(_SC_PAGESIZE); }

RawReader::RawReader(const std::string& path) : file_(OpenFileExpanded(path, "rb")) {}

bool RawReader::ReadRawLine() {
  for (int c = 0; c != EOF;) {
    line_.clear();
    while ((c = getc_unlocked(file_.get())) != EOF && c != '\n' && c != '\r') {
      // The rest of an overlong line is still read, but dropped, so that the next line starts in
      // the right place.
      if (line_.size() < kLongestLine) line_ += static_cast<char>(c);
    }
    // A carriage return ends a line with or without a line feed. Any other character after it
    // belongs to what follows, perhaps the first binary value, and goes back.
    if (c == '\r' && (c = getc_unlocked(file_.get())) != '\n') std::ungetc(c, file_.get());
    TrimInPlace(line_);
    if (!line_.empty()) return true;
  }
  return false;
}

std::string_view RawReader::ReadHeaderLine() {
  // At the end of the file the line is empty, which callers see as a missing colon or index.
  if (ReadRawLine()) line_ = DecodeText(std::move(line_)).text;
  return line_;
}

RawHeaderResult RawReader::ParseRawHeader(RawHeader& header) {
  HeaderExtras extras;
  for (std::string keyword; keyword != "variables";) {
    const std::string_view line = ReadHeaderLine();
    const size_t colon = line.find(':');
    if (colon == kNotFound) return RawHeaderResult::kIncomplete;
    keyword = ToLower(line.substr(0, colon));
    ApplyHeaderLine(keyword, TrimLeft(line.substr(colon + 1)), header, extras);
  }
  // Done after the loop, because a "Flags:" line replaces all flags and may come before or after
  // "Command:".
  header.flags.doubles |= extras.icCap;
  if (extras.variableCount == 0) return RawHeaderResult::kIncomplete;

  // The table grows by lines that are really there; a huge count reserves no memory. The index
  // must equal the number of variables so far, so the header has to come in with none.
  while (header.variables.size() < extras.variableCount) {
    std::string_view line = ReadHeaderLine();
    if (!TakeIndex(line, header.variables.size()) || IsBlank(line)) return RawHeaderResult::kBadVariableTable;
    const std::string_view name = NextToken(line);
    header.variables.push_back(MakeRawVariable(name, NextToken(line)));
  }

  if (!ReadRawLine()) return RawHeaderResult::kIncomplete;
  header.textValues = EqualsNoCase(line_, "Values:");
  if (!header.textValues && !EqualsNoCase(line_, "Binary:")) return RawHeaderResult::kUnknownLayout;
  // The size is taken after the header, so that in a growing file it covers all the points that the header counts.
  struct stat status = {};
  fileSize_ = fstat(fileno(file_.get()), &status) == 0 ? status.st_size : 0;
  // The position of the stream, not of the descriptor, which is further on by what the stream has
  // buffered.
  dataStart_ = ftello(file_.get());
  return RawHeaderResult::kAccepted;
}

bool RawReader::ReadData(std::uint64_t offset, std::span<std::byte> bytes) const {
  while (!bytes.empty()) {
    // pread may return fewer bytes than asked for, hence the loop, and does not move the position
    // that the stream reads from.
    const ssize_t got = pread(fileno(file_.get()), bytes.data(), bytes.size(), dataStart_ + offset);
    if (got <= 0) return false;
    bytes = bytes.subspan(got);
    offset += got;
  }
  return true;
}

bool RawReader::ReadTextPoint(std::size_t point, bool complex, std::span<double> numbers) {
  std::string_view line;
  for (size_t index = 0; index < numbers.size(); ++index) {
    // Real data has one number on a line. Complex data has two, so with two variables the indexes
    // 0 and 2 read a line and 1 and 3 take the rest of it.
    if (!complex || index % 2 == 0) {
      if (!ReadRawLine()) return false;
      line = line_;
    }
    // The first line of each point begins with the point's number; one out of turn ends the
    // reading.
    if (index == 0 && !TakeIndex(line, point)) return false;
    numbers[index] = ParseStoredNumber(NextGroupedToken(line));
  }
  return true;
}

}  // namespace orvane
