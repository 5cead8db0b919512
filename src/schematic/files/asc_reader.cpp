/*
 * Builds a sheet from the text of a schematic, line by line: the keyword picks a handler, which
 * takes the fields in order and offers the finished element to the problem collector. An unknown
 * line stops the reading at once, while malformed elements are gathered and reported after the
 * last line. WINDOW and SYMATTR lines belong to the symbol before them, so the order of lines
 * matters. What needs the whole sheet, such as joining io pins to flags, binding symbols and
 * deriving nets, follows at the end in a fixed order.
 */
#include <algorithm>

#include "foundation/encoding.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/bounds.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/point_index.h"
#include "schematic/files/project_element_line.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/value_text.h"
#include "schematic/files/version_upgrade.h"
#include "schematic/files/window_placement.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kTextGrid = 8;
constexpr std::size_t kLongestQuotedLine = 128;
constexpr std::string_view kIgnoredKeywords[] = {"PINATTR", "TABLE", "TABLEATTR", "TABLEDATA", "NETATTR", "ATTRFLAG"};

// The number of `line`, one of the lines of `text`, from 1.
int LineNumberOf(std::string_view text, std::string_view line) {
  // Lines are compared by address, so `line` must be a view into `text`, and two lines with equal
  // content are still told apart.
  int number = 1;
  while (!text.empty() && NextLine(text).data() != line.data()) ++number;
  return number;
}

// The division is done in double, as an integer division would drop the fraction before it can be
// rounded: 13 / 8 is 1.625, which rounds to 2 and gives 16.
int RoundToTextGrid(int coordinate) { return RoundToInt(static_cast<double>(coordinate) / kTextGrid) * kTextGrid; }

class AscReader {
 public:
  std::optional<SchematicSheet> Read(std::string_view text, std::string_view folder, std::string_view source,
                                     DamagedSheets damaged) {
    const std::string file = source.empty() ? "the schematic" : Format("\"%s\"", source);
    for (const std::string_view line : ContentLines(text)) {
      if (ReadLine(line)) continue;
      MsgBoxF("Aborting:\n\n  Unknown schematic syntax in %s, line %d:\n\n  %s", file, LineNumberOf(text, line),
              LeftCharacters(line, kLongestQuotedLine));
      return std::nullopt;
    }
    // When damaged sheets are refused, a single message lists the problems and no sheet is
    // returned. Otherwise each problem gets its own message below and the sheet goes on with the
    // elements that were kept.
    if (damaged == DamagedSheets::kRefused && !problems_.Problems().empty()) {
      std::string message = "Aborting:";
      for (const SyntaxProblem& problem : problems_.Problems()) {
        AppendFormat(message, "\n\n  Problem in schematic:  %s syntax in %s, line %d:\n\n  %s", problem.kind, file,
                     LineNumberOf(text, problem.firstLine), LeftCharacters(problem.firstLine, kLongestQuotedLine));
      }
      MsgBoxF("%s", message);
      return std::nullopt;
    }
    for (const SyntaxProblem& problem : problems_.Problems()) MsgBoxF("Problem in schematic:  %s syntax", problem.kind);
    // This has to wait for the last line, since an IOPIN line is matched to its flag by position,
    // and it comes before the nets are derived because it can rename flags.
    FoldIoPinsIntoFlags();
    RemoveEmptyTexts(sheet_);

    if (version_ == kSmallScaleVersion) UpgradeVersion3Sheet(sheet_);
    BindSheetSymbols(sheet_, folder);
    if (version_ == kSmallScaleVersion) PlaceAllInstanceWindows(sheet_);
    DeriveNets(sheet_);
    ComputeSheetBounds(sheet_);
    // A member is not moved implicitly on return; without std::move the whole sheet would be
    // copied. The reader is used up afterwards.
    return std::move(sheet_);
  }

 private:
  struct IoPin {
    SheetPoint point;
    IoKind kind;
  };

