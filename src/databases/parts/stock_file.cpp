/*
 * Converts lists of stock parts to and from the bytes of a database file and lines of
 * tab-separated text. A file holds a count and then the records, each with a class tag, its texts
 * and its numbers in the order of the kind's PartSchema. Encoding and decoding walk that same
 * schema and share ClassTag, so a change to the layout must be made on both sides. Loading and
 * saving add the filters for unusable records and hand over their result only after success.
 */
#include "databases/parts/stock_file.h"

#include <bit>
#include <cstdint>

#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// Counts and lengths are little-endian. One that fills its field with ones is followed by a wider field.
constexpr uint32_t kFullByte = 0xFF;
constexpr uint32_t kFullWord = 0xFFFF;
constexpr uint32_t kUtf16Mark = 0xFFFE;  // In place of a text's two-byte length.
constexpr uint32_t kNewClassTag = 0xFFFF;
constexpr uint32_t kKnownClassTag = 0x8001;
constexpr double kLeastWindingResistance = 1e-6;

void AppendInteger(std::string& bytes, uint32_t value, int size) {
  // The lowest byte goes first: 0x8001 in two bytes is 01 80. Higher bytes that don't fit in
  // `size` are dropped, so callers check the range beforehand.
  for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> 8 * i);
}

void AppendWordOrLonger(std::string& bytes, uint32_t value, bool fitsWord) {
  // The caller decides what fits, because the limits differ: a count may go up to 0xFFFE, but a
  // text's length must stay below that value, which marks UTF-16.
  AppendInteger(bytes, fitsWord ? value : kFullWord, 2);
  if (!fitsWord) AppendInteger(bytes, value, 4);
}

void AppendArchiveText(std::string& bytes, std::string_view text) {
  const std::string encoded = ToWindows1252(TrimBlanks(text));
  AppendInteger(bytes, std::min<size_t>(encoded.size(), kFullByte), 1);
  // A length of 254 takes the one byte FE. 255 is written as FF, FF 00, and 300 as FF, 2C 01. From
  // 0xFFFE on, FF and FF FF come before a length of four bytes.
  if (encoded.size() >= kFullByte) AppendWordOrLonger(bytes, encoded.size(), encoded.size() < kUtf16Mark);
  bytes += encoded;
}

// What precedes the record of that index.
std::string ClassTag(const PartSchema& schema, size_t index) {
  std::string tag;
  AppendInteger(tag, index == 0 ? kNewClassTag : kKnownClassTag, 2);
  // Only the first record names its class; the later ones refer back to it with the short tag.
  if (index > 0) return tag;
  const std::string_view name = schema.recordClass;
  AppendInteger(tag, 0, 2);  // The version of the record's layout.
  AppendInteger(tag, name.size(), 2);
  return tag.append(name);
}

// Reading past the end gives zeros and empty texts, and is remembered.
class ArchiveReader {
 public:
  explicit ArchiveReader(std::string_view bytes) : rest_(bytes) {}

  bool Good() const { return good_; }

  std::string_view Bytes(size_t count) {
    // Once a read has failed, all later ones fail too, even those that would fit. Callers can
    // therefore read a whole record and check Good() once at the end.
    good_ = good_ && count <= rest_.size();
    if (!good_) return {};
    const std::string_view taken = rest_.substr(0, count);
    rest_.remove_prefix(count);
    return taken;
  }

  uint32_t Integer(int size) {
    const std::string_view bytes = Bytes(size);
    uint32_t value = 0;
    // The cast to an unsigned byte keeps values from 0x80 up from being sign-extended into the
    // higher bits.
    for (size_t i = 0; i < bytes.size(); ++i) value |= uint32_t{static_cast<uint8_t>(bytes[i])} << 8 * i;
    return value;
  }

  uint32_t WordOrLonger() {
    const uint32_t word = Integer(2);
    return word == kFullWord ? Integer(4) : word;
  }

  std::string Text() {
    // These bytes are a full length byte followed by kUtf16Mark, lowest byte first. The length
    // after them counts units of two bytes, hence the doubling. The byte order mark put in front
    // tells DecodeText that the text is UTF-16. Writing uses only Windows-1252.
    if (!rest_.starts_with("\xFF\xFE\xFF")) return FromWindows1252(Bytes(TextLength()));
    Bytes(3);
    return DecodeText(std::string("\xFF\xFE").append(Bytes(2 * TextLength()))).text;
  }

 private:
  size_t TextLength() {
    const uint32_t length = Integer(1);
    return length == kFullByte ? WordOrLonger() : length;
  }

  std::string_view rest_;
  bool good_ = true;
};

// Stored databases spell these two makers in several ways, which would defeat the search for duplicates.
void UnifyInductorMaker(std::string& maker) {
  if (ContainsNoCase(maker, "Wurth Elektronik") || ContainsNoCase(maker, "WE eiSos")) maker = "Wurth Elektronik";
  if (maker == "TOKO") maker = "Toko";
}

StockPart ReadRecord(PartKind kind, ArchiveReader& archive) {
  StockPart part;
  for (const PartTextField& field : SchemaOf(kind).texts) part.*field.member = TrimBlanks(archive.Text());
  for (const PartNumberField& field : SchemaOf(kind).numbers) {
    // Numbers are stored as the raw bits of a 32-bit float. A padded one has four more bytes
    // behind it, which are skipped here and written as zeros.
    part.*field.member = std::bit_cast<float>(archive.Integer(4));
    if (field.padded) archive.Bytes(4);
  }
  if (kind == PartKind::kInductor || kind == PartKind::kFerriteBead) UnifyInductorMaker(part.manufacturer);
  return part;
}

