#include "update/field_update.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "databases/parts/database_merge.h"
#include "databases/parts/model_library.h"
#include "databases/parts/stock_part.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/gzip.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/process.h"
#include "foundation/text.h"
#include "network/http_fetch.h"
#include "update/confined_folder.h"
#include "update/release_signature.h"

namespace orvane {
namespace fs = std::filesystem;
namespace {

constexpr std::string_view kProductName = "Orvane IV";
constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kPlainFileMode = 0644;
constexpr mode_t kWriteBits = 0222;

constexpr std::string_view kTroubleUpdatingExecutable =
    "Trouble updating the Orvane IV executable.\nIt would be best to reinstall instead of an incremental update from "
    "the web.";

// The server's list, packed and unpacked: far more than any real release needs.
constexpr int64_t kLargestListBytes = 64 << 20;
constexpr int64_t kLargestSignatureBytes = 4096;  // A signature in base64 is 89.
constexpr std::string_view kReleaseOrderName = ".release-order";

// A private folder inside the installation, so that every file goes into place by a rename. It is hidden, so no
// scan sees it, and it is gone afterwards whatever happened.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& root) {
    if (root.empty()) return;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
      // A link of that name goes, and what it points to stays.
      if (entry.path().filename().string().starts_with(".update-")) fs::remove_all(entry.path(), error);  // Killed.
    }
    std::string pattern = JoinPath(root, ".update-XXXXXX");
    if (!mkdtemp(pattern.data())) return;
    path_ = pattern;
    folder_ = FolderDescriptor(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  ~StagingFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool Good() const { return folder_.Good(); }
  int Descriptor() const { return folder_.Get(); }
  std::string PathOf(std::string_view name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
  FolderDescriptor folder_;
};

FetchHooks HooksFor(UpdateTransferState& progress, int64_t expectedSize) {
  const int64_t before = progress.bytesReceived;
  FetchHooks hooks;
  hooks.canceled = [&progress] { return progress.canceled.load(); };
  hooks.received = [&progress, before, expectedSize](int64_t bytes) {
    progress.bytesReceived = before + bytes;
    const int64_t total = progress.bytesExpected;
    if (expectedSize == 0) {
      progress.SetProgress("Received " + FormatByteSize(bytes));
    } else if (total == 0) {
      progress.SetProgress(Format("Received %s of %s (%3d%% done)\n", FormatByteSize(bytes),
                                  FormatByteSize(expectedSize), static_cast<int>(bytes * 100.0 / expectedSize)));
    } else {
      const int percent = static_cast<int>((before + bytes) * 100.0 / total);
      const std::string overall = Format("Overall Progress: %s of %s (%3d%% done)", FormatByteSize(before + bytes),
                                         FormatByteSize(total), percent);
      const std::string thisFile = FormatByteSize(bytes);
      const std::string wholeFile = FormatByteSize(expectedSize);
      progress.SetProgress(thisFile == wholeFile ? "\n" + overall
                                                 : Format("Received %s of %s this file...\n", thisFile, wholeFile) +
                                                       overall);
    }
  };
  return hooks;
}

std::string TooLargeList(std::string_view url, int64_t bound) {
  return Format("The update server sent more than %d bytes as \"%s\": it is refused, and nothing was installed.",
                bound, url);
}

// The list or its digests, each block as it arrives; `tooLarge` tells of one that passed its bound.
bool Fetch(const std::string& url, const Settings& settings, const FetchHooks& hooks, const BodySink& sink,
           bool& tooLarge) {
  const HttpReply reply = HttpGetInto(url, settings, hooks, sink);
  tooLarge |= reply.tooLarge;
  return reply.complete;
}

bool IsDatabaseOrLibrary(std::string_view path) { return PartKindOf(path) || ModelKindOf(path); }

std::string FolderPartOf(std::string_view relativePath) {
  const size_t slash = relativePath.rfind('/');
  return std::string(slash == std::string_view::npos ? std::string_view() : relativePath.substr(0, slash));
}

std::string LeafOf(std::string_view relativePath) {
  return std::string(relativePath.substr(relativePath.rfind('/') + 1));
}

std::string OutsideTheInstallation(std::string_view recordPath) {
  return Format("The release names a file outside the installation: \"%s\"", recordPath);
}

// One file that is checked and waits to be put in its place.
struct StagedFile {
  const ReleaseRecord* record;
  std::string destination;
  std::string relativePath;  // With "/".
  std::string stagedName;    // In the staging folder.
};

struct Move {
  std::string from;  // In the staging folder.
  std::string to;    // Relative to the installation, with "/".
  uint32_t flags = 0;
  mode_t mode = kPlainFileMode;  // Of a file that is new; one that is replaced keeps its own.
};

std::string TroubleInstalling(std::string_view recordPath) {
  return Format("Trouble installing file \"%s\"\nYou should consider re-installing %s from scratch.", recordPath,
                kProductName);
}

// Puts every file in its place, or none: the files that they replace wait in the staging folder until all are in
// place, and go back when one of them can't. Each goes in by a rename within its folder, opened on a way that stays
// inside the installation, so that a link at its name is replaced and never followed.
class Placement {
 public:
  // `tag` names what waits in the staging folder, apart from what another placement keeps there.
  Placement(const std::string& root, const StagingFolder& staging, std::string_view tag)
      : root_(root), staging_(staging), tag_(tag) {}
  ~Placement() {
    if (committed_) return;
    for (auto placed = placed_.rbegin(); placed != placed_.rend(); ++placed) {
      const OpenedFolder folder = OpenFolderInside(root_, FolderPartOf(placed->destination), false);
      if (folder.way != FolderWay::kOpened) continue;
      const std::string leaf = LeafOf(placed->destination);
      if (placed->kept.empty() ||
          renameat(staging_.Descriptor(), placed->kept.c_str(), folder.folder.Get(), leaf.c_str()) != 0) {
        unlinkat(folder.folder.Get(), leaf.c_str(), 0);
      }
    }
  }
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  // The error is for the user; empty when the file is in place.
  std::string Put(const Move& move, std::string_view recordPath) {
    const OpenedFolder opened = OpenFolderInside(root_, FolderPartOf(move.to), true);
    if (opened.way == FolderWay::kOutside) return OutsideTheInstallation(recordPath);
    if (opened.way != FolderWay::kOpened) return TroubleInstalling(recordPath);
    const int folder = opened.folder.Get();
    const int staging = staging_.Descriptor();
    const std::string leaf = LeafOf(move.to);
    struct stat old {};
    mode_t mode = move.mode;
    const bool replacing = fstatat(folder, leaf.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacing && S_ISREG(old.st_mode)) mode = old.st_mode & 07777;
    if (replacing && S_ISDIR(old.st_mode)) return TroubleInstalling(recordPath);
    if (move.flags & kReadOnlyFlag) {
      mode &= ~kWriteBits;
    } else {
      mode |= S_IWUSR;
    }
    if (fchmodat(staging, move.from.c_str(), mode, 0) != 0) return TroubleInstalling(recordPath);
    const std::string kept = replacing ? Format("%s-%d", tag_, placed_.size() + 1) : std::string();
    if (replacing && renameat(folder, leaf.c_str(), staging, kept.c_str()) != 0) return TroubleInstalling(recordPath);
    if (renameat(staging, move.from.c_str(), folder, leaf.c_str()) != 0) {
      if (replacing) renameat(staging, kept.c_str(), folder, leaf.c_str());
      return TroubleInstalling(recordPath);
    }
    placed_.push_back({move.to, kept});
    return {};
  }
  void Commit() { committed_ = true; }

 private:
  struct Placed {
    std::string destination;
    std::string kept;  // Empty when nothing was there.
  };
  const std::string& root_;
  const StagingFolder& staging_;
  std::string tag_;
  std::vector<Placed> placed_;
  bool committed_ = false;
};

class Installer {
 public:
  Installer(const Settings& settings, const InstallRequest& request, UpdateTransferState& progress)
      : settings_(settings),
        request_(request),
        progress_(progress),
        root_(ResolvedPath(request.installFolder)),
        staging_(root_) {}

  InstallOutcome Run(const std::vector<const ReleaseRecord*>& fetch) {
    if (!staging_.Good()) {
      return {Format("Could not make a folder for the downloads in \"%s\"", request_.installFolder)};
    }
    std::vector<StagedFile> files;
    std::optional<StagedFile> executable;
    for (const ReleaseRecord* record : fetch) {
      const std::optional<std::string> destination = LocalPathOfRecord(root_, record->path);
      if (!destination) return {OutsideTheInstallation(record->path)};
      const std::string relative = fs::path(*destination).lexically_relative(root_).generic_string();
      // The links on the way are looked at before anything is fetched; the folder is opened again to put the file.
      if (OpenFolderInside(root_, FolderPartOf(relative), false).way == FolderWay::kOutside) {
        return {OutsideTheInstallation(record->path)};
      }
      StagedFile file{record, *destination, relative, Format("%d", files.size() + 1)};
      if (EqualsNoCase(record->path, ".\\" + request_.executableName)) {
        executable = file;
      } else {
        files.push_back(file);
      }
    }

    // Nothing is installed before every file has arrived whole and right.
    for (size_t i = 0; i < files.size(); ++i) {
      if (const std::string error = Receive(files[i], Format("Error transferring file %d: \"%s\"", i + 1,
                                                             files[i].record->path));
          !error.empty() || progress_.canceled) {
        return {progress_.canceled ? "" : error};
      }
    }
    if (executable) {
      if (const std::string error = Receive(*executable, Format("Error transferring file \"%s\"",
                                                                executable->record->path));
          !error.empty() || progress_.canceled) {
        return {progress_.canceled ? "" : error};
      }
    }

    std::vector<std::pair<Move, std::string>> moves;             // With the record's path.
    std::vector<std::pair<std::string, std::string>> ownCopies;  // Merged libraries for the user's folder.
    for (StagedFile& file : files) {
      if (IsDatabaseOrLibrary(file.relativePath)) {
        if (const std::string error = Merge(file, ownCopies); !error.empty()) return {error};
      }
      moves.push_back({{file.stagedName, file.relativePath, file.record->flags}, file.record->path});
    }
    if (progress_.canceled) return {};  // The last moment at which a cancel leaves the installation as it was.
    Placement placement(root_, staging_, "kept");
    for (const auto& [move, recordPath] : moves) {
      if (const std::string error = placement.Put(move, recordPath); !error.empty()) return {error};
    }
    for (const auto& [path, text] : ownCopies) {
      if (!MakeFolders(StripFileName(path)) || !SaveFile(path, text)) return {TroubleInstalling(path)};
    }
    // Without its order an installation could be taken back to an older release: a failure to keep it fails the
    // update while the files can still go back.
    if (request_.releaseOrder && !RememberReleaseOrder(root_, *request_.releaseOrder)) {
      return {TroubleInstalling(kReleaseOrderName)};
    }
    placement.Commit();
    InstallOutcome outcome = executable ? HandOverExecutable(*executable) : InstallOutcome{};
    outcome.installed = true;
    return outcome;
  }

 private:
  // The body goes to its staging file as it arrives, and no more of it than the record allows is taken.
  std::string Receive(StagedFile& file, const std::string& wrongContent) {
    const ReleaseRecord& record = *file.record;
    const std::string url = ReleaseFileUrl(settings_.updateSiteUrl, record);
    progress_.SetStatus("Retrieving file: " + url);
    if (const Status allowed = CheckUpdateUrl(url, settings_); !allowed) return allowed.Message();
    const int64_t expected = record.compressedSize != 0 ? record.compressedSize : record.size;
    if (expected <= 0 || record.size <= 0) return wrongContent;
    const std::string notReceived = Format("Error receiving file \"%s\"", record.path);
    const int fd = openat(staging_.Descriptor(), file.stagedName.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kPlainFileMode);
    if (fd < 0) return notReceived;
    const FileHandle staged(fdopen(fd, "wb"));
    if (!staged) {
      close(fd);
      return notReceived;
    }
    const HttpReply reply =
        HttpGetInto(url, settings_, HooksFor(progress_, expected),
                    {.write =
                         [&staged](std::string_view block) {
                           return std::fwrite(block.data(), 1, block.size(), staged.get()) == block.size();
                         },
                     .largestSize = expected});
    const bool written = std::fflush(staged.get()) == 0 && !std::ferror(staged.get());
    if (progress_.canceled) return {};
    if (reply.tooLarge) {
      return wrongContent + Format("\n\nThe server sent more than the %d bytes that the release lists.", expected);
    }
    if (reply.writeFailed || (reply.complete && !written)) {
      MsgBoxF("Trouble writing file!\n\n   Disk full?  Permission problem?");
      return notReceived;
    }
    if (!reply.complete) return notReceived;
    const std::string stagedPath = staging_.PathOf(file.stagedName);
    if (record.compressedSize != 0) {
      if (const Status unpacked = UncompressFileInPlace(stagedPath, record.size); !unpacked) {
        return wrongContent + "\n\n" + unpacked.Message();
      }
    }
    const std::optional<std::string> content = ReadFileBytes(stagedPath);
    if (!content) return Format("Trouble computing check sum of file %s", stagedPath);
    const Checksums sums = ComputeFileChecksums(record.path, *content, settings_.libraryKey);
    if (sums.size == 0 || (!settings_.dontVerifyChecksums && !ChecksumsMatch(sums, record))) return wrongContent;
    const auto digest = request_.digests.find(record.path);
    if (digest == request_.digests.end() || digest->second != FileDigest(*content)) return wrongContent;
    return {};
  }

  // The release goes into the installation as it is, so that the installation matches the server's list. What the
  // user had added to the library is kept in the user's own copy of it, which the program reads first. The error is
  // for the user; empty when the file may go into place.
  std::string Merge(const StagedFile& file, std::vector<std::pair<std::string, std::string>>& ownCopies) {
    const bool inLibrary = file.relativePath.starts_with("lib/");
    const std::string ownCopy = inLibrary ? JoinPath(request_.userLibraryFolder, file.relativePath.substr(4)) : "";
    const bool hasOwnCopy = !ownCopy.empty() && FileExists(ownCopy);
    const std::string trouble = TroubleInstalling(file.record->path);
    // The installed copy is read through its folder as that opens inside the installation now: the way was checked
    // before the downloads, and a link put on it since leads nothing out. The merge takes a copy in the staging
    // folder, which then goes beside the installed one by a rename as its backup.
    OpenedFolder installed;
    const std::string installedName = Format("installed-%s", file.stagedName);
    const std::string leaf = LeafOf(file.relativePath);
    if (!hasOwnCopy) {
      installed = OpenFolderInside(root_, FolderPartOf(file.relativePath), false);
      if (installed.way == FolderWay::kOutside) return OutsideTheInstallation(file.record->path);
      if (installed.way == FolderWay::kMissing) return {};
      if (installed.way != FolderWay::kOpened) return trouble;
      struct stat status {};
      const int folder = installed.folder.Get();
      if (fstatat(folder, leaf.c_str(), &status, 0) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0) return {};
      const std::optional<std::string> content = ReadFileBytes(Format("/proc/self/fd/%d/%s", folder, leaf));
      if (!content || !SaveFile(staging_.PathOf(installedName), *content)) return trouble;
    }
    const std::string local = hasOwnCopy ? ownCopy : staging_.PathOf(installedName);
    if (!IsNonEmptyFile(local)) return {};
    const std::string stagedPath = staging_.PathOf(file.stagedName);
    const std::string mergedName = Format("merged-%s", file.stagedName) + '/' + FileNameOf(file.destination);
    if (!MergeReleasedDatabase({staging_.PathOf(""), mergedName, stagedPath, local})) return trouble;
    if (!hasOwnCopy &&
        renameat(staging_.Descriptor(), installedName.c_str(), installed.folder.Get(), (leaf + ".bak").c_str()) != 0) {
      MsgBoxF("Trouble backing up %s\nas %s.bak\n\nRelease sync aborted.", file.destination, file.destination);
      return trouble;
    }
    const std::optional<std::string> merged = ReadFileBytes(staging_.PathOf(mergedName));
    const std::optional<std::string> released = ReadFileBytes(stagedPath);
    if (!merged || !released) return trouble;
    if (!hasOwnCopy && *merged == *released) return {};
    if (ownCopy.empty()) {
      // Outside the library there is no copy of the user's own: the merged file is installed instead.
      return SaveFile(stagedPath, *merged, LinkAtPath::kReplace) ? std::string() : trouble;
    }
    ownCopies.emplace_back(ownCopy, *merged);
    return {};
  }

  InstallOutcome HandOverExecutable(const StagedFile& file) {
    const std::string executable = JoinPath(request_.installFolder, request_.executableName);
    const std::string helper = JoinPath(request_.installFolder, request_.helperName);
    if (!FileExists(helper) || access(helper.c_str(), X_OK) != 0) return {std::string(kTroubleUpdatingExecutable)};
    const std::string replacement = executable + ".new";
    Placement placement(root_, staging_, "kept-executable");
    if (!placement.Put({file.stagedName, request_.executableName + ".new", 0, kExecutableMode}, file.record->path)
             .empty() ||
        chmod(replacement.c_str(), kExecutableMode) != 0) {
      return {Format("Internal error copying \"%s\" to \"%s\"", staging_.PathOf(file.stagedName), file.record->path)};
    }
    placement.Commit();
    std::vector<std::string> arguments = {replacement, executable};
    if (request_.projectMode) arguments.emplace_back("-Tarnwell");
    // The helper's own folder is the installation; the program comes back in the folder that its words are relative to.
    std::error_code error;
    for (std::string word : {std::string("-wait"), std::to_string(getpid()), std::string("-cd"),
                             fs::current_path(error).string(), std::string("--")}) {
      arguments.push_back(std::move(word));
    }
    arguments.insert(arguments.end(), request_.restartArguments.begin(), request_.restartArguments.end());
    if (!StartDetachedProgram({.program = helper, .arguments = arguments, .folder = request_.installFolder})) {
      RemoveFile(replacement);
      return {std::string(kTroubleUpdatingExecutable)};
    }
    return {.restartPending = true};
  }

  const Settings& settings_;
  const InstallRequest& request_;
  UpdateTransferState& progress_;
  std::string root_;  // The installation folder, its links resolved.
  StagingFolder staging_;
};

std::optional<ReleaseOrder> ReadOrderFile(const std::string& path) {
  const std::optional<std::string> text = ReadFileBytes(path);
  if (!text) return std::nullopt;
  const std::string_view digits = TrimBlanks(*text);
  ReleaseOrder order = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), order);
  if (error != std::errc() || end != digits.data() + digits.size() || order < 0) return std::nullopt;
  return order;
}