  bool ReadLine(std::string_view line) {
    using Handler = void (AscReader::*)(LineFields&);
    static constexpr std::pair<std::string_view, Handler> kHandlers[] = {
        {"WIRE", &AscReader::ReadWire},     {"SYMATTR", &AscReader::ReadAttribute}, {"SYMBOL", &AscReader::ReadSymbol},
        {"WINDOW", &AscReader::ReadWindow}, {"FLAG", &AscReader::ReadFlag},         {"IOPIN", &AscReader::ReadIoPin},
        {"TEXT", &AscReader::ReadText},     {"DATAFLAG", &AscReader::ReadDataFlag}, {"BUSTAP", &AscReader::ReadBusTap},
        {"SHEET", &AscReader::ReadSize}};
    LineFields fields(line);
    for (const auto& [keyword, handler] : kHandlers) {
      if (!fields.TakeKeyword(keyword)) continue;
      (this->*handler)(fields);
      // A known keyword counts as read even if its fields are bad. Those are left to the problem
      // collector, so they do not abort the reading as an unknown line does.
      return true;
    }
    return ReadGraphicsLine(fields, sheet_, problems_) || ReadVersionLine(line, version_) ||
           std::ranges::any_of(kIgnoredKeywords, [&](std::string_view keyword) { return fields.TakeKeyword(keyword); });
  }

  void ReadSize(LineFields& fields) {
    // Not used, but it must be taken so that the next two fields are the size.
    fields.TakeInt();  // The sheet's number.
    const SheetPoint size = fields.TakePoint();
    // A bad size leaves the sheet's size as it was and is not reported.
    if (!fields.Good()) return;
    sheet_.sheetWidth = size.x;
    sheet_.sheetHeight = size.y;
  }

  void ReadWire(LineFields& fields) {
    // The braces matter: they evaluate their elements from left to right, so the first point in
    // the line becomes the first end. Plain function arguments have no such order.
    problems_.Keep(fields, "Wire", sheet_.wires, {fields.TakePoint(), fields.TakePoint()});
  }

  void ReadBusTap(LineFields& fields) {
    problems_.Keep(fields, "Bus tap", sheet_.busTaps, {fields.TakePoint(), fields.TakePoint()});
  }

  // A line without a name takes no instance: the lines after it still go to the one before.
  void ReadSymbol(LineFields& fields) {
    SchSymbolInst instance;
    instance.symbolName = fields.TakeEscapedWord();
    if (instance.symbolName.empty()) return;
    instance.transform.offset = fields.TakePoint();
    const std::string_view orientation = fields.TakeWord();
    if (fields.Good()) instance.transform.orientation = ParseOrientation(orientation);
    // A symbol that is not kept clears the flag, so that its windows and attributes do not go to
    // the symbol before it.
    lastSymbolKept_ = problems_.Keep(fields, "Symbol", sheet_.instances, std::move(instance));
  }

  void ReadWindow(LineFields& fields) {
    if (lastSymbolKept_) ReadWindowFields(fields, sheet_.instances.back().attrs);
  }

  void ReadAttribute(LineFields& fields) {
    const std::string_view name = fields.TakeWord();
    const std::string_view value = fields.TakeRest();
    // The design environment empties an attribute with "()", which otherwise only holds a place.
    const bool empties = IsEmptyParens(value) && IsDesignEnvironmentOn();
    if (!lastSymbolKept_ || (!empties && IsPlaceholderValue(value))) return;
    const int id = AttrRegistry().AttrIdFromName(name);
    if (id != kNoAttrId) {
      // A value of two quote characters stands for an empty text, which is also how the writer
      // puts one down. Keeping it as a set but empty value lets it override what the symbol
      // supplies.
      sheet_.instances.back().attrs.SetValue(id, empties || value == "\"\"" ? "" : value);
    } else if (empties) {
      MsgBoxF("Unknown Symbol Attribute:  %s", name);
    } else if (!LiveSettings().suppressNetlistWarnings) {
      MsgBoxF("Unknown Symbol Attribute\n\n%s = \"%s\"", name, value);
    }
  }

