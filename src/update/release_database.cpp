/*
 * Scans a folder into a sorted list of records, writes that list as text and reads it back, and
 * compares two lists to find what has to be fetched. BuildReleaseList scans, sorts and then, if
 * asked, compresses. The compressed sizes must be set before the list is formatted, since they
 * decide both the download total and whether a file's URL ends in ".gz". Record paths carry
 * backslashes, which LocalPathOfRecord and JoinUrl turn into disk paths and URLs. The checksum
 * arithmetic and the column order are shared by whoever writes a list and whoever compares with
 * it, so neither can change on one side alone.
 */
#include "update/release_database.h"

#include <sodium.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <filesystem>
#include <set>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/gzip.h"
#include "foundation/library_cipher.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace fs = std::filesystem;
namespace {

// The length shapes the result, because the even and odd split and the four-byte words start
// afresh at each block. A full block holds 2047 words and three bytes over, and the byte at offset
// 8191 counts as even again. Another length would change pairCrc and xorFold of longer files.
constexpr size_t kChecksumBlock = 8191;
constexpr std::string_view kMakersNotice = "# Orvane release: the files of an installation with their checksums.";
constexpr std::string_view kOrderedNotice = "# Orvane release %d: the files of an installation with their checksums.";
constexpr std::string_view kOrderPrefix = "# Orvane release ";

// The nibble tables of the CRC-16 with the reflected polynomial 0xA001, but for the last entry of the high table,
// which the stored databases have as 0x4600.
constexpr std::array<uint16_t, 16> kLowNibble = {0x0000, 0xC0C1, 0xC181, 0x0140, 0xC301, 0x03C0, 0x0280, 0xC241,
                                                 0xC601, 0x06C0, 0x0780, 0xC741, 0x0500, 0xC5C1, 0xC481, 0x0440};
constexpr std::array<uint16_t, 16> kHighNibble = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                                  0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4600};

// The entries ".log" and ".gz" keep the list itself and the compressed copies beside the files out
// of a later scan. Case is ignored and only the last extension counts: "a.txt.gz" is left out,
// "a.gz.txt" is not.
constexpr std::string_view kExcludedExtensions[] = {
    ".raw", ".net", ".log", ".gid", ".isu", ".inf", ".gz",  ".fft", ".imp", ".ncb", ".ini", ".Z",  ".tab",
    ".idb", ".out", ".rc2", ".ico", ".aps", ".bmp", ".obj", ".cur", ".c",   ".h",   ".cpp", ".clw", ".dsp",
    ".dsw", ".mak", ".rc",  ".reg", ".xg",  ".plg", ".opt", ".pch", ".pdb", ".ilk", ".xrf"};

// Takes a whole byte through two lookups, one for each half of its XOR with the CRC's low byte.
// Starting from 0, byte 0x01 gives 0xC0C1 and byte 0x10 gives 0xCC01.
uint16_t UpdateCrc(uint16_t crc, uint8_t byte) {
  const unsigned x = (crc ^ byte) & 0xFF;
  return static_cast<uint16_t>((crc >> 8) ^ kLowNibble[x & 15] ^ kHighNibble[x >> 4]);
}

// Sums content over successive calls of Block. The CRCs, the rotation and the sums carry on from
// block to block, but byte parity and word alignment do not, so the same bytes cut differently can
// give other results.
class ChecksumAccumulator {
 public:
  void Block(std::string_view block) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(block.data());
    const size_t n = block.size();
    int32_t word = 0;
    for (size_t i = 0; i < n; ++i) {
      const uint8_t byte = bytes[i];
      if (i % 2 == 0) {
        even_ = UpdateCrc(even_, byte);
      } else {
        odd_ = UpdateCrc(odd_, byte);
      }
      // The step comes before the use: the first byte is rotated by 1, the 31st by 31 and the 32nd
      // by 0.
      rotation_ = (rotation_ + 1) % 32;
      sums_.rotatingSum += std::rotl(static_cast<uint32_t>(byte), static_cast<int>(rotation_));
    }
    const size_t words = n / 4;
    for (size_t i = 0; i < words; ++i) {
      const uint32_t little = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
                              static_cast<uint32_t>(bytes[4 * i + 3]) << 24;
      word ^= static_cast<int32_t>(little);
    }
    for (size_t i = 4 * words; i < n; ++i) word ^= static_cast<int8_t>(bytes[i]);  // Sign-extended.
    // The word is signed, so the shifts copy its sign bit down: 0x80000000 folds to 0x7F807F80,
    // where an unsigned word would give 0x80808080 and match no stored list.
    sums_.xorFold ^= static_cast<uint32_t>(word ^ (word >> 8) ^ (word >> 16) ^ (word >> 24));
    crc_ = crc32(crc_, bytes, static_cast<uInt>(n));
    sums_.size += static_cast<int64_t>(n);
  }

  Checksums Result() const {
    Checksums result = sums_;
    result.pairCrc = static_cast<uint32_t>(even_) << 16 | odd_;
    result.crc32 = static_cast<uint32_t>(crc_);
    return result;
  }

 private:
  Checksums sums_;
  uint16_t even_ = 0;
  uint16_t odd_ = 0;
  unsigned rotation_ = 0;
  uLong crc_ = crc32(0, nullptr, 0);
};

