// What the netlist window makes of the statement at its caret: a block symbol for a ".subckt", the file of an
// ".inc" or ".lib", and the name of an expanded listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/editor/line_store.h"

namespace orvane {

// The statement that starts at the line, as one line: "+" lines are joined with a blank, and blank and comment lines
// between them skipped. With `cutComments`, each line loses what follows its first ";".
std::string GetStatementAt(const TextLineStore& lines, int index, bool cutComments = false);

// Blanks beside "=" go, "==" becomes "=", and runs of blanks one blank; expressions in braces stay as they are.
std::string NormalizeParamText(std::string_view text);

struct SubcktHeader {
  std::string name;
  std::vector<std::string> ports;
  std::string params;  // "gain=100", normalised.
};
// Nothing when the statement is no ".subckt"; no ports when it names none.
std::optional<SubcktHeader> ParseSubcktHeader(std::string_view statement);

// A symbol that netlists against the subcircuit, with half of the ports on the left.
std::string MakeBlockSymbolText(const SubcktHeader& header, std::string_view modelFile);
// "a/b" is stored as "a_b.asy".
std::string BlockSymbolFileName(std::string_view subckt);

// The path less ".net", ".cir", ".spi" or ".txt", plus ".sp".
std::string ProposedListingPath(std::string_view netlistPath);

// The file that an ".inc", ".include" or ".lib" statement names, quotes taken off; empty for any other statement.
std::string IncludeFileArgument(std::string_view statement);

}  // namespace orvane
