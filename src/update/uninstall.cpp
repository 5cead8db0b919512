/*
 * Removes an installation in separate steps that share no state, so the caller sets their order.
 * CheckUninstallFolder decides whether a folder may go at all, and DeleteTree does not ask it
 * again. ReadUninstallLinks takes the launchers from the marker file inside the folder, so it has
 * to run before DeleteTree takes that file away. RemoveShortcut then judges each launcher by its
 * content before deleting it.
 */
#include "update/uninstall.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "update/desktop_integration.h"

namespace orvane {
namespace fs = std::filesystem;
namespace {

constexpr size_t kMostLinks = 10;

// Compared as whole paths, not as prefixes: /opt itself is refused, while /opt/orvane passes this
// test.
constexpr std::string_view kSystemFolders[] = {
    "/bin",       "/boot",      "/dev",       "/etc",           "/lib",     "/lib32",     "/lib64",
    "/libx32",    "/media",     "/mnt",       "/opt",           "/proc",    "/root",      "/run",
    "/sbin",      "/srv",       "/sys",       "/tmp",           "/usr",     "/usr/bin",   "/usr/lib",
    "/usr/lib64", "/usr/local", "/usr/local/bin", "/usr/local/lib", "/usr/sbin", "/usr/share", "/var",
    "/var/tmp",   "/home"};

bool Stopped(const TreeDeletion& deletion) { return deletion.stop && deletion.stop->load(); }

void Tell(const TreeDeletion& deletion, const char* what, const std::string& path) {
  if (deletion.status) deletion.status(Format("%s: %s", what, path));
}

// Collects the entries before deleting, since it is unspecified whether a running
// directory_iterator notices entries that are removed. A folder that cannot be opened gives an
// empty list here, not an exception.
void DeleteEntries(const fs::path& folder, const TreeDeletion& deletion) {
  std::error_code error;
  std::vector<fs::path> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) entries.push_back(entry.path());
  for (const fs::path& path : entries) {
    if (Stopped(deletion)) return;
    struct stat status {};
    // lstat describes a link itself, so a link to a folder takes the unlink branch and the
    // recursion stays inside the tree.
    if (lstat(path.c_str(), &status) != 0) continue;
    if (S_ISDIR(status.st_mode)) {
      Tell(deletion, "Removing", path);
      std::this_thread::sleep_for(deletion.folderPause);
      // Has to come before the recursion: listing the folder and unlinking in it need the owner's
      // rights on the folder itself. The other bits are kept, so 0555 becomes 0755.
      chmod(path.c_str(), (status.st_mode & 07777) | S_IRWXU);  // A folder that the user may not write.
      DeleteEntries(path, deletion);
      // rmdir takes just an empty folder, so one in which the deletion stopped early stays.
      rmdir(path.c_str());
    } else {
      Tell(deletion, "Deleting", path);
      std::this_thread::sleep_for(deletion.filePause);
      unlink(path.c_str());  // A link goes, and what it points to stays.
    }
  }
}

}  // namespace

Status CheckUninstallFolder(const std::string& folder) {
  std::error_code error;
  // Links and ".." are resolved first, so that the tests below judge the real place and not the
  // spelling.
  const fs::path place = fs::canonical(folder, error);
  if (error) return Status::Failure(Format("There is no folder \"%s\".", folder));
  const char* home = std::getenv("HOME");
  const fs::path homeFolder = home && *home ? fs::weakly_canonical(home, error) : fs::path();
  // With the home folder /home/ann, the place /home gives "ann" and /home/ann gives ".", both
  // refused; /home/ann/orvane gives "..", which passes. Without HOME the path is empty and this
  // test is skipped.
  const std::string inside = homeFolder.lexically_relative(place).string();
  const bool holdsHome = !homeFolder.empty() && !inside.empty() && !inside.starts_with("..");
  const bool isSystem =
      place == "/" || std::ranges::any_of(kSystemFolders, [&](std::string_view system) { return place == system; });
  if (holdsHome || isSystem) {
    return Status::Failure(Format("\"%s\" is a folder of the system or holds the home folder: it is not deleted.",
                                  place.string()));
  }
  const fs::path marker = place / kUninstallInfoName;
  // symlink_status does not follow links, so a marker that is itself a link does not count.
  if (!fs::is_regular_file(fs::symlink_status(marker, error))) {
    return Status::Failure(Format("\"%s\" holds no \"%s\", so it is no installation of Orvane: it is not deleted.",
                                  place.string(), kUninstallInfoName));
  }
  return Status::Ok();
}

// Gives an empty list when the marker cannot be read. "Link:orvane.desktop" in /opt/orvane becomes
// /opt/orvane/orvane.desktop.
std::vector<std::string> ReadUninstallLinks(const std::string& folder) {
  std::vector<std::string> links;
  const std::optional<std::string> text = ReadFileBytes(JoinPath(folder, kUninstallInfoName));
  if (!text) return links;
  for (std::string_view line : SplitLines(*text)) {
    const std::string_view content = TrimBlanks(line);
    if (content.empty() || content.starts_with(';') || content.starts_with('*')) continue;
    // "Link:" must stand at the very start of the line, although blanks before ";" or "*" are
    // allowed. Links beyond the limit are passed over without an error.
    if (!line.starts_with("Link:") || links.size() >= kMostLinks) continue;
    // A relative path is the installer's, and so relative to the installation.
    const std::string link(line.substr(5));
    links.push_back(IsAbsolutePath(link) ? link : JoinPath(folder, link));
  }
  return links;
}

void DeleteTree(const std::string& folder, const TreeDeletion& deletion) {
  DeleteEntries(folder, deletion);
  if (!Stopped(deletion)) rmdir(folder.c_str());
}

Status RemoveShortcut(const std::string& path, const std::string& executable) {
  std::error_code error;
  // A path that is missing, a link or a folder counts as success, as there is no launcher file to
  // remove.
  if (!fs::is_regular_file(fs::symlink_status(path, error))) return Status::Ok();
  const std::optional<std::string> text = ReadFileBytes(path);
  bool ours = HasExtension(path, ".desktop") && text && text->find("[Desktop Entry]") != std::string::npos;
  if (ours) {
    ours = false;
    for (std::string_view line : SplitLines(*text)) {
      // One matching Exec line is enough, wherever it stands in the file.
      if (line.starts_with("Exec=") && ProgramOfExec(line.substr(5)) == executable) ours = true;
    }
  }
  if (!ours) return Status::Ok();  // Not a launcher of this installation: left alone.
  if (RemoveFile(path)) return Status::Ok();
  return Status::Failure(Format(
      "Trouble removing link:\n\n%s\n\nYou will have to delete this by hand with the correct permisssions", path));
}

}  // namespace orvane
