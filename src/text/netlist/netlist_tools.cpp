/*
 * Works on netlist text without keeping any state: every result follows from the arguments.
 * GetStatementAt joins a statement's lines into one, and that string is what ParseSubcktHeader and
 * IncludeFileArgument take apart. The parsed header then feeds MakeBlockSymbolText, which lays out
 * a symbol, while the remaining functions derive file names.
 */
#include "text/netlist/netlist_tools.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "text/statements/include_lines.h"

namespace orvane {
namespace {

std::string_view CutComment(std::string_view line, bool cut) { return cut ? line.substr(0, line.find(';')) : line; }

// Applies the rewrite to the stretches outside braces until it changes nothing more.
std::string RewriteOutsideBraces(std::string text, std::string_view from, std::string_view to) {
  // The scan starts over after each replacement, so matches formed by the last one are found too.
  // It ends because `to` is shorter than `from` in the calls made here.
  for (bool changed = true; changed;) {
    changed = false;
    int depth = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '{') ++depth;
      // A stray "}" must not push the depth below zero, or nothing after it would be rewritten.
      if (text[i] == '}' && depth > 0) --depth;
      if (depth == 0 && text.compare(i, from.size(), from) == 0) {
        text.replace(i, from.size(), to);
        changed = true;
        break;
      }
    }
  }
  return text;
}

}  // namespace

std::string GetStatementAt(const TextLineStore& lines, int index, bool cutComments) {
  // The text begins at `index` even when that line is itself a "+" line. Its "+" then stays in
  // front, and no earlier line is searched.
  std::string statement(TrimBlanks(CutComment(lines.GetLine(index), cutComments)));
  for (int i = index + 1; i < lines.GetLineCount(); ++i) {
    const std::string& whole = lines.GetLine(i);
    const std::string_view line = TrimBlanks(whole);
    if (line.empty() || line.front() == '$' || line.front() == '*' || line.front() == ';') continue;
    if (line.front() != '+') break;
    statement += ' ';
    statement.append(TrimBlanks(CutComment(line.substr(1), cutComments)));
  }
  return statement;
}

std::string NormalizeParamText(std::string_view text) {
  std::string normal(TrimBlanks(ReplaceAll(text, "\t", " ")));
  // "a  =  1   b = {x = 2}" becomes "a=1 b={x = 2}". The last pass is the one that finds nothing
  // to change.
  for (bool changed = true; changed;) {
    const std::string before = normal;
    normal = RewriteOutsideBraces(normal, " =", "=");
    normal = RewriteOutsideBraces(normal, "= ", "=");
    normal = RewriteOutsideBraces(normal, "==", "=");
    normal = RewriteOutsideBraces(normal, "  ", " ");
    changed = normal != before;
  }
  return normal;
}

std::optional<SubcktHeader> ParseSubcktHeader(std::string_view statement) {
  statement = TrimBlanks(statement);
  if (!IsPrefixNoCase(".subckt", statement)) return std::nullopt;
  // Drops the seven characters of ".subckt" and the one after them. The cap is for a bare
  // ".subckt", where substr(8) would throw.
  std::string s(TrimLeft(statement.substr(std::min<size_t>(8, statement.size()))));

  SubcktHeader header;
  if (const size_t equals = s.find('='); equals != std::string::npos && equals > 0) {
    // Walks back from the first "=" over blanks and then over the name before it. In "amp in out
    // gain = 100" this stops at the "g", leaving "amp in out" for the name and the ports.
    size_t i = equals;
    while (i > 0 && (s[i - 1] == ' ' || s[i - 1] == '=' || s[i - 1] == '\t')) --i;
    while (i > 0 && !IsSpace(s[i - 1])) --i;
    header.params = NormalizeParamText(std::string_view(s).substr(i));
    s = std::string(TrimRight(std::string_view(s).substr(0, i)));
  }
  while (s.size() > 7 && IsSuffixNoCase("params:", s))
    s = std::string(TrimRight(std::string_view(s).substr(0, s.size() - 7)));
  // Done after the parameters are split off, so parentheses in their expressions survive.
  std::ranges::replace(s, '(', ' ');
  std::ranges::replace(s, ')', ' ');

  std::string_view cursor = s;
  header.name = std::string(NextToken(cursor));
  for (std::string_view port = NextToken(cursor); !port.empty(); port = NextToken(cursor))
    header.ports.emplace_back(port);
  return header;
}

