/*
 * Builds a SchematicSheet from a text schematic in one pass over its lines, in which a line that
 * starts with "@" can switch the section that decides how the lines after it are read. Attribute
 * lines and embedded symbols apply to the port or part read last, so the order of lines matters.
 * After the pass, missing symbols are translated from the libraries into files, and only then are
 * instances bound to symbols, nets derived and bounds computed. A coordinate out of range or too
 * deep a symbol chain, met during the pass, gives up the whole sheet.
 */
#include "schematic/files/kvd_text_schematic.h"

#include <algorithm>
#include <set>

#include "foundation/encoding.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/bounds.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/kvd_symbol_library.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

// kNone holds until the first known section line; its lines are skipped like those of kIgnored.
enum class Section { kNone, kLibraries, kIgnored, kPorts, kParts, kConnections, kGraphics };

// In the order in which they are tried.
constexpr std::pair<std::string_view, Section> kSections[] = {
    {"@libraries", Section::kLibraries}, {"@analysis", Section::kIgnored},    {"@targets", Section::kIgnored},
    {"@attributes", Section::kIgnored},  {"@translators", Section::kIgnored}, {"@setup", Section::kIgnored},
    {"@index", Section::kIgnored},       {"@status", Section::kIgnored},      {"@ports", Section::kPorts},
    {"@parts", Section::kParts},         {"@conn", Section::kConnections},    {"@junction", Section::kIgnored},
    {"@graphics", Section::kGraphics}};

// Wires, ports and parts all take this one conversion, so that a wire's end still meets the port
// that it met in the file. Drawings take GraphicPoint, whose scaling and rounding may give another
// result for the same numbers.
SheetPoint GridPoint(int x, int y) { return {KvdPinCoordinate(x), KvdPinCoordinate(y)}; }
SheetPoint GraphicPoint(int x, int y) { return {KvdGraphicCoordinate(x), KvdGraphicCoordinate(y)}; }

bool IsWord(std::string_view word, std::string_view keyword) { return EqualsNoCase(word, keyword); }

// Serves for one Read, which moves the sheet out. It keeps views into `text`, which must outlive
// it.
class TextSchematicReader {
 public:
  TextSchematicReader(std::string_view folder, const std::string& path, std::string_view text)
      : folder_(folder),
        path_(path),
        text_(text),
        definitions_(text),
        lines_(definitions_.Lines()),
        libraries_(std::string(folder), KvdTranslatedSymbolFolder()) {}

  // None, after a message, when a coordinate is out of range.
  std::optional<SchematicSheet> Read() {
    sheet_.path = path_;
    try {
      // The version line, at index 0, is passed over.
      for (std::size_t line = 1; line < lines_.size(); ++line) {
        const std::string_view text = lines_[line];
        if (text.starts_with('@')) {
          // An entry need only be the start of the line, in either case: "@Ports 3" opens the
          // ports. A line that matches no entry leaves the section as it was.
          const auto named =
              std::ranges::find_if(kSections, [&](const auto& entry) { return IsPrefixNoCase(entry.first, text); });
          if (named != std::end(kSections)) section_ = named->second;
          continue;
        }
        // A record may take several lines. ReadLine returns the last of them, so that the loop's
        // increment goes on behind the record.
        line = ReadLine(line);
      }
    } catch (const KvdCoordinateOutOfRange& fault) {
      MsgBoxF("Trouble reading %s\n\n%s", path_, DescribeOutOfRange(text_, fault));
      return std::nullopt;
    } catch (const KvdSymbolChainTooDeep& fault) {
      MsgBoxF("Trouble reading %s\n\n%s", path_, DescribeTooDeep(fault));
      return std::nullopt;
    }
    // Must come before the binding, which needs the files that this writes. Without parts there is
    // no reason to read the INI or make the folder.
    if (!sheet_.instances.empty()) TranslateLibrarySymbols();
    BindSheetSymbols(sheet_, folder_);
    // Only instances whose symbol was found and has no pins go; those without a symbol stay. From
    // here on the indexes of libraryNames_ no longer match the instances.
    std::erase_if(sheet_.instances,
                  [](const SchSymbolInst& instance) { return instance.symbol && instance.symbol->pins.empty(); });
    DeriveNets(sheet_);
    ComputeSheetBounds(sheet_);
    return std::move(sheet_);
  }

