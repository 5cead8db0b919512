// The file layout of a layout-versus-schematic netlist: its head, the checker's header file, the fix-up of one
// checker's dialect and the wrapping of long lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "foundation/status.h"

namespace orvane {

enum class LvsFlavour { kNone, kDracula, kAssura, kZrt };

inline constexpr std::size_t kLvsLineWidth = 126;

// ".lvs", or ".zrt" for that flavour.
std::string_view LvsNetlistExtension(LvsFlavour flavour);

// The head of the netlist: its title line, the date and, but for the ZRT flavour, the header file and the commented
// global-net line. The header file (`basePath` + ".lvh", ".alvh" for Assura) is first copied from a template when it
// is missing: the first such file in "dracula" or "assura" of `templateFolder`. A header that can't be had is
// reported, and the head goes on without it.
std::string LvsNetlistPreamble(LvsFlavour flavour, std::string_view sheetPath, std::string_view basePath,
                               std::string_view templateFolder);

// Braces become parentheses, which the Assura checker reads where the simulator's netlists have braces.
std::string FixUpAssuraNetlist(std::string netlist);

// No line longer than `width`: lines are trimmed, comments cut, and others broken at a blank or a bracket into
// continuation lines that begin with "+ ". A line without such a place stays whole.
std::string WrapNetlistText(std::string_view text, std::size_t width);

}  // namespace orvane
