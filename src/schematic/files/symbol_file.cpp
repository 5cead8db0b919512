/*
 * Reads and writes symbol files, text or binary, and puts their pins in netlist order. For text,
 * AsyReader goes through the lines, fills one SymbolData, upgrades an old version and hands the
 * result to FinishSymbolPins. ReadSymbolFile accepts a text file even if no line of it belongs to
 * a symbol; ReadSymbolOfSchematics refuses such a file. FormatAsyText writes the text form back.
 */
#include "schematic/files/symbol_file.h"

#include <algorithm>

#include "foundation/files.h"
#include "foundation/library_cipher.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/binary_symbol.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"
#include "schematic/files/version_upgrade.h"

namespace orvane {
namespace {

struct SymbolTypeWord {
  SymbolType type;
  std::string_view name;
  std::string_view key;  // What is looked for at the start of the word; the first that matches counts.
};
// The order matters for reading: "CO" must precede "C", and "GR" precede "G", or COMPONENT would
// be read as a cell and GRAPHIC as a gate.
constexpr SymbolTypeWord kSymbolTypeWords[] = {
    {SymbolType::kBlock, "BLOCK", "B"},   {SymbolType::kComponent, "COMPONENT", "CO"}, {SymbolType::kCell, "CELL", "C"},
    {SymbolType::kMaster, "MASTER", "M"}, {SymbolType::kGraphic, "GRAPHIC", "GR"},     {SymbolType::kGate, "GATE", "G"},
    {SymbolType::kPin, "PIN", "P"},       {SymbolType::kRipper, "RIPPER", "R"}};

// Holds the state of one reading: the symbol so far, its version, its problems and whether the
// last pin was kept. Read moves the symbol out, so a reader serves for a single text.
class AsyReader {
 public:
  // `anyLineRead` tells whether some line of the text was one of a symbol, sound or not.
  SymbolData Read(std::string_view text, const std::string& path, bool& anyLineRead) {
    symbol_.path = path;
    symbol_.name = SymbolNameFromPath(path);
    anyLineRead = false;
    for (const std::string_view line : ContentLines(text)) {
      // Comment lines are skipped without setting `anyLineRead`, so a file of nothing but comments
      // does not pass for a symbol.
      if (line.starts_with('#')) continue;
      if (ReadLine(line)) {
        anyLineRead = true;
      } else {
        MsgBoxF("Unknown symbol syntax: \"%s\"", line);
      }
    }
    for (const SyntaxProblem& problem : problems_.Problems()) {
      MsgBoxF("%s:  %s syntax problem", path, problem.kind);
    }
    // The upgrade waits until all lines are read, as it works on the whole symbol, and precedes
    // the pins' finishing, which compares their coordinates with the outline.
    if (version_ == kSmallScaleVersion) UpgradeVersion3Symbol(symbol_);
    FinishSymbolPins(symbol_);
    return std::move(symbol_);
  }

 private:
  // True means that the keyword was recognised, not that the fields were sound; bad fields are
  // gathered in problems_ or reported by the handler.
  bool ReadLine(std::string_view line) {
    LineFields fields(line);
    if (fields.TakeKeyword("PIN")) {
      ReadPin(fields);
    } else if (fields.TakeKeyword("PINATTR")) {
      ReadPinAttribute(fields);
    } else if (fields.TakeKeyword("SYMATTR")) {
      ReadAttribute(fields);
    } else if (fields.TakeKeyword("WINDOW")) {
      ReadWindowFields(fields, symbol_.attrs);
    } else if (fields.TakeKeyword("SymbolType")) {
      ReadType(fields.TakeRest());
    } else if (fields.TakeKeyword("TEXT")) {
      ReadText(fields);
    } else {
      // The version is read from the whole line, because `fields` may have been advanced by the
      // attempts before it.
      return ReadGraphicsLine(fields, symbol_, problems_) || ReadVersionLine(line, version_);
    }
    return true;
  }

