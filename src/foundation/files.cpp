/*
 * Queries, reads, saves and removes files through stdio, POSIX calls and std::filesystem.
 * SafeFileWriter writes a regular file under a temporary name in the target's folder, and Commit
 * renames it over the target, so the old content stays until the new one is complete. The writer
 * keeps its first error and reports it in Commit; without a successful Commit its destructor
 * removes the temporary file. What a process that died left behind is cleared by the next writer
 * in that folder, which finds the process number in the name.
 */
#include "foundation/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>

#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr size_t kBlockSize = 1 << 16;

std::optional<struct stat> StatusOf(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

// Returns whether the whole file was read.
template <typename Consumer>
bool ForEachBlock(const std::string& path, Consumer consume) {
  const FileHandle file(std::fopen(path.c_str(), "rbe"));
  if (!file) return false;
  std::string block(kBlockSize, '\0');
  while (const size_t size = std::fread(block.data(), 1, block.size(), file.get())) {
    consume(std::string_view(block.data(), size));
  }
  // fread returns 0 at the end of the file and on an error alike; ferror tells which it was.
  return !std::ferror(file.get());
}

unsigned NextTempNumber() {
  // Atomic, so that threads that save at the same time get different numbers.
  static std::atomic<unsigned> counter;
  return counter++;
}

// SafeFileWriter's temporary files are hidden in the target's folder, named by the writing process and a number.
constexpr std::string_view kTempPrefix = ".orvane-";
constexpr std::string_view kTempExtension = ".tmp";

std::string TemporaryPathBeside(const std::string& path) {
  // In the same folder both names are on one file system, which rename needs. A name looks like
  // ".orvane-4711-3.tmp".
  return Format("%s%s%d-%d%s", StripFileName(path), kTempPrefix, getpid(), NextTempNumber(), kTempExtension);
}

// The process that wrote a temporary file of TemporaryPathBeside's form; none for a name of any other form, which
// is no file of ours.
std::optional<pid_t> WriterOfTemporary(std::string_view name) {
  if (!name.starts_with(kTempPrefix) || !name.ends_with(kTempExtension)) return std::nullopt;
  // The extension holds no "-", in which the prefix ends, so the two can't overlap and the length
  // can't drop below zero.
  name = name.substr(kTempPrefix.size(), name.size() - kTempPrefix.size() - kTempExtension.size());
  const size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view number = name.substr(dash + 1);
  pid_t pid = 0;
  const auto [end, failed] = std::from_chars(name.data(), name.data() + dash, pid);
  // The digits must reach right up to the dash. Zero and negative numbers are refused because kill
  // would take them for groups of processes.
  if (failed != std::errc() || end != name.data() + dash || pid <= 0 || number.empty() ||
      !std::ranges::all_of(number, IsDigit)) {
    return std::nullopt;
  }
  return pid;
}

}  // namespace

void RemoveAbandonedTemporaries(const std::string& folder) {
  std::error_code error;
  // An empty folder stands for the current one, as for a path without a folder part.
  for (fs::directory_iterator entry(folder.empty() ? "." : folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::optional<pid_t> pid = WriterOfTemporary(entry->path().filename().string());
    // Signal 0 delivers nothing and only asks whether the process exists. Just ESRCH proves it
    // gone; with EPERM it runs under another user, and its file stays.
    if (pid && kill(*pid, 0) != 0 && errno == ESRCH) RemoveFile(entry->path());
  }
}

bool FileExists(const std::string& path) { return FileSize(path).has_value(); }

// An empty optional compares less than any number, so a missing file gives false.
bool IsNonEmptyFile(const std::string& path) { return FileSize(path) > 0; }

bool DirectoryExists(const std::string& path) {
  const auto status = StatusOf(path);
  return status && S_ISDIR(status->st_mode);
}

// Empty for folders and devices too, so FileExists is true for regular files alone.
std::optional<int64_t> FileSize(const std::string& path) {
  const auto status = StatusOf(path);
  if (!status || !S_ISREG(status->st_mode)) return std::nullopt;
  return status->st_size;
}

// stat follows links, so two paths that lead to one file, by symbolic or hard links, give the same
// pair.
std::optional<FileIdentity> IdentifyFile(const std::string& path) {
  const std::optional<struct stat> status = StatusOf(path);
  if (!status) return std::nullopt;
  return FileIdentity{static_cast<uint64_t>(status->st_dev), static_cast<uint64_t>(status->st_ino)};
}

std::optional<int64_t> FileModifiedTime(const std::string& path) {
  const auto status = StatusOf(path);
  if (!status) return std::nullopt;
  // Nanoseconds since 1970: 2 s and 5 ns make 2'000'000'005.
  return status->st_mtim.tv_sec * 1'000'000'000 + status->st_mtim.tv_nsec;
}

bool MakeFolders(const std::string& path) {
  std::error_code ignored;
  fs::create_directories(path, ignored);
  // create_directories also returns false when the folder was there before, so the outcome is
  // looked up instead.
  return DirectoryExists(path);
}

// A file that is already gone counts as removed.
bool RemoveFile(const std::string& path) { return unlink(path.c_str()) == 0 || errno == ENOENT; }

// Returns a descriptor that the caller must close, or -1 with errno set. An old file with content
// is unlinked and a new one made in its place, because truncating it would free its blocks during
// this call.
int CreateEmptyFile(const std::string& path, int mode) {
  constexpr int kTruncating = O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC;
  struct stat old;
  // These cases are opened in place: a link or device, a file with other names or of another user
  // would not be the same after a replacement, and a missing or empty file has no blocks to free.
  if (lstat(path.c_str(), &old) != 0 || !S_ISREG(old.st_mode) || old.st_nlink != 1 || old.st_uid != geteuid() ||
      old.st_size == 0) {
    return open(path.c_str(), kTruncating, mode);
  }
  // The old file stays open while its name goes, so that the last close, which frees its blocks, comes elsewhere.
  const int held = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  struct stat opened;
  // Another file may have taken the name between lstat and open, so device and inode must match
  // before the name is unlinked.
  if (held < 0 || fstat(held, &opened) != 0 || opened.st_ino != old.st_ino || opened.st_dev != old.st_dev ||
      unlink(path.c_str()) != 0) {
    if (held >= 0) close(held);
    return open(path.c_str(), kTruncating, mode);
  }
  // O_EXCL makes this fail if another process has made a file here since the unlink.
  const int descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, old.st_mode & 07777);
  if (descriptor < 0) {
    // Out of room for a second file while the first is held, or another one made in the meantime.
    close(held);
    return open(path.c_str(), kTruncating, mode);
  }
  fchmod(descriptor, old.st_mode & 07777);  // As it was, whatever the mask of new files.
  try {
    // From here on the thread owns the old descriptor, and nothing waits for it.
    std::thread([held] { close(held); }).detach();
  } catch (const std::system_error&) {
    close(held);  // No thread to spare: the blocks are freed here after all.
  }
  return descriptor;
}

