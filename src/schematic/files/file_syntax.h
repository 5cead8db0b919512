// What schematic (.asc) and symbol (.asy) files have in common: lines of a keyword and fields, and the graphics.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/symbol_data.h"

namespace orvane {

// The largest number of a coordinate in our own files, either way: it leaves room to scale, place and measure anything
// without overflow. A line that holds a larger one is malformed.
inline constexpr int kLargestFileNumber = 50'000'000;

// The lines that are neither empty nor comments, which begin with ";" or "*".
std::vector<std::string_view> ContentLines(std::string_view text);

// Takes the fields off a line. After a field that is missing or malformed, Good() is false and the rest means nothing.
class LineFields {
 public:
  explicit LineFields(std::string_view line) : line_(line), rest_(line) {}

  std::string_view Line() const { return line_; }

  // Takes the keyword when the line goes on with it, in any case, and then with a blank.
  bool TakeKeyword(std::string_view keyword);
  int TakeInt();
  SheetPoint TakePoint();
  std::string_view TakeWord();
  std::string_view TakeOptionalWord();
  std::string_view TakeRest();  // Trimmed.

  // A word in which "\ " is a blank and "\\" a backslash.
  std::string TakeEscapedWord();

  bool Good() const { return good_; }

 private:
  std::string_view line_;
  std::string_view rest_;
  bool good_ = true;
};

// The kinds of element of which a file had malformed lines, in the words of the messages ("Line", "Pin"), each with
// the first such line, which lies in the file's text.
struct SyntaxProblem {
  std::string_view kind;
  std::string_view firstLine;
};
class SyntaxProblems {
 public:
  // Appends the element when its line was sound, and else notes its kind.
  template <typename Element>
  bool Keep(const LineFields& fields, std::string_view kind, std::vector<Element>& elements, Element element) {
    if (fields.Good()) {
      elements.push_back(std::move(element));
    } else {
      Note(kind, fields.Line());
    }
    return fields.Good();
  }
  const std::vector<SyntaxProblem>& Problems() const { return problems_; }

 private:
  void Note(std::string_view kind, std::string_view line);

  std::vector<SyntaxProblem> problems_;
};

// Each of these returns false, and takes nothing, when the line is not of its kind.
bool ReadVersionLine(std::string_view line, int& version);
bool ReadGraphicsLine(LineFields& fields, SchGraphics& graphics, SyntaxProblems& problems);

// Reads what follows the keyword WINDOW.
void ReadWindowFields(LineFields& fields, AttrList& attrs);

ShapeStyle ParseLineStyle(std::string_view word);

// These write lines that end in LF.
void AppendGraphicsLines(std::string& out, const SchGraphics& graphics);
void AppendWindowLine(std::string& out, const SchAttr& attr);

// A text of several lines as one: a line break is written "\n", and a backslash twice.
std::string EscapeText(std::string_view text);
std::string UnescapeText(std::string_view text);

// A symbol's name as one word.
std::string SymbolNameForWriting(std::string_view name);

}  // namespace orvane
