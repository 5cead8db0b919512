// The stages of the field update, which bring an installation to the state of the update server: fetch and check
// the server's list, scan the installation, and fetch, check and install what differs. Each stage runs on any
// thread and tells its progress through an UpdateTransferState. Also the generation of a release for such a server.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "foundation/status.h"
#include "foundation/text.h"
#include "settings/settings.h"
#include "update/release_database.h"

namespace orvane {

inline constexpr std::string_view kNothingToUpdate = "Nothing to update!";

// What a stage shows while it runs, and the user's cancel. The dialog and its worker share it, so that a worker that
// outlives its dialog writes only here.
class UpdateTransferState {
 public:
  void SetStatus(std::string text);
  void SetProgress(std::string text);
  std::string Status() const;
  std::string Progress() const;

  std::atomic<bool> canceled = false;
  std::atomic<int64_t> bytesReceived = 0;
  std::atomic<int64_t> bytesExpected = 0;  // 0 while no total is known.

 private:
  mutable std::mutex mutex_;
  std::string status_;
  std::string progress_;
};

// Refuses an empty address, and plain http unless the settings allow it.
Status CheckUpdateUrl(const std::string& url, const Settings& settings);

// The server's list, after its signature was checked against the settings' public key. The error is for the user.
// The list's checksums find changed files; a cryptographic digest of each file, signed with the list, makes sure
// that what is installed is what the maker published.
using ReleaseDigests = std::map<std::string, std::string, LessNoCase>;  // By record path.
inline constexpr std::string_view kReleaseDigestsName = "release.digests";
std::string FileDigest(std::string_view content);

struct FetchedReleaseList {
  std::optional<ReleaseList> list;
  std::optional<ReleaseOrder> order;  // Of the signed list; none from a server that writes none.
  ReleaseDigests digests;
  std::string error;
};
// With an installation folder, a list older than the release installed there is refused.
FetchedReleaseList FetchReleaseList(const Settings& settings, UpdateTransferState& progress,
                                    const std::string& installFolder = "");

// No installation goes back to an older release: it remembers the newest that it took, and a release without an
// order is older than any with one. A release of the order installed still mends the files that differ from it.
// An order past reach of the clock is refused, with or without an installation folder.
std::optional<ReleaseOrder> InstalledReleaseOrder(const std::string& installFolder);
// False when the order could not be kept.
bool RememberReleaseOrder(const std::string& installFolder, ReleaseOrder order);
Status CheckReleaseOrder(const std::string& installFolder, std::optional<ReleaseOrder> offered);

ReleaseList ScanInstallation(const std::string& folder, const Settings& settings, UpdateTransferState* progress = nullptr);

struct InstallRequest {
  std::string installFolder;
  // Where the user's own copies of the library live; an edited library is merged with the release there.
  std::string userLibraryFolder;
  std::string executableName = "zorb3";
  std::string helperName = "trundle";  // Replaces the executable once this process has ended, and starts it again.
  std::vector<std::string> restartArguments;
  bool projectMode = false;
  ReleaseDigests digests;  // Of the signed list; a file without one is refused.
  std::optional<ReleaseOrder> releaseOrder;  // Remembered once the files are in place.
};

struct InstallOutcome {
  std::string error;  // Empty when all went well, or the user canceled.
  bool restartPending = false;
  // The files went into place: past that point a cancel changes nothing, and the update counts as done.
  bool installed = false;
};

// Fetches and checks every file first, and installs only when all are good: each file by a rename, so a file is
// either the old one or the new. Database files and model libraries keep what the user added. A download goes to
// its file as it arrives, and stops once it passes what its record allows; nothing is made or replaced outside the
// installation, whatever links lie in it.
InstallOutcome InstallUpdatedFiles(const Settings& settings, const InstallRequest& request,
                                   const std::vector<const ReleaseRecord*>& fetch, UpdateTransferState& progress);

// Writes release.log, its ".gz" and its signature into the folder, with the ".gz" of every large file.
// ReportReleaseGenerated then tells the maker the key that installations need.
void ReportReleaseGenerated(const std::string& folder, const std::string& publicKey);
Status GenerateReleaseDatabase(const std::string& folder, const std::string& keyFile, const Settings& settings,
                               UpdateTransferState& progress, std::string* publicKey = nullptr);

}  // namespace orvane
