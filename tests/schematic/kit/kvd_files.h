// Builds the design environment's binary schematics byte by byte, so that tests need none of its files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "schematic/attributes/attr_registry.h"

namespace orvane::kvd {

// One record of a table, its fields written in the byte order of the file.
struct Record {
  // Keyed by byte offset within the record. Fields not listed are written as 0, and an offset has
  // to lie inside the record size of its table, as nothing checks it.
  std::map<std::size_t, std::uint16_t> words;
  std::map<std::size_t, std::uint32_t> longs;
  // Written after words and longs, so a byte wins where they overlap.
  std::map<std::size_t, std::uint8_t> bytes;
};

struct PoolEntry {
  // Index of the next entry in the chain, in the same units as the keys of Pool::entries; 0 ends
  // it.
  std::uint16_t next = 0;
  std::uint8_t kind = 0;
  std::string text;
};

struct Pool {
  std::uint16_t cellSize = 8;  // As stored: 0 stands for 4.
  // The key fixes where an entry lies, so keys must be spaced by hand: a text too long for the gap
  // runs into the next entry.
  std::map<std::size_t, PoolEntry> entries;
};

// Fields of the tables.
enum : std::size_t {
  kNetNext = 0,
  kNetMember = 2,
  kNetName = 6,
  kMemberNext = 0,
  kMemberVertex = 2,
  // A long, unlike the other member fields; it fills bytes 4 to 7 of the 8-byte record.
  kMemberNet = 4,
  kSymbolNext = 0,
  kSymbolInstance = 2,
  kSymbolName = 16,
  kInstanceNext = 0,
  kInstanceX = 8,
  kInstanceY = 10,
  kInstanceAttribute = 22,
  kInstanceWindow = 24,
  kInstanceOrientation = 27,
  kWindowNext = 0,
  kWindowX = 2,
  kWindowY = 4,
  kWindowFormat = 6,
  kWindowNumber = 7,
  kVertexEast = 0,
  kVertexSouth = 2,
  kVertexX = 4,
  kVertexY = 6,
  kVertexMember = 10,
  kVertexBits = 12,
};

// A test fills in the fields and then calls Bytes() for the finished file. Tables and vertices are
// numbered from 1, so that 0 can mean "none" in a link. Set bigEndian before adding heap objects:
// their words are encoded at once, whereas everything else is encoded in Bytes().
struct Schematic {
  char kind = 'x';
  bool bigEndian = false;
  std::uint16_t sheets = 0;  // Not 0: a multi-sheet schematic.
  std::uint16_t firstNet = 1;
  std::uint16_t firstSymbol = 1;
  std::uint16_t width = 880;
  std::uint16_t height = 680;
  // The divider uses 0 for nets, 1 for their members, 3 for symbols and 4 for instances.
  std::vector<Record> tables[7];
  std::vector<Record> vertices;
  std::vector<std::uint8_t> heap = {0, 0};  // The length word at 0 is filled in.
  std::uint16_t firstGraphic = 0;
  std::uint16_t firstText = 0;
  // The divider keeps symbol names in pool 0, attributes in pool 1 and net names in pool 2.
  Pool pools[5] = {{.cellSize = 4}, {}, {}, {}, {}};

  // Adds a heap object of 16-bit words after the previous one of its chain (0 for the first); returns its offset.
  std::uint16_t AddObject(std::uint16_t previous, const std::vector<std::uint16_t>& words) {
    const auto offset = static_cast<std::uint16_t>(heap.size());
    // The link to the next object, 0 until a later AddObject fills it in.
    PutWord(heap, 0);
    for (const std::uint16_t word : words) PutWord(heap, word);
    // The link is the first word of an object, so this overwrites it; pass the last object of a
    // chain, or those after it are cut off.
    if (previous != 0) PutWordAt(heap, previous, offset);
    return offset;
  }
  std::uint16_t AddText(std::uint16_t previous, std::uint16_t x, std::uint16_t y, std::uint8_t justification,
                        const std::string& text) {
    const std::uint16_t offset = AddObject(previous, {x, y});
    heap.insert(heap.end(), {justification, 0});
    heap.insert(heap.end(), text.begin(), text.end());
    // Ends the text with a zero and keeps the heap at an even length: "!.op" has 4 characters and
    // gets 2 zeros, a text of 5 gets 1.
    heap.insert(heap.end(), text.size() % 2 ? 1 : 2, 0);
    return offset;
  }

