/*
 * Reads and writes symbols in a binary layout: a header of 32 bytes with the heads of five linked
 * lists, whose records begin with the offset of the next one, 0 being the end. The reader takes
 * byte order and scale from the first two bytes, walks the lists into a symbol and then finishes
 * its pins. The writer appends records and fills in each link once its target's place is known.
 * Values that do not fit their field make the write fail as a whole, while BinarySymbolLosses
 * names details that a successful write does not preserve.
 */
#include "schematic/files/binary_symbol.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/symbol_file.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"
#include "schematic/files/version_upgrade.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr std::size_t kHeaderSize = 32;
// Links are 16-bit offsets from the start of the data, so nothing beyond this size could be
// reached.
constexpr std::size_t kLargestFile = 0xffff;
constexpr std::size_t kLongestText = 255;
constexpr int kLargestByte = 255;
constexpr int kLargestWrittenAttrId = 1023;
constexpr int kFirstWrittenAttrId = 3;
constexpr std::size_t kLongestPinName = 31;
constexpr int kPinNameProperty = 0;
constexpr int kPinOrderProperty = '&';

// Where the header keeps the heads of the lists.
enum HeadOffset : std::size_t { kPins = 22, kWindows = 24, kGraphics = 26, kTexts = 28, kAttributes = 30 };

enum GraphicCode { kLineCode = 1, kRectangleCode = 2, kCircleCode = 3, kArcCode = 4 };

struct TypeCode {
  int code;
  SymbolType type;
};
constexpr TypeCode kTypeCodes[] = {{1, SymbolType::kComponent}, {2, SymbolType::kGate},    {3, SymbolType::kCell},
                                   {4, SymbolType::kBlock},     {5, SymbolType::kGraphic}, {6, SymbolType::kPin},
                                   {7, SymbolType::kMaster}};

// Used in both directions. Rows with ofPins false, the two centred ones, hold for texts and
// windows but are passed over for pins.
struct JustificationCode {
  int code;
  Justification justification;
  bool ofPins;
};
constexpr JustificationCode kJustificationCodes[] = {
    {2, Justification::kBottom, true}, {4, Justification::kLeft, true},      {5, Justification::kCenter, false},
    {6, Justification::kRight, true},  {8, Justification::kTop, true},       {18, Justification::kVBottom, true},
    {20, Justification::kVLeft, true}, {21, Justification::kVCenter, false}, {22, Justification::kVRight, true},
    {24, Justification::kVTop, true}};
constexpr int kCentredTextCode = 5;

Justification JustificationOfCode(int code, bool pin) {
  for (const auto& row : kJustificationCodes) {
    if (row.code == code && (row.ofPins || !pin)) return row.justification;
  }
  return Justification::kNone;
}

int CodeOfJustification(Justification justification, bool pin) {
  for (const auto& row : kJustificationCodes) {
    if (row.justification == justification && (row.ofPins || !pin)) return row.code;
  }
  // For a justification without a usable row a pin gets 0, which reads back as kNone, and a text
  // becomes centred.
  return pin ? 0 : kCentredTextCode;
}