// Folds A to Z only, so that '_' sorts before the letters.
bool PathLess(const ReleaseRecord& a, const ReleaseRecord& b) {
  return std::ranges::lexicographical_compare(a.path, b.path, [](char x, char y) {
    return static_cast<unsigned char>(ToLower(x)) < static_cast<unsigned char>(ToLower(y));
  });
}

// Asks on behalf of the user who runs the scan, not from the mode bits alone: for root, a file
// without write permission normally still counts as writable.
bool IsReadOnlyFile(const fs::path& path) { return access(path.c_str(), W_OK) != 0; }

// A name that a record's path can carry as one of its parts. Hidden names are no files of a release: the update
// keeps its own work under such.
bool IsRecordName(std::string_view name) {
  const bool isControl = std::ranges::any_of(name, [](char c) { return static_cast<unsigned char>(c) < ' '; });
  // Refusing a leading dot also rules out "." and "..", and refusing separators rules out two
  // parts in one. LocalPathOfRecord relies on both to keep a record inside its folder.
  return !name.empty() && !name.starts_with('.') && name.find_first_of("\\/:") == std::string_view::npos && !isControl;
}

// Gathers records in the order in which the file system yields them, which is unspecified, so
// BuildReleaseList sorts them afterwards. The options are held by reference and must outlive the
// scanner.
class TreeScanner {
 public:
  TreeScanner(const fs::path& root, const ScanOptions& options) : root_(root), options_(options) {}

  void Scan(const fs::path& folder) {
    std::error_code error;
    if (!seen_.insert(fs::canonical(folder, error)).second || error) return;  // A link that leads back.
    // A release made before this one and killed may have left a compressed file half made here.
    RemoveAbandonedTemporaries(folder.string());
    // The folder is read to its end before an entry is handled, so no directory stays open while
    // the scan descends.
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) entries.push_back(entry);
    for (const fs::directory_entry& entry : entries) {
      if (options_.canceled && options_.canceled()) return;
      const std::string name = entry.path().filename();
      // A name that no record can carry would make a list that no installation takes.
      if (!IsRecordName(name)) continue;
      // A link leads out of the tree, or to what the tree holds anyway: it is no part of the release.
      const fs::file_status own = entry.symlink_status(error);
      if (error || fs::is_symlink(own)) continue;
      if (fs::is_directory(own)) {
        Scan(entry.path());
      } else if (fs::is_regular_file(own) && !IsExcludedFileName(name)) {
        Take(entry.path());
      }
    }
  }

  ReleaseList list;

 private:
  void Take(const fs::path& path) {
    const std::optional<std::string> content = ReadFileBytes(path);
    if (!content || content->empty()) return;
    const std::string relative = fs::path(path).lexically_relative(root_).generic_string();
    const Checksums sums = ComputeFileChecksums(relative, *content, options_.libraryKey);
    if (options_.status) options_.status(Format("Found %d files\n   %s", list.size(), path.string()));
    list.push_back({.path = RecordPathOf(relative),
                    .flags = IsReadOnlyFile(path) ? kReadOnlyFlag : 0,
                    .size = sums.size,
                    .pairCrc = sums.pairCrc,
                    .xorFold = sums.xorFold,
                    .rotatingSum = sums.rotatingSum,
                    .crc32 = sums.crc32});
  }

  fs::path root_;
  const ScanOptions& options_;
  std::set<fs::path> seen_;
};

}  // namespace