// Later than the release before, even where the clock went back; but never so far past the clock that no release
// could follow.
Status NextReleaseOrder(const std::string& logPath, ReleaseOrder& order) {
  const auto now = static_cast<ReleaseOrder>(std::time(nullptr));
  order = now;
  const std::optional<std::string> before = ReadFileBytes(logPath);
  const std::optional<ReleaseOrder> previous = before ? ReleaseOrderOf(*before) : std::nullopt;
  if (!previous || *previous < now) return Status::Ok();
  // Refused once the order after it would lie past reach, which also keeps that order from overflowing.
  if (IsOrderPastReach(*previous, now - 1)) {
    return Status::Failure(
        Format("The release database \"%s\" has the order %d, more than a century past this computer's clock: a "
               "release after it could never be installed. Nothing was written.\nSet the clock right, or move that "
               "file away so that the orders start from the clock again.",
               logPath, *previous));
  }
  order = *previous + 1;
  return Status::Ok();
}

}  // namespace

void UpdateTransferState::SetStatus(std::string text) {
  const std::scoped_lock lock(mutex_);
  status_ = std::move(text);
}

void UpdateTransferState::SetProgress(std::string text) {
  const std::scoped_lock lock(mutex_);
  progress_ = std::move(text);
}

std::string UpdateTransferState::Status() const {
  const std::scoped_lock lock(mutex_);
  return status_;
}