class BinaryReader {
 public:
  BinaryReader(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  // Offsets come from 16-bit words plus small constants, so the sum cannot wrap around.
  bool Has(std::size_t offset, std::size_t size) const { return offset + size <= bytes_.size(); }
  int Byte(std::size_t offset) const { return Has(offset, 1) ? static_cast<std::uint8_t>(bytes_[offset]) : 0; }
  int Word(std::size_t offset) const {
    // A word that lies partly outside the data reads as 0, which as a link also means the end of a
    // list.
    if (!Has(offset, 2)) return 0;
    const int first = Byte(offset);
    const int second = Byte(offset + 1);
    // The bytes 01 02 are 0x0102 in big-endian data and 0x0201 otherwise.
    return bigEndian_ ? first << 8 | second : second << 8 | first;
  }
  // The 16-bit cast restores the sign: 0xFFF0 becomes -16.
  int Signed(std::size_t offset) const { return static_cast<std::int16_t>(Word(offset)); }
  SheetPoint Point(std::size_t offset) const { return {Signed(offset), Signed(offset + 2)}; }

  // Up to the length or a NUL, within the data.
  std::string Text(std::size_t offset, std::size_t length) const {
    // substr() throws for an offset beyond the end, hence the test. A length that reaches too far
    // is shortened by substr() itself.
    if (offset >= bytes_.size()) return {};
    std::string_view text = bytes_.substr(offset, length);
    return std::string(text.substr(0, text.find('\0')));
  }

  // The records of the list from the head at that offset. A link that leaves the data, or comes back to a record
  // already seen, ends it.
  std::vector<std::size_t> List(std::size_t head, std::size_t recordSize) const {
    std::vector<std::size_t> records;
    std::set<std::size_t> seen;
    // `head` is where the first link is stored, not the first record. If the word at 22 is 32 and
    // the word at 32 is 0, the pin list is the one record at 32. `recordSize` is the least a
    // record needs; longer kinds must be tested again by the caller.
    for (std::size_t at = Word(head); at != 0 && Has(at, recordSize) && seen.insert(at).second; at = Word(at)) {
      records.push_back(at);
    }
    return records;
  }

 private:
  std::string_view bytes_;
  bool bigEndian_;
};

void ReadGraphics(const BinaryReader& file, SymbolData& symbol) {
  // Four bytes cover the link and the kind. The full size depends on the kind and is tested below;
  // a record that is too short is skipped, but the list goes on.
  for (const std::size_t at : file.List(kGraphics, 4)) {
    const int kind = file.Word(at + 2) & 7;
    if (kind == kArcCode) {
      if (!file.Has(at, 20)) continue;
      symbol.arcs.push_back({.p1 = file.Point(at + 4),
                             .p2 = file.Point(at + 8),
                             .start = file.Point(at + 12),
                             .end = file.Point(at + 16)});
      continue;
    }
    // Link and kind take 4 bytes and a point takes 4, so two points end at 12 and the arc's four
    // at 20.
    if (!file.Has(at, 12)) continue;
    const SchShape shape{file.Point(at + 4), file.Point(at + 8)};
    if (kind == kLineCode) symbol.lines.push_back(shape);
    if (kind == kRectangleCode) symbol.rectangles.push_back(shape);
    if (kind == kCircleCode) symbol.circles.push_back(shape);
  }
}

void ReadTexts(const BinaryReader& file, SymbolData& symbol) {
  for (const std::size_t at : file.List(kTexts, 8)) {
    // One byte holds both: the low five bits are the justification, the upper three the size. 0x45
    // gives code 5, centred, and size 2.
    const int format = file.Byte(at + 6);
    symbol.texts.push_back({.anchor = file.Point(at + 2),
                            .justification = JustificationOfCode(format & 0x1f, false),
                            .fontSize = format >> 5,
                            .text = file.Text(at + 8, file.Byte(at + 7))});
  }
}

void ReadAttributes(const BinaryReader& file, SymbolData& symbol) {
  const AttributeRegistry& registry = AttrRegistry();
  for (const std::size_t at : file.List(kWindows, 8)) {
    // Window records carry a window number, not an attribute id, and the registry translates it.
    // Numbers without a defined attribute are skipped.
    const int id = registry.AttrIdFromWindowNumber(file.Byte(at + 7));
    if (id == kNoAttrId || !registry.FindAttrDefinition(id)) continue;
    symbol.attrs.SetWindow(id, {file.Point(at + 2), JustificationOfCode(file.Byte(at + 6) & 0x1f, false)});
  }
  for (const std::size_t at : file.List(kAttributes, 4)) {
    const std::string value = file.Text(at + 4, file.Byte(at + 3));
    if (!IsPlaceholderValue(value)) symbol.attrs.SetValue(file.Byte(at + 2), value);
  }
  // Runs over a copy because SetWindow changes the list being read. It comes after both lists, so
  // that an attribute with a value but no window record is explicitly marked invisible.
  for (const SchAttr& attr : std::vector(symbol.attrs.Records().begin(), symbol.attrs.Records().end())) {
    if (!attr.window.IsVisible()) symbol.attrs.SetWindow(attr.id, {attr.window.anchor, Justification::kInvisible});
  }
}

void ReadPins(const BinaryReader& file, SymbolData& symbol) {
  for (const std::size_t at : file.List(kPins, 10)) {
    SymbolPin& pin = symbol.pins.emplace_back();
    pin.point = file.Point(at + 2);
    pin.offset = file.Byte(at + 8);
    pin.justification = JustificationOfCode(file.Byte(at + 9) & 0x1f, true);
    std::set<std::size_t> seen;
    // A pin has its own list of properties, headed by the word at offset 6 of its record. As in
    // List(), a link that leaves the data or repeats ends it; the set of seen records is new for
    // each pin.
    for (std::size_t property = file.Word(at + 6);
         property != 0 && file.Has(property, 4) && seen.insert(property).second; property = file.Word(property)) {
      std::string text = file.Text(property + 4, file.Byte(property + 3));
      if (text.starts_with('\'')) text[0] = '_';
      const int kind = file.Byte(property + 2);
      if (kind == kPinNameProperty) pin.pinName = text.substr(0, kLongestPinName);
      // The order is stored as decimal text. Text that is no number gives 0.
      if (kind == kPinOrderProperty) pin.spiceOrder = ParseInt(TrimBlanks(text)).value_or(0);
    }
  }
}

// Once something does not fit, fits_ stays false and writing simply continues, so callers need to
// ask Fits() just once, at the end.
class BinaryWriter {
 public:
  std::size_t Size() const { return bytes_.size(); }
  const std::string& Bytes() const { return bytes_; }
  bool Fits() const { return fits_ && bytes_.size() <= kLargestFile; }