// The list's paths must be ones that LocalPathOfRecord accepts, as those of a scan are, because
// its result is used here without a test. After a cancel, the records not yet reached keep the
// compressed size they had.
void CompressReleaseFiles(const std::string& folder, ReleaseList& list, const ScanOptions& options) {
  const StatusCallback& status = options.status;
  double plainBytes = 0;
  double storedBytes = 0;
  for (ReleaseRecord& record : list) {
    if (options.canceled && options.canceled()) return;
    if (record.size <= kLargestPlainFile) {
      plainBytes += static_cast<double>(record.size);
      storedBytes += static_cast<double>(record.size);
      continue;
    }
    const std::string path = *LocalPathOfRecord(folder, record.path);
    // Without stored bytes there is no ratio, as it would divide by zero. After a plain file of
    // 500 bytes and one of 10000 packed to 2500, it is 10500 / 3000, shown as 3.5:1.
    if (status) {
      status(storedBytes != 0
                 ? Format("Integraged compression ratio: %.1f:1\n   Compressing %s", plainBytes / storedBytes, path)
                 : Format("   Compressing file %s", path));
    }
    // On failure the compressed size stays as it was, 0 after a scan, so that ReleaseFileUrl names
    // the plain file.
    if (const Status compressed = CompressFile(path, path + ".gz", LinkAtPath::kReplace); !compressed) {
      MsgBoxF("Trouble compressing files for web update utility: %s", compressed.Message());
    } else {
      record.compressedSize = FileSize(path + ".gz").value_or(0);
    }
    // The ratio shown holds the files done so far, not the one that is being compressed.
    plainBytes += static_cast<double>(record.size);
    storedBytes += static_cast<double>(record.compressedSize);
  }
}

namespace {

// Reads the columns in the order in which FormatReleaseLog writes them. The path is whatever
// remains after the flags, so blanks inside it survive, while those around it are trimmed.
std::optional<ReleaseRecord> ParseReleaseLine(std::string_view line) {
  ReleaseRecord record;
  std::string_view rest = line;
  const auto token = [&]() -> std::optional<std::string_view> {
    rest = TrimLeft(rest);
    const size_t end = std::min(rest.find_first_of(" \t\v\f\r\n"), rest.size());
    if (end == 0) return std::nullopt;
    const std::string_view word = rest.substr(0, end);
    rest.remove_prefix(end);
    return word;
  };
  const auto decimal = [&](int64_t& value) {
    const auto word = token();
    if (!word) return false;
    const auto [end, error] = std::from_chars(word->data(), word->data() + word->size(), value);
    return error == std::errc() && end == word->data() + word->size() && value >= 0;
  };
  const auto hex = [&](uint32_t& value) {
    const auto word = token();
    if (word) value = ParseHexWord(*word);
    return word.has_value();
  };
  int64_t flags = 0;
  if (!decimal(record.size) || !decimal(record.compressedSize) || !hex(record.pairCrc) || !hex(record.xorFold) ||
      !hex(record.rotatingSum) || !hex(record.crc32) || !decimal(flags)) {
    return std::nullopt;
  }
  record.flags = static_cast<uint32_t>(flags);
  record.path = std::string(TrimRight(TrimLeft(rest)));
  if (record.path.empty()) return std::nullopt;
  return record;
}

}  // namespace

Checksums ComputeChecksums(std::string_view content) {
  ChecksumAccumulator sums;
  do {
    sums.Block(content.substr(0, kChecksumBlock));
    content.remove_prefix(std::min(content.size(), kChecksumBlock));
  } while (!content.empty());
  return sums.Result();
}

Checksums ComputeFileChecksums(std::string_view recordPath, std::string_view content, std::string_view key) {
  if (!IsSubFile(recordPath) || !HasEncipheredHeader(content)) return ComputeChecksums(content);
  std::optional<std::string> plain = DecipherLibrary(content, key);
  if (!plain) return ComputeChecksums(content);
  ChecksumAccumulator sums;
  // The plain text goes in as a single block, so beyond 8191 bytes its pairCrc and xorFold can
  // differ from what ComputeChecksums gives for the same text. Both sides of a comparison have to
  // come through this function.
  sums.Block(*plain);
  sodium_memzero(plain->data(), plain->size());
  Checksums result = sums.Result();
  result.size = static_cast<int64_t>(content.size());
  return result;
}

bool IsSubFile(std::string_view path) {
  const size_t dot = path.rfind('.');
  return dot != std::string_view::npos && EqualsNoCase(path.substr(dot), ".sub");
}

