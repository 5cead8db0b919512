#include "update/field_update.h"

#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "databases/parts/database_merge.h"
#include "databases/parts/model_library.h"
#include "databases/parts/stock_part.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/gzip.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "network/http_fetch.h"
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

// A private folder inside the installation, so that every file goes into place by a rename. It is hidden, so no
// scan sees it, and it is gone afterwards whatever happened.
class StagingFolder {
 public:
  explicit StagingFolder(const std::string& installFolder) {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(installFolder, error)) {
      if (entry.path().filename().string().starts_with(".update-")) fs::remove_all(entry.path(), error);  // Killed.
    }
    std::string pattern = JoinPath(installFolder, ".update-XXXXXX");
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ~StagingFolder() {
    std::error_code error;
    if (!path_.empty()) fs::remove_all(path_, error);
  }
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;

  bool Good() const { return !path_.empty(); }
  std::string PathOf(std::string_view name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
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

std::optional<std::string> Fetch(const std::string& url, const Settings& settings, const FetchHooks& hooks) {
  const HttpReply reply = HttpGet(url, settings, hooks);
  if (!reply.complete) return std::nullopt;
  return reply.body;
}

bool IsDatabaseOrLibrary(std::string_view path) { return PartKindOf(path) || ModelKindOf(path); }

// One file that is checked and waits to be put in its place.
struct StagedFile {
  const ReleaseRecord* record;
  std::string destination;
  std::string relativePath;  // With "/".
  std::string stagedPath;
};

struct Move {
  std::string from;
  std::string to;
  uint32_t flags = 0;
  mode_t mode = kPlainFileMode;  // Of a file that is new; one that is replaced keeps its own.
};

// Where the file of `move.to` waits while it is replaced; empty for none.
Status Replace(const Move& move, const std::string& keepAt = "") {
  struct stat old {};
  mode_t mode = move.mode;
  const bool replacing = stat(move.to.c_str(), &old) == 0;
  if (replacing) mode = old.st_mode & 07777;
  if (move.flags & kReadOnlyFlag) {
    mode &= ~kWriteBits;
  } else {
    mode |= S_IWUSR;
  }
  if (!MakeFolders(StripFileName(move.to)) || chmod(move.from.c_str(), mode) != 0) return Status::Failure("");
  const bool keeps = !keepAt.empty() && replacing && S_ISREG(old.st_mode);
  if (keeps && std::rename(move.to.c_str(), keepAt.c_str()) != 0) return Status::Failure("");
  if (std::rename(move.from.c_str(), move.to.c_str()) != 0) {
    if (keeps) std::rename(keepAt.c_str(), move.to.c_str());
    return Status::Failure("");
  }
  return Status::Ok();
}

// Puts every file in its place, or none: the files that they replace wait in the staging folder until all are in
// place, and go back when one of them can't.
class Placement {
 public:
  explicit Placement(const StagingFolder& staging) : staging_(staging) {}
  ~Placement() {
    if (committed_) return;
    for (auto placed = placed_.rbegin(); placed != placed_.rend(); ++placed) {
      if (FileExists(placed->kept)) {
        std::rename(placed->kept.c_str(), placed->destination.c_str());
      } else {
        RemoveFile(placed->destination);
      }
    }
  }
  Placement(const Placement&) = delete;
  Placement& operator=(const Placement&) = delete;

  Status Put(const Move& move) {
    const std::string kept = staging_.PathOf(Format("kept-%d", placed_.size() + 1));
    if (const Status replaced = Replace(move, kept); !replaced) return replaced;
    placed_.push_back({move.to, kept});
    return Status::Ok();
  }
  void Commit() { committed_ = true; }

 private:
  struct Placed {
    std::string destination;
    std::string kept;
  };
  const StagingFolder& staging_;
  std::vector<Placed> placed_;
  bool committed_ = false;
};

std::string TroubleInstalling(std::string_view recordPath) {
  return Format("Trouble installing file \"%s\"\nYou should consider re-installing %s from scratch.", recordPath,
                kProductName);
}

class Installer {
 public:
  Installer(const Settings& settings, const InstallRequest& request, UpdateTransferState& progress)
      : settings_(settings), request_(request), progress_(progress), staging_(request.installFolder) {}

  InstallOutcome Run(const std::vector<const ReleaseRecord*>& fetch) {
    if (!staging_.Good()) {
      return {Format("Could not make a folder for the downloads in \"%s\"", request_.installFolder)};
    }
    std::vector<StagedFile> files;
    std::optional<StagedFile> executable;
    for (const ReleaseRecord* record : fetch) {
      const std::optional<std::string> destination = LocalPathOfRecord(request_.installFolder, record->path);
      if (!destination) return {Format("The release names a file outside the installation: \"%s\"", record->path)};
      StagedFile file{record, *destination, fs::path(*destination).lexically_relative(request_.installFolder),
                      staging_.PathOf(Format("%d", files.size() + 1))};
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

    std::vector<Move> moves;
    std::vector<std::pair<std::string, std::string>> ownCopies;  // Merged libraries for the user's folder.
    for (StagedFile& file : files) {
      if (IsDatabaseOrLibrary(file.relativePath) && !Merge(file, ownCopies)) {
        return {TroubleInstalling(file.record->path)};
      }
      moves.push_back({file.stagedPath, file.destination, file.record->flags});
    }
    if (progress_.canceled) return {};  // The last moment at which a cancel leaves the installation as it was.
    Placement placement(staging_);
    for (const Move& move : moves) {
      if (!placement.Put(move)) return {TroubleInstalling(move.to)};
    }
    for (const auto& [path, text] : ownCopies) {
      if (!MakeFolders(StripFileName(path)) || !SaveFile(path, text)) return {TroubleInstalling(path)};
    }
    placement.Commit();
    InstallOutcome outcome = executable ? HandOverExecutable(*executable) : InstallOutcome{};
    outcome.installed = true;
    return outcome;
  }

 private:
  std::string Receive(StagedFile& file, const std::string& wrongContent) {
    const ReleaseRecord& record = *file.record;
    const std::string url = ReleaseFileUrl(settings_.updateSiteUrl, record);
    progress_.SetStatus("Retrieving file: " + url);
    if (const Status allowed = CheckUpdateUrl(url, settings_); !allowed) return allowed.Message();
    const int64_t expected = record.compressedSize != 0 ? record.compressedSize : record.size;
    const std::optional<std::string> body = Fetch(url, settings_, HooksFor(progress_, expected));
    if (progress_.canceled) return {};
    if (!body) return Format("Error receiving file \"%s\"", record.path);
    if (!SaveDownload(file.stagedPath, *body)) return Format("Error receiving file \"%s\"", record.path);
    if (record.compressedSize != 0) {
      if (const Status unpacked = UncompressFileInPlace(file.stagedPath); !unpacked) {
        return wrongContent + "\n\n" + unpacked.Message();
      }
    }
    const std::optional<std::string> content = ReadFileBytes(file.stagedPath);
    if (!content) return Format("Trouble computing check sum of file %s", file.stagedPath);
    const Checksums sums = ComputeFileChecksums(record.path, *content, settings_.libraryKey);
    if (sums.size == 0 || (!settings_.dontVerifyChecksums && !ChecksumsMatch(sums, record))) return wrongContent;
    const auto digest = request_.digests.find(record.path);
    if (digest == request_.digests.end() || digest->second != FileDigest(*content)) return wrongContent;
    return {};
  }

  // The release goes into the installation as it is, so that the installation matches the server's list. What the
  // user had added to the library is kept in the user's own copy of it, which the program reads first.
  bool Merge(const StagedFile& file, std::vector<std::pair<std::string, std::string>>& ownCopies) {
    const bool inLibrary = file.relativePath.starts_with("lib/");
    const std::string ownCopy = inLibrary ? JoinPath(request_.userLibraryFolder, file.relativePath.substr(4)) : "";
    const std::string local = !ownCopy.empty() && FileExists(ownCopy) ? ownCopy : file.destination;
    if (!IsNonEmptyFile(local)) return true;
    const std::string mergedName = Format("merged-%s", FileNameOf(file.stagedPath)) + '/' + FileNameOf(file.destination);
    if (!MergeReleasedDatabase({staging_.PathOf(""), mergedName, file.stagedPath, local})) return false;
    const std::optional<std::string> merged = ReadFileBytes(staging_.PathOf(mergedName));
    const std::optional<std::string> released = ReadFileBytes(file.stagedPath);
    if (!merged || !released) return false;
    if (local != ownCopy && *merged == *released) return true;
    if (ownCopy.empty()) {
      // Outside the library there is no copy of the user's own: the merged file is installed instead.
      return SaveFile(file.stagedPath, *merged).operator bool();
    }
    ownCopies.emplace_back(ownCopy, *merged);
    return true;
  }

  InstallOutcome HandOverExecutable(const StagedFile& file) {
    const std::string executable = JoinPath(request_.installFolder, request_.executableName);
    const std::string helper = JoinPath(request_.installFolder, request_.helperName);
    if (!FileExists(helper) || access(helper.c_str(), X_OK) != 0) return {std::string(kTroubleUpdatingExecutable)};
    const std::string replacement = executable + ".new";
    if (!Replace({file.stagedPath, replacement, 0, kExecutableMode}) ||
        chmod(replacement.c_str(), kExecutableMode) != 0) {
      return {Format("Internal error copying \"%s\" to \"%s\"", file.stagedPath, file.record->path)};
    }
    QStringList arguments = {QString::fromStdString(replacement), QString::fromStdString(executable)};
    if (request_.projectMode) arguments << "-Tarnwell";
    // The helper's own folder is the installation; the program comes back in the folder that its words are relative to.
    std::error_code error;
    arguments << "-wait" << QString::number(getpid()) << "-cd" << QString::fromStdString(fs::current_path(error))
              << "--";
    for (const std::string& argument : request_.restartArguments) arguments << QString::fromStdString(argument);
    if (!QProcess::startDetached(QString::fromStdString(helper), arguments,
                                 QString::fromStdString(request_.installFolder))) {
      RemoveFile(replacement);
      return {std::string(kTroubleUpdatingExecutable)};
    }
    return {.restartPending = true};
  }

  const Settings& settings_;
  const InstallRequest& request_;
  UpdateTransferState& progress_;
  StagingFolder staging_;
};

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

FetchedReleaseList FetchReleaseList(const Settings& settings, UpdateTransferState& progress) {
  const std::string url = ReleaseLogUrl(settings.updateSiteUrl);
  if (const Status allowed = CheckUpdateUrl(url, settings); !allowed) return {.error = allowed.Message()};
  const std::string trouble = Format(
      "Trouble parsing \"%s\"\n\nIncrementally updating off the web failed.  This is usually due\nto trouble with "
      "your Internet connection.  Orvane uses http\nprotocol for downloading binary files.  The algorithm it uses\n"
      "can fail for some types of Internet connections and firewalls.\n\nYou can alternatively download the newest "
      "version and reinstall.",
      url);
  const std::optional<std::string> packed = Fetch(url, settings, HooksFor(progress, 0));
  if (progress.canceled) return {};
  if (!packed) return {.error = "Could not initialize contact with Brennick's Website."};

  const TempFolder scratch;
  const std::string path = scratch.PathOf(kReleaseLogName);
  std::optional<std::string> text;
  if (SaveFile(path, *packed) && UncompressFileInPlace(path)) text = ReadFileBytes(path);
  std::string error;
  std::optional<ReleaseList> list = text ? ParseReleaseLog(*text, &error) : std::nullopt;
  if (!list) {
    MsgBoxF("%s\n\n%s", trouble, error.empty() ? "The file is damaged." : error);
    return {.error = "Missing release information."};
  }

  const std::string folderUrl = JoinUrl(settings.updateSiteUrl, "/updates");
  const std::optional<std::string> digests =
      Fetch(JoinUrl(folderUrl, kReleaseDigestsName), settings, HooksFor(progress, 0));
  const std::optional<std::string> signature =
      Fetch(JoinUrl(folderUrl, kReleaseLogName) + std::string(kReleaseSignatureSuffix), settings, HooksFor(progress, 0));
  if (progress.canceled) return {};
  if (!digests || !signature || !VerifySignature(*text + *digests, *signature, settings.updatePublicKey)) {
    return {.error = Format("The release list of %s is not signed with the key that the Internet page names. "
                            "Nothing was installed.",
                            settings.updateSiteUrl)};
  }
  FetchedReleaseList fetched{.list = std::move(list)};
  for (std::string_view line : SplitLines(*digests)) {
    const size_t blank = line.find(' ');
    if (blank != std::string_view::npos) fetched.digests.emplace(line.substr(blank + 1), line.substr(0, blank));
  }
  return fetched;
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
  const std::string root = AbsolutePath(folder);
  if (AbsolutePath(keyFile).starts_with(root + '/')) {
    return Status::Failure(Format("The key file \"%s\" lies in the folder that is published.", keyFile));
  }
  SigningKey key;
  if (const Status read = ReadSigningKey(keyFile, key); !read) return read;

  progress.SetStatus("Generating release database file...");
  const ReleaseList list = BuildReleaseList(
      root, {.libraryKey = settings.libraryKey,
             .status = [&progress](const std::string& text) { progress.SetProgress(text); },
             .compress = true,
             .canceled = [&progress] { return progress.canceled.load(); }});
  // A cut list is never published: what was there stays as it was.
  if (progress.canceled) return Status::Failure("Canceled by request");
  const std::string path = JoinPath(root, kReleaseLogName);
  if (const Status written = WriteReleaseLog(list, path); !written) return written;
  if (const Status packed = CompressFile(path, path + ".gz"); !packed) {
    return Status::Failure(Format("Trouble compressing \"%s\": %s", kReleaseLogName, packed.Message()));
  }
  std::string digests;
  for (const ReleaseRecord& record : list) {
    const std::optional<std::string> content = ReadFileBytes(*LocalPathOfRecord(root, record.path));
    if (!content) return Status::Failure(Format("Trouble reading \"%s\"", record.path));
    digests += FileDigest(*content) + ' ' + record.path + '\n';
  }
  const std::string digestsPath = JoinPath(root, kReleaseDigestsName);
  if (const Status written = SaveFile(digestsPath, digests); !written) {
    return Status::Failure(Format("Trouble writing \"%s\"\n\n%s", digestsPath, written.Message()));
  }
  const std::string signaturePath = path + std::string(kReleaseSignatureSuffix);
  if (const Status signedList = SaveFile(signaturePath, SignText(FormatReleaseLog(list) + digests, key));
      !signedList) {
    return Status::Failure(Format("Trouble writing \"%s\"\n\n%s", signaturePath, signedList.Message()));
  }
  if (publicKey) *publicKey = key.publicKey;
  return Status::Ok();
}

}  // namespace orvane
