/*
 * Translates symbols of text libraries into the program's own symbol files. The application INI
 * supplies the library folders and names, the index section of each library tells which one has
 * the wanted symbol, and a parser then fills a SymbolData from that library's text. After parsing,
 * the symbol is moved so that a pin lies at the origin, its pins are put in template order, and it
 * is saved behind a mark that identifies translated files. Lines and words are views into the
 * library text, so that text must outlive the definitions, the parser and a caught coordinate
 * fault. Numbers too large for a coordinate leave the parser as exceptions, while most malformed
 * lines are passed over.
 */
#include "schematic/files/kvd_symbol_library.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <span>
#include <unordered_set>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/kvd_environment.h"
#include "schematic/files/symbol_file.h"

namespace orvane {
namespace {

constexpr std::size_t kLongestPinName = 31;
constexpr std::size_t kMostTemplateNames = 512;
// Greater than any position a template can give, since at most 512 names are kept. Pins with this
// order sort last and are then erased.
constexpr int kUnnamedPinOrder = 65536;
// In library units, added before scaling: a stub of 10 becomes 16 in the symbol. The clock mark
// and the name offsets below are in the symbol's units and are not scaled.
constexpr int kStubLength = 10;
constexpr int kClockMark = 4;
constexpr int kNameOffset = 17;
constexpr int kClockedNameOffset = 20;
constexpr double kGraphicScale = 1.6;
constexpr int kAttributeDrop = 12;

// The sections of the application INI that hold "LIBPATH", and where that INI may lie.
constexpr std::string_view kLibraryPathSections[] = {"[KVD LIBRARY]", "[KVD PATHS]"};
constexpr std::string_view kPartLibrariesSection = "[PART LIBS]";
constexpr std::string_view kAppIniNames[] = {"KVDAPP.INI", "KVDWIN.INI", "KVD.INI"};
constexpr std::string_view kLastLibrary = "marker";
// The most of a coordinate that a message quotes.
constexpr std::size_t kLongestQuotedNumber = 24;

static_assert(kLargestKvdCoordinate * 16 / 10 == kLargestFileNumber);  // Times the graphics' 1.6,
static_assert(kLargestKvdCoordinate / 10 * 16 == kLargestFileNumber);  // and on the pins' grid.

// Empty until an INI has been found. The caller gets a reference and stores the path through it,
// so one search serves the rest of the run.
std::string& FoundAppIni() {
  static std::string path;
  return path;
}

std::optional<int> Int(std::string_view token) { return ParseInt(token); }

// A word that begins as an integer does, whether or not an int holds it.
bool IsIntegerWord(std::string_view word) {
  // One sign may precede the digits. A lone "-" and a word such as "--5" are not integer words.
  if (word.starts_with('+') || word.starts_with('-')) word.remove_prefix(1);
  return !word.empty() && IsDigit(word.front());
}

// None when the word is no integer.
std::optional<int> Coordinate(std::string_view word) {
  const std::optional<int> value = Int(word);
  // There are three outcomes: a value within the limits is returned, a word that is no integer
  // gives none, and anything else that starts like an integer throws. The last case covers both a
  // value beyond the limits and one that ParseInt could not deliver. The fault keeps a view of the
  // word, from which its line is found later.
  if (value ? -kLargestKvdCoordinate <= *value && *value <= kLargestKvdCoordinate : !IsIntegerWord(word)) return value;
  throw KvdCoordinateOutOfRange{word};
}

// The text after `count` words and the blanks that follow them.
std::string_view AfterWords(std::string_view line, int count) {
  line = TrimLeft(line);
  for (int word = 0; word < count; ++word) {
    // The minimum turns "not found" into the whole remainder, so a line with fewer words than
    // asked for ends up empty.
    line.remove_prefix(std::min(line.find_first_of(" \t"), line.size()));
    line = TrimLeft(line);
  }
  return line;
}

SheetPoint GraphicPoint(int x, int y) { return {KvdGraphicCoordinate(x), KvdGraphicCoordinate(y)}; }

bool IsBlankOrEnd(std::string_view rest) { return rest.empty() || IsSpace(rest.front()); }

// "*symbol NAME ...": the rest of the line after the name, when the line heads that symbol.
std::optional<std::string_view> SymbolHeader(std::string_view line, std::string_view name) {
  if (!IsPrefixNoCase("*symbol ", line)) return std::nullopt;
  const std::string_view rest = TrimLeft(line.substr(8));
  // The name must be a whole word: "R" does not match "*symbol RES", because an "E" follows it.
  if (!IsPrefixNoCase(name, rest) || !IsBlankOrEnd(rest.substr(name.size()))) return std::nullopt;
  return TrimLeft(rest.substr(name.size()));
}

bool EndsDefinition(std::string_view line) {
  // A symbol inside a schematic ends at its "*end" line; what follows is the schematic's.
  return IsPrefixNoCase("*symbol", line) || IsPrefixNoCase("*end", line);
}

// Fills one SymbolData from a definition and its bases. It holds references to the definitions,
// the symbol and the problem list, so all three must outlive it.
class SymbolParser {
 public:
  SymbolParser(const KvdSymbolDefinitions& definitions, SymbolData& symbol, std::vector<std::string>& problems)
      : definitions_(definitions), lines_(definitions.Lines()), symbol_(symbol), problems_(problems) {}

