// Merges a new release of a database or a model library into the user's own copy.
#pragma once

#include <string>

namespace orvane {

struct DatabaseRelease {
  std::string baseFolder;
  std::string name;  // Of the file to write, relative to `baseFolder`. Its extension gives the kind.
  std::string downloadedPath;
  std::string localPath;  // The user's copy, which is usually the file to write. It need not exist.
};

// Released parts and models replace those of the same name, and all else of the user's copy stays. That copy is first
// backed up as ".bak". False, with no file changed, when the name leads out of the folder or a file can't be read or
// written.
bool MergeReleasedDatabase(const DatabaseRelease& release);

}  // namespace orvane