std::string UpdateTransferState::Progress() const {
  const std::scoped_lock lock(mutex_);
  return progress_;
}

std::string FileDigest(std::string_view content) {
  unsigned char digest[crypto_generichash_BYTES];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(content.data()), content.size(),
                     nullptr, 0);
  std::string hex(2 * sizeof digest + 1, '\0');
  sodium_bin2hex(hex.data(), hex.size(), digest, sizeof digest);
  hex.pop_back();
  return hex;
}

Status CheckUpdateUrl(const std::string& url, const Settings& settings) {
  if (TrimBlanks(settings.updateSiteUrl).empty()) {
    return Status::Failure(
        "No update server is set. Give its address as \"Brennick Site\" on the Internet page of the Control Panel.");
  }
  if (IsPrefixNoCase("https://", url)) return Status::Ok();
  if (IsPrefixNoCase("http://", url) && settings.allowPlainHttpUpdates) return Status::Ok();
  return Status::Failure(Format("Refusing to fetch \"%s\": updates come only over https, unless the Internet page "
                                "allows plain http.",
                                url));
}

std::optional<ReleaseOrder> InstalledReleaseOrder(const std::string& installFolder) {
  std::optional<ReleaseOrder> remembered = ReadOrderFile(JoinPath(installFolder, kReleaseOrderName));
  // Taken by a version that let such orders in, it would shut out every release after it.
  if (remembered && IsOrderPastReach(*remembered, std::time(nullptr))) remembered.reset();
  const std::optional<std::string> ownLog = ReadFileBytes(JoinPath(installFolder, kReleaseLogName));
  const std::optional<ReleaseOrder> shipped = ownLog ? ReleaseOrderOf(*ownLog) : std::nullopt;
  if (remembered && shipped) return std::max(*remembered, *shipped);
  return remembered ? remembered : shipped;
}

