// Asking the user for files and folders. Each gives nothing when the user cancels.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct FileFilter {
  std::string name;      // "Netlists (*.cir;*.net)"
  std::string patterns;  // "*.cir;*.net"
};

inline const FileFilter kAllFiles{"All Files (*.*)", "*"};

struct FileRequest {
  std::string title;
  // The file or folder to start with. Empty or relative: from beside the active document, else from the folder of the
  // file opened or saved last, else from the user's documents.
  std::string path;
  std::vector<FileFilter> filters;
  std::string defaultExtension;  // With its dot; added to a name that has none.
  int* filterIndex = nullptr;    // The filter to start with, and the one that was accepted. Not for AskOpenPaths.
};

std::optional<std::string> AskOpenPath(const FileRequest& request);
// The user may also type the name of a file that does not exist.
std::vector<std::string> AskOpenPaths(const FileRequest& request);
// Asks before an existing file is chosen.
std::optional<std::string> AskSavePath(const FileRequest& request);
std::optional<std::string> AskFolder(const std::string& start);

// Hands a file or a web address to the desktop's program for it.
bool OpenWithDesktop(const std::string& pathOrUrl);

}  // namespace orvane
