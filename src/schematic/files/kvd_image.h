// The design environment's binary schematics (.sch), held whole in memory: seven record tables, an object heap, a
// vertex table and five cell pools. The reader checks every length and count against the file and brings the
// record tables of a big-endian file into the machine's order; header words, heap objects and pool entries stay
// in the file's order and are read through ReadKvdU16.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvane {

// A run of records of one size, numbered from 1; index 0 means "none".
struct KvdRecordTable {
  std::size_t count = 0;
  std::size_t size = 0;
  std::size_t first = 0;  // The offset of record 1 in the file.

  bool Has(std::size_t index) const { return index >= 1 && index <= count; }
  std::size_t Offset(std::size_t index) const { return first + (index - 1) * size; }
};

struct KvdPool {
  std::size_t start = 0;   // Of its head, which cell 0 overlays.
  std::size_t length = 0;  // Of the data after the head.
  std::size_t cellSize = 4;
};

enum KvdTable { kKvdNets, kKvdMembers, kKvdTable3, kKvdSymbols, kKvdInstances, kKvdTable6, kKvdWindows };
enum KvdPoolIndex { kKvdSymbolNames, kKvdAttributeValues, kKvdNetNames, kKvdPool4, kKvdPool5 };
inline constexpr int kKvdTableCount = 7;
inline constexpr int kKvdPoolCount = 5;

// The vertices by the lines through them, so that a neighbour is found without a search of all of them.
struct KvdVertexIndex {
  using Line = std::vector<std::pair<int, std::size_t>>;  // (x, or y for a column; vertex), sorted.
  std::vector<std::size_t> westOf;   // For each vertex, the first of its member whose east link names it.
  std::vector<std::size_t> northOf;  // The same through the south links.
  std::vector<std::vector<std::size_t>> membersVertices;  // For each member, its vertices in table order.
  std::map<int, Line> rows;                               // By y.
  std::map<int, Line> columns;                            // By x.
  std::map<int, Line> diagonals;                          // By x - y: north-west to south-east.
  std::map<int, Line> antiDiagonals;                      // By x + y: south-west to north-east.
};

struct KvdFileImage {
  bool bigEndian = false;
  char kind = 0;  // 'v': all nets and symbols in table order, at a quarter scale; 'x' and 'y': chained.
  std::string data;
  int sheetWidth = 0;
  int sheetHeight = 0;
  std::size_t heap = 0;  // Offset of the object heap, which the graphics and text chains address from.
  int firstGraphic = 0;
  int firstText = 0;
  KvdRecordTable tables[kKvdTableCount];
  KvdRecordTable vertices;
  KvdPool pools[kKvdPoolCount];
  KvdVertexIndex index;  // Made by the reader.

  // Zero past the end of the data. Record fields of the tables are in the machine's order after reading.
  int U16(std::size_t offset) const;
  int S16(std::size_t offset) const;
  std::uint32_t U32(std::size_t offset) const;
  int Byte(std::size_t offset) const;
  // Of the header or the heap, in the file's order.
  int FileU16(std::size_t offset) const;
  // Up to its NUL or the end of the data, at most `limit` bytes.
  std::string_view Text(std::size_t offset, std::size_t limit) const;
};

// The message of a failure is one of the reader's ("Bad block size." ...). `notice` says what the reader did not
// refuse but could not keep: a multi-sheet schematic.
std::optional<KvdFileImage> ReadKvdBinarySchematic(const std::string& path, std::string& message, std::string& notice);
std::optional<KvdFileImage> ParseKvdBinarySchematic(std::string bytes, std::string& message, std::string& notice);

int ReadKvdU16(const unsigned char* bytes, bool bigEndian);
int ReadKvdS16(const unsigned char* bytes, bool bigEndian);

// Direction bits of wires and of the neighbour lookup: y grows downward.
enum KvdDirection : unsigned {
  kKvdEast = 1,
  kKvdNorthEast = 2,
  kKvdNorth = 4,
  kKvdNorthWest = 8,
  kKvdWest = 16,
  kKvdSouthWest = 32,
  kKvdSouth = 64,
  kKvdSouthEast = 128,
};
// 1 and 16, 2 and 32, 4 and 64, 8 and 128 are opposites; anything else gives 0.
unsigned KvdTypeToFlag(unsigned direction);

// The vertex (an index of the vertex table) next to `vertex` in one direction, or 0. With anyNet false only
// vertices of the net `net` count, and east and south follow the stored links of the vertex's member.
std::size_t FindKvdRecord(const KvdFileImage& image, std::size_t net, std::size_t vertex, bool anyNet,
                          unsigned direction);

// An entry of a pool: the next entry of its chain (0 ends it), its kind and its text.
struct KvdPoolEntry {
  std::size_t next = 0;
  int kind = 0;
  std::string text;
};
// None when the entry does not lie inside the pool.
std::optional<KvdPoolEntry> ReadKvdIndexedField(const KvdFileImage& image, KvdPoolIndex pool, std::size_t index);

// Null for a code outside 0 to 7, and for a justification code without a name.
const char* KvdOrientationName(int code);
const char* KvdJustificationName(int code, bool vertical);

}  // namespace orvane