 private:
  // Returns the last line that it took.
  std::size_t ReadLine(std::size_t line) {
    const std::string_view text = lines_[line];
    const std::vector<std::string_view> words = SplitWords(text);
    if (words.empty()) return line;
    switch (section_) {
      case Section::kLibraries:
        // The name ends before "[", or with the line when there is none, since substr then takes
        // all of it.
        if (const std::string_view name = TrimBlanks(text.substr(0, text.find('['))); !name.empty()) {
          libraries_.AddKvdLibrary(name);
        }
        break;
      case Section::kPorts: ReadPort(text, words); break;
      case Section::kParts: return ReadPart(line, words);
      case Section::kConnections:
        // "s x1 y1 x2 y2" is a wire; a line without four integers there is skipped.
        if (IsWord(words[0], "s")) {
          if (const auto ends = KvdCoordinates(words, 1, 4)) {
            sheet_.wires.push_back(
                {.p1 = GridPoint(ends->at(0), ends->at(1)), .p2 = GridPoint(ends->at(2), ends->at(3))});
          }
        }
        break;
      case Section::kGraphics: return ReadGraphic(line, words);
      default: break;
    }
    return line;
  }

  // "port n name x y" starts a flag, which the attribute lines after it may rename. hasPort_
  // guards the access to flags.back() when such a line comes before any port.
  void ReadPort(std::string_view text, const std::vector<std::string_view>& words) {
    if (IsPrefixNoCase("port ", text)) {
      if (words.size() < 5 || !KvdIntegers(words, 1, 1)) return;
      const auto at = KvdCoordinates(words, 3, 2);
      if (!at) return;
      const std::string_view name = words[2];
      SchFlag& flag = sheet_.flags.emplace_back();
      // Ground is the net "0" whatever the port's symbol is called.
      const bool isGround = EqualsNoCase(name, "agnd") || EqualsNoCase(name, "GND_ANALOG");
      SetPortName(flag, isGround ? "0" : name);
      if (EqualsNoCase(name, "offpage") || EqualsNoCase(name, "interface") || IsPrefixNoCase("IF_", name)) {
        flag.ioKind = IoKind::kBiDir;
      }
      flag.point = GridPoint(at->at(0), at->at(1));
      hasPort_ = true;
      return;
    }
    // "a n word n n n n word n LABEL=name" names the port as its label says.
    if (!hasPort_ || !IsWord(words[0], "a") || words.size() < 10 || !words[9].starts_with("LABEL=") ||
        words[9].size() == 6) {
      return;
    }
    // The words at 2 and 7 may be anything; the others before the label must be integers, or the
    // port keeps its name.
    for (const std::size_t number : {1, 3, 4, 5, 6, 8}) {
      if (!KvdIntegers(words, number, 1)) return;
    }
    // Skips the six characters of "LABEL=": "LABEL=OUT" names the port OUT in place of its
    // symbol's name.
    SetPortName(sheet_.flags.back(), words[9].substr(6));
  }

  void SetPortName(SchFlag& flag, std::string_view name) {
    const std::string normal = NormalizeKvdPinName(name);
    flag.name = LeftCharacters(normal, kMaxFlagNameLength);
    if (flag.name.size() < normal.size()) {
      MsgBoxF("Flag name to long.  Truncating\n   %s\nto\n   %s", normal, flag.name);
    }
  }

  // "part n name x y letter" starts an instance, and the "a" lines and "*symbol" definitions that
  // follow belong to it. Returns the last line taken, which is beyond `line` only for a
  // definition.
  std::size_t ReadPart(std::size_t line, const std::vector<std::string_view>& words) {
    const std::string_view text = lines_[line];
    if (IsPrefixNoCase("part ", text) || IsPrefixNoCase("block ", text)) {
      if (words.size() < 6 || !KvdIntegers(words, 1, 1)) return line;
      const auto at = KvdCoordinates(words, 3, 2);
      if (!at) return line;
      SchSymbolInst& instance = sheet_.instances.emplace_back();
      // Pushed together with the instance, because TranslateLibrarySymbols looks up both lists by
      // one index.
      libraryNames_.push_back(KvdFileNamePart(words[2]));
      // For "lib/opamp" the libraries are searched for "opamp", while the translated file is
      // "lib_opamp" in the output folder. The bare name is empty for a name such as "..", which is
      // then kept as it stands.
      const std::string bare = KvdBareFileName(words[2]);
      instance.symbolName = bare.empty() ? std::string(words[2]) : JoinPath(libraries_.OutputFolder(), bare);
      instance.transform = {.orientation = KvdOrientationFromLetter(words[5].front()),
                            .offset = GridPoint(at->at(0), at->at(1))};
      hasPart_ = true;
    } else if (IsPrefixNoCase("*symbol", text)) {
      return ReadEmbeddedSymbol(line, words);
    } else if (hasPart_ && IsPrefixNoCase("a ", text)) {
      ReadPartAttribute(text);
    }
    return line;
  }

