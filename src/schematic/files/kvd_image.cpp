/*
 * Parses a binary schematic into one image and answers lookups in it. The bytes stay in a single
 * string: BlockReader goes through the blocks in file order, notes where each lies and, in a
 * big-endian file, swaps the table records in place. From then on table fields are read with U16,
 * while header, heap and pools still need FileU16. IndexVertices runs last, on the swapped
 * records, and FindKvdRecord relies on its result. A block that does not fit refuses the whole
 * file.
 */
#include "schematic/files/kvd_image.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "foundation/files.h"

namespace orvane {
namespace {

// The length of the header; the first table begins right behind it.
constexpr std::size_t kTablesStart = 44;
constexpr std::size_t kPoolHeadSize = 8;
constexpr std::size_t kVertexRecordSize = 16;
// Stands in front of the kind letter in a file whose 16-bit fields have the high byte first.
constexpr char kBigEndianMark = '\'';

constexpr std::string_view kBadBlockSize = "Bad block size.";

struct TableLayout {
  std::size_t recordSize;
  std::size_t swappedWords;  // 16-bit fields from offset 0.
  std::size_t swappedLong;   // Offset of a 32-bit field, or 0 for none.
};
// Rows correspond to the image's tables by position. {16, 6, 12} swaps six words in bytes 0 to 11
// and reverses the four bytes from 12. {28, 13, 0} leaves bytes 26 and 27 alone, so a single-byte
// field such as the orientation at 27 keeps its place.
constexpr TableLayout kTableLayouts[kKvdTableCount] = {{16, 6, 12}, {8, 2, 4}, {10, 5, 0}, {20, 10, 0},
                                                       {28, 13, 0}, {8, 4, 0}, {8, 3, 0}};
constexpr TableLayout kVertexLayout{kVertexRecordSize, 6, 12};

// Walks the file's blocks in order, refusing any that would run past its end.
class BlockReader {
 public:
  // Keeps a reference and swaps bytes through it, so the string must stay where it is while the
  // reader is in use.
  BlockReader(std::string& data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

  std::size_t Position() const { return position_; }
  // Written with a subtraction, after the first test has ruled out a negative result, so that a
  // large length cannot overflow the sum.
  bool Fits(std::size_t offset, std::size_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  int Word(std::size_t offset) const { return Fits(offset, 2) ? ReadKvdU16(Bytes() + offset, bigEndian_) : 0; }

  // The first record-sized slot is the table's head, with the count at 0 and the record size at 6.
  // A count of 3 with records of 10 bytes takes 40 bytes, and the records begin 10 bytes in. A
  // size other than the expected one is refused, because the fixed field offsets would then miss.
  std::optional<KvdRecordTable> Table(const TableLayout& layout) {
    if (!Fits(position_, 8)) return std::nullopt;
    const std::size_t count = Word(position_);
    if (static_cast<std::size_t>(Word(position_ + 6)) != layout.recordSize) return std::nullopt;
    const std::size_t length = layout.recordSize * (count + 1);
    if (!Fits(position_, length)) return std::nullopt;
    KvdRecordTable table{.count = count, .size = layout.recordSize, .first = position_ + layout.recordSize};
    if (bigEndian_) {
      // Starts at 1: the head is not a record and stays in the file's byte order.
      for (std::size_t index = 1; index <= count; ++index) Swap(table.Offset(index), layout);
    }
    position_ += length;
    return table;
  }

  // A block that begins with its own length.
  std::optional<std::size_t> LengthBlock() {
    const std::size_t start = position_;
    if (!Fits(start, 2)) return std::nullopt;
    const std::size_t length = Word(start);
    // The length counts its own two bytes, so anything below 2 is malformed.
    if (length < 2 || !Fits(start, length)) return std::nullopt;
    position_ += length;
    return start;
  }

  // The head gives the number of cells and their size, with 0 standing for 4. The cells include
  // the head: 10 cells of size 0 take 40 bytes, of which 32 are stored as the length. Nothing is
  // swapped here, so links in a pool are read with FileU16.
  std::optional<KvdPool> Pool() {
    if (!Fits(position_, kPoolHeadSize)) return std::nullopt;
    const std::size_t count = Word(position_);
    const std::size_t stored = Word(position_ + 6);
    const std::size_t cellSize = stored == 0 ? 4 : stored;
    const std::size_t length = count * cellSize;
    if (length < kPoolHeadSize || !Fits(position_, length)) return std::nullopt;
    KvdPool pool{.start = position_, .length = length - kPoolHeadSize, .cellSize = cellSize};
    position_ += length;
    return pool;
  }

 private:
  const unsigned char* Bytes() const { return reinterpret_cast<const unsigned char*>(data_.data()); }

  // The 32-bit field is reversed as a whole, which puts its low word first, as U32 expects.
  void Swap(std::size_t record, const TableLayout& layout) {
    for (std::size_t word = 0; word < layout.swappedWords; ++word) {
      std::swap(data_[record + 2 * word], data_[record + 2 * word + 1]);
    }
    if (layout.swappedLong != 0) {
      char* field = data_.data() + record + layout.swappedLong;
      std::reverse(field, field + 4);
    }
  }

  std::string& data_;
  bool bigEndian_;
  // Moves on only when a block has been accepted, so the blocks must be requested in the order of
  // the file.
  std::size_t position_ = kTablesStart;
};

bool IsKindOfSchematic(char kind) { return kind == 'v' || kind == 'x' || kind == 'y'; }

// Vertex fields.
constexpr std::size_t kEastLink = 0;
constexpr std::size_t kSouthLink = 2;
constexpr std::size_t kVertexX = 4;
constexpr std::size_t kVertexY = 6;
constexpr std::size_t kVertexMember = 10;
constexpr std::size_t kMemberNet = 4;

// A vertex stores links to the east and south only. This builds the reverse links for west and
// north, the list of vertices of each member, and the lines on which FindKvdRecord searches for
// neighbours.
void IndexVertices(KvdFileImage& image) {
  const KvdRecordTable& vertices = image.vertices;
  KvdVertexIndex& index = image.index;
  index.westOf.assign(vertices.count + 1, 0);
  index.northOf.assign(vertices.count + 1, 0);
  index.membersVertices.resize(image.tables[kKvdMembers].count + 1);
  for (std::size_t vertex = 1; vertex <= vertices.count; ++vertex) {
    const std::size_t at = vertices.Offset(vertex);
    const std::size_t member = static_cast<std::size_t>(image.U16(at + kVertexMember));
    const int x = image.U16(at + kVertexX);
    const int y = image.U16(at + kVertexY);
    // A member number beyond the table is ignored here; the vertex still enters the lines below.
    if (member < index.membersVertices.size()) index.membersVertices[member].push_back(vertex);
    for (const auto& [link, reverse] : {std::pair{kEastLink, &index.westOf}, {kSouthLink, &index.northOf}}) {
      const std::size_t next = static_cast<std::size_t>(image.U16(at + link));
      // A reverse link is set only within one member and never to the vertex itself. Where several
      // vertices link to the same one, the first in table order is kept.
      if (vertices.Has(next) && next != vertex && (*reverse)[next] == 0 &&
          static_cast<std::size_t>(image.U16(vertices.Offset(next) + kVertexMember)) == member) {
        (*reverse)[next] = vertex;
      }
    }
    // A vertex at (30, 10) goes into row 10, column 30, diagonal 20 and anti-diagonal 40. One to
    // its south-east at (35, 15) shares diagonal 20, since y grows downward.
    index.rows[y].emplace_back(x, vertex);
    index.columns[x].emplace_back(y, vertex);
    index.diagonals[x - y].emplace_back(x, vertex);
    index.antiDiagonals[x + y].emplace_back(x, vertex);
  }
  // The binary searches in FindKvdRecord need this order: by place, then by vertex number.
  for (auto* lines : {&index.rows, &index.columns, &index.diagonals, &index.antiDiagonals}) {
    for (auto& [key, line] : *lines) std::ranges::sort(line);
  }
}

}  // namespace

// The bytes 12 34 in hexadecimal give 0x1234 with the high byte first and 0x3412 otherwise.
int ReadKvdU16(const unsigned char* bytes, bool bigEndian) {
  return bigEndian ? bytes[0] << 8 | bytes[1] : bytes[1] << 8 | bytes[0];
}

// The same bits read as signed: 0xFFF0 becomes -16.
int ReadKvdS16(const unsigned char* bytes, bool bigEndian) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(ReadKvdU16(bytes, bigEndian)));
}

// Like the other readers of the image, gives 0 outside the data instead of failing, so callers
// that must tell a missing field from a zero have to check the range themselves.
int KvdFileImage::Byte(std::size_t offset) const {
  return offset < data.size() ? static_cast<unsigned char>(data[offset]) : 0;
}

// Always low byte first, which is right only for table and vertex records, because the parser has
// swapped those.
int KvdFileImage::U16(std::size_t offset) const {
  return offset + 2 <= data.size() ? ReadKvdU16(reinterpret_cast<const unsigned char*>(data.data()) + offset, false)
                                   : 0;
}

int KvdFileImage::S16(std::size_t offset) const {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(U16(offset)));
}