  // The chain of bases is walked first, and then read from the base of all up.
  bool Parse(std::string_view name) {
    // False is returned just when the named symbol itself has no header. A base that cannot be
    // found ends the chain quietly, and the definitions found so far are still read.
    auto header = definitions_.FindHeader(name);
    if (!header) return false;
    std::vector<std::size_t> chain;  // The first line of each definition.
    std::string current(name);
    // Held in lower case because headers are looked up without regard to case; otherwise a loop
    // through "RES" and "res" would go unnoticed for a round.
    std::unordered_set<std::string> named{ToLower(current)};
    for (; header; header = definitions_.FindHeader(current)) {
      // The line after the header, since a "*symbol" line would end the reading at once.
      chain.push_back(header->first + 1);
      std::string_view rest = header->second;
      // An optional "b" word may stand before "ako": for "*symbol X b ako Y" the rest is "b ako
      // Y", then "ako Y", and the base is "Y".
      if (IsPrefixNoCase("b ", rest)) rest = TrimLeft(rest.substr(2));
      if (!IsPrefixNoCase("ako", rest)) break;
      std::string base(TrimRight(TrimLeft(rest.substr(3))));
      if (base.empty()) break;
      if (!named.insert(ToLower(base)).second) {
        problems_.push_back(
            Format("The symbol \"%s\" is based on itself through \"%s\"; the loop was cut there.", current, base));
        break;
      }
      // At this point the chain holds the named symbol and its bases so far, and one more base is
      // known. Its size thus equals the number of bases, and a symbol with exactly the permitted
      // number still passes. A loop has been cut before this test.
      if (chain.size() > kDeepestKvdSymbolChain) throw KvdSymbolChainTooDeep{std::string(name)};
      current = std::move(base);
    }
    // The base of all comes first, so the attributes of a derived definition are set after those
    // it inherits, and its pins and graphics are appended to the inherited ones.
    for (auto first = chain.rbegin(); first != chain.rend(); ++first) ReadDefinition(*first);
    return true;
  }

 private:
  enum class Section { kHeader, kAttributes, kPins, kGraphics, kSkipped };

  void ReadDefinition(std::size_t line) {
    Section section = Section::kHeader;
    // Exclusions hold for one definition. Those of a base must not remove pins that a derived
    // symbol lists itself.
    excluded_.clear();
    for (; line < lines_.size() && !EndsDefinition(lines_[line]); ++line) {
      const std::string_view text = lines_[line];
      if (text.starts_with('@')) {
        // An unknown "@" section is skipped up to the next "@" line. Since pins are filtered as
        // they are read, "ipin(" attributes take effect for the pin lines that come after them.
        section = IsPrefixNoCase("@attributes", text) ? Section::kAttributes
                  : IsPrefixNoCase("@pins", text)     ? Section::kPins
                  : IsPrefixNoCase("@graphics", text) ? Section::kGraphics
                                                      : Section::kSkipped;
      } else if (section == Section::kHeader && IsPrefixNoCase("d ", text)) {
        const std::string_view description = TrimBlanks(text.substr(2));
        if (!description.empty()) symbol_.attrs.SetValue(AttrIds().description, description);
      } else if (section == Section::kAttributes) {
        ReadAttribute(text);
      } else if (section == Section::kPins) {
        ReadPinLine(text);
      } else if (section == Section::kGraphics) {
        // A polyline takes several lines; the loop's own increment then steps past the last one
        // taken.
        line = ReadGraphic(line);
      }
    }
  }

  void ReadAttribute(std::string_view text) {
    const std::optional<KvdAttrLine> attribute = ParseKvdAttrLine(text);
    if (!attribute) return;
    const AttrWindow window{attribute->point, attribute->justification};
    const std::string& name = attribute->name;
    const WellKnownAttrIds& ids = AttrIds();
    // The reference designator gives just the place and justification of the instance name; its
    // text is not kept.
    if (EqualsNoCase(name, "refdes")) {
      symbol_.attrs.SetWindow(ids.instName, window);
    } else if (EqualsNoCase(name, "value") || EqualsNoCase(name, "dc") || EqualsNoCase(name, "tran")) {
      // An empty value leaves both the value and its window as they were, so one set by a base or
      // by an earlier line survives. "value", "dc" and "tran" share one attribute, and the last
      // one that is not empty is kept.
      if (attribute->value.empty()) return;
      symbol_.attrs.SetValue(ids.value, attribute->value);
      symbol_.attrs.SetWindow(ids.value, window);
    } else if (EqualsNoCase(name, "model")) {
      symbol_.attrs.SetValue(ids.spiceModel, attribute->value);
      symbol_.attrs.SetWindow(ids.spiceModel, window);
    } else if (EqualsNoCase(name, "template")) {
      // Stored as the prefix attribute, where OrderPinsByTemplate looks for the pin names.
      symbol_.attrs.SetValue(ids.prefix, attribute->value);
    } else if (IsPrefixNoCase("ipin(", name) && name.size() > 5) {
      // Takes what stands between the parentheses: "ipin(VCC)" has 9 characters, and 3 from
      // position 5 give "VCC". Pin lines with that name are then left out.
      excluded_.push_back(name.substr(5, name.size() - 6));
    }
  }

