// Fetches the files that a netlist names by a web address, on the simulation thread.
#pragma once

#include <optional>
#include <string>

namespace orvane {

class EngineGuiFlags;
class RunLog;
struct RunRequest;

// Stores the file in `folder` and gives its path; when the server cannot be reached, that of an earlier copy.
// `checkContent` ends the run when the file is a web page or a PDF document.
std::optional<std::string> HttpFetchLibrary(const std::string& name, const std::string& folder, bool checkContent,
                                            const RunRequest& request, EngineGuiFlags& gui, RunLog& log);

}  // namespace orvane