// Low word first. The big-endian bytes 11 22 33 44 are stored reversed as 44 33 22 11 and read
// here as 0x11223344.
std::uint32_t KvdFileImage::U32(std::size_t offset) const {
  return static_cast<std::uint32_t>(U16(offset)) | static_cast<std::uint32_t>(U16(offset + 2)) << 16;
}

// In the file's own byte order, for whatever BlockReader did not swap.
int KvdFileImage::FileU16(std::size_t offset) const {
  return offset + 2 <= data.size() ? ReadKvdU16(reinterpret_cast<const unsigned char*>(data.data()) + offset, bigEndian)
                                   : 0;
}

// Stops at the first NUL or after `limit` bytes. The view points into the image's data and must
// not outlive it.
std::string_view KvdFileImage::Text(std::size_t offset, std::size_t limit) const {
  if (offset >= data.size()) return {};
  const std::string_view text = std::string_view(data).substr(offset, limit);
  return text.substr(0, text.find('\0'));
}

std::optional<KvdFileImage> ReadKvdBinarySchematic(const std::string& path, std::string& message, std::string& notice) {
  message.clear();
  notice.clear();
  const std::optional<int64_t> size = FileSize(path);
  if (!size || *size < 2) {
    message = "Can't stat() file.";
    return std::nullopt;
  }
  std::optional<std::string> bytes = ReadFileBytes(path);
  if (!bytes) {
    message = "Can't open file.";
    return std::nullopt;
  }
  // The size taken before reading has to match, so a short read, or a file that changed in
  // between, is refused.
  if (static_cast<int64_t>(bytes->size()) != *size) {
    message = "Trouble reading file.";
    return std::nullopt;
  }
  return ParseKvdBinarySchematic(std::move(*bytes), message, notice);
}

