// A whole layout-versus-schematic netlist file of a schematic, for the command line and the editor alike.
#pragma once

#include <string>
#include <string_view>

#include "foundation/status.h"
#include "schematic/files/netlister.h"

namespace orvane {

// The schematic's path with ".lvs", or ".zrt" for that flavour, in place of its extension.
std::string LvsNetlistPathOf(std::string_view schematicPath, LvsFlavour flavour);

// Writes the head, the hierarchy netlisted for the checker, the Assura fix-up and the wrapping of long lines. Any
// failure removes the file, so that a checker never compares a layout with the netlist of an earlier drawing; the
// netlister's own failures have been told already and give an empty message.
Status WriteLvsNetlistFile(SchematicSheet& sheet, LvsFlavour flavour, NetlistContext context,
                           const std::string& outputPath);

}  // namespace orvane