std::optional<std::string> MakePrivateFolder(std::string_view parent, std::string_view prefix) {
  // mkdtemp makes the folder with the access of its owner alone.
  std::string path = JoinPath(parent.empty() ? SystemTempFolder() : std::string(parent), std::string(prefix) + "XXXXXX");
  // mkdtemp writes the letters it chose over the "XXXXXX", so `path` then holds the real name.
  if (!mkdtemp(path.data())) return std::nullopt;
  return path;
}

// A path that doesn't exist is no error for remove_all and counts as removed.
bool RemoveFolderTree(const std::string& path) {
  std::error_code failed;
  fs::remove_all(path, failed);
  return !failed;
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    // is_directory follows links, so a link to a folder is listed as a folder.
    entries.push_back({entry->path().filename(), entry->is_directory(ignored)});
  }
  std::ranges::sort(entries, [](const FolderEntry& a, const FolderEntry& b) {
    const int order = CompareNoCase(a.name, b.name);
    // Names that differ only in case are ordered by their bytes, so the result doesn't depend on
    // the order in which the system lists them.
    return order != 0 ? order < 0 : a.name < b.name;
  });
  return entries;
}

FileHandle OpenFileExpanded(std::string_view path, const char* mode) {
  // A file that is to be made must not take the place of one that differs only in case.
  const auto existing = mode[0] == 'r' ? ResolvePath(path) : std::nullopt;
  return FileHandle(std::fopen(existing.value_or(ReplaceAll(ExpandEnvVars(path), "\\", "/")).c_str(), mode));
}

// On failure, the blocks read before the error stay in `bytes`.
bool AppendFileBytes(const std::string& path, std::string& bytes) {
  return ForEachBlock(path, [&](std::string_view block) { bytes += block; });
}

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::string bytes;
  // The size is just a forecast: a device has none here, and a file may grow while it is read.
  bytes.reserve(FileSize(path).value_or(0));
  if (!AppendFileBytes(path, bytes)) return std::nullopt;
  return bytes;
}

std::optional<DecodedText> ReadTextFile(const std::string& path) {
  auto bytes = ReadFileBytes(path);
  if (!bytes) return std::nullopt;
  return DecodeText(std::move(*bytes));
}

// A failure to open doesn't throw: it is kept, later writes do nothing, and Commit reports it.
SafeFileWriter::SafeFileWriter(const std::string& path, LinkAtPath link) : path_(path) {
  std::optional<struct stat> old;
  if (link == LinkAtPath::kFollow) {
    old = StatusOf(path);
  } else if (struct stat own; lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) && own.st_nlink == 1) {
    // Anything else there, a link or a name of a file that has others among them, is replaced by the rename, and
    // the new file is made as any new one is: what it replaced gives it nothing.
    old = own;
  }
  if (old && !S_ISREG(old->st_mode)) {
    // A device or pipe can't be replaced by a rename. It is written directly, and the empty
    // temporaryPath_ tells Commit and the destructor to leave names alone.
    file_.reset(std::fopen(path.c_str(), "wbe"));
    Check(file_ != nullptr);
    return;
  }
  if (old) {
    // A rename would replace a write-protected file, or a link in place of its target.
    Check(access(path.c_str(), W_OK) == 0);
    std::error_code error;
    // With the link resolved, the temporary file and the rename go to its target, and the link
    // itself survives.
    if (const fs::path target = fs::canonical(path, error); !error && link == LinkAtPath::kFollow) path_ = target;
  }
  // This has to follow the resolving of path_, since the temporary files lie in the folder of the
  // real target.
  if (Good()) RemoveAbandonedTemporaries(StripFileName(path_));
  // The "x" in the mode refuses a name that exists. EEXIST leads to the next number; any other
  // error is recorded by Check and ends the loop.
  while (Good() && !file_) {
    const std::string candidate = TemporaryPathBeside(path_);
    file_.reset(std::fopen(candidate.c_str(), "wbxe"));
    if (file_) temporaryPath_ = candidate;
    Check(file_ || errno == EEXIST);
  }
  // The rename brings in a new file, so the old one's mode is copied to it beforehand.
  if (old && file_) fchmod(fileno(file_.get()), old->st_mode & ALLPERMS);
}

