#include "schematic/files/file_syntax.h"

#include <algorithm>
#include <utility>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "schematic/attributes/attr_registry.h"

namespace orvane {
namespace {

constexpr std::string_view kLineStyleNames[] = {"Solid", "Dash", "Dot", "DashDot", "DashDotDot"};

struct GraphicKind {
  std::string_view keyword;
  std::string_view name;
  std::vector<SchShape> SchGraphics::*shapes;
};
constexpr GraphicKind kShapeKinds[] = {{"LINE", "Line", &SchGraphics::lines},
                                       {"RECTANGLE", "Rectangle", &SchGraphics::rectangles},
                                       {"CIRCLE", "Circle", &SchGraphics::circles}};

void AppendGraphicLine(std::string& out, std::string_view keyword, std::initializer_list<SheetPoint> points,
                       ShapeStyle style) {
  AppendFormat(out, "%s Normal", keyword);
  for (const SheetPoint point : points) AppendFormat(out, " %d %d", point.x, point.y);
  if (style != ShapeStyle::kSolid) AppendFormat(out, " %d", static_cast<int>(style));
  out += '\n';
}

}  // namespace

std::vector<std::string_view> ContentLines(std::string_view text) {
  std::vector<std::string_view> lines = SplitLines(text);
  std::erase_if(lines, [](std::string_view line) {
    return line.empty() || TrimLeft(line).starts_with(';') || TrimLeft(line).starts_with('*');
  });
  return lines;
}

bool LineFields::TakeKeyword(std::string_view keyword) {
  if (rest_.size() <= keyword.size() || rest_[keyword.size()] != ' ' || !IsPrefixNoCase(keyword, rest_)) return false;
  rest_.remove_prefix(keyword.size() + 1);
  return true;
}

int LineFields::TakeInt() {
  const std::optional<int> number = ParseInt(TakeWord());
  good_ = good_ && number && -kLargestFileNumber <= *number && *number <= kLargestFileNumber;
  return good_ ? *number : 0;
}

SheetPoint LineFields::TakePoint() { return {TakeInt(), TakeInt()}; }

std::string_view LineFields::TakeWord() {
  const std::string_view word = TakeOptionalWord();
  good_ = good_ && !word.empty();
  return word;
}

std::string_view LineFields::TakeOptionalWord() { return NextToken(rest_); }

std::string_view LineFields::TakeRest() { return TrimBlanks(std::exchange(rest_, {})); }

std::string LineFields::TakeEscapedWord() {
  std::string word;
  for (rest_ = TrimLeft(rest_); !rest_.empty() && !IsSpace(rest_.front()); rest_.remove_prefix(1)) {
    if (rest_.starts_with("\\ ") || rest_.starts_with("\\\\")) rest_.remove_prefix(1);
    word += rest_.front();
  }
  good_ = good_ && !word.empty();
  return word;
}

void SyntaxProblems::Note(std::string_view kind, std::string_view line) {
  if (std::ranges::find(problems_, kind, &SyntaxProblem::kind) == problems_.end()) problems_.push_back({kind, line});
}

bool ReadVersionLine(std::string_view line, int& version) {
  if (!IsPrefixNoCase("Version 3", line) && !IsPrefixNoCase("Version 4", line)) return false;
  version = IsPrefixNoCase("Version 3", line) ? 3 : 4;
  return true;
}

bool ReadGraphicsLine(LineFields& fields, SchGraphics& graphics, SyntaxProblems& problems) {
  for (const GraphicKind& kind : kShapeKinds) {
    if (!fields.TakeKeyword(kind.keyword)) continue;
    fields.TakeWord();  // The layer, always "Normal".
    const SchShape shape{fields.TakePoint(), fields.TakePoint(), ParseLineStyle(fields.TakeOptionalWord())};
    problems.Keep(fields, kind.name, graphics.*kind.shapes, shape);
    return true;
  }
  if (!fields.TakeKeyword("ARC")) return false;
  fields.TakeWord();
  const SchArc arc{fields.TakePoint(), fields.TakePoint(), fields.TakePoint(), fields.TakePoint(),
                   ParseLineStyle(fields.TakeOptionalWord())};
  problems.Keep(fields, "Arc", graphics.arcs, arc);
  return true;
}

void ReadWindowFields(LineFields& fields, AttrList& attrs) {
  const int number = fields.TakeInt();
  const AttrWindow window{fields.TakePoint(), ParseJustification(fields.TakeWord())};
  fields.TakeInt();  // The size: attributes are always shown at the normal one.
  if (fields.Good()) attrs.SetWindowByNumber(number, window);
}

ShapeStyle ParseLineStyle(std::string_view word) {
  if (!word.empty() && IsDigit(word.front())) return static_cast<ShapeStyle>(ParseInt(word).value_or(0));
  for (std::size_t style = 0; style < std::size(kLineStyleNames); ++style) {
    if (EqualsNoCase(word, kLineStyleNames[style])) return static_cast<ShapeStyle>(style);
  }
  return ShapeStyle::kSolid;
}

void AppendGraphicsLines(std::string& out, const SchGraphics& graphics) {
  for (const GraphicKind& kind : kShapeKinds) {
    for (const SchShape& shape : graphics.*kind.shapes) {
      AppendGraphicLine(out, kind.keyword, {shape.p1, shape.p2}, shape.lineStyle);
    }
  }
  for (const SchArc& arc : graphics.arcs) {
    AppendGraphicLine(out, "ARC", {arc.p1, arc.p2, arc.start, arc.end}, arc.lineStyle);
  }
}

void AppendWindowLine(std::string& out, const SchAttr& attr) {
  AppendFormat(out, "WINDOW %d %d %d %s %d\n", AttrRegistry().AttrWindowFromId(attr.id), attr.window.anchor.x,
               attr.window.anchor.y, JustificationName(attr.window.justification), kNormalTextSize);
}

std::string EscapeText(std::string_view text) {
  std::string escaped = ReplaceAll(text, "\\", "\\\\");
  for (const std::string_view lineBreak : {"\r\n", "\r", "\n"}) escaped = ReplaceAll(escaped, lineBreak, "\\n");
  return escaped;
}

std::string UnescapeText(std::string_view text) {
  std::string plain;
  while (!text.empty()) {
    const bool isLineBreak = text.starts_with("\\n");
    plain += isLineBreak ? '\n' : text.front();
    text.remove_prefix(isLineBreak || text.starts_with("\\\\") ? 2 : 1);
  }
  return plain;
}

std::string SymbolNameForWriting(std::string_view name) {
  return ReplaceAll(ReplaceAll(name, "\\", "\\\\"), " ", "\\ ");
}

}  // namespace orvane
