// Removing an installation: its files, the launchers that its installer made and its place in the desktop.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "foundation/status.h"

namespace orvane {

// The file by which an installer marks the folder as an installation of the program. It lists the launchers.
inline constexpr std::string_view kUninstallInfoName = "uninstall.info";

// Refuses a folder without the marker, and the root, the home folder or a folder of the system.
Status CheckUninstallFolder(const std::string& folder);

// The launchers named on "Link:" lines, at most 10; a relative path is taken in the installation folder.
std::vector<std::string> ReadUninstallLinks(const std::string& folder);

struct TreeDeletion {
  std::function<void(const std::string& status)> status;  // "Deleting: %s", "Removing: %s"
  std::chrono::milliseconds filePause{10};                  // So that the user can follow.
  std::chrono::milliseconds folderPause{100};
  const std::atomic<bool>* stop = nullptr;
};
// Deletes all in the folder, and the folder itself. A link is removed, never followed.
void DeleteTree(const std::string& folder, const TreeDeletion& deletion);

// Deletes the launcher when it is a desktop entry whose Exec starts `executable`, that very path; reports one that
// stays.
Status RemoveShortcut(const std::string& path, const std::string& executable);

}  // namespace orvane