  void Byte(int value) {
    fits_ = fits_ && value >= 0 && value <= kLargestByte;
    bytes_.push_back(static_cast<char>(value & 0xff));
  }
  void Word(int value) {
    // Both halves are masked, so this never marks a failure itself; the range has to be checked by
    // the caller, as Signed() does.
    Byte(value & 0xff);
    Byte(value >> 8 & 0xff);
  }
  void Signed(int value) {
    fits_ = fits_ && value >= INT16_MIN && value <= INT16_MAX;
    // The mask keeps the two's complement bits: -16 is written as 0xFFF0, which the reader's
    // Signed() turns back into -16.
    Word(value & 0xffff);
  }
  void Point(SheetPoint point) {
    Signed(point.x);
    Signed(point.y);
  }
  // The characters, a NUL, and a second one to an even length.
  void Text(std::string_view text) {
    fits_ = fits_ && text.size() <= kLongestText;
    bytes_.append(text);
    // A text of 4 characters gets two NULs and one of 5 gets one, 6 bytes in both cases. The other
    // fields of a record add up to an even size, so records start at even offsets.
    bytes_.append(text.size() % 2 == 0 ? 2 : 1, '\0');
  }
  // Overwrites two bytes that must already have been written; it does not extend the data.
  void SetWord(std::size_t offset, std::size_t value) {
    fits_ = fits_ && value <= kLargestFile;
    bytes_[offset] = static_cast<char>(value & 0xff);
    bytes_[offset + 1] = static_cast<char>(value >> 8 & 0xff);
  }

  // Starts a record of a list: the previous one, or the head, links to it.
  void StartRecord(std::size_t& link) {
    // The link is filled in before the record's first byte is added, while the size is still the
    // record's offset. For the first pin, the word at 22 becomes 32 and `link` moves to 32, where
    // the next pin's offset will go.
    SetWord(link, bytes_.size());
    link = bytes_.size();
    Word(0);
  }