bool RememberReleaseOrder(const std::string& installFolder, ReleaseOrder order) {
  const std::optional<ReleaseOrder> installed = InstalledReleaseOrder(installFolder);
  if (installed && *installed >= order) return true;
  return static_cast<bool>(
      SaveFile(JoinPath(installFolder, kReleaseOrderName), Format("%d\n", order), LinkAtPath::kReplace));
}

Status CheckReleaseOrder(const std::string& installFolder, std::optional<ReleaseOrder> offered) {
  if (offered && IsOrderPastReach(*offered, std::time(nullptr))) {
    return Status::Failure(Format("The update server offers release %d, more than a century past this computer's "
                                  "clock: no release could follow it, so it is refused. Nothing was changed.",
                                  *offered));
  }
  if (installFolder.empty()) return Status::Ok();
  const std::optional<ReleaseOrder> installed = InstalledReleaseOrder(installFolder);
  if (!installed || (offered && *offered >= *installed)) return Status::Ok();
  return Status::Failure(
      Format("The update server offers %s, older than release %d that is installed. An older release is never put "
             "back: nothing was changed.",
             offered ? Format("release %d", *offered) : std::string("a release without an order"), *installed));
}

FetchedReleaseList FetchReleaseList(const Settings& settings, UpdateTransferState& progress,
                                    const std::string& installFolder) {
  const std::string url = ReleaseLogUrl(settings.updateSiteUrl);
  if (const Status allowed = CheckUpdateUrl(url, settings); !allowed) return {.error = allowed.Message()};
  const std::string trouble = Format(
      "Trouble parsing \"%s\"\n\nIncrementally updating off the web failed.  This is usually due\nto trouble with "
      "your Internet connection.  Orvane uses http\nprotocol for downloading binary files.  The algorithm it uses\n"
      "can fail for some types of Internet connections and firewalls.\n\nYou can alternatively download the newest "
      "version and reinstall.",
      url);
  const auto unreadable = [&](std::string_view error) {
    MsgBoxF("%s\n\n%s", trouble, error.empty() ? "The file is damaged." : error);
    return FetchedReleaseList{.error = "Missing release information."};
  };
  // The list goes to a file as it arrives, and is unpacked there: neither form is ever held whole in memory.
  const TempFolder scratch;
  const std::string path = scratch.PathOf(kReleaseLogName);
  bool tooLarge = false;
  bool fetched = false;
  {
    SafeFileWriter file(path);
    const BodySink toFile{.write =
                              [&file](std::string_view block) {
                                file.Write(block);
                                return file.Good();
                              },
                          .largestSize = kLargestListBytes};
    fetched = Fetch(url, settings, HooksFor(progress, 0), toFile, tooLarge) && file.Commit();
  }
  if (progress.canceled) return {};
  if (tooLarge) return {.error = TooLargeList(url, kLargestListBytes)};
  if (!fetched) return {.error = "Could not initialize contact with Brennick's Website."};
  if (const Status unpacked = UncompressFileInPlace(path, kLargestListBytes); !unpacked) {
    return unreadable(unpacked.Message());
  }

  // The signature covers the list and its digests, one after the other. Both are read into one buffer whose room
  // for the digests is reserved first: a list near its bound is held once, and nothing of it is parsed until the
  // signature holds. The digests have a line a record, two bytes longer than the record's own: they are never much
  // longer than the list.
  const int64_t listSize = FileSize(path).value_or(0);
  const int64_t largestDigests = listSize + listSize / 16 + 4096;
  std::string signedText;
  signedText.reserve(static_cast<size_t>(listSize + largestDigests));
  if (!AppendFileBytes(path, signedText) || !IsReleaseLogText(signedText)) {
    return unreadable(signedText.empty() ? "" : "It is no release database.");
  }
  const std::string folderUrl = JoinUrl(settings.updateSiteUrl, "/updates");
  const std::string digestsUrl = JoinUrl(folderUrl, kReleaseDigestsName);
  const std::string signatureUrl = JoinUrl(folderUrl, kReleaseLogName) + std::string(kReleaseSignatureSuffix);
  bool digestsTooLarge = false;
  const bool hasDigests = Fetch(digestsUrl, settings, HooksFor(progress, 0),
                                {.write =
                                     [&signedText](std::string_view block) {
                                       signedText += block;
                                       return true;
                                     },
                                 .largestSize = largestDigests},
                                digestsTooLarge);
  const HttpReply signature = HttpGet(signatureUrl, settings, HooksFor(progress, 0), kLargestSignatureBytes);
  if (progress.canceled) return {};
  if (!hasDigests || !signature.complete || !VerifySignature(signedText, signature.body, settings.updatePublicKey)) {
    if (digestsTooLarge) return {.error = TooLargeList(digestsUrl, largestDigests)};
    if (signature.tooLarge) return {.error = TooLargeList(signatureUrl, kLargestSignatureBytes)};
    return {.error = Format("The release list of %s is not signed with the key that the Internet page names. "
                            "Nothing was installed.",
                            settings.updateSiteUrl)};
  }
  const std::string_view text = std::string_view(signedText).substr(0, static_cast<size_t>(listSize));
  std::string error;
  std::optional<ReleaseList> list = ParseReleaseLog(text, &error);
  if (!list) return unreadable(error);
  // Only a signed order counts: the signature covers the line that holds it.
  const std::optional<ReleaseOrder> order = ReleaseOrderOf(text);
  if (const Status current = CheckReleaseOrder(installFolder, order); !current) return {.error = current.Message()};
  FetchedReleaseList result{.list = std::move(list), .order = order};
  for (std::string_view line : SplitLines(std::string_view(signedText).substr(text.size()))) {
    const size_t blank = line.find(' ');
    if (blank != std::string_view::npos) result.digests.emplace(line.substr(blank + 1), line.substr(0, blank));
  }
  return result;
}

