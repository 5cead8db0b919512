#include "settings/run_paths.h"

#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"

namespace orvane {

std::string MakeRunOutputPath(std::string_view basePath, std::string_view suffix, const Settings& settings) {
  if (settings.useRawTempDir) {
    const std::string folder = settings.rawTempDir.empty()
                                   ? SystemTempFolder()
                                   : AbsolutePath(ReplaceAll(ExpandEnvVars(settings.rawTempDir), "\\", "/"));
    if (MakeFolders(folder)) return JoinPath(folder, FileNameOf(basePath), suffix);
  }
  return std::string(basePath).append(suffix);
}

}  // namespace orvane