  // Maps the few attributes that have a counterpart here and skips the rest. The line is parsed
  // before its name is looked at, so a coordinate out of range refuses the file even on a skipped
  // attribute.
  void ReadPartAttribute(std::string_view text) {
    const std::optional<KvdAttrLine> attribute = ParseKvdAttrLine(text);
    if (!attribute) return;
    const WellKnownAttrIds& ids = AttrIds();
    const std::string& name = attribute->name;
    int id = kNoAttrId;
    if (EqualsNoCase(name, "refdes")) {
      id = ids.instName;
    } else if (EqualsNoCase(name, "value") || EqualsNoCase(name, "dc") || EqualsNoCase(name, "tran")) {
      // "value", "dc" and "tran" share one attribute, so the last that isn't empty wins: after
      // "dc=5", an empty "tran=" leaves the 5.
      if (!attribute->value.empty()) id = ids.value;
    } else if (EqualsNoCase(name, "model")) {
      id = ids.spiceModel;
    }
    if (id == kNoAttrId) return;
    AttrList& attrs = sheet_.instances.back().attrs;
    attrs.SetValue(id, attribute->value);
    attrs.SetWindow(id, {attribute->point, attribute->justification});
  }

  // "*symbol NAME" up to "*end": a block symbol that the schematic defines itself, written beside it.
  std::size_t ReadEmbeddedSymbol(std::size_t line, const std::vector<std::string_view>& words) {
    // Without an "*end" line this reaches lines_.size(), which also ends the loop in Read. Every
    // return below gives `end`, so that the definition's own lines are never read as parts or
    // attributes.
    std::size_t end = line + 1;
    while (end < lines_.size() && !IsPrefixNoCase("*end ", lines_[end]) && TrimRight(lines_[end]) != "*end") ++end;
    if (words.size() < 2) return end;
    const std::string_view name = words[1];
    const std::string bare = KvdBareFileName(name);
    if (bare.empty()) {
      MsgBoxF("Trouble creating file block symbol file for %s\n\nThe name is no file's name.", name);
      return end;
    }
    SymbolData symbol{.symbolType = SymbolType::kBlock};
    std::vector<std::string> problems;
    ParseKvdLibrarySymbol(definitions_, name, symbol, problems);
    for (const std::string& problem : problems) MsgBoxF("%s\n\nin %s", problem, path_);
    // Needs the Prefix, so it must follow the parsing.
    OrderPinsByTemplate(symbol);
    const std::string file = JoinPath(folder_, bare, kSymbolExtension);
    // A file without the mark of a translation is somebody's own symbol and isn't overwritten. The
    // part is still pointed at it below.
    if (FileExists(file) && !IsTranslatedSymbolFile(file)) {
      MsgBoxF(
          "The schematic %s defines the symbol %s, but %s is a symbol of its own, which was kept.\n\n"
          "The schematic's parts use that file.",
          path_, name, file);
    } else if (!WriteTranslatedSymbol(symbol, file, Format("Trouble creating file block symbol file for %s", name))) {
      // The part keeps the names that ReadPart gave it, so its symbol is still looked for in the
      // libraries.
      return end;
    } else {
      // Others may have read the file that it replaces.
      Symbols().ReloadSymbolsNamed(bare);
    }
    // The definition belongs to the part read last, if there is one. Its symbol is now the file
    // beside the schematic, hence the name without a folder; the cleared library name makes
    // TranslateLibrarySymbols pass it over.
    if (!sheet_.instances.empty()) {
      sheet_.instances.back().symbolName = bare;
      libraryNames_.back().clear();
    }
    return end;
  }

