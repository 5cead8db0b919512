/*
 * Finds the analysis commands in a sheet's directive texts and edits them in place. Each text is
 * cut into lines that remember the index of their text and their offset in it; the collectors
 * filter these by their kind, and the editing functions use index and offset to get back to the
 * characters. Replacing a line by one of another length shifts what follows it in that text, so
 * edit several lines from the last to the first or collect them again.
 */
#include "schematic/files/analysis_directives.h"

#include <algorithm>
#include <utility>

#include "foundation/text.h"
#include "foundation/tokens.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

using enum AnalysisDirective;

constexpr std::pair<std::string_view, AnalysisDirective> kKeywords[] = {{"ac", kAc}, {"dc", kDc},     {"noise", kNoise},
                                                                        {"op", kOp}, {"tran", kTran}, {"tf", kTf}};

AnalysisDirective ClassifyAfterMark(std::string_view line, std::string_view marks) {
  line = TrimLeft(line);
  // An empty line finds no mark either and returns here, before front() is called on it.
  if (line.find_first_of(marks) != 0) return kNone;
  // ".tran" loses one character, "..tran" and ";.tran" lose two. After a comma a dot is left in
  // place.
  const bool hasSecondDot = line.front() != ',' && line.substr(1).starts_with('.');
  line.remove_prefix(hasSecondDot ? 2 : 1);
  const std::string_view word = NextTokenToSemicolon(line);
  for (const auto& [keyword, kind] : kKeywords) {
    if (EqualsNoCase(word, keyword)) return kind;
  }
  return kNone;
}

}  // namespace

AnalysisDirective ClassifyAnalysisDirective(std::string_view line) { return ClassifyAfterMark(line, ".,"); }

AnalysisDirective IsAnalysisLine(std::string_view line) { return ClassifyAfterMark(line, ".,*;"); }

std::vector<DirectiveLine> CollectDirectiveLines(const SchematicSheet& sheet) {
  std::vector<DirectiveLine> lines;
  for (std::size_t index = 0; index < sheet.texts.size(); ++index) {
    const SchText& text = sheet.texts[index];
    if (!text.isDirective) continue;
    for (const std::string_view line : TextLines(text.text)) {
      // The lines are views into text.text, so the distance between the pointers is the offset of
      // the line.
      lines.push_back({index, static_cast<std::size_t>(line.data() - text.text.data()), std::string(line)});
    }
  }
  return lines;
}

std::vector<DirectiveLine> CollectAnalysisLines(const SchematicSheet& sheet) {
  std::vector<DirectiveLine> lines = CollectDirectiveLines(sheet);
  std::erase_if(lines, [](const DirectiveLine& line) { return IsAnalysisLine(line.text) == kNone; });
  return lines;
}

std::vector<DirectiveLine> CollectSheetAnalyses(const SchematicSheet& sheet) {
  std::vector<DirectiveLine> lines = CollectDirectiveLines(sheet);
  std::erase_if(lines, [](const DirectiveLine& line) { return ClassifyAnalysisDirective(line.text) == kNone; });
  const auto isOp = [](const DirectiveLine& line) { return ClassifyAnalysisDirective(line.text) == kOp; };
  // all_of is true for an empty list, so the branch below must test for that: resize(1) would
  // otherwise add a blank line.
  if (!std::ranges::all_of(lines, isOp)) {
    std::erase_if(lines, isOp);
  } else if (!lines.empty()) {
    lines.resize(1);
  }
  return lines;
}

void ReplaceDirectiveLine(SchematicSheet& sheet, const DirectiveLine& line, std::string_view newText) {
  // The length replaced is that of the line as collected, so `line.text` must still match the
  // sheet.
  sheet.texts[line.textIndex].text.replace(line.offset, line.text.size(), newText);
}

void CommentOutDirectiveLine(SchematicSheet& sheet, const DirectiveLine& line) {
  std::string& text = sheet.texts[line.textIndex].text;
  bool isFirst = true;
  for (const std::string_view next : TextLines(std::string_view(text).substr(line.offset))) {
    const std::string_view content = TrimLeft(next);
    // The exchange lets the first line through whatever it holds. After it, comment lines are
    // passed over, and the first line that is neither a comment nor a continuation ends the work.
    if (std::exchange(isFirst, false) || IsContinuationLine(content)) {
      // One character replaces another, so the views that the loop still walks over stay valid.
      text[content.data() - text.data()] = ';';
    } else if (IsNonCommentLine(content)) {
      return;
    }
  }
}

}  // namespace orvane
