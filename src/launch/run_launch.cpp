#include "launch/run_launch.h"

#include "foundation/paths.h"
#include "settings/run_paths.h"

namespace orvane {

RunRequest MakeRunRequest(const std::string& netlistPath, const Settings& settings) {
  RunRequest request{.netlistPath = AbsolutePath(netlistPath), .settings = settings};
  const std::string basePath = ReplaceExtension(request.netlistPath, "");
  request.rawPath = MakeRunOutputPath(basePath, ".raw", settings);
  request.logPath = MakeRunOutputPath(basePath, ".log", settings);
  for (const char* subfolder : {"cmp", "sub"}) {
    for (std::string& folder : LibrarySearchFolders(subfolder))
      request.reader.libraryFolders.push_back(std::move(folder));
  }
  return request;
}

}  // namespace orvane