bool IsExcludedFileName(std::string_view name) {
  // The signature of the list and the digests of its files are made after the list.
  if (EqualsNoCase(name, "autorun.exe") || EqualsNoCase(name, "release.log.sig") ||
      EqualsNoCase(name, "release.digests")) {
    return true;
  }
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  return std::ranges::any_of(kExcludedExtensions,
                             [&](std::string_view extension) { return EqualsNoCase(name.substr(dot), extension); });
}

bool ChecksumsMatch(const Checksums& sums, const ReleaseRecord& record) {
  return sums.size == record.size && sums.pairCrc == record.pairCrc && sums.xorFold == record.xorFold &&
         sums.rotatingSum == record.rotatingSum && sums.crc32 == record.crc32;
}

ReleaseList BuildReleaseList(const std::string& folder, const ScanOptions& options) {
  TreeScanner scanner(folder, options);
  scanner.Scan(folder);
  ReleaseList list = std::move(scanner.list);
  std::ranges::stable_sort(list, PathLess);
  if (options.compress) CompressReleaseFiles(folder, list, options);
  return list;
}

// A second line that begins "# Orvane release 1700000000:" gives 1700000000. Missing digits, a
// negative or overflowing number, or anything but a colon right after the digits gives none.
std::optional<ReleaseOrder> ReleaseOrderOf(std::string_view releaseLog) {
  const std::vector<std::string_view> lines = SplitLines(releaseLog.substr(0, 4096));
  if (lines.size() < 2 || !lines[1].starts_with(kOrderPrefix)) return std::nullopt;
  const std::string_view rest = lines[1].substr(kOrderPrefix.size());
  ReleaseOrder order = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), order);
  if (error != std::errc() || end == rest.data() || end == rest.data() + rest.size() || *end != ':' || order < 0) {
    return std::nullopt;
  }
  return order;
}

// The lead is taken from the order and not added to the clock, which cannot overflow for an order
// that is not negative, as ReleaseOrderOf ensures. With the clock at 1000, the order 3155761000 is
// still within reach and 3155761001 is not.
bool IsOrderPastReach(ReleaseOrder order, int64_t now) { return order - kFarthestOrderLead > now; }

std::string FormatReleaseLog(const ReleaseList& list, std::optional<ReleaseOrder> order) {
  std::string text =
      Format("%s\n%s\n", kReleaseLogVersionLine, order ? Format(kOrderedNotice, *order) : std::string(kMakersNotice));
  for (const ReleaseRecord& r : list) {
    // The widths only line up the columns: a larger number widens its own and still parses, as the
    // reader splits at blanks. The path has to stay last because it may hold blanks.
    text += Format("%9d %9d %08X %08X %08X %08X %5d %s\n", r.size, r.compressedSize, r.pairCrc, r.xorFold,
                   r.rotatingSum, r.crc32, r.flags, r.path);
  }
  return text;
}

Status WriteReleaseLog(const ReleaseList& list, const std::string& path, std::optional<ReleaseOrder> order) {
  const Status saved = SaveFile(path, FormatReleaseLog(list, order), LinkAtPath::kReplace);
  if (saved) return saved;
  return Status::Failure(Format("Trouble writing \"%s\"\n\n%s", path, saved.Message()));
}

// The first line that is not blank and does not begin with ';' or '*' decides. A '#' line is not
// skipped as in ParseReleaseLog, since the version line is one itself. Blanks may follow that line
// but not precede it, and it must lie within the first 4096 bytes.
bool IsReleaseLogText(std::string_view text) {
  for (std::string_view line : SplitLines(text.substr(0, 4096))) {
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.starts_with(';') || content.starts_with('*')) continue;
    return TrimRight(line) == kReleaseLogVersionLine;
  }
  return false;
}

std::optional<ReleaseList> ParseReleaseLog(std::string_view text, std::string* error) {
  if (!IsReleaseLogText(text)) {
    if (error) *error = "It is no release database.";
    return std::nullopt;
  }
  ReleaseList list;
  int number = 0;
  for (std::string_view line : SplitLines(text)) {
    // Skipped lines count too, so that an error names the line as an editor shows it.
    ++number;
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.starts_with(';') || content.starts_with('*') || content.starts_with('#')) continue;
    std::optional<ReleaseRecord> record = ParseReleaseLine(line);
    if (!record) {
      if (error) *error = Format("Line %d cannot be read: \"%s\"", number, content);
      return std::nullopt;
    }
    list.push_back(std::move(*record));
  }
  return list;
}

