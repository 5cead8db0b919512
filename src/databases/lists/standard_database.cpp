/*
 * Finds the database file for an extension and passes it to the caller's reader, asking the user
 * for other files until the reader accepts one or the user cancels. An accepted choice goes into
 * chosenPaths, which all callers share and which DatabasePathInUse consults before the standard
 * path.
 */
#include "databases/lists/standard_database.h"

#include <map>

#include "databases/parts/model_library.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "platform/file_dialogs.h"

namespace orvane {
namespace {

// By extension, for the rest of the program's run.
std::map<std::string, std::string, std::less<>> chosenPaths;

}  // namespace

std::string DatabasePathInUse(std::string_view extension) {
  const auto chosen = chosenPaths.find(extension);
  // A chosen file that has disappeared is passed over but not forgotten, so it counts again if it
  // comes back.
  return chosen != chosenPaths.end() && FileExists(chosen->second) ? chosen->second : StandardDatabasePath(extension);
}

void ReadStandardDatabase(const DatabaseNames& names, const std::function<bool(const std::string&)>& read) {
  const std::string path = DatabasePathInUse(names.extension);
  if (FileExists(path) && read(path)) return;
  const FileRequest request{
      .title = Format("Select %s DataBase", names.title),
      .path = StandardDatabasePath(names.extension),
      .filters = {{Format("%s Files (*%s)", names.filter, names.extension), Format("*%s", names.extension)}},
      .defaultExtension = names.extension};
  while (const std::optional<std::string> chosen = AskOpenPath(request)) {
    if (!read(*chosen)) continue;
    // Stored only after a successful read, so a rejected file never replaces the path in use.
    chosenPaths[names.extension] = *chosen;
    return;
  }
}

}  // namespace orvane