 private:
  std::string bytes_;
  bool fits_ = true;
};

void WritePins(BinaryWriter& out, const SymbolData& symbol) {
  std::size_t link = kPins;
  for (const SymbolPin& pin : symbol.pins) {
    out.StartRecord(link);
    out.Point(pin.point);
    // Remembers where the pin's head of properties lies. It is written as 0 and filled in by the
    // first property, which follows right after the pin's record.
    const std::size_t properties = out.Size();
    out.Word(0);
    out.Byte(pin.offset);
    out.Byte(CodeOfJustification(pin.justification, true));
    std::size_t propertyLink = properties;
    const auto writeProperty = [&](int kind, std::string_view text) {
      out.StartRecord(propertyLink);
      out.Byte(kind);
      // Limiting the length just keeps this byte in range. Text() gets the whole string and marks
      // one above 255 as not fitting, so it is not cut silently.
      out.Byte(static_cast<int>(std::min(text.size(), std::size_t{kLargestByte})));
      out.Text(text);
    };
    if (!pin.pinName.empty()) writeProperty(kPinNameProperty, pin.pinName);
    // Written for every pin, even with order 0, so no pin has an empty property list.
    writeProperty(kPinOrderProperty, std::to_string(pin.spiceOrder));
  }
}

void WriteAttributes(BinaryWriter& out, const SymbolData& symbol) {
  std::size_t link = kAttributes;
  for (const SchAttr& attr : symbol.attrs.Records()) {
    // Ids above the limit are left out. Those from 256 up to it are not skipped but do not fit the
    // byte below, so the whole write fails.
    if (attr.id < kFirstWrittenAttrId || attr.id > kLargestWrittenAttrId || !attr.value || attr.value->empty())
      continue;
    out.StartRecord(link);
    out.Byte(attr.id);
    out.Byte(static_cast<int>(std::min(attr.value->size(), std::size_t{kLargestByte})));
    out.Text(*attr.value);
  }
  link = kWindows;
  for (const SchAttr& attr : symbol.attrs.Records()) {
    // The lower limit on ids does not apply here: a window is written even where the attribute's
    // value is not.
    if (attr.id > kLargestWrittenAttrId || !attr.window.IsVisible()) continue;
    out.StartRecord(link);
    out.Point(attr.window.anchor);
    out.Byte(CodeOfJustification(attr.window.justification, false));
    out.Byte(AttrRegistry().AttrWindowFromId(attr.id));
  }
}

void WriteGraphics(BinaryWriter& out, const SymbolData& symbol) {
  // One link runs through both loops, so the four kinds of shape form a single list and the code
  // in each record tells them apart.
  std::size_t link = kGraphics;
  for (const auto& [shapes, code] :
       {std::pair{&symbol.lines, kLineCode}, {&symbol.rectangles, kRectangleCode}, {&symbol.circles, kCircleCode}}) {
    for (const SchShape& shape : *shapes) {
      out.StartRecord(link);
      out.Word(code);
      out.Point(shape.p1);
      out.Point(shape.p2);
    }
  }
  for (const SchArc& arc : symbol.arcs) {
    out.StartRecord(link);
    out.Word(kArcCode);
    for (const SheetPoint point : {arc.p1, arc.p2, arc.start, arc.end}) out.Point(point);
  }
}

void WriteTexts(BinaryWriter& out, const SymbolData& symbol) {
  std::size_t link = kTexts;
  for (const SchText& text : symbol.texts) {
    if (text.text.empty()) continue;
    out.StartRecord(link);
    out.Point(text.anchor);
    // The size is clamped before it moves into the upper three bits. Size 2 with centred text
    // gives 5 | 64 = 69, the 0x45 that the reader takes apart. A largest size above 7 would
    // overflow the byte.
    out.Byte(CodeOfJustification(text.justification, false) | std::clamp(text.fontSize, 0, kLargestTextSize) << 5);
    out.Byte(static_cast<int>(std::min(text.text.size(), std::size_t{kLargestByte})));
    out.Text(text.text);
  }
}

}  // namespace