  void ReadPin(LineFields& fields) {
    // Braced initializers are evaluated from left to right, so the fields are taken in the order
    // of the file: point, justification, offset.
    const SymbolPin pin{.point = fields.TakePoint(),
                        .justification = ParseJustification(fields.TakeWord()),
                        .offset = fields.TakeInt()};
    lastPinKept_ = problems_.Keep(fields, "Pin", symbol_.pins, pin);
  }

  void ReadPinAttribute(LineFields& fields) {
    // Attributes belong to the PIN line before them. If that pin was dropped, they are dropped
    // too; otherwise they would overwrite those of an earlier pin, or reach into an empty list.
    if (!lastPinKept_) return;
    if (fields.TakeKeyword("PinName")) symbol_.pins.back().pinName = fields.TakeRest();
    if (fields.TakeKeyword("SpiceOrder")) symbol_.pins.back().spiceOrder = fields.TakeInt();
  }

  void ReadAttribute(LineFields& fields) {
    const std::string_view name = fields.TakeWord();
    const std::string_view value = fields.TakeRest();
    if (IsPlaceholderValue(value)) return;
    int id = AttrRegistry().AttrIdFromName(name);
    // An attribute that the registry does not know by name may be given by its number. Only
    // positive ids are accepted.
    if (id == kNoAttrId) id = ParseInt(name).value_or(kNoAttrId);
    if (id > 0) {
      symbol_.attrs.SetValue(id, value);
    } else {
      MsgBoxF("Unknown Symbol Attribute: %s", name);
    }
  }

  void ReadType(std::string_view word) {
    // The key must begin the word, in any case, so "cell" and "C" both give a cell. A word that
    // matches nothing leaves the type as it was, kBlock by default.
    const auto found =
        std::ranges::find_if(kSymbolTypeWords, [&](const auto& row) { return IsPrefixNoCase(row.key, word); });
    if (found != std::end(kSymbolTypeWords)) symbol_.symbolType = found->type;
  }

  void ReadText(LineFields& fields) {
    SchText text{.anchor = fields.TakePoint(), .justification = ParseJustification(fields.TakeWord())};
    fields.TakeOptionalWord();  // The size: a symbol's texts are always of the normal one.
    text.text = fields.TakeRest();
    problems_.Keep(fields, "Text", symbol_.texts, text);
  }