  void ReadPinLine(std::string_view text) {
    if (IsPrefixNoCase("a ", text)) {
      const std::size_t order = FindNoCase(text, "pin=");
      // An "a" line applies to the pin added last, so there must be one. The digit after "pin=" is
      // tested before parsing.
      if (order == kNotFound || order + 4 >= text.size() || !IsDigit(text[order + 4]) || symbol_.pins.empty()) return;
      symbol_.pins.back().spiceOrder = Int(text.substr(order + 4)).value_or(0);
      return;
    }
    if (!IsPrefixNoCase("p ", text)) return;
    const std::vector<std::string_view> words = SplitWords(text);
    // The highest word used is number 10, the direction. An example is "p 2 0 0 hln 100 A n 0 20
    // h": a first number of 2, side word "hln", name "A", shape "n", position (0, 20) and
    // direction "h".
    if (words.size() < 11) return;
    // Words 1 to 3 and word 5 must all be integers for the line to count as a pin, although just
    // word 1 is used further on.
    const auto first = KvdIntegers(words, 1, 3);
    const auto fifth = KvdIntegers(words, 5, 1);
    if (!first || !fifth) return;
    // Words that are no integers drop the pin, while integers out of range throw and end the whole
    // parse.
    const auto at = KvdCoordinates(words, 8, 2);
    if (!at) return;
    const std::string_view name = words[6];
    // Compared with the name as the file spells it, before backslashes are taken out and the
    // length is cut.
    if (std::ranges::any_of(excluded_, [&](const std::string& out) { return EqualsNoCase(out, name); })) return;
    AddPin(first->front(), words[4], name, words[7], (*at)[0], (*at)[1], words[10].front());
  }

  void AddPin(int firstNumber, std::string_view sideWord, std::string_view name, std::string_view shape, int x, int y,
              char direction) {
    SymbolPin pin;
    // The position in the list, counted from 1 and including inherited pins. A following "a ...
    // pin=" line or the template can replace it.
    pin.spiceOrder = static_cast<int>(symbol_.pins.size()) + 1;
    pin.point = {KvdPinCoordinate(x), KvdPinCoordinate(y)};
    pin.pinName = CopyKvdPinName(name);
    std::optional<SheetPoint> stub;
    const char side = sideWord.size() > 1 ? sideWord[1] : '\0';
    // A shape that begins with "l" takes its side from the second letter of the side word; any
    // other shape goes by the direction letter. With "hln", shape "n" and direction "h", the "h"
    // decides, which gives left justification and a stub towards greater x.
    const char letter = IsPrefixNoCase("l", shape) ? side : direction;
    if (IsPrefixNoCase("l", shape) ? side == 'l' : letter == 'h') {
      pin.justification = Justification::kLeft;
      stub = SheetPoint{kStubLength, 0};
    } else if (IsPrefixNoCase("l", shape) ? side == 'r' : letter == 'u') {
      pin.justification = Justification::kRight;
      stub = SheetPoint{-kStubLength, 0};
    } else if (!IsPrefixNoCase("l", shape) && letter == 'd') {
      pin.justification = Justification::kTop;
      stub = SheetPoint{0, kStubLength};
    } else if (!IsPrefixNoCase("l", shape) && letter == 'v') {
      pin.justification = Justification::kBottom;
      stub = SheetPoint{0, -kStubLength};
    }
    // A first number of 0 drops the justification but not the stub, which was chosen above and is
    // still drawn.
    if (firstNumber == 0) pin.justification = Justification::kNone;
    // Without a recognised side or direction there is no stub, and the pin keeps its default name
    // offset. A shape beginning with "l" gets a stub but no lines: DrawStub merely sets the offset
    // for it.
    if (stub) DrawStub(pin, *stub, shape.empty() ? '\0' : ToLower(shape.front()), x, y);
    symbol_.pins.push_back(std::move(pin));
  }