  // The order of the blocks is part of the format: 44 bytes of header, seven tables, the skipped
  // block, the heap, the vertices and five pools.
  std::string Bytes() const {
    std::vector<std::uint8_t> out(44, 0);
    if (bigEndian) {
      out[0] = '\'';
      out[1] = static_cast<std::uint8_t>(kind);
    } else {
      out[0] = static_cast<std::uint8_t>(kind);
    }
    PutWordAt(out, 8, sheets);
    PutWordAt(out, 10, firstNet);
    PutWordAt(out, 12, firstSymbol);
    PutWordAt(out, 32, width);
    PutWordAt(out, 34, height);
    PutWordAt(out, 36, firstGraphic);
    PutWordAt(out, 38, firstText);
    static constexpr std::size_t kSizes[7] = {16, 8, 10, 20, 28, 8, 8};
    for (int table = 0; table < 7; ++table) PutTable(out, tables[table], kSizes[table]);
    out.insert(out.end(), {2, 0});  // The block that is skipped, empty.
    if (bigEndian) std::swap(out[out.size() - 2], out[out.size() - 1]);
    // The length goes into a copy, which keeps this method const and the heap open to further
    // objects.
    std::vector<std::uint8_t> objects = heap;
    PutWordAt(objects, 0, static_cast<std::uint16_t>(objects.size()));
    out.insert(out.end(), objects.begin(), objects.end());
    PutTable(out, vertices, 16);
    for (const Pool& pool : pools) PutPool(out, pool);
    return std::string(out.begin(), out.end());
  }

 private:
  void PutWord(std::vector<std::uint8_t>& out, std::uint16_t value) const {
    out.push_back(static_cast<std::uint8_t>(bigEndian ? value >> 8 : value & 0xff));
    out.push_back(static_cast<std::uint8_t>(bigEndian ? value & 0xff : value >> 8));
  }
  // Overwrites two bytes in place and does not grow the buffer, so callers resize it first.
  void PutWordAt(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t value) const {
    std::vector<std::uint8_t> word;
    PutWord(word, value);
    out[at] = word[0];
    out[at + 1] = word[1];
  }

  // The head takes up one whole record, with the count at 0 and the record size at 6, which is why
  // records count from 1. Four members of 8 bytes make 40 bytes, and member 3 starts at 24.
  void PutTable(std::vector<std::uint8_t>& out, const std::vector<Record>& records, std::size_t size) const {
    const std::size_t head = out.size();
    out.resize(head + size * (records.size() + 1), 0);
    PutWordAt(out, head, static_cast<std::uint16_t>(records.size()));
    PutWordAt(out, head + 6, static_cast<std::uint16_t>(size));
    for (std::size_t index = 0; index < records.size(); ++index) {
      const std::size_t at = head + size * (index + 1);
      for (const auto& [offset, value] : records[index].words) PutWordAt(out, at + offset, value);
      for (const auto& [offset, value] : records[index].longs) {
        // PutWordAt orders the bytes of a half; the halves themselves are swapped here, so a
        // big-endian file has the high one first.
        PutWordAt(out, at + offset + (bigEndian ? 2 : 0), static_cast<std::uint16_t>(value & 0xffff));
        PutWordAt(out, at + offset + (bigEndian ? 0 : 2), static_cast<std::uint16_t>(value >> 16));
      }
      for (const auto& [offset, value] : records[index].bytes) out[at + offset] = value;
    }
  }