  void ReadFlag(LineFields& fields) {
    SchFlag flag;
    flag.point = fields.TakePoint();
    const std::string_view name = fields.TakeWord();
    // A name that is too long is cut and the flag is kept, with a message. The comparison with the
    // uncut name shows whether anything was lost.
    flag.name = LeftCharacters(name, kMaxFlagNameLength);
    if (flag.name != name) MsgBoxF("Flag name to long.  Truncating\n   %s\nto\n   %s", name, flag.name);
    problems_.Keep(fields, "Name", sheet_.flags, std::move(flag));
  }

  void ReadIoPin(LineFields& fields) {
    // Words other than "In" and "Out" leave the pin bidirectional.
    IoPin pin{fields.TakePoint(), IoKind::kBiDir};
    const std::string_view kind = fields.TakeWord();
    if (EqualsNoCase(kind, "In")) pin.kind = IoKind::kIn;
    if (EqualsNoCase(kind, "Out")) pin.kind = IoKind::kOut;
    problems_.Keep(fields, "Name", ioPins_, pin);
  }

  void ReadDataFlag(LineFields& fields) {
    SchDataFlag flag;
    flag.point = fields.TakePoint();
    std::string_view expression = fields.TakeRest();
    // Each quote is removed on its own, so an expression with just one of them is read too. A lone
    // quote is gone after the first test, and the second then finds nothing.
    if (expression.starts_with('"')) expression.remove_prefix(1);
    if (expression.ends_with('"')) expression.remove_suffix(1);
    flag.expression = expression;
    problems_.Keep(fields, "Data flag", sheet_.dataFlags, std::move(flag));
  }

  void ReadText(LineFields& fields) {
    SchText text;
    const SheetPoint anchor = fields.TakePoint();
    text.anchor = {RoundToTextGrid(anchor.x), RoundToTextGrid(anchor.y)};
    text.justification = ParseJustification(fields.TakeWord());
    // A justification that is not recognised does not make the text a problem; it is aligned left.
    if (text.justification == Justification::kNone) text.justification = Justification::kLeft;
    const int size = ParseInt(fields.TakeWord()).value_or(0);
    // A size of 0 or one that is not a number gives the normal size, but a negative one is clamped
    // to 0. Sizes above the largest are lowered to it.
    text.fontSize = size == 0 ? kNormalTextSize : std::clamp(size, 0, kLargestTextSize);

    std::string_view content = fields.TakeRest();
    // This is decided before the mark is removed, as "!" would be gone afterwards. A leading "."
    // also makes a directive, but it is part of the command and stays in the text: "!.op" and
    // ".op" both give ".op".
    text.isDirective = content.starts_with('!') || content.starts_with('.') || IsCouplingStatement(content);
    if (content.starts_with('!') || content.starts_with(';')) content.remove_prefix(1);
    text.text = UnescapeText(content);
    problems_.Keep(fields, "Text", sheet_.texts, std::move(text));
  }

  void FoldIoPinsIntoFlags() {
    // The index stays usable in the loop below, which changes the flags' kinds but neither adds
    // nor moves flags.
    const PointIndex flags = PointIndex::OfFlags(sheet_);
    for (const IoPin& pin : ioPins_) {
      if (const auto atPin = flags.At(pin.point); !atPin.empty()) {
        // If several flags share the point, the first one found gets the kind.
        sheet_.flags[atPin.front().element].ioKind = pin.kind;
      } else {
        MsgBoxF("Trouble finding flags associated with iopins!");
      }
    }
    // This must follow the loop above: a flag called GND that has received an io kind keeps its
    // name, and one without a kind becomes the ground net "0".
    for (SchFlag& flag : sheet_.flags) {
      if (flag.ioKind == IoKind::kNone && EqualsNoCase(flag.name, "GND")) flag.name = "0";
    }
  }

  SchematicSheet sheet_;
  std::vector<IoPin> ioPins_;
  SyntaxProblems problems_;
  int version_ = 0;
  bool lastSymbolKept_ = false;  // Whether WINDOW and SYMATTR lines have an instance to go to.
};

}  // namespace

std::optional<SchematicSheet> ParseAscText(std::string_view text, std::string_view folder, std::string_view source,
                                           DamagedSheets damaged) {
  return AscReader().Read(text, folder, source, damaged);
}

}  // namespace orvane