  // The first and third words repeat the one letter of the kind, and the coordinates start at the
  // fifth word. Polylines and texts also take lines after this one.
  std::size_t ReadGraphic(std::size_t line, const std::vector<std::string_view>& words) {
    if (words.size() < 3 || !EqualsNoCase(words[0], words[2])) return line;
    const char kind = ToLower(words[0].front());
    if (words[0].size() != 1) return line;
    if (kind == 'v') {
      const auto start = KvdCoordinates(words, 4, 2);
      return start ? ReadKvdPolyline(sheet_, lines_, line + 1, {start->at(0), start->at(1)}) : line;
    }
    if (kind == 'c') {
      if (const auto c = KvdCoordinates(words, 4, 3)) {
        const int x = c->at(0), y = c->at(1), r = c->at(2);
        // A circle is kept as the corners of its box: centre 100,100 and radius 50 give 50 and
        // 150, scaled to 80 and 240. With the range that KvdCoordinates allows, the sums can't
        // overflow an int.
        sheet_.circles.push_back({GraphicPoint(x - r, y - r), GraphicPoint(x + r, y + r)});
      }
    } else if (kind == 'r') {
      if (const auto box = KvdCoordinates(words, 4, 4)) {
        sheet_.rectangles.push_back({GraphicPoint(box->at(0), box->at(1)), GraphicPoint(box->at(2), box->at(3))});
      }
    } else if (kind == 'a') {
      if (const auto p = KvdCoordinates(words, 4, 6)) {
        AddKvdArc(sheet_, {p->at(0), p->at(1)}, {p->at(2), p->at(3)}, {p->at(4), p->at(5)});
      }
    } else if (kind == 't') {
      // Of the four numbers, the first two place the text.
      if (!KvdIntegers(words, 6, 2)) return line;
      const auto at = KvdCoordinates(words, 4, 2);
      if (!at || line + 1 >= lines_.size()) return line;
      // The text stands on the next line, which is taken even when it is blank.
      const std::string_view content = TrimBlanks(lines_[line + 1]);
      if (!content.empty()) {
        sheet_.texts.push_back({.anchor = GraphicPoint(at->at(0), at->at(1)), .text = std::string(content)});
      }
      return line + 1;
    }
    return line;
  }

  // Writes a symbol file for each part that has none yet. `tried` also remembers failures, so that
  // a symbol used by ten parts is searched for, and its trouble reported, once.
  void TranslateLibrarySymbols() {
    libraries_.PrepareKvdLibraries();
    std::set<std::string, LessNoCase> tried;
    for (std::size_t index = 0; index < sheet_.instances.size(); ++index) {
      const std::string& base = libraryNames_[index];
      if (base.empty()) continue;
      const std::string output = sheet_.instances[index].symbolName + std::string(kSymbolExtension);
      // A symbol beside the schematic, or an earlier translation, is enough.
      if (FileExists(JoinPath(folder_, base, kSymbolExtension)) || FileExists(output)) continue;
      // Several parts may use one symbol: it is looked for once.
      if (!tried.insert(output).second) continue;
      if (libraries_.TranslateKvdSymbolByName(base, output)) Symbols().ReloadSymbolsNamed(FileStemOf(output));
    }
  }

  std::string folder_;
  std::string path_;
  std::string_view text_;
  // Must stay declared before lines_, which refers to its lines: members are initialized in the
  // order of their declaration.
  KvdSymbolDefinitions definitions_;
  const std::vector<std::string_view>& lines_;
  KvdSymbolLibraries libraries_;
  SchematicSheet sheet_;
  std::vector<std::string> libraryNames_;  // For each instance, the name of its symbol in the libraries.
  Section section_ = Section::kNone;
  bool hasPort_ = false;
  bool hasPart_ = false;
};

}  // namespace

// The case of the letter matters here, unlike in the keywords: "v" is R270 and "V" is M270.
Orientation KvdOrientationFromLetter(char letter) {
  static constexpr std::pair<char, Orientation> kLetters[] = {
      {'h', Orientation::kR0}, {'d', Orientation::kR90}, {'u', Orientation::kR180}, {'v', Orientation::kR270},
      {'H', Orientation::kM0}, {'D', Orientation::kM90}, {'U', Orientation::kM180}, {'V', Orientation::kM270}};
  for (const auto& [known, orientation] : kLetters) {
    if (known == letter) return orientation;
  }
  return Orientation::kR0;
}

std::optional<SchematicSheet> ImportSlbLibrary(std::string_view folder, const std::string& path) {
  const std::optional<DecodedText> file = ReadTextFile(path);
  if (!file) return std::nullopt;
  // The reader works on views into file->text, so `file` has to live until Read returns.
  std::optional<SchematicSheet> sheet = TextSchematicReader(folder, path, file->text).Read();
  if (sheet) sheet->encoding = file->encoding;
  return sheet;
}

}  // namespace orvane
