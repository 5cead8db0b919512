/*
 * Fetches a library from the web into a folder and returns its path, or nothing if there is no
 * file to use. The transfer shows its progress in the run's status text and stops when the run is
 * cancelled. Content that cannot be a library goes to FatalError, while failed transfers are left
 * to the caller.
 */
#include "launch/library_download.h"

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"
#include "engine/output/engine_listener.h"
#include "engine/run/run_request.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "network/http_fetch.h"

namespace orvane {
namespace {

constexpr size_t kLongestStatus = 1000;

HttpReply GetShowingProgress(const std::string& url, const std::string& path, const Settings& settings,
                             const FileDownload& download, EngineGuiFlags& gui) {
  // Put back after the transfer, whether it succeeded or not.
  const std::string before = gui.StatusText();
  gui.SetStatusText("Down loading: " + url.substr(0, kLongestStatus));
  gui.Listener().RefreshStatus();
  const auto progress = [&](const std::string& text) {
    // The progress stands first, so the cut takes the end of a long address: 20 characters of
    // progress leave 976 for it.
    gui.SetStatusText((text + " of " + url).substr(0, kLongestStatus));
  };
  HttpReply reply =
      HttpGetFile(url, path, settings, {.progress = progress, .canceled = [&] { return gui.Canceled(); }}, download);
  gui.SetStatusText(before);
  gui.Listener().RefreshStatus();
  return reply;
}

}  // namespace

std::optional<std::string> HttpFetchLibrary(const std::string& name, const std::string& folder, bool checkContent,
                                            const RunRequest& request, EngineGuiFlags& gui, RunLog& log) {
  const std::string url = LibraryUrl(name);
  if (DownloadFileName(url).empty()) return std::nullopt;
  const std::string path = JoinPath(folder, DownloadFileName(url));
  // Tested before the transfer, which writes to this path.
  if (IsSameFile(path, request.netlistPath)) FatalError("The download of %s would replace the netlist itself.", url);

  // A web page never takes the place of the file.
  bool html = false;
  const FileDownload download{.largestSize = kLargestLibraryBytes, .accept = [&](const HttpReply& reply) {
                                // `html` is kept outside the callback to tell this refusal from
                                // other failures later. Without checkContent a web page is
                                // accepted.
                                html = checkContent && IsHtmlText(reply.body);
                                return !html;
                              }};
  const HttpReply reply = GetShowingProgress(url, path, request.settings, download, gui);
  log.Printf("http transferring %s to %s\n", url, path);
  if (reply.errorStatus != 0) {
    log.Printf("http Error %d%s: %s\n", reply.errorStatus, reply.errorStatus == 404 ? ", Not Found" : "", url);
    return std::nullopt;
  }
  if (html) FatalError("http transferred file, %s, is in HTML, not plain ASCII text.", path);
  if (reply.writeFailed) return std::nullopt;
  // After a broken transfer, a file that is present at the path still serves.
  if (!reply.complete) return FileExists(path) ? std::optional(path) : std::nullopt;
  // Both the extension and the first bytes must say PDF, so a text library that is merely named
  // .pdf passes.
  if (checkContent && HasExtension(path, ".pdf") && IsPrefixNoCase("%PDF", reply.body)) {
    FatalError("http transferred .pdf file %s to %s\n   Aborting simulation.", url, path);
  }
  return path;
}

}  // namespace orvane