  SymbolData symbol_;
  SyntaxProblems problems_;
  int version_ = 0;
  bool lastPinKept_ = false;
};

// Gives each pin the place of the first name that its own begins with, or else `otherwise`.
void OrderPinsByName(std::vector<SymbolPin>& pins, std::initializer_list<std::string_view> names, int otherwise = 0) {
  for (SymbolPin& pin : pins) {
    const auto found =
        std::ranges::find_if(names, [&](auto name) { return !name.empty() && IsPrefixNoCase(name, pin.pinName); });
    pin.spiceOrder = found == names.end() ? otherwise : static_cast<int>(found - names.begin()) + 1;
  }
}

// Numbers the pins by name for the device types known here, judged by the first letter of the
// prefix alone. For other prefixes the pins stay at 0.
void AssignDefaultPinOrder(SymbolData& symbol) {
  std::vector<SymbolPin>& pins = symbol.pins;
  const std::string_view prefix = symbol.attrs.Value(AttrIds().prefix);
  const auto isOneOf = [&](std::string_view letters) { return ContainsNoCase(letters, prefix.substr(0, 1)); };
  // The empty name matches no pin but holds place 2. So "+" gets 1, names in P get 3, names in N
  // get 4, and any other pin, such as "-", gets 2.
  if (isOneOf("EGH")) OrderPinsByName(pins, {"+", "", "P", "N"}, 2);
  if (isOneOf("JMZ")) OrderPinsByName(pins, {"D", "G", "S", "B"});
  if (isOneOf("Q")) OrderPinsByName(pins, {"C", "B", "E", "S"});
  if (isOneOf("T")) OrderPinsByName(pins, {"I1", "R1", "I2", "R2"});
  if (isOneOf("DFIV") && pins.size() == 2) {
    // Only the first pin is examined: if its name starts with "+" it becomes 1 and the other 2.
    const bool plusFirst = pins[0].pinName.starts_with('+');
    pins[0].spiceOrder = plusFirst ? 1 : 2;
    pins[1].spiceOrder = plusFirst ? 2 : 1;
  }
}

bool AnyPinOrdered(const std::vector<SymbolPin>& pins) {
  return std::ranges::any_of(pins, [](const SymbolPin& pin) { return pin.spiceOrder != 0; });
}

// Expects the pins sorted, since only neighbours are compared for duplicates. A symbol with no pin
// numbered at all passes silently. Pins at 0 among numbered ones are reported first, so that two
// of them are not called duplicates of number 0.
void CheckPinOrder(const SymbolData& symbol) {
  const std::vector<SymbolPin>& pins = symbol.pins;
  if (!AnyPinOrdered(pins)) return;
  if (std::ranges::find(pins, 0, &SymbolPin::spiceOrder) != pins.end()) {
    MsgBoxF("Symbol \"%s\" incorrectly defined.\n  Pin order problem", symbol.path);
  } else if (const auto twin = std::ranges::adjacent_find(pins, {}, &SymbolPin::spiceOrder); twin != pins.end()) {
    MsgBoxF("Symbol \"%s\" incorrectly defined.\n  Duplicate pin number: %d", symbol.path, twin->spiceOrder);
  }
}

// Top and bottom are tested before left and right, so a pin on a corner counts as top or bottom. A
// pin inside the box gets kNone, and a box without height or width has no sides in that direction.
Justification SideOfBox(SheetPoint point, const SheetBox& box) {
  if (box.Height() > 0 && point.y == box.bottom) return Justification::kBottom;
  if (box.Height() > 0 && point.y == box.top) return Justification::kTop;
  if (box.Width() > 0 && point.x == box.left) return Justification::kLeft;
  return box.Width() > 0 && point.x == box.right ? Justification::kRight : Justification::kNone;
}

// The box spans all pins and the lines, rectangles and circles; arcs and texts do not widen it.
// Only pins without a shown name get a side, the others being placed by their justification.
void InferPinSides(SymbolData& symbol) {
  SheetBox box;
  for (const SymbolPin& pin : symbol.pins) box.Extend(pin.point);
  for (const std::vector<SchShape>* shapes : {&symbol.lines, &symbol.rectangles, &symbol.circles}) {
    for (const SchShape& shape : *shapes) box.Extend(SheetBox::Spanning(shape.p1, shape.p2));
  }
  for (SymbolPin& pin : symbol.pins) {
    if (pin.justification == Justification::kNone) pin.altJustification = SideOfBox(pin.point, box);
  }
}

void AppendAttributeLines(std::string& out, const AttrList& attrs) {
  for (const SchAttr& attr : attrs.Records()) {
    if (attr.window.IsVisible()) AppendWindowLine(out, attr);
  }
  const WellKnownAttrIds& ids = AttrIds();
  for (const SchAttr& attr : attrs.Records()) {
    // The instance name, type and reference name are not written as defaults of the symbol.
    // Attributes whose id has no registered name, or whose value is empty, are left out as well.
    if (attr.id == ids.instName || attr.id == ids.type || attr.id == ids.refName) continue;
    const std::string_view name = AttrRegistry().AttrNameFromId(attr.id);
    if (!name.empty() && attr.value && !attr.value->empty()) AppendFormat(out, "SYMATTR %s %s\n", name, *attr.value);
  }
}

void AppendPinLines(std::string& out, const SymbolPin& pin) {
  AppendFormat(out, "PIN %d %d %s %d\n", pin.point.x, pin.point.y, PinJustificationName(pin.justification), pin.offset);
  if (!pin.pinName.empty()) AppendFormat(out, "PINATTR PinName %s\n", pin.pinName);
  // Both PINATTR lines must directly follow their PIN line, since the reader gives them to the pin
  // read last.
  AppendFormat(out, "PINATTR SpiceOrder %d\n", pin.spiceOrder);
}

}  // namespace

namespace {

std::optional<SymbolData> ReadAsyFile(const std::string& path, bool& anyLineRead) {
  const std::optional<DecodedText> file = ReadTextFile(path);
  // Unreadable and encrypted files both give nothing, without a message, and `anyLineRead` stays
  // as the caller set it.
  if (!file || IsEncryptedLibrary(path)) return std::nullopt;
  return AsyReader().Read(file->text, path, anyLineRead);
}

}  // namespace

SymbolData ParseAsyText(std::string_view text, const std::string& path) {
  bool anyLineRead = false;
  return AsyReader().Read(text, path, anyLineRead);
}

std::string FormatAsyText(const SymbolData& symbol) {
  std::string out = Format("Version 4\nSymbolType %s\n", SymbolTypeName(symbol.symbolType));
  AppendGraphicsLines(out, symbol);
  for (const SchText& text : symbol.texts) {
    if (text.text.empty()) continue;
    AppendFormat(out, "TEXT %d %d %s %d %s\n", text.anchor.x, text.anchor.y, JustificationName(text.justification),
                 kNormalTextSize, text.text);
  }
  AppendAttributeLines(out, symbol.attrs);
  for (const SymbolPin& pin : symbol.pins) AppendPinLines(out, pin);
  // The text is built with "\n" throughout and converted once at the end, so helpers that append
  // to it must not write "\r\n" themselves.
  return ReplaceAll(out, "\n", "\r\n");
}

std::optional<SymbolData> ReadSymbolFile(const std::string& path) {
  if (HasExtension(path, kBinarySymbolExtension)) {
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    std::optional<SymbolData> symbol = ReadBinarySymbol(*bytes, path);
    if (!symbol) MsgBoxF("Trouble reading binary symbol symbol format.");
    return symbol;
  }
  bool anyLineRead = false;
  return ReadAsyFile(path, anyLineRead);
}

std::optional<SymbolData> ReadSymbolOfSchematics(const std::string& path) {
  if (HasExtension(path, kBinarySymbolExtension)) return ReadSymbolFile(path);
  bool anyLineRead = false;
  std::optional<SymbolData> symbol = ReadAsyFile(path, anyLineRead);
  // A file that could not be read is passed on silently; only one that was read without a single
  // symbol line gets the message.
  if (!symbol || anyLineRead) return symbol;
  MsgBoxF("Trouble reading symbol \"%s\"\n\nNo line of the file is one of a symbol.", path);
  return std::nullopt;
}

// The order of steps counts. Default numbers are given only when no pin has one, so a partly
// numbered symbol is left alone. Sorting comes before renumbering, which turns 5, 2, 9 into 2, 5,
// 9 and then 1, 2, 3. With both rules set, the report sees the new numbers and not those of the
// file.
void FinishSymbolPins(SymbolData& symbol, PinOrderRules rules) {
  if (!AnyPinOrdered(symbol.pins)) AssignDefaultPinOrder(symbol);
  SortPinsBySpiceOrder(symbol.pins);
  if (rules.renumber) {
    for (std::size_t i = 0; i < symbol.pins.size(); ++i) symbol.pins[i].spiceOrder = static_cast<int>(i) + 1;
  }
  if (rules.report) CheckPinOrder(symbol);
  InferPinSides(symbol);
}

// The sort is stable, so pins with equal numbers, including all those at 0, keep the order they
// had.
void SortPinsBySpiceOrder(std::vector<SymbolPin>& pins) { std::ranges::stable_sort(pins, {}, &SymbolPin::spiceOrder); }

std::string_view SymbolTypeName(SymbolType type) {
  const auto found = std::ranges::find(kSymbolTypeWords, type, &SymbolTypeWord::type);
  return found == std::end(kSymbolTypeWords) ? "CELL" : found->name;
}

std::string PinJustificationName(Justification justification) {
  // A justification whose step is zero gives the name no direction from the pin, and is written as
  // NONE; the others are written in capitals.
  return JustificationStep(justification) == SheetPoint{} ? "NONE" : ToUpper(JustificationName(justification));
}

}  // namespace orvane
