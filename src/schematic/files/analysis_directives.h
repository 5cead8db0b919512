// The analysis commands among the directives of a sheet.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/joined_lines.h"
#include "schematic/files/sheet.h"

namespace orvane {

enum class AnalysisDirective { kNone, kAc, kDc, kNoise, kOp, kTran, kTf };

// The analysis that the line asks for. It begins with ".", ".." or ",".
AnalysisDirective ClassifyAnalysisDirective(std::string_view line);

// The same, also for a line that is commented out: ";tran 1m", "*.op".
AnalysisDirective IsAnalysisLine(std::string_view line);

// A line of a directive. Lines before it in the same text must not change while it is in use.
struct DirectiveLine {
  std::size_t textIndex = 0;
  std::size_t offset = 0;
  std::string text;

  bool operator==(const DirectiveLine&) const = default;
};

// All lines of the sheet's directives that are not empty.
std::vector<DirectiveLine> CollectDirectiveLines(const SchematicSheet& sheet);

// Every analysis line, commented out or not.
std::vector<DirectiveLine> CollectAnalysisLines(const SchematicSheet& sheet);

// The analyses that a run must choose from: all but .op, or else the first .op. The netlister takes the first.
std::vector<DirectiveLine> CollectSheetAnalyses(const SchematicSheet& sheet);

void ReplaceDirectiveLine(SchematicSheet& sheet, const DirectiveLine& line, std::string_view newText);

// Writes ";" over the first character of the line and of its continuation lines. No line moves.
void CommentOutDirectiveLine(SchematicSheet& sheet, const DirectiveLine& line);

}  // namespace orvane
