// The lines of a text editor, with the colour class of each character as netlist syntax gives it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/joined_lines.h"

namespace orvane {

enum class LineCharClass : std::uint8_t { kNormal, kComment, kDotCommand, kContinuation };

// The first ";", quotes and braces notwithstanding; -1 when there is none.
int FindSemicolon(std::string_view text);

// Lines marked so in a file written by the program keep their own class after the mark.
inline constexpr std::string_view kOwnCommentPrefix = "*!Orvane: ";

// How a line is coloured: a leading stretch, the body's class, and a comment from some character to the end.
struct LineColoring {
  int prefixLength = 0;  // Of the comment-coloured mark at its start.
  LineCharClass body = LineCharClass::kNormal;
  int commentFrom = -1;  // -1: no trailing comment.

  LineCharClass ClassAt(int column) const;
  bool operator==(const LineColoring&) const = default;
};

LineColoring ClassifyNetlistLine(std::string_view text, bool isTitle);
// One class for each byte of the line.
std::vector<LineCharClass> ExpandClasses(const LineColoring& coloring, int length);

// Never empty once it is shown: Clear() leaves one empty line.
class TextLineStore {
 public:
  int GetLineCount() const { return static_cast<int>(lines_.size()); }
  // Empty for a negative index.
  const std::string& GetLine(int index) const;
  const LineColoring& GetColoring(int index) const { return colorings_[index]; }
  std::vector<LineCharClass> GetLineClasses(int index) const;
  int LongestLine() const { return longestLine_; }

  // Before `index`; the count appends. Without `update` the line is classified at the next RecolorAll.
  void InsertLine(std::string text, int index, bool update = true);
  void SetLine(std::string text, int index);
  void RemoveLine(int index);
  void Clear();
  // Replaces every line at once, as a file is loaded; none makes one empty line.
  void Assign(std::vector<std::string> lines);
  void RecolorAll();

  bool FirstLineIsTitle() const { return firstLineIsTitle_; }
  void SetFirstLineIsTitle(bool title);

 private:
  void Classify(int index);
  void UpdateLongestLine();

  std::vector<std::string> lines_;
  std::vector<LineColoring> colorings_;
  int longestLine_ = 0;
  bool firstLineIsTitle_ = true;
};

}  // namespace orvane
