// The jobs of the command line that start from a schematic. Each writes its file beside it.
#pragma once

#include <string>

#include "foundation/status.h"

namespace orvane {

std::string NetlistPathOfSchematic(const std::string& schematicPath);
Status WriteNetlistOfSchematic(const std::string& schematicPath);

// The .sub file also goes into the subcircuit library.
Status WriteSubcircuitFile(const std::string& schematicPath);

}  // namespace orvane