  void PutPool(std::vector<std::uint8_t>& out, const Pool& pool) const {
    const std::size_t cell = pool.cellSize == 0 ? 4 : pool.cellSize;
    // Pool 0 is addressed in steps of 4 bytes whatever its cell size, the others in cells rounded
    // down to a multiple of 4. The pool is recognized by its address, so a copy of pools[0] would
    // be laid out wrongly.
    const std::size_t addressing = &pool == &pools[0] ? 4 : cell / 4 * 4;
    std::size_t needed = 8;
    for (const auto& [index, entry] : pool.entries)
      needed = std::max(needed, index * addressing + 4 + entry.text.size());
    const std::size_t count = (needed + cell - 1) / cell;
    const std::size_t head = out.size();
    out.resize(head + count * cell, 0);
    PutWordAt(out, head, static_cast<std::uint16_t>(count));
    PutWordAt(out, head + 6, pool.cellSize);
    for (const auto& [index, entry] : pool.entries) {
      // Low indexes would land on the head: in pool 0, index 1 covers the size word at 6, so
      // entries there start at 2.
      const std::size_t at = head + index * addressing;
      PutWordAt(out, at, entry.next);
      out[at + 2] = entry.kind;
      std::copy(entry.text.begin(), entry.text.end(), out.begin() + static_cast<std::ptrdiff_t>(at + 3));
    }
  }
};

// Wire and bus-tap directions of the vertex bits, and the bit of a net label.
enum : std::uint32_t { kEast = 1, kNorth = 4, kWest = 16, kSouth = 64, kLabel = 0x200000 };

// The divider of the text fixtures (10 V over 1k and 3k, the net OUT between them, and ".op"), as the design
// environment stores it. Kind 'v' holds it at a quarter of the scale, with every net and symbol in table order.
inline Schematic DividerSchematic(char kind = 'x', bool bigEndian = false) {
  // The coordinates used below are multiples of 4, so the division loses nothing: 128 becomes 32.
  const auto at = [&](int coordinate) { return static_cast<std::uint16_t>(kind == 'v' ? coordinate / 4 : coordinate); };
  Schematic file{.kind = kind, .bigEndian = bigEndian};
  const auto vertex = [&](int x, int y, std::uint16_t member, std::uint32_t bits, std::uint16_t east = 0,
                          std::uint16_t south = 0) {
    file.vertices.push_back({.words = {{kVertexEast, east},
                                       {kVertexSouth, south},
                                       {kVertexX, at(x)},
                                       {kVertexY, at(y)},
                                       {kVertexMember, member}},
                             .longs = {{kVertexBits, bits}}});
  };
  // Vertices are numbered in the order of these calls. Number 1 names 2 as its eastern neighbour
  // and 3 names 4 as its southern one, and the far end carries the opposite direction bit.
  vertex(0, 16, 1, kEast, 2);
  vertex(128, 16, 1, kWest);
  vertex(128, 96, 2, kSouth, 0, 4);
  vertex(128, 128, 2, kNorth | kLabel);
  vertex(0, 96, 3, kLabel);
  vertex(128, 208, 4, kLabel);
  auto& nets = file.tables[0];
  nets.push_back({.words = {{kNetNext, 2}, {kNetMember, 1}, {kNetName, 1}}});
  nets.push_back({.words = {{kNetNext, 3}, {kNetMember, 2}, {kNetName, 2}}});
  nets.push_back({.words = {{kNetMember, 3}, {kNetName, 3}}});
  auto& members = file.tables[1];
  for (std::uint16_t net : {1, 2, 3, 3}) {
    const auto index = static_cast<std::uint16_t>(members.size() + 1);
    members.push_back({.words = {{kMemberVertex, index}}, .longs = {{kMemberNet, net}}});
  }
  // GND lies at two separate places, so its member 3 links on to member 4; index 2 is record 3.
  members[2].words[kMemberNext] = 4;
  file.pools[2].entries = {{1, {.text = "N001"}}, {2, {.text = "OUT"}}, {3, {.text = "GND"}}};

  file.tables[3].push_back({.words = {{kSymbolNext, 2}, {kSymbolInstance, 1}, {kSymbolName, 2}}});
  file.tables[3].push_back({.words = {{kSymbolInstance, 2}, {kSymbolName, 8}}});
  file.pools[0].entries = {{2, {.text = "C:\\kvd\\voltage"}}, {8, {.text = "lib/res"}}};
  const auto placement = [&](int x, int y, std::uint16_t next, std::uint16_t attributes) {
    file.tables[4].push_back(
        {.words = {{kInstanceNext, next}, {kInstanceX, at(x)}, {kInstanceY, at(y)}, {kInstanceAttribute, attributes}}});
  };
  placement(0, 0, 0, 1);
  // Both resistors share one symbol record, which points at instance 2; instance 2 links on to 3.
  placement(112, 0, 3, 3);
  placement(112, 112, 0, 5);
  // Leaves room for 12 characters per entry, so consecutive indexes can be used below.
  file.pools[1].cellSize = 16;
  const auto name = static_cast<std::uint8_t>(AttrIds().instName);
  const auto value = static_cast<std::uint8_t>(AttrIds().value);
  // An instance points at its name, and the name links to the value: 3 is "R1" and leads to 4,
  // "1k".
  file.pools[1].entries = {{1, {2, name, "V1"}},  {2, {0, value, "10"}}, {3, {4, name, "R1"}},
                           {4, {0, value, "1k"}}, {5, {6, name, "R2"}},  {6, {0, value, "3k"}}};
  file.firstText = file.AddText(0, at(0), at(256), 4, "!.op");
  return file;
}

}  // namespace orvane::kvd