std::optional<KvdFileImage> ParseKvdBinarySchematic(std::string bytes, std::string& message, std::string& notice) {
  message.clear();
  notice.clear();
  if (bytes.size() < 2) {
    message = "Can't stat() file.";
    return std::nullopt;
  }
  KvdFileImage image;
  // With the mark in byte 0 the kind letter is in byte 1; without it the kind letter comes first.
  image.bigEndian = bytes[0] == kBigEndianMark;
  image.kind = image.bigEndian ? bytes[1] : bytes[0];
  if (!IsKindOfSchematic(image.kind)) {
    message = "Bad magic number.";
    return std::nullopt;
  }
  // Has to come before the reader is made, which refers to image.data and not to `bytes`.
  image.data = std::move(bytes);
  if (image.data.size() < kTablesStart) {
    message = kBadBlockSize;
    return std::nullopt;
  }
  if (image.FileU16(8) != 0) {
    notice =
        "This is a multi-sheet schematic.\n\nOrvane only handles one sheet per file.\n"
        "Everything will appear on one sheet.";
  }
  image.sheetWidth = image.FileU16(32);
  image.sheetHeight = image.FileU16(34);
  image.firstGraphic = image.FileU16(36);
  image.firstText = image.FileU16(38);

  BlockReader reader(image.data, image.bigEndian);
  const auto refuse = [&] {
    message = kBadBlockSize;
    return std::nullopt;
  };
  // Tables, a block that is passed over, the heap, the vertices and the pools follow one another
  // without gaps. Each starts where the last one ended, so a single wrong size makes the rest
  // unreadable.
  for (int table = 0; table < kKvdTableCount; ++table) {
    const std::optional<KvdRecordTable> read = reader.Table(kTableLayouts[table]);
    if (!read) return refuse();
    image.tables[table] = *read;
  }
  const std::optional<std::size_t> skipped = reader.LengthBlock();
  const std::optional<std::size_t> heap = skipped ? reader.LengthBlock() : std::nullopt;
  if (!heap) return refuse();
  image.heap = *heap;
  const std::optional<KvdRecordTable> vertices = reader.Table(kVertexLayout);
  if (!vertices) return refuse();
  image.vertices = *vertices;
  for (KvdPool& pool : image.pools) {
    const std::optional<KvdPool> read = reader.Pool();
    if (!read) return refuse();
    pool = *read;
  }
  // Bytes left over also mean that some size was read wrongly.
  if (reader.Position() != image.data.size()) return refuse();
  IndexVertices(image);
  return image;
}

