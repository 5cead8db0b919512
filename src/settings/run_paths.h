// Where the files of a run go.
#pragma once

#include <string>
#include <string_view>

#include "foundation/paths.h"
#include "settings/settings.h"

namespace orvane {

// `basePath` is the netlist's path without its extension, and `suffix` an extension with its dot. The result lies in
// the folder for run files when the settings ask for one and it can be made, else beside the netlist.
std::string MakeRunOutputPath(std::string_view basePath, std::string_view suffix, const Settings& settings);

// The file of the operating point that another analysis starts from.
inline std::string MakeOpRawFileName(std::string_view rawPath) { return ReplaceExtension(rawPath, ".op.raw"); }

// The table of the measurements of a stepped run, which its log lists.
inline std::string SteppedMeasRawPath(std::string_view logPath) { return std::string(logPath).append(".raw"); }

}  // namespace orvane
