// The jobs of the command line that start from a schematic. Each writes its file beside it.
#pragma once

#include <string>
#include <vector>

#include "foundation/status.h"
#include "schematic/files/netlister.h"
#include "settings/settings.h"

namespace orvane {

// How a job without windows netlists the schematic of that folder: a symbol that is missing, or a schematic of the
// hierarchy with malformed lines, fails it.
NetlistContext JobNetlistContext(std::string folder);

std::string NetlistPathOfSchematic(const std::string& schematicPath);
// `netlisterFailed` says whether the schematic was read but gave no netlist, as when symbols are missing.
// `filesRead` receives the sheets and symbols that the netlist was made from.
Status WriteNetlistOfSchematic(const std::string& schematicPath, bool* netlisterFailed = nullptr,
                               std::vector<std::string>* filesRead = nullptr);

// In the format of the settings, into a .net file and for some formats also a .cmp file.
Status WritePcbNetlistOfSchematic(const std::string& schematicPath, const Settings& settings);

// The .sub file also goes into the subcircuit library, where a file of that name that an earlier export did not put
// there is kept beside it as ".bak".
Status WriteSubcircuitFile(const std::string& schematicPath);

}  // namespace orvane