// The opposite direction. Anything that is not a single known direction gives 0, which the walk
// over a net uses for its starting vertex.
unsigned KvdTypeToFlag(unsigned direction) {
  switch (direction) {
    case kKvdEast: return kKvdWest;
    case kKvdWest: return kKvdEast;
    case kKvdNorthEast: return kKvdSouthWest;
    case kKvdSouthWest: return kKvdNorthEast;
    case kKvdNorth: return kKvdSouth;
    case kKvdSouth: return kKvdNorth;
    case kKvdNorthWest: return kKvdSouthEast;
    case kKvdSouthEast: return kKvdNorthWest;
    default: return 0;
  }
}

// Gives the neighbour of a vertex, or 0 when there is none. Straight wires within a net follow the
// stored and reversed links; diagonals, and searches over any net, go by position along a line.
std::size_t FindKvdRecord(const KvdFileImage& image, std::size_t net, std::size_t vertex, bool anyNet,
                          unsigned direction) {
  const KvdRecordTable& vertices = image.vertices;
  const KvdRecordTable& members = image.tables[kKvdMembers];
  const KvdVertexIndex& index = image.index;
  // The last test catches an image whose vertex index has not been built.
  if (direction == 0 || !vertices.Has(vertex) || index.westOf.size() <= vertices.count) return 0;
  const auto field = [&](std::size_t at, std::size_t offset) {
    return static_cast<std::size_t>(image.U16(vertices.Offset(at) + offset));
  };
  const std::size_t member = field(vertex, kVertexMember);

  const bool straight =
      direction == kKvdEast || direction == kKvdSouth || direction == kKvdWest || direction == kKvdNorth;
  // The reverse links were checked for member and self-reference when they were built; the stored
  // east and south links are checked here.
  if (!anyNet && straight) {
    if (direction == kKvdWest) return index.westOf[vertex];
    if (direction == kKvdNorth) return index.northOf[vertex];
    const std::size_t next = field(vertex, direction == kKvdEast ? kEastLink : kSouthLink);
    return vertices.Has(next) && next != vertex && field(next, kVertexMember) == member ? next : 0;
  }

  // The nearest vertex along the line of the direction that may be taken; of several at one place the first.
  const auto qualifies = [&](std::size_t other) {
    const std::size_t otherMember = field(other, kVertexMember);
    return other != vertex && members.Has(otherMember) &&
           (anyNet || static_cast<std::size_t>(image.U16(members.Offset(otherMember) + kMemberNet)) == net);
  };
  const int x = image.U16(vertices.Offset(vertex) + kVertexX);
  const int y = image.U16(vertices.Offset(vertex) + kVertexY);
  const std::map<int, KvdVertexIndex::Line>* lines = nullptr;
  int key = 0;
  // Places on a line are compared by x, except in a column, where y takes over. Forward means
  // growing: east, south, south-east and north-east.
  int along = x;
  bool forward = true;
  switch (direction) {
    case kKvdEast:
    case kKvdWest: lines = &index.rows, key = y, forward = direction == kKvdEast; break;
    case kKvdNorth:
    case kKvdSouth: lines = &index.columns, key = x, along = y, forward = direction == kKvdSouth; break;
    case kKvdNorthWest:
    case kKvdSouthEast: lines = &index.diagonals, key = x - y, forward = direction == kKvdSouthEast; break;
    case kKvdNorthEast:
    case kKvdSouthWest: lines = &index.antiDiagonals, key = x + y, forward = direction == kKvdNorthEast; break;
    default: return 0;
  }
  const auto line = lines->find(key);
  if (line == lines->end()) return 0;
  const KvdVertexIndex::Line& points = line->second;
  if (forward) {
    // No vertex number reaches count + 1, so the search begins behind every vertex at the same
    // place, and a neighbour at distance zero is never returned.
    for (auto at = std::upper_bound(points.begin(), points.end(), std::pair{along, vertices.count + 1});
         at != points.end(); ++at) {
      if (qualifies(at->second)) return at->second;
    }
    return 0;
  }
  // Backward, a place at a time, and at each place the first in table order.
  auto end = std::lower_bound(points.begin(), points.end(), std::pair{along, std::size_t{0}});
  while (end != points.begin()) {
    const int place = std::prev(end)->first;
    const auto begin = std::lower_bound(points.begin(), end, std::pair{place, std::size_t{0}});
    for (auto at = begin; at != end; ++at) {
      if (qualifies(at->second)) return at->second;
    }
    end = begin;
  }
  return 0;
}

