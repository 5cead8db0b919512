// The release database "release.log": every file of an installation with its size and four checksums. The update
// server holds one beside the files of the release, and the field update compares it with the installation's own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/status.h"

namespace orvane {

inline constexpr std::string_view kReleaseLogVersionLine =
    "# Version 1.04 -- Brennick Corporation Field Update Utility release log file.";
inline constexpr std::string_view kReleaseLogName = "release.log";
// Files up to this size are published as they are, larger ones gzipped with ".gz" added.
inline constexpr int64_t kLargestPlainFile = 1024;

struct Checksums {
  int64_t size = 0;
  uint32_t pairCrc = 0;
  uint32_t xorFold = 0;
  uint32_t rotatingSum = 0;
  uint32_t crc32 = 0;
};

struct ReleaseRecord {
  // Relative to the installation, as ".\lib\sub\x.sub": the form of the file, with backslashes on every system.
  std::string path;
  uint32_t flags = 0;  // kReadOnlyFlag.
  int64_t size = 0;
  int64_t compressedSize = 0;  // Of its ".gz" on the server; 0 when it is published plain.
  uint32_t pairCrc = 0;
  uint32_t xorFold = 0;
  uint32_t rotatingSum = 0;
  uint32_t crc32 = 0;

  bool operator==(const ReleaseRecord&) const = default;
};
inline constexpr uint32_t kReadOnlyFlag = 1;
using ReleaseList = std::vector<ReleaseRecord>;

// The four checksums of content read in blocks of 8191 bytes, as a file is.
Checksums ComputeChecksums(std::string_view content);
// An enciphered ".sub" library is described by its plain text, and by its whole length. `key` deciphers it.
Checksums ComputeFileChecksums(std::string_view recordPath, std::string_view content, std::string_view key);
bool IsSubFile(std::string_view path);
bool IsExcludedFileName(std::string_view name);
bool ChecksumsMatch(const Checksums& sums, const ReleaseRecord& record);

using StatusCallback = std::function<void(const std::string& text)>;

struct ScanOptions {
  std::string libraryKey;  // Of enciphered libraries.
  StatusCallback status;   // "Found %d files\n   %s"
  bool compress = false;   // Writes the ".gz" of every large file beside it.
  std::function<bool()> canceled;  // Asked before each file; the list is then cut short.
};
// All files below the folder, sorted, with paths relative to it. Hidden files, links to files or folders, empty
// files and the excluded kinds are left out.
ReleaseList BuildReleaseList(const std::string& folder, const ScanOptions& options = {});
// Writes the ".gz" of every large file of the list beside it, and sets its compressed size. A link at the place of
// a ".gz" is replaced, never written through.
void CompressReleaseFiles(const std::string& folder, ReleaseList& list, const ScanOptions& options);

// A release's order: the later a release was made, the higher. It stands in the second header line, which readers
// take for a comment, and so is covered by the list's signature. Lists made before it was written have none.
using ReleaseOrder = int64_t;
std::optional<ReleaseOrder> ReleaseOrderOf(std::string_view releaseLog);
// Orders are made from the clock, so one that lies further past it than a century came from a clock set wrong or
// from a forged line: no release could follow it, and an installation that took it would take none after it.
inline constexpr ReleaseOrder kFarthestOrderLead = ReleaseOrder{36525} * 86400;  // A century of seconds.
bool IsOrderPastReach(ReleaseOrder order, int64_t now);

std::string FormatReleaseLog(const ReleaseList& list, std::optional<ReleaseOrder> order = std::nullopt);
// A link at `path` is replaced, never written through.
Status WriteReleaseLog(const ReleaseList& list, const std::string& path,
                       std::optional<ReleaseOrder> order = std::nullopt);
// Refuses a text that does not begin with the version line, and a record line that it cannot read.
std::optional<ReleaseList> ParseReleaseLog(std::string_view text, std::string* error = nullptr);
bool IsReleaseLogText(std::string_view text);

// The server's records that the local list lacks or has with other contents, and the bytes to fetch for them.
std::vector<const ReleaseRecord*> BuildDiscrepancyTable(const ReleaseList& local, const ReleaseList& server,
                                                        int64_t& totalBytes);
const ReleaseRecord* FindReleaseRecord(std::string_view path, const ReleaseList& list);
bool ReleaseRecordsDiffer(const ReleaseRecord& a, const ReleaseRecord& b);

// The record path as a path below the folder: null when it is not a plain relative path that stays inside it.
std::optional<std::string> LocalPathOfRecord(std::string_view folder, std::string_view recordPath);
// ".\lib\x.lib" for "lib/x.lib".
std::string RecordPathOf(std::string_view relativePath);

std::string JoinUrl(std::string_view base, std::string_view path);
// Where the server keeps a record's file, and its list.
std::string ReleaseFileUrl(std::string_view baseUrl, const ReleaseRecord& record);
std::string ReleaseLogUrl(std::string_view baseUrl);
uint32_t ParseHexWord(std::string_view text);

}  // namespace orvane