SafeFileWriter::~SafeFileWriter() {
  if (!temporaryPath_.empty()) RemoveFile(temporaryPath_);
}

void SafeFileWriter::Write(const void* bytes, size_t size) {
  if (Good() && size > 0) Check(std::fwrite(bytes, 1, size, file_.get()) == size);
}

void SafeFileWriter::Seek(int64_t offset) {
  if (Good()) Check(fseeko(file_.get(), offset, SEEK_SET) == 0);
}

Status SafeFileWriter::Commit() {
  // Buffered bytes may reach the system only now, so a full disk can show first in fclose; the
  // rename must wait for its result. release() keeps the handle from closing the file again.
  if (file_) Check(std::fclose(file_.release()) == 0);
  if (Good() && !temporaryPath_.empty()) Check(std::rename(temporaryPath_.c_str(), path_.c_str()) == 0);
  if (!Good()) {
    return Status::Failure(Format("Could not write \"%s\": %s", path_, std::generic_category().message(error_)));
  }
  // The temporary name no longer exists, so the destructor has nothing to remove.
  temporaryPath_.clear();
  return Status::Ok();
}

void SafeFileWriter::Check(bool succeeded) {
  // Later errors often follow from the first, so that one is kept. EIO stands in when errno is 0,
  // or the failure would be lost.
  if (!succeeded && Good()) error_ = errno != 0 ? errno : EIO;
}

Status SaveFile(const std::string& path, std::string_view bytes, LinkAtPath link) {
  SafeFileWriter writer(path, link);
  writer.Write(bytes);
  return writer.Commit();
}

Status SaveTextFile(const std::string& path, std::string_view text, TextEncoding encoding) {
  return SaveFile(path, EncodeText(text, encoding));
}

Status CopyWholeFile(const std::string& source, const std::string& destination, LinkAtPath link) {
  struct stat old {};
  if (link == LinkAtPath::kFollow ? stat(destination.c_str(), &old) == 0 : lstat(destination.c_str(), &old) == 0) {
    const bool replaced = link == LinkAtPath::kReplace && old.st_nlink != 1;  // Its other names keep their mode.
    // SafeFileWriter refuses a write-protected target, so its owner gets write permission first:
    // 0444 becomes 0644, and the new file takes over that mode.
    if (S_ISREG(old.st_mode) && !replaced) chmod(destination.c_str(), (old.st_mode & ALLPERMS) | S_IWUSR);
  }
  SafeFileWriter writer(destination, link);
  if (!ForEachBlock(source, [&](std::string_view block) { writer.Write(block); })) {
    // Leaving without Commit drops the temporary file, so a regular destination keeps its old
    // content.
    return Status::Failure(Format("Could not read \"%s\"", source));
  }
  return writer.Commit();
}

Status BackUpFile(const std::string& path) {
  // With kReplace, a link that stands at the backup's name is itself replaced and its target stays
  // untouched.
  return CopyWholeFile(path, path + std::string(kBackupSuffix), LinkAtPath::kReplace);
}

// Picks a name but creates nothing. A number counts as taken with any extension: where "ab3.raw"
// exists, "ab3" is passed over.
std::string MakeTempFileName(std::string_view folder, std::string_view prefix) {
  const std::string place = folder.empty() ? SystemTempFolder() : std::string(folder);
  const std::vector<FolderEntry> entries = ListFolder(place);
  for (;;) {
    const std::string name = Format("%s%d", prefix, NextTempNumber());
    const auto takes = [&](const FolderEntry& entry) {
      return entry.name == name || entry.name.starts_with(name + '.');
    };
    if (std::ranges::none_of(entries, takes)) return JoinPath(place, name);
  }
}

TempFolder::TempFolder() : path_(JoinPath(SystemTempFolder(), "orvane-XXXXXX")) {
  // After a throw here the destructor doesn't run, and there is no folder to remove.
  if (!mkdtemp(path_.data())) throw std::system_error(errno, std::generic_category(), "Could not create " + path_);
}

TempFolder::~TempFolder() {
  // An exception must not leave a destructor, so a failed removal goes unreported.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TempFolder::PathOf(std::string_view name) const { return JoinPath(path_, name); }

}  // namespace orvane