  // The short line from the pin into the body, with the marks of its shape.
  void DrawStub(SymbolPin& pin, SheetPoint stub, char shape, int x, int y) {
    const SheetPoint p0 = pin.point;
    // The stub is added before scaling, so its end falls on the same grid as the pins. A pin at
    // (0, 20) becomes (0, 32), and with a stub of (10, 0) the end is (16, 32).
    const SheetPoint p1{KvdPinCoordinate(x + stub.x), KvdPinCoordinate(y + stub.y)};
    // Shapes "b" and "k" draw a line over the first half of the stub and a circle over the second.
    // From (0, 0) to (16, 0) the middle is (8, 0), the centre (12, 0) and the radius 16 / 4 = 4,
    // so the circle spans x from 8 to 16.
    if (shape == 'b' || shape == 'k') {
      const SheetPoint middle{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
      const SheetPoint centre{(middle.x + p1.x) / 2, (middle.y + p1.y) / 2};
      const int radius = (std::abs(p0.x - p1.x) + std::abs(p0.y - p1.y)) / 4;
      symbol_.lines.push_back({p0, middle});
      symbol_.circles.push_back({{centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius}});
    } else if (shape == 'n' || shape == 'c') {
      symbol_.lines.push_back({p0, p1});
    }
    // Shapes "c" and "k" get a wedge with its tip 4 units beyond the end of the stub: for an end
    // at (16, 0) the tip is (20, 0), joined to (16, 4) and (16, -4). A stub has one component that
    // is not zero, so x being 0 means it is vertical.
    if (shape == 'c' || shape == 'k') {
      if (stub.x == 0) {
        const SheetPoint tip{p1.x, p1.y + (stub.y > 0 ? kClockMark : -kClockMark)};
        symbol_.lines.push_back({tip, {p1.x + kClockMark, p1.y}});
        symbol_.lines.push_back({tip, {p1.x - kClockMark, p1.y}});
      } else {
        const SheetPoint tip{p1.x + (stub.x > 0 ? kClockMark : -kClockMark), p1.y};
        symbol_.lines.push_back({tip, {p1.x, p1.y + kClockMark}});
        symbol_.lines.push_back({tip, {p1.x, p1.y - kClockMark}});
      }
      // The name starts further in, so that it clears the wedge.
      pin.offset = kClockedNameOffset;
    } else {
      pin.offset = kNameOffset;
    }
  }

  // Returns the last line that it took.
  std::size_t ReadGraphic(std::size_t line) {
    const std::string_view text = lines_[line];
    const std::vector<std::string_view> words = SplitWords(text);
    if (words.empty()) return line;
    const std::string_view kind = words[0];
    if (kind == "v" || kind == "V") {
      // Word 1 is not read for any of the graphics; coordinates start at word 2.
      const auto start = KvdCoordinates(words, 2, 2);
      if (!start) return line;
      // The start is passed unscaled, because ReadKvdPolyline scales it together with the points
      // that follow.
      return ReadKvdPolyline(symbol_, lines_, line + 1, {(*start)[0], (*start)[1]});
    }
    if (kind == "c" || kind == "C") {
      if (const auto circle = KvdCoordinates(words, 2, 3)) {
        // The box is formed in library units and its corners are scaled afterwards. With centre
        // (10, 10) and radius 5, the corners (5, 5) and (15, 15) become (8, 8) and (24, 24).
        const auto [x, y, r] = std::tuple((*circle)[0], (*circle)[1], (*circle)[2]);
        symbol_.circles.push_back({GraphicPoint(x - r, y - r), GraphicPoint(x + r, y + r)});
      }
    } else if (kind == "r" || kind == "R") {
      if (const auto box = KvdCoordinates(words, 2, 4)) {
        symbol_.rectangles.push_back({GraphicPoint((*box)[0], (*box)[1]), GraphicPoint((*box)[2], (*box)[3])});
      }
    } else if (kind == "a" || kind == "A") {
      if (const auto p = KvdCoordinates(words, 2, 6))
        AddKvdArc(symbol_, {p->at(0), p->at(1)}, {p->at(2), p->at(3)}, {p->at(4), p->at(5)});
    } else if ((kind == "s" || kind == "S") && words.size() >= 6) {
      // Cut from the line itself and not joined from the words, so that runs of blanks inside the
      // text survive.
      const std::string_view content = TrimRight(AfterWords(text, 6));
      if (content.empty()) return line;
      if (const auto at = KvdCoordinates(words, 2, 2)) {
        symbol_.texts.push_back({.anchor = GraphicPoint(at->at(0), at->at(1)),
                                 .justification = Justification::kLeft,
                                 .text = std::string(content)});
      }
    }
    return line;
  }

 private:
  const KvdSymbolDefinitions& definitions_;
  const std::vector<std::string_view>& lines_;
  SymbolData& symbol_;
  std::vector<std::string>& problems_;
  // Pin names that the definition being read excludes through "ipin(" attributes.
  std::vector<std::string> excluded_;
};

std::string LeadingLibraryName(std::string_view value) {
  // For the value "analog" in quotes followed by [basic parts], the leading quote goes, the text
  // is cut at the bracket, and the closing quote and blank are stripped, which leaves analog.
  value.remove_prefix(std::min(value.find_first_not_of(" \t\"="), value.size()));
  value = value.substr(0, value.find('['));
  while (!value.empty() && (IsSpace(value.back()) || value.back() == '"')) value.remove_suffix(1);
  return std::string(value);
}

std::optional<std::string> FindKvdAppIni() {
  std::string& found = FoundAppIni();
  // A remembered path is returned without testing again that the file exists.
  if (!found.empty()) return found;
  const KvdEnvironment& environment = LiveKvdEnvironment();
  // The setup's path is tried first, then the known names in the Windows folder in the order of
  // their list. Empty candidates are passed over below.
  std::vector<std::string> candidates{environment.appIniFromSetup};
  if (const char* windows = std::getenv("WINDIR"); windows && *windows) {
    for (const std::string_view name : kAppIniNames) candidates.push_back(JoinPath(windows, name));
  }
  for (const std::string& candidate : candidates) {
    if (!candidate.empty() && FileExists(candidate)) return found = candidate;
  }
  // The user is asked after every candidate has failed. If no existing file is chosen, nothing is
  // remembered, so the next call searches and asks again.
  if (environment.askForAppIni) {
    if (const std::optional<std::string> chosen = environment.askForAppIni(); chosen && FileExists(*chosen)) {
      return found = *chosen;
    }
  }
  return std::nullopt;
}

// The next folder of a list separated by ";", in which folders may stand in double quotes.
std::optional<std::string> NextLibPathEntry(std::string_view& cursor) {
  // Blanks, quotes and semicolons before an entry are skipped, so empty entries never come out. A
  // quote or a semicolon ends an entry but a blank does not, which is how a folder name with a
  // space in it stays whole.
  cursor.remove_prefix(std::min(cursor.find_first_not_of(" \t\";"), cursor.size()));
  if (cursor.empty()) return std::nullopt;
  const std::size_t end = std::min(cursor.find_first_of("\";"), cursor.size());
  std::string entry(cursor.substr(0, end));
  cursor.remove_prefix(end);
  cursor.remove_prefix(std::min(cursor.find_first_not_of(" \t\";"), cursor.size()));
  return entry;
}

}  // namespace

std::optional<std::vector<int>> KvdIntegers(const std::vector<std::string_view>& words, std::size_t first,
                                            std::size_t count) {
  // All or nothing: too few words, or one that is no int, gives none.
  if (words.size() < first + count) return std::nullopt;
  std::vector<int> values;
  for (std::size_t word = first; word < first + count; ++word) {
    const std::optional<int> value = Int(words[word]);
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

std::optional<std::vector<int>> KvdCoordinates(const std::vector<std::string_view>& words, std::size_t first,
                                               std::size_t count) {
  if (words.size() < first + count) return std::nullopt;
  const std::span taken(words.begin() + static_cast<std::ptrdiff_t>(first), count);
  // Every word is tested before the first is converted. A huge number followed by a word of text
  // is therefore "no coordinates" and does not throw, which matters where a polyline probes lines
  // to see whether they are points.
  if (!std::ranges::all_of(taken, IsIntegerWord)) return std::nullopt;
  std::vector<int> values;
  // The dereference holds because Coordinate gives none just for words that are not integer words,
  // and those were refused above. The rest yield a value or throw.
  for (const std::string_view word : taken) values.push_back(*Coordinate(word));
  return values;
}

std::string DescribeOutOfRange(std::string_view text, const KvdCoordinateOutOfRange& fault) {
  // The text must be the very buffer that was parsed: the line is found by comparing addresses.
  // For a word in the third line the search stops at the fourth, whose index 3 is the line number
  // counted from 1.
  const std::vector<std::string_view> lines = SplitLines(text);
  // The line that holds the word is the last one that starts before it.
  const auto after = std::ranges::upper_bound(lines, fault.word.data(), std::less<>(),
                                              [](std::string_view line) { return line.data(); });
  // Keeps the message short when the file holds a very long run of digits; the dots show that
  // something was cut.
  const std::string_view number = fault.word.substr(0, kLongestQuotedNumber);
  return Format("The coordinate %s%s on line %d is out of range.", number,
                number.size() < fault.word.size() ? "..." : "", after - lines.begin());
}

std::optional<int> ParseKvdVersionLine(std::string_view text) {
  // 0 stands for "no usable version line", while none means that the number is too large for an
  // int.
  if (!text.starts_with("*version")) return 0;
  // If there is no line end, the subtraction from npos still leaves a count beyond the text, and
  // substr takes all the rest.
  const std::vector<std::string_view> words = SplitWords(text.substr(8, text.find_first_of("\r\n") - 8));
  if (words.size() < 2) return 0;
  const ScannedNumber version = ScanDecimal(words[0]);
  if (version.length == 0 || !IsDigit(words[1].front())) return 0;
  // The version in tenths: "8.0" gives 80. The small addend keeps a product that falls just under
  // a whole number from being cut to the number below.
  const double tenths = std::trunc(version.value * 10 + 0.000001);
  // Written as a negated range test so that a value that is not a number is refused too;
  // converting it to int would be undefined.
  if (!(tenths >= INT_MIN && tenths <= INT_MAX)) return std::nullopt;
  return static_cast<int>(tenths);
}

std::optional<int> ReadKvdVersionLine(const std::string& path) {
  const FileHandle file = OpenFileExpanded(path, "rb");
  // A file that cannot be opened reads the same as one without a version line.
  if (!file) return 0;
  char start[128] = {};
  // The version line must be the first in the file, so 127 bytes are read and not the whole of it.
  const std::size_t read = std::fread(start, 1, sizeof start - 1, file.get());
  return ParseKvdVersionLine(std::string_view(start, read));
}

std::optional<KvdAttrLine> ParseKvdAttrLine(std::string_view line) {
  if (!line.starts_with("a ") && !line.starts_with("A ")) return std::nullopt;
  // In "a 0 s 0 0 10 20 hln 100 VALUE=1k" the words after the "a" have x and y at 4 and 5 and the
  // justification at 6, and the assignment follows the eighth. The result is VALUE with "1k", left
  // justified at (16, 13): x is 10 * 1.6 and y is (20 - 12) * 1.6, rounded.
  const std::vector<std::string_view> words = SplitWords(AfterWords(line, 1));
  if (words.size() < 8) return std::nullopt;
  const std::string_view rest = AfterWords(line, 9);
  const std::size_t equals = rest.find('=');
  // The name must be one word and not empty. The value may contain blanks and further "=" signs,
  // since the split is at the first.
  if (equals == std::string_view::npos || rest.substr(0, equals).find_first_of(" \t") != std::string_view::npos ||
      equals == 0) {
    return std::nullopt;
  }
  KvdAttrLine attribute{.name = std::string(rest.substr(0, equals)),
                        .value = std::string(TrimRight(rest.substr(equals + 1)))};
  const std::string_view justification = words[6];
  const char side = justification.size() > 1 ? ToLower(justification[1]) : '\0';
  attribute.justification = side == 'r'   ? Justification::kRight
                            : side == 'c' ? Justification::kCenter
                                          : Justification::kLeft;
  // A word that is no integer counts as 0 and does not lose the attribute, but a number out of
  // range still throws.
  const int x = Coordinate(words[4]).value_or(0);
  const int y = Coordinate(words[5]).value_or(0);
  attribute.point = {RoundToInt(x * kGraphicScale), RoundToInt((y - kAttributeDrop) * kGraphicScale)};
  return attribute;
}

std::string NormalizeKvdPinName(std::string_view name) {
  if (name.find('\\') == std::string_view::npos) return std::string(name);
  std::string normal = "_";
  for (const char c : name) {
    if (c != '\\') normal += c;
  }
  return normal;
}

// Pins and template names both pass through here, so names that are cut still match each other.
// The added underscore counts towards the 31 characters.
std::string CopyKvdPinName(std::string_view name) { return NormalizeKvdPinName(name).substr(0, kLongestPinName); }

std::string KvdFileNamePart(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  // A path that ends in a separator is returned whole, so the result is not empty unless the path
  // is.
  if (separator == std::string_view::npos || separator + 1 == path.size()) return std::string(path);
  return std::string(path.substr(separator + 1));
}

std::string KvdBareFileName(std::string_view name) {
  std::string bare(name);
  // Separators become underscores, so "a/b" gives "a_b" and the result cannot name another folder.
  // An empty result means that no file name can be made.
  std::ranges::replace(bare, '/', '_');
  std::ranges::replace(bare, '\\', '_');
  if (bare.empty() || bare == "." || bare == ".." || bare.find('\0') != std::string::npos) return {};
  return bare;
}

std::optional<SchArc> ArcFromThreePoints(SheetPoint first, SheetPoint second, SheetPoint third) {
  // Floating point, because the terms multiply three coordinates together, which can exceed an
  // int.
  const long double ax = first.x, ay = first.y, bx = second.x, by = second.y, cx = third.x, cy = third.y;
  const long double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  // Zero when the points lie on one line or two of them coincide; no circle is defined then, and
  // the divisions below would fail.
  if (d == 0) return std::nullopt;
  const long double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  // The centre is the point equally far from all three. For (10, 0), (0, 10) and (-10, 0) it is
  // (0, 0) with radius 10, and the box runs from (-10, -10) to (10, 10).
  const long double ux = (a2 * (by - cy) + b2 * (cy - ay) + c2 * (ay - by)) / d;
  const long double uy = (a2 * (cx - bx) + b2 * (ax - cx) + c2 * (bx - ax)) / d;
  const long double radius = std::hypot(ax - ux, ay - uy);
  const auto round = [](long double value) { return RoundToInt(static_cast<double>(value)); };
  return SchArc{.p1 = {round(ux - radius), round(uy - radius)},
                .p2 = {round(ux + radius), round(uy + radius)},
                .start = first,
                .end = third};
}

std::size_t ReadKvdPolyline(SchGraphics& graphics, const std::vector<std::string_view>& lines, std::size_t next,
                            SheetPoint first) {
  SheetPoint previous = GraphicPoint(first.x, first.y);
  for (; next < lines.size(); ++next) {
    const auto point = KvdCoordinates(SplitWords(lines[next]), 0, 2);
    // The first line that does not begin with two integers closes the polyline and is returned as
    // taken, so the caller continues after it.
    if (!point) return next;
    const SheetPoint scaled = GraphicPoint((*point)[0], (*point)[1]);
    graphics.lines.push_back({previous, scaled});
    previous = scaled;
  }
  // The text ended within the points; the last line is returned, and the caller's increment then
  // ends its loop.
  return lines.size() - 1;
}

void AddKvdArc(SchGraphics& graphics, SheetPoint first, SheetPoint second, SheetPoint third) {
  const std::optional<SchArc> arc = ArcFromThreePoints(first, second, third);
  if (!arc) {
    // Points that define no circle are drawn as a straight line from the first to the third.
    graphics.lines.push_back({GraphicPoint(first.x, first.y), GraphicPoint(third.x, third.y)});
    return;
  }
  graphics.arcs.push_back({.p1 = GraphicPoint(arc->p1.x, arc->p1.y),
                           .p2 = GraphicPoint(arc->p2.x, arc->p2.y),
                           .start = GraphicPoint(arc->start.x, arc->start.y),
                           .end = GraphicPoint(arc->end.x, arc->end.y)});
}

// The division comes first and cuts to whole tens towards zero: 20 gives 32, but 25 also gives 32
// and -25 gives -32. Graphics keep the finer position, 25 giving 40, so the two scales agree on
// multiples of 10.
int KvdPinCoordinate(int value) { return value / 10 * 16; }
int KvdGraphicCoordinate(int value) { return RoundToInt(value * kGraphicScale); }

bool KvdLibraryHasSymbol(const std::string& libraryPath, std::string_view name) {
  if (libraryPath.empty() || name.empty()) return false;
  const std::optional<DecodedText> text = ReadTextFile(libraryPath);
  if (!text) return false;
  bool inIndex = false;
  for (const std::string_view line : SplitLines(text->text)) {
    if (IsPrefixNoCase("@index", line)) {
      inIndex = true;
    } else if (line.starts_with('@')) {
      // The index is one section; the next "@" line after it ends the search, and the definitions
      // need not be scanned.
      if (inIndex) return false;
    } else if (inIndex && IsPrefixNoCase("symloc ", line)) {
      const std::string_view rest = line.substr(7);
      if (IsPrefixNoCase(name, rest)) {
        const std::string_view after = rest.substr(name.size());
        // The character after the name must end it, so "R" is not found in an entry for "R1".
        if (after.empty() || after.front() == ' ' || after.front() == '\t' || after.front() == ':') return true;
      }
    }
  }
  return false;
}

std::string DescribeTooDeep(const KvdSymbolChainTooDeep& fault) {
  return Format("The symbol \"%s\" is based on more than %d others, one on the next.", fault.symbol,
                kDeepestKvdSymbolChain);
}

// The lines are views into the text, which must therefore outlive this object.
KvdSymbolDefinitions::KvdSymbolDefinitions(std::string_view text) : lines_(SplitLines(text)) {
  for (std::size_t line = 0; line < lines_.size(); ++line) {
    if (!IsPrefixNoCase("*symbol ", lines_[line])) continue;
    const std::string_view rest = TrimLeft(lines_[line].substr(8));
    const auto end = std::ranges::find_if(rest, IsSpace);
    // Keyed in lower case. try_emplace keeps the first of several definitions with one name, the
    // same one that the line by line search would find.
    headers_.try_emplace(ToLower(rest.substr(0, static_cast<std::size_t>(end - rest.begin()))), line);
  }
}

std::optional<std::pair<std::size_t, std::string_view>> KvdSymbolDefinitions::FindHeader(std::string_view name) const {
  // The index holds the first word of each header; a name of several is looked for line by line.
  if (std::ranges::any_of(name, IsSpace)) {
    for (std::size_t line = 0; line < lines_.size(); ++line) {
      if (const std::optional<std::string_view> rest = SymbolHeader(lines_[line], name)) return std::pair(line, *rest);
    }
    return std::nullopt;
  }
  const auto found = headers_.find(ToLower(name));
  if (found == headers_.end()) return std::nullopt;
  // The indexed word equals the name apart from case, so the header is sure to match and the
  // dereference holds.
  return std::pair(found->second, *SymbolHeader(lines_[found->second], name));
}

bool ParseKvdLibrarySymbol(const KvdSymbolDefinitions& definitions, std::string_view name, SymbolData& symbol,
                           std::vector<std::string>& problems) {
  // False leaves the symbol untouched. When a fault is thrown the symbol may be partly filled and
  // should be dropped.
  return SymbolParser(definitions, symbol, problems).Parse(name);
}

bool ParseKvdLibrarySymbol(std::string_view text, std::string_view name, SymbolData& symbol,
                           std::vector<std::string>& problems) {
  // The temporary definitions last until the call returns. A coordinate fault thrown out of it
  // stays usable, because its word points into the caller's text and not into the temporary.
  return ParseKvdLibrarySymbol(KvdSymbolDefinitions(text), name, symbol, problems);
}

void MoveSymbolOriginToPin(SymbolData& symbol) {
  if (symbol.pins.empty()) return;
  // The leftmost pin, and among equals the one with the smallest y: of (32, 16), (0, 48) and (0,
  // 16) it is the last. The point is copied, since the origin pin is itself moved in the loop and
  // a reference would change under the others.
  const auto origin = std::ranges::min_element(symbol.pins, [](const SymbolPin& a, const SymbolPin& b) {
                        return a.point.x != b.point.x ? a.point.x < b.point.x : a.point.y < b.point.y;
                      })->point;
  const auto move = [&](SheetPoint& point) { point = {point.x - origin.x, point.y - origin.y}; };
  for (SymbolPin& pin : symbol.pins) move(pin.point);
  for (std::vector<SchShape>* shapes : {&symbol.lines, &symbol.rectangles, &symbol.circles}) {
    for (SchShape& shape : *shapes) {
      move(shape.p1);
      move(shape.p2);
    }
  }
  for (SchArc& arc : symbol.arcs) {
    for (SheetPoint* point : {&arc.p1, &arc.p2, &arc.start, &arc.end}) move(*point);
  }
  for (SchText& text : symbol.texts) move(text.anchor);
}

void OrderPinsByTemplate(SymbolData& symbol) {
  const std::string* prefix = symbol.attrs.FindValue(AttrIds().prefix);
  // Without a template the orders from the pin lines stand and no pin is removed.
  if (!prefix || prefix->empty()) return;
  std::vector<std::string> names;
  for (std::size_t at = prefix->find('%'); at != std::string::npos && names.size() < kMostTemplateNames;
       at = prefix->find('%', at + 1)) {
    // A name runs from the "%" to the next blank, bracket, comma or "%": "R %1 %2" gives "1" and
    // "2".
    const std::size_t end = std::min(prefix->find_first_of(" \t(){},%", at + 1), prefix->size());
    names.push_back(CopyKvdPinName(std::string_view(*prefix).substr(at + 1, end - at - 1)));
  }
  for (SymbolPin& pin : symbol.pins) {
    const auto named =
        std::ranges::find_if(names, [&](const std::string& name) { return EqualsNoCase(name, pin.pinName); });
    // The first place in the template counts if a name occurs twice there. With "%2 %1" the pin
    // "2" gets order 1 and the pin "1" gets order 2.
    pin.spiceOrder = named == names.end() ? kUnnamedPinOrder : static_cast<int>(named - names.begin()) + 1;
  }
  SortPinsBySpiceOrder(symbol.pins);
  // Pins that the template does not name are removed here, once sorting is done.
  std::erase_if(symbol.pins, [](const SymbolPin& pin) { return pin.spiceOrder == kUnnamedPinOrder; });
  int order = 0;
  // Closes the gaps left by names that match no pin: for "%A %X %B" and the pins A and B, the
  // orders 1 and 3 become 1 and 2.
  for (SymbolPin& pin : symbol.pins) pin.spiceOrder = ++order;
}

KvdSymbolLibraries::KvdSymbolLibraries(std::string schematicFolder, std::string outputFolder)
    : schematicFolder_(std::move(schematicFolder)), outputFolder_(std::move(outputFolder)) {}

void KvdSymbolLibraries::ParseKvdAppIni(std::string_view text) {
  enum class Section { kNone, kLibraryPath, kLibraries } section = Section::kNone;
  for (const std::string_view line : SplitLines(text)) {
    // Each header line changes the section, and an unlisted one switches reading off until the
    // next.
    if (line.starts_with('[')) {
      section =
          std::ranges::any_of(kLibraryPathSections, [&](std::string_view name) { return IsPrefixNoCase(name, line); })
              ? Section::kLibraryPath
          : IsPrefixNoCase(kPartLibrariesSection, line) ? Section::kLibraries
                                                        : Section::kNone;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (section == Section::kLibraryPath && IsPrefixNoCase("LIBPATH", line)) {
      // A later LIBPATH replaces an earlier one.
      libraryPath_ = TrimBlanks(line.substr(equals + 1));
    } else if (section == Section::kLibraries && IsPrefixNoCase("LIB", line) && line.size() > 3 && IsDigit(line[3])) {
      if (std::string name = LeadingLibraryName(line.substr(equals + 1)); !name.empty()) AddKvdLibrary(name);
    }
  }
}

void KvdSymbolLibraries::PrepareKvdLibraries() {
  if (const std::optional<std::string> ini = FindKvdAppIni()) {
    if (const std::optional<DecodedText> text = ReadTextFile(*ini)) {
      ParseKvdAppIni(text->text);
      // The message appears when an INI was read but no library is listed; a missing INI is passed
      // over without one here.
      if (libraries_.empty()) MsgBoxF("No Library(.slb,.plb) Files were found.");
    }
  }
  // The output folder is made even when no INI was found.
  if (!DirectoryExists(outputFolder_)) MakeFolders(outputFolder_);
}

std::optional<std::string> KvdSymbolLibraries::FindKvdLibraryFile(std::string_view name) const {
  const std::string candidates[] = {std::string(name) + ".slb", std::string(name) + ".plb"};
  std::vector<std::string> folders;
  if (IsAbsolutePath(name)) {
    // An absolute name is tried as it stands: the empty folder makes the loop below run once
    // without joining a path.
    folders.emplace_back();
  } else {
    // The schematic's own folder comes before those of LIBPATH. Within each folder ".slb" is tried
    // before ".plb", so an earlier folder outweighs the extension.
    if (!schematicFolder_.empty()) folders.push_back(schematicFolder_);
    std::string_view cursor = libraryPath_;
    while (std::optional<std::string> folder = NextLibPathEntry(cursor)) folders.push_back(std::move(*folder));
  }
  for (const std::string& folder : folders) {
    for (const std::string& candidate : candidates) {
      const std::string path = folder.empty() ? candidate : JoinPath(folder, candidate);
      if (FileExists(path)) return path;
    }
  }
  return std::nullopt;
}

std::optional<std::string> KvdSymbolLibraries::FindKvdSymbolLibrary(std::string_view symbol) const {
  // A copy, so that the fixed last library can be added without changing the member. The first
  // library whose index lists the symbol is taken.
  std::vector<std::string> names = libraries_;
  names.emplace_back(kLastLibrary);
  for (const std::string& name : names) {
    const std::optional<std::string> path = FindKvdLibraryFile(name);
    if (path && KvdLibraryHasSymbol(*path, symbol)) return path;
  }
  return std::nullopt;
}

bool KvdSymbolLibraries::TranslateKvdSymbolByName(std::string_view name, const std::string& outputPath) const {
  const std::optional<std::string> library = FindKvdSymbolLibrary(name);
  if (!library) {
    MsgBoxF("Counldn't find definition of symbol \"%s\"", name);
    return false;
  }
  return TranslateKvdSymbol(name, *library, outputPath);
}

bool KvdSymbolLibraries::TranslateKvdSymbol(std::string_view name, const std::string& libraryPath,
                                            const std::string& outputPath) const {
  const std::optional<DecodedText> text = ReadTextFile(libraryPath);
  if (!text) return false;
  SymbolData symbol{.symbolType = SymbolType::kCell};
  std::vector<std::string> problems;
  // Both faults are caught while the library text is still alive, which DescribeOutOfRange needs
  // to find the line. On every failure here the function returns before anything is written.
  try {
    if (!ParseKvdLibrarySymbol(text->text, name, symbol, problems)) {
      MsgBoxF("The library %s lists the symbol \"%s\" but holds no definition of it.\n\nNo symbol was written.",
              libraryPath, name);
      return false;
    }
  } catch (const KvdCoordinateOutOfRange& fault) {
    MsgBoxF("Trouble reading %s\n\n%s\n\nThe symbol \"%s\" was not written.", libraryPath,
            DescribeOutOfRange(text->text, fault), name);
    return false;
  } catch (const KvdSymbolChainTooDeep& fault) {
    MsgBoxF("Trouble reading %s\n\n%s\n\nThe symbol \"%s\" was not written.", libraryPath, DescribeTooDeep(fault),
            name);
    return false;
  }
  // Problems such as a cut loop of bases are reported, but the symbol is still written.
  for (const std::string& problem : problems) MsgBoxF("%s\n\nin %s", problem, libraryPath);
  // The origin is chosen before the template removes pins, so the leftmost pin counts even if it
  // is dropped next. Swapping the two calls could shift the whole symbol.
  MoveSymbolOriginToPin(symbol);
  OrderPinsByTemplate(symbol);
  return WriteTranslatedSymbol(symbol, outputPath, Format("Trouble creating file %s", outputPath));
}

std::string KvdTranslatedSymbolFolder() {
  // The "x" stands in for a file name, which StripFileName takes off again to leave the folder.
  std::string folder = StripFileName(WritableLibraryPath("sym/XlatedSymbols/x"));
  if (folder.ends_with('/')) folder.pop_back();
  return folder;
}

bool IsTranslatedSymbolFile(const std::string& path) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  // A file that cannot be read counts as not translated.
  return bytes && bytes->starts_with(kTranslatedSymbolMark);
}

bool WriteTranslatedSymbol(const SymbolData& symbol, const std::string& path, std::string_view failure) {
  // The mark precedes the symbol's text, where IsTranslatedSymbolFile looks for it.
  if (SaveTextFile(path, std::string(kTranslatedSymbolMark) + "\r\n" + FormatAsyText(symbol))) return true;
  MsgBoxF("%s", failure);
  return false;
}

}  // namespace orvane