std::optional<SymbolData> ReadBinarySymbol(std::string_view bytes, const std::string& path) {
  // This also guarantees that the header's words can be read below.
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const int first = static_cast<std::uint8_t>(bytes[0]);
  const int second = static_cast<std::uint8_t>(bytes[1]);
  const auto magic = [&](int a, int b) { return first == a && second == b; };
  // These are two marks, each in both byte orders. A file beginning with 0xAC or 0xAA is
  // little-endian, one beginning with 0x57 or 0x55 big-endian.
  if (!magic(0xAC, 0x57) && !magic(0x57, 0xAC) && !magic(0xAA, 0x55) && !magic(0x55, 0xAA)) return std::nullopt;
  const bool bigEndian = first == 0x57 || first == 0x55;
  const bool smallScale = first == 0xAA || first == 0x55;
  const BinaryReader file(bytes, bigEndian);

  SymbolData symbol;
  symbol.path = path;
  symbol.name = SymbolNameFromPath(path);
  const int typeCode = file.Word(12);
  const auto type = std::ranges::find(kTypeCodes, typeCode, &TypeCode::code);
  // An unknown type code is read as a cell. The writer does the same with a type that has no code,
  // through the number 3.
  symbol.symbolType = type == std::end(kTypeCodes) ? SymbolType::kCell : type->type;
  ReadGraphics(file, symbol);
  ReadTexts(file, symbol);
  ReadAttributes(file, symbol);
  ReadPins(file, symbol);

  const DesignEnvironmentMode mode = LiveDesignProject().mode;
  // Needs the pins to have been read. Renumbering happens in either mode of the design
  // environment; reports are dropped just in project mode with netlist warnings suppressed.
  FinishSymbolPins(symbol,
                   {.renumber = mode != DesignEnvironmentMode::kOff,
                    .report = mode != DesignEnvironmentMode::kProject || !LiveSettings().suppressNetlistWarnings});
  // Comes last because it works on the complete symbol, with shapes, texts, windows and pins in
  // place.
  if (smallScale) UpgradeVersion3Symbol(symbol);
  return symbol;
}

std::vector<std::string> BinarySymbolLosses(const SymbolData& symbol) {
  std::vector<std::string> losses;
  for (const SchAttr& attr : symbol.attrs.Records()) {
    // The same limit as in WriteAttributes, so these are the low-numbered values that it leaves
    // out.
    if (attr.id >= kFirstWrittenAttrId || !attr.value || attr.value->empty()) continue;
    const std::string_view name = AttrRegistry().AttrNameFromId(attr.id);
    losses.push_back(name.empty() ? Format("the attribute number %d", attr.id) : Format("the attribute %s", name));
  }
  const auto styled = [](const auto& shape) { return shape.lineStyle != ShapeStyle::kSolid; };
  if (std::ranges::any_of(symbol.lines, styled) || std::ranges::any_of(symbol.rectangles, styled) ||
      std::ranges::any_of(symbol.circles, styled) || std::ranges::any_of(symbol.arcs, styled)) {
    losses.emplace_back("the line styles");
  }
  // The writer stores longer names, up to 255 characters, but the reader keeps the first 31.
  if (std::ranges::any_of(symbol.pins, [](const SymbolPin& pin) { return pin.pinName.size() > kLongestPinName; })) {
    losses.push_back(Format("pin names beyond their first %d characters", kLongestPinName));
  }
  return losses;
}

std::optional<std::string> WriteBinarySymbol(const SymbolData& symbol) {
  BinaryWriter out;
  out.Word(0x57AC);
  // The header is filled first, so that the list heads, the type and the size have bytes to be
  // patched into later.
  for (int i = 2; i < static_cast<int>(kHeaderSize); ++i) out.Byte(i == 6 ? 3 : 0);
  const auto type = std::ranges::find(kTypeCodes, symbol.symbolType, &TypeCode::type);
  out.SetWord(12, type == std::end(kTypeCodes) ? 3 : type->code);
  WritePins(out, symbol);
  WriteAttributes(out, symbol);
  WriteGraphics(out, symbol);
  WriteTexts(out, symbol);
  if (!out.Fits()) return std::nullopt;
  // The total size is known only now. Fits() has already limited it to what a word can hold.
  out.SetWord(10, out.Size());
  return out.Bytes();
}

}  // namespace orvane