std::optional<KvdPoolEntry> ReadKvdIndexedField(const KvdFileImage& image, KvdPoolIndex pool, std::size_t index) {
  const KvdPool& cells = image.pools[pool];
  // Symbol names are addressed in cells of 4 bytes, whatever their pool says.
  const std::size_t cellSize = pool == kKvdSymbolNames ? 4 : cells.cellSize / 4 * 4;
  const std::size_t poolEnd = cells.start + kPoolHeadSize + cells.length;
  // Dividing keeps the later product of index and cell size within the pool.
  if (index == 0 || cellSize == 0 || index > (poolEnd - cells.start) / cellSize) return std::nullopt;
  const std::size_t at = cells.start + index * cellSize;
  // Indices count from the pool's head, so low ones fall inside it and are refused: with cells of
  // 4 bytes, index 2 is the first valid one. An entry needs three bytes for its link and kind
  // before the text.
  if (at < cells.start + kPoolHeadSize || at + 3 > poolEnd) return std::nullopt;
  return KvdPoolEntry{.next = static_cast<std::size_t>(image.FileU16(at)),
                      .kind = image.Byte(at + 2),
                      .text = std::string(image.Text(at + 3, poolEnd - at - 3))};
}

// Null for a code outside 0 to 7, which the caller has to handle.
const char* KvdOrientationName(int code) {
  static constexpr const char* kNames[] = {"R0", "R90", "R180", "R270", "M0", "M90", "M180", "M270"};
  return code >= 0 && code < 8 ? kNames[code] : nullptr;
}

// Null for a code without a name, whether vertical or not.
const char* KvdJustificationName(int code, bool vertical) {
  switch (code) {
    case 2: return vertical ? "VBottom" : "Bottom";
    case 4: return vertical ? "VLeft" : "Left";
    case 5: return vertical ? "VCenter" : "Center";
    case 6: return vertical ? "VRight" : "Right";
    case 8: return vertical ? "VTop" : "Top";
    default: return nullptr;
  }
}

}  // namespace orvane
