// Chooses which lines of a sheet's directives go into the netlist. A line that is left out takes its "+" lines with it.
#pragma once

#include <string>

#include "schematic/files/sheet.h"

namespace orvane {

// What the top sheet is written as.
enum class TopSheetForm {
  kCircuit,
  kSubcircuitFile,  // Without its comments, analyses, initial conditions and test fixture.
  // A sheet that holds a whole ".subckt" ... ".ends" of its own: its texts as they stand, without the analyses,
  // initial conditions and test fixture.
  kOwnSubcircuitFile,
};

// The comments and directives, with one analysis and perhaps an .op beside it.
void AppendTopSheetTexts(std::string& out, const SchematicSheet& sheet, TopSheetForm form);

// A block keeps its models, parameters, libraries and element lines, and loses its analyses, measurements and options.
void AppendBlockDirectives(std::string& out, const SchematicSheet& sheet);

// The name on a ".subckt" directive that no ".ends" directive closes. Empty when there is none.
std::string OpenSubcircuitName(const SchematicSheet& sheet);
// Whether a ".ends" directive closes the sheet's ".subckt", or stands alone.
bool DefinesWholeSubcircuit(const SchematicSheet& sheet);

}  // namespace orvane