ReleaseList ScanInstallation(const std::string& folder, const Settings& settings, UpdateTransferState* progress) {
  ScanOptions options{.libraryKey = settings.libraryKey};
  if (progress) options.status = [progress](const std::string& text) { progress->SetStatus(text); };
  return BuildReleaseList(folder, options);
}

InstallOutcome InstallUpdatedFiles(const Settings& settings, const InstallRequest& request,
                                   const std::vector<const ReleaseRecord*>& fetch, UpdateTransferState& progress) {
  return Installer(settings, request, progress).Run(fetch);
}

void ReportReleaseGenerated(const std::string& folder, const std::string& publicKey) {
  ShowMessage({Format("The release database of \"%s\" is written and signed.\nInstallations take it with this public "
                      "key: %s",
                      folder, publicKey),
               MessageKind::kInformation});
}

Status GenerateReleaseDatabase(const std::string& folder, const std::string& keyFile, const Settings& settings,
                               UpdateTransferState& progress, std::string* publicKey) {
  if (keyFile.empty()) {
    return Status::Failure("The release database is signed: name the key file with -key, as in\n"
                           "   zorb3 -genweb update -key FILE");
  }
  const std::string root = ResolvedPath(folder);
  if (root.empty()) return Status::Failure(Format("There is no folder \"%s\".", folder));
  // The key by the place its links lead to, and by the file it is: a second name of a published file publishes it.
  const std::string keyPlace = ResolvedPath(keyFile);
  const std::string published = Format("The key file \"%s\" lies in the folder that is published.", keyFile);
  if (!keyPlace.empty() && IsInsideFolder(keyPlace, root)) return Status::Failure(published);
  struct stat keyIdentity {};
  const bool keyFound = stat(keyFile.c_str(), &keyIdentity) == 0;
  SigningKey key;
  if (const Status read = ReadSigningKey(keyFile, key); !read) return read;

  const std::string path = JoinPath(root, kReleaseLogName);
  ReleaseOrder order = 0;
  if (const Status ordered = NextReleaseOrder(path, order); !ordered) return ordered;
  progress.SetStatus("Generating release database file...");
  const ScanOptions options{.libraryKey = settings.libraryKey,
                            .status = [&progress](const std::string& text) { progress.SetProgress(text); },
                            .canceled = [&progress] { return progress.canceled.load(); }};
  ReleaseList list = BuildReleaseList(root, options);
  if (progress.canceled) return Status::Failure("Canceled by request");
  for (const ReleaseRecord& record : list) {
    struct stat identity {};
    if (keyFound && stat(LocalPathOfRecord(root, record.path)->c_str(), &identity) == 0 &&
        identity.st_dev == keyIdentity.st_dev && identity.st_ino == keyIdentity.st_ino) {
      return Status::Failure(
          Format("The key file \"%s\" is the file \"%s\" of the folder that is published.", keyFile, record.path));
    }
  }
  CompressReleaseFiles(root, list, options);
  // A cut list is never published: what was there stays as it was.
  if (progress.canceled) return Status::Failure("Canceled by request");
  if (const Status written = WriteReleaseLog(list, path, order); !written) return written;
  if (const Status packed = CompressFile(path, path + ".gz", LinkAtPath::kReplace); !packed) {
    return Status::Failure(Format("Trouble compressing \"%s\": %s", kReleaseLogName, packed.Message()));
  }
  std::string digests;
  for (const ReleaseRecord& record : list) {
    const std::optional<std::string> content = ReadFileBytes(*LocalPathOfRecord(root, record.path));
    if (!content) return Status::Failure(Format("Trouble reading \"%s\"", record.path));
    digests += FileDigest(*content) + ' ' + record.path + '\n';
  }
  const std::string digestsPath = JoinPath(root, kReleaseDigestsName);
  if (const Status written = SaveFile(digestsPath, digests, LinkAtPath::kReplace); !written) {
    return Status::Failure(Format("Trouble writing \"%s\"\n\n%s", digestsPath, written.Message()));
  }
  const std::string signaturePath = path + std::string(kReleaseSignatureSuffix);
  if (const Status signedList =
          SaveFile(signaturePath, SignText(FormatReleaseLog(list, order) + digests, key), LinkAtPath::kReplace);
      !signedList) {
    return Status::Failure(Format("Trouble writing \"%s\"\n\n%s", signaturePath, signedList.Message()));
  }
  if (publicKey) *publicKey = key.publicKey;
  return Status::Ok();
}

}  // namespace orvane
