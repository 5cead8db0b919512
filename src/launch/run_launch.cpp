/*
 * Turns a netlist path and the settings into a run request, and hands it to the engine. The output
 * paths set here are those that the overwrite check compares with the netlist, so the check needs
 * a finished request. The downloader is added last, just before the engine starts.
 */
#include "launch/run_launch.h"

#include "engine/run_simulation.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "launch/library_download.h"
#include "settings/run_paths.h"

namespace orvane {

RunRequest MakeRunRequest(const std::string& netlistPath, const Settings& settings) {
  RunRequest request{.netlistPath = AbsolutePath(netlistPath), .settings = settings};
  // Dropping the extension gives both outputs one base: /a/x.net becomes /a/x.
  const std::string basePath = ReplaceExtension(request.netlistPath, "");
  request.rawPath = MakeRunOutputPath(basePath, ".raw", settings);
  request.logPath = MakeRunOutputPath(basePath, ".log", settings);
  for (const char* subfolder : {"cmp", "sub"}) {
    for (std::string& folder : LibrarySearchFolders(subfolder))
      request.reader.libraryFolders.push_back(std::move(folder));
  }
  return request;
}

Status CheckOutputPaths(const RunRequest& request) {
  if (!IsSameFile(request.netlistPath, request.logPath) && !IsSameFile(request.netlistPath, request.rawPath))
    return Status::Ok();
  return Status::Failure(Format("The results of a run would overwrite its input deck: %s", request.netlistPath));
}

void RemoveRunFiles(std::span<const std::string> paths, std::span<const std::string> inputs) {
  for (const std::string& path : paths) {
    if (!FindSameFile(path, inputs)) RemoveFile(path);
  }
}

RunResult LaunchSimulation(RunRequest request, EngineGuiFlags& gui) {
  // The callback refers to `request`, this function's own copy, and to `gui`, so it may be called
  // only until this function returns.
  request.reader.download = [&](const std::string& url, const std::string& folder, bool isLibrary, RunLog& log) {
    return HttpFetchLibrary(url, folder, isLibrary, request, gui, log);
  };
  return RunSimulation(request, gui);
}

}  // namespace orvane