std::string MakeBlockSymbolText(const SubcktHeader& header, std::string_view modelFile) {
  const int n = static_cast<int>(header.ports.size());
  int left = n / 2;
  int right = n - left;
  // A single port goes on the left, where n / 2 would give none. With no ports, the k < n tests
  // keep header.ports from being read.
  if (left == 0) left = 1, right = 0;
  const auto longest = [&](int from, int count) {
    size_t most = 0;
    for (int k = from; k < from + count && k < n; ++k) most = std::max(most, header.ports[k].size());
    return static_cast<int>(most);
  };
  const int width = 16 * longest(0, left) + 16 * longest(left, right) + 32;
  const int rows = std::max(left, right);
  // Dividing first puts x0 on a multiple of 16. The width is one as well, so both pin columns stay
  // on that grid.
  const int x0 = -16 * (width / 32);
  const int top = -16 * rows - 8;
  const int bottom = 16 * rows + 8;
  // Centres the shorter side by half the pin pitch of 32 for each pin it lacks. Three ports give
  // one pin on the left at y = 0 and two on the right at -16 and 16.
  const int offsetLeft = left < right ? 16 * (right - left) : 0;
  const int offsetRight = right < left ? 16 * (left - right) : 0;
  const int centre = x0 + width / 2;

  std::string text = Format(
      "Version 4\nSymbolType BLOCK\nRECTANGLE Normal %d %d %d %d\nWINDOW 0 %d %d Bottom 2\nSYMATTR Prefix X\n"
      "SYMATTR Value %s\nSYMATTR ModelFile %s\n",
      x0, top, x0 + width, bottom, centre, top, header.name, modelFile);
  if (!header.params.empty()) text += Format("SYMATTR SpiceLine %s\n", header.params);
  text += Format("WINDOW 3 %d %d Top 2\n", centre, bottom);
  if (!header.params.empty()) text += Format("WINDOW 39 %d %d Top 2\n", centre, 16 * rows + 32);
  for (int k = 0; k < left && k < n; ++k) {
    text += Format("PIN %d %d LEFT 8\nPINATTR PinName %s\nPINATTR SpiceOrder %d\n", x0,
                   -16 * rows + offsetLeft + 32 * k + 16, header.ports[k], k + 1);
  }
  for (int k = 0; k < right; ++k) {
    text += Format("PIN %d %d RIGHT 8\nPINATTR PinName %s\nPINATTR SpiceOrder %d\n", x0 + width,
                   -16 * rows + offsetRight + 32 * k + 16, header.ports[left + k], left + k + 1);
  }
  return text;
}

std::string BlockSymbolFileName(std::string_view subckt) {
  std::string name(subckt);
  std::ranges::replace(name, '/', '_');
  std::ranges::replace(name, '\\', '_');
  return name + ".asy";
}

std::string ProposedListingPath(std::string_view netlistPath) {
  std::string path(TrimBlanks(netlistPath));
  // A path that is just ".net" keeps its text. "amp.net" gives "amp.sp".
  if (path.size() > 4) {
    for (const std::string_view extension : {".net", ".cir", ".spi", ".txt"}) {
      if (IsSuffixNoCase(extension, path)) {
        path.resize(path.size() - 4);
        break;
      }
    }
  }
  return path + ".sp";
}

std::string IncludeFileArgument(std::string_view statement) {
  std::string_view s = TrimBlanks(statement);
  if (s.empty()) return {};
  if (s.front() == ',') {
    s.remove_prefix(1);
  } else if (s.front() == '.') {
    s.remove_prefix(s.starts_with("..") ? 2 : 1);
  } else {
    return {};
  }
  // Three letters decide, so ".include" passes as well, and the rest of the word is then skipped
  // up to the blank.
  if (!IsPrefixNoCase("inc", s) && !IsPrefixNoCase("lib", s)) return {};
  while (!s.empty() && !IsSpace(s.front())) s.remove_prefix(1);
  return std::string(ExtractQuotedText(s));
}

}  // namespace orvane