// The result points into `server`, which must outlive it unchanged. Files that only the local list
// has are passed over. A file of 5000 bytes packed to 1200 adds 1200 and a plain one of 800 adds
// 800, so 2000 bytes are to be fetched.
std::vector<const ReleaseRecord*> BuildDiscrepancyTable(const ReleaseList& local, const ReleaseList& server,
                                                        int64_t& totalBytes) {
  totalBytes = 0;
  std::vector<const ReleaseRecord*> fetch;
  for (const ReleaseRecord& record : server) {
    const ReleaseRecord* own = FindReleaseRecord(record.path, local);
    if (own && !ReleaseRecordsDiffer(*own, record)) continue;
    fetch.push_back(&record);
    totalBytes += record.compressedSize != 0 ? record.compressedSize : record.size;
  }
  return fetch;
}

const ReleaseRecord* FindReleaseRecord(std::string_view path, const ReleaseList& list) {
  const auto found = std::ranges::find_if(list, [&](const ReleaseRecord& r) { return EqualsNoCase(r.path, path); });
  return found == list.end() ? nullptr : &*found;
}

// Flags and compressed size are left out on purpose: a scan without compression has 0 as the
// compressed size of a file that the server lists as packed, and would make it look changed.
bool ReleaseRecordsDiffer(const ReleaseRecord& a, const ReleaseRecord& b) {
  return a.size != b.size || a.pairCrc != b.pairCrc || a.xorFold != b.xorFold || a.rotatingSum != b.rotatingSum ||
         a.crc32 != b.crc32;
}

// Turns ".\lib\x.sub" into "lib/x.sub" below the folder, and refuses ".\..\x.sub" for its ".."
// part. It judges the text alone and never looks at the disk, so links in the folder are left to
// the caller.
std::optional<std::string> LocalPathOfRecord(std::string_view folder, std::string_view recordPath) {
  std::string_view rest = recordPath;
  if (rest.starts_with(".\\")) rest.remove_prefix(2);
  std::string relative;
  for (std::string_view part : Split(rest, '\\')) {
    if (!IsRecordName(part)) return std::nullopt;
    relative += relative.empty() ? "" : "/";
    relative += part;
  }
  return JoinPath(folder, relative);
}

std::string RecordPathOf(std::string_view relativePath) { return ".\\" + ReplaceAll(relativePath, "/", "\\"); }

// Puts exactly one slash between the two: "base" and "/updates" give "base/updates", and with
// ".\lib\x.sub" that becomes "base/updates/lib/x.sub". With an empty base, a leading "/" is still
// dropped but a leading "./" stays. Each argument is cut at 259 characters.
std::string JoinUrl(std::string_view base, std::string_view path) {
  std::string start = ReplaceAll(base.substr(0, 259), "\\", "/");
  std::string rest = ReplaceAll(path.substr(0, 259), "\\", "/");
  std::string url;
  if (!start.empty()) url = start.ends_with('/') ? start : start + '/';
  if (rest.starts_with('/')) {
    rest.erase(0, 1);
  } else if (rest.starts_with("./") && !start.empty()) {
    rest.erase(0, 2);
  }
  return url + rest;
}

std::string ReleaseFileUrl(std::string_view baseUrl, const ReleaseRecord& record) {
  return JoinUrl(JoinUrl(baseUrl, "/updates"), record.path) + (record.compressedSize != 0 ? ".gz" : "");
}

std::string ReleaseLogUrl(std::string_view baseUrl) {
  return JoinUrl(JoinUrl(baseUrl, "/updates"), kReleaseLogName) + ".gz";
}

// Stops at the first character that is no hex digit, and gives 0 when there was none. An 'x' is
// passed over while the value is still 0, so "0x1F" gives 31 but "1x2" gives 1. Of more than eight
// digits the last eight remain.
uint32_t ParseHexWord(std::string_view text) {
  uint32_t value = 0;
  for (const char c : text) {
    const char lower = ToLower(c);
    if (c >= '0' && c <= '9') {
      value = value * 16 + static_cast<uint32_t>(c - '0');
    } else if (lower >= 'a' && lower <= 'f') {
      value = value * 16 + static_cast<uint32_t>(lower - 'a' + 10);
    } else if (lower != 'x' || value != 0) {
      break;
    }
  }
  return value;
}

}  // namespace orvane