void DropRecordsWithoutSeriesResistance(StockParts& inductors) {
  // Negated rather than written as <=, so that a resistance that is not a number is dropped as
  // well.
  std::erase_if(inductors, [](const StockPart& part) { return !(part.seriesResistance > kLeastWindingResistance); });
}

bool IsElectrolyticWithoutEsr(const StockPart& part) {
  return part.seriesResistance == 0 && ContainsNoCase(part.type, "electrolytic");
}

}  // namespace

std::string EncodeStockParts(PartKind kind, const StockParts& parts) {
  const PartSchema& schema = SchemaOf(kind);
  std::string bytes;
  AppendWordOrLonger(bytes, parts.size(), parts.size() < kFullWord);
  for (size_t index = 0; index < parts.size(); ++index) {
    bytes += ClassTag(schema, index);
    for (const PartTextField& field : schema.texts) AppendArchiveText(bytes, parts[index].*field.member);
    for (const PartNumberField& field : schema.numbers) {
      AppendInteger(bytes, std::bit_cast<uint32_t>(parts[index].*field.member), 4);
      if (field.padded) AppendInteger(bytes, 0, 4);
    }
  }
  return bytes;
}

std::optional<StockParts> DecodeStockParts(PartKind kind, std::string_view bytes) {
  StockParts parts;
  // A file of no bytes is an empty list, not an error.
  if (bytes.empty()) return parts;
  ArchiveReader archive(bytes);
  for (const size_t count = archive.WordOrLonger(); parts.size() < count;) {
    const std::string tag = ClassTag(SchemaOf(kind), parts.size());
    // This also ends the loop when the count is larger than the data: past the end Bytes gives an
    // empty view, which can't equal a tag.
    if (archive.Bytes(tag.size()) != tag) return std::nullopt;
    parts.push_back(ReadRecord(kind, archive));
  }
  // Catches a last record that is cut short, as no tag follows it to fail the comparison. Bytes
  // left over after the last record are ignored.
  if (!archive.Good()) return std::nullopt;
  return parts;
}

Status LoadStockFile(PartKind kind, const std::string& path, StockParts& parts) {
  const std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) return Status::Failure(Format("An unexpected error occurred while reading %s.", path));
  std::optional<StockParts> read = DecodeStockParts(kind, *bytes);
  if (!read) return Status::Failure("Unexpected file format.");
  parts = std::move(*read);
  if (kind == PartKind::kInductor) DropRecordsWithoutSeriesResistance(parts);
  if (kind == PartKind::kCapacitor) std::erase_if(parts, IsElectrolyticWithoutEsr);
  return Status::Ok();
}

Status SaveStockFile(PartKind kind, const std::string& path, StockParts& parts) {
  // Filtering and trimming are done on a copy, which replaces the caller's list only once the file
  // is written.
  StockParts stored = parts;
  if (kind == PartKind::kInductor) DropRecordsWithoutSeriesResistance(stored);
  for (StockPart& part : stored) {
    for (const PartTextField& field : SchemaOf(kind).texts) TrimInPlace(part.*field.member);
  }
  const Status saved = SaveFile(path, EncodeStockParts(kind, stored));
  if (saved) parts = std::move(stored);
  return saved;
}

std::string FormatPartLine(PartKind kind, const StockPart& part) {
  const PartSchema& schema = SchemaOf(kind);
  std::vector<std::string> cells;
  for (const PartNumberField& number : schema.numbers) {
    // With a display factor of 1e6, 4.7e-6 is written as 4.7. "%g" keeps six significant digits,
    // so a number may come back slightly changed.
    cells.push_back(Format("%g", part.*number.member * number.displayFactor));
    // The texts follow directly after the value. ParsePartLines takes its cells in the same order.
    if (number.key != PartKey::kValue) continue;
    for (const PartTextField& text : schema.texts) cells.push_back(CollapseBlanks(part.*text.member));
  }
  return Join(cells, "\t") + '\n';
}

StockParts ParsePartLines(PartKind kind, std::string_view text) {
  const PartSchema& schema = SchemaOf(kind);
  StockParts parts;
  for (const std::string_view line : SplitLines(text)) {
    std::vector<std::string_view> cells = Split(line, '\t');
    // A line of nothing but tabs has enough cells, so blank lines need a test of their own.
    if (cells.size() < 2 || IsBlank(line)) continue;
    // Brings the line to exactly the number of cells that the loops below take, so `cell` can't
    // run past the end. It must come before begin(), since resizing may invalidate iterators.
    cells.resize(schema.texts.size() + schema.numbers.size());
    auto cell = cells.begin();
    StockPart& part = parts.emplace_back();
    for (const PartNumberField& number : schema.numbers) {
      part.*number.member = static_cast<float>(ParseDecimal(*cell++) / number.displayFactor);
      if (number.key != PartKey::kValue) continue;
      for (const PartTextField& field : schema.texts) part.*field.member = TrimBlanks(*cell++);
    }
  }
  return parts;
}

}  // namespace orvane
