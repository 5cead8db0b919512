/*
 * Turns a parsed binary image into a sheet and then finishes that sheet for use. ConvertKvdImage
 * runs an ImageConverter, which goes from symbols to their instances, windows and attributes,
 * walks the vertices of the nets into wires, bus taps and flags, and takes graphics and texts from
 * the heap. LoadKvdBinarySchematic puts the file reader in front of this, and the upgrade, symbol
 * binding, nets and bounds behind it. Links in the image may be malformed, so the chain readers
 * remember what they have seen and share one flag that leads to a message about circles.
 */
#include "schematic/files/kvd_binary_schematic.h"

#include <set>
#include <utility>
#include <vector>

#include "foundation/encoding.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/bounds.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/file_syntax.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/value_text.h"
#include "schematic/files/version_upgrade.h"

namespace orvane {
namespace {

// Record fields.
constexpr std::size_t kNextNet = 0, kFirstMember = 2, kNetName = 6;
// These offsets count bytes from the start of a record. Orientation, window format and window
// number are single bytes; the others here are 16-bit fields.
constexpr std::size_t kNextMember = 0, kMemberVertex = 2, kMemberNet = 4;
constexpr std::size_t kNextSymbol = 0, kFirstInstance = 2, kSymbolName = 16;
constexpr std::size_t kNextInstance = 0, kInstanceX = 8, kInstanceY = 10, kFirstAttribute = 22, kFirstWindow = 24,
                      kOrientation = 27;
constexpr std::size_t kNextWindow = 0, kWindowX = 2, kWindowY = 4, kWindowFormat = 6, kWindowNumber = 7;
// A vertex's member, at 10, is found from the member's side instead.
constexpr std::size_t kVertexX = 4, kVertexY = 6, kConnections = 12;
// Header words.
constexpr std::size_t kFirstChainedNet = 10, kFirstChainedSymbol = 12;

// The connection word of a vertex: bits 0 to 7 are the directions of its wires, bits 8 to 15 the
// same directions for bus taps, bit 21 says that it has a label, and bits 22 and 23 give the
// label's kind.
constexpr unsigned kWireBits = 0xff;
constexpr int kBusShift = 8;
constexpr std::uint32_t kLabelBit = 0x200000;
constexpr int kLabelKindShift = 22;
constexpr int kBusTapLength = 4;
constexpr int kFontSizeOfTexts = 2;

// "( )": a value that the design environment leaves open.
bool IsEmptyParens(std::string_view text) {
  text = TrimBlanks(text);
  return text.size() >= 2 && text.front() == '(' && text.back() == ')' && IsBlank(text.substr(1, text.size() - 2));
}

enum GraphicKind { kLine = 1, kRectangle = 2, kCircle = 3, kArc = 4 };

// y grows downward, so north is negative: north-east gives {1, -1}.
SheetPoint StepOf(unsigned direction) {
  const int east = (direction & (kKvdEast | kKvdNorthEast | kKvdSouthEast)) ? 1 : 0;
  const int west = (direction & (kKvdWest | kKvdNorthWest | kKvdSouthWest)) ? 1 : 0;
  const int north = (direction & (kKvdNorth | kKvdNorthEast | kKvdNorthWest)) ? 1 : 0;
  const int south = (direction & (kKvdSouth | kKvdSouthEast | kKvdSouthWest)) ? 1 : 0;
  return {east - west, south - north};
}

// A code plus 16 is the vertical form of the same side: 4 is left and 20 is vertical left.
Justification TextJustification(int code) {
  static constexpr std::pair<int, Justification> kCodes[] = {
      {2, Justification::kBottom}, {4, Justification::kLeft},     {5, Justification::kCenter},
      {6, Justification::kRight},  {8, Justification::kTop},      {18, Justification::kVBottom},
      {20, Justification::kVLeft}, {21, Justification::kVCenter}, {22, Justification::kVRight},
      {24, Justification::kVTop}};
  for (const auto& [known, justification] : kCodes) {
    if (known == code) return justification;
  }
  // A text needs a side to hang from; the reader of our own files gives it the same.
  return Justification::kLeft;
}

// An object serves one conversion, because Convert moves the sheet out. It holds the image by
// reference, so the image has to outlive it.
class ImageConverter {
 public:
  // One slot more than there are vertices, since record numbers start at 1 and index the vector
  // directly.
  explicit ImageConverter(const KvdFileImage& image) : image_(image), visited_(image.vertices.count + 1, false) {
    sheet_.sheetWidth = image.sheetWidth;
    sheet_.sheetHeight = image.sheetHeight;
  }

  SchematicSheet Convert(bool& looped) {
    ForEachRecord(kKvdSymbols, kFirstChainedSymbol, kNextSymbol, [&](std::size_t symbol) { ReadSymbol(symbol); });
    ForEachRecord(kKvdNets, kFirstChainedNet, kNextNet, [&](std::size_t net) { ReadNet(net); });
    ReadGraphics();
    ReadTexts();
    // Copied out last, since each of the reading steps above can set it.
    looped = looped_;
    return std::move(sheet_);
  }

 private:
  // U16 rather than FileU16: parsing has already brought the table records to low byte first,
  // while the header and the heap keep the file's own byte order.
  std::size_t Field(const KvdRecordTable& table, std::size_t index, std::size_t offset) const {
    return static_cast<std::size_t>(image_.U16(table.Offset(index) + offset));
  }
  const KvdRecordTable& Table(KvdTable table) const { return image_.tables[table]; }

  // Follows a chain of records of one table from `first`, through the link at `next`. A link that leaves the table
  // ends the chain; one that comes back to a record already seen ends it too, and is remembered.
  template <typename Visit>
  void Chain(const KvdRecordTable& table, std::size_t first, std::size_t next, Visit visit) {
    // Each call has its own set, so a visit can start another chain, as ReadSymbol does when it
    // reads the windows of an instance.
    std::set<std::size_t> seen;
    for (std::size_t index = first; table.Has(index); index = Field(table, index, next)) {
      if (!seen.insert(index).second) {
        looped_ = true;
        return;
      }
      visit(index);
    }
  }

  // The older layout takes every record in table order, the newer one the sheet's chain.
  template <typename Visit>
  void ForEachRecord(KvdTable which, std::size_t headerWord, std::size_t next, Visit visit) {
    const KvdRecordTable& table = Table(which);
    if (image_.kind == 'v') {
      for (std::size_t index = 1; index <= table.count; ++index) visit(index);
    } else {
      Chain(table, static_cast<std::size_t>(image_.FileU16(headerWord)), next, visit);
    }
  }

  // Like Chain, but the link is part of the pool entry. Index 0 is the regular end; an index that
  // yields no entry also ends the chain, and what was visited before it is kept.
  template <typename Visit>
  void PoolChain(KvdPoolIndex pool, std::size_t first, Visit visit) {
    std::set<std::size_t> seen;
    for (std::size_t index = first; index != 0;) {
      if (!seen.insert(index).second) {
        looped_ = true;
        return;
      }
      const std::optional<KvdPoolEntry> entry = ReadKvdIndexedField(image_, pool, index);
      if (!entry) return;
      visit(*entry);
      index = entry->next;
    }
  }

  // Empty for index 0 and for an index outside the pool.
  std::string PoolText(KvdPoolIndex pool, std::size_t index) const {
    const std::optional<KvdPoolEntry> entry = ReadKvdIndexedField(image_, pool, index);
    return entry ? entry->text : std::string();
  }

  void ReadSymbol(std::size_t symbol) {
    const KvdRecordTable& symbols = Table(kKvdSymbols);
    const std::string file = PoolText(kKvdSymbolNames, Field(symbols, symbol, kSymbolName));
    // Either slash ends the folder part: "parts/res" becomes "res", and a name without a separator
    // stays whole.
    const std::size_t separator = file.find_last_of("/\\");
    const std::string name = separator == std::string::npos ? file : file.substr(separator + 1);
    const KvdRecordTable& instances = Table(kKvdInstances);
    Chain(instances, Field(symbols, symbol, kFirstInstance), kNextInstance, [&](std::size_t placement) {
      // The reference holds through the nested chains because they only fill this instance; adding
      // another to the vector there could leave it dangling.
      SchSymbolInst& instance = sheet_.instances.emplace_back();
      instance.symbolName = name;
      const std::size_t at = instances.Offset(placement);
      const char* orientation = KvdOrientationName(image_.Byte(at + kOrientation));
      // An unknown orientation code counts as R0, so the part is still placed.
      instance.transform = {.orientation = ParseOrientation(orientation ? orientation : "R0"),
                            .offset = {image_.U16(at + kInstanceX), image_.U16(at + kInstanceY)}};
      ReadWindows(instance, Field(instances, placement, kFirstWindow));
      PoolChain(kKvdAttributeValues, Field(instances, placement, kFirstAttribute), [&](const KvdPoolEntry& entry) {
        // Attribute numbers that the registry does not know are dropped, and the chain goes on.
        if (!AttrRegistry().FindAttrDefinition(entry.kind)) return;
        instance.attrs.SetValue(entry.kind, IsEmptyParens(entry.text) ? std::string_view() : entry.text);
      });
    });
  }

  void ReadWindows(SchSymbolInst& instance, std::size_t first) {
    const KvdRecordTable& windows = Table(kKvdWindows);
    Chain(windows, first, kNextWindow, [&](std::size_t window) {
      const std::size_t at = windows.Offset(window);
      // The low four bits are the side and bit 4 makes it vertical: 0x16 gives code 6 and
      // "VRight". A code without a name falls back to Left. The anchor is read as signed, unlike
      // the position of an instance.
      const int format = image_.Byte(at + kWindowFormat);
      const char* name = KvdJustificationName(format & 0xf, (format & 0x10) != 0);
      instance.attrs.SetWindowByNumber(image_.Byte(at + kWindowNumber),
                                       {.anchor = {image_.S16(at + kWindowX), image_.S16(at + kWindowY)},
                                        .justification = name ? ParseJustification(name) : Justification::kLeft});
    });
  }

  SheetPoint VertexPoint(std::size_t vertex) const {
    const std::size_t at = image_.vertices.Offset(vertex);
    return {image_.U16(at + kVertexX), image_.U16(at + kVertexY)};
  }
  std::uint32_t Connections(std::size_t vertex) const {
    return image_.U32(image_.vertices.Offset(vertex) + kConnections);
  }

  void ReadNet(std::size_t net) {
    const KvdRecordTable& nets = Table(kKvdNets);
    const KvdRecordTable& members = Table(kKvdMembers);
    const std::string name(LeftCharacters(PoolText(kKvdNetNames, Field(nets, net, kNetName)), kMaxFlagNameLength));
    Chain(members, Field(nets, net, kFirstMember), kNextMember, [&](std::size_t member) {
      // A member that names another net is passed over, but the members behind it are still read.
      if (Field(members, member, kMemberNet) != net) return;
      Walk(net, name, Field(members, member, kMemberVertex));
      // Pieces of the member that its first vertex does not reach.
      for (const std::size_t vertex : image_.index.membersVertices[member]) Walk(net, name, vertex);
    });
  }

  // The pair is put in order first, so a wire met once from 3 to 7 and once from 7 to 3 is stored
  // a single time.
  void AddWire(std::size_t from, std::size_t to) {
    if (!wiresAdded_.insert(std::minmax(from, to)).second) return;
    sheet_.wires.push_back({.p1 = VertexPoint(from), .p2 = VertexPoint(to)});
  }

  // Everything that the net reaches from `start`, each vertex once.
  void Walk(std::size_t net, const std::string& name, std::size_t start) {
    if (!image_.vertices.Has(start) || visited_[start]) return;
    // The marks last for the whole sheet, not for one net, so a vertex gives its flag and bus taps
    // once, to the first net that reaches it.
    visited_[start] = true;
    // Each entry carries the direction in which its vertex was reached, so that the walk does not
    // turn straight back. The start carries 0, which has no opposite, and is therefore searched in
    // all its directions. The explicit stack keeps long nets from nesting calls.
    std::vector<std::pair<std::size_t, unsigned>> pending{{start, 0u}};
    while (!pending.empty()) {
      const auto [vertex, incoming] = pending.back();
      pending.pop_back();
      const std::uint32_t connections = Connections(vertex);
      for (unsigned direction = 1; direction <= 0x80; direction <<= 1) {
        if (!(connections & direction) || direction == KvdTypeToFlag(incoming)) continue;
        const std::size_t neighbour = FindKvdRecord(image_, net, vertex, false, direction);
        if (neighbour == 0) continue;
        // Added before the visited test; otherwise the wire that closes a loop between two visited
        // vertices would be missing.
        AddWire(neighbour, vertex);
        // A neighbour without wire bits is neither marked nor queued. If it belongs to the member
        // at hand, the second loop in ReadNet starts a walk there and picks up its label and taps.
        if ((Connections(neighbour) & kWireBits) != 0 && !visited_[neighbour]) {
          visited_[neighbour] = true;
          pending.emplace_back(neighbour, direction);
        }
      }
      for (unsigned direction = 1; direction <= 0x80; direction <<= 1) {
        if (!(connections >> kBusShift & direction)) continue;
        // Any net is accepted here, since the vertex at the far end of a tap may belong to another
        // net than this one.
        const std::size_t neighbour = FindKvdRecord(image_, net, vertex, true, direction);
        if (neighbour == 0) continue;
        const SheetPoint point = VertexPoint(vertex);
        const SheetPoint step = StepOf(direction);
        // From (100, 40) to the east the tip is (104, 40). With the neighbour at (110, 40), a wire
        // from 104 to 110 closes the gap; with the neighbour at the tip none is needed. A diagonal
        // tap moves 4 along both axes.
        const SheetPoint tip{point.x + kBusTapLength * step.x, point.y + kBusTapLength * step.y};
        sheet_.busTaps.push_back({.p1 = point, .p2 = tip});
        if (tip != VertexPoint(neighbour)) sheet_.wires.push_back({.p1 = tip, .p2 = VertexPoint(neighbour)});
      }
      if (connections & kLabelBit) {
        SchFlag& flag = sheet_.flags.emplace_back();
        flag.point = VertexPoint(vertex);
        flag.name = name;
        // The shift binds before the mask: 0xA00000 has bits 21 and 23 set, so there is a label
        // and its kind is 2.
        flag.ioKind = static_cast<IoKind>(connections >> kLabelKindShift & 3);
      }
    }
  }

  // A chain of heap objects, each of at least `size` bytes inside the heap.
  template <typename Visit>
  void HeapChain(int first, std::size_t size, Visit visit) {
    // The heap's first word is its length, and offsets count from that word. No object can lie at
    // 0, which leaves 0 free as the end of a chain.
    const std::size_t heapLength = static_cast<std::size_t>(image_.FileU16(image_.heap));
    std::set<int> seen;
    for (int offset = first; offset != 0; offset = image_.FileU16(image_.heap + offset)) {
      if (!seen.insert(offset).second) {
        looped_ = true;
        return;
      }
      // An object that would pass the end of the heap ends the chain before any of its fields are
      // visited.
      if (static_cast<std::size_t>(offset) + size > heapLength) return;
      visit(image_.heap + offset, image_.heap + heapLength);
    }
  }

  SheetPoint HeapPoint(std::size_t at) const { return {image_.FileU16(at), image_.FileU16(at + 2)}; }

  void ReadGraphics() {
    // Twelve bytes hold the link, the kind word and two points. The word 0x23 means kind 3, a
    // circle, in line style 2.
    HeapChain(image_.firstGraphic, 12, [&](std::size_t at, std::size_t end) {
      const int word = image_.FileU16(at + 2);
      const auto style = static_cast<ShapeStyle>(word >> 4 & 7);
      const SchShape shape{.p1 = HeapPoint(at + 4), .p2 = HeapPoint(at + 8), .lineStyle = style};
      switch (word & 7) {
        case kLine: sheet_.lines.push_back(shape); break;
        case kRectangle: sheet_.rectangles.push_back(shape); break;
        case kCircle: sheet_.circles.push_back(shape); break;
        case kArc:
          // An arc has two more points, 20 bytes in all. One that the heap's end cuts off is left
          // out, and the chain goes on.
          if (at + 20 > end) break;
          sheet_.arcs.push_back({.p1 = shape.p1,
                                 .p2 = shape.p2,
                                 .start = HeapPoint(at + 12),
                                 .end = HeapPoint(at + 16),
                                 .lineStyle = style});
          break;
        default: break;
      }
    });
  }

  void ReadTexts() {
    HeapChain(image_.firstText, 8, [&](std::size_t at, std::size_t end) {
      // The text starts behind the link, the anchor and the justification, and runs to its NUL or
      // at most to the end of the heap.
      std::string_view content = TrimBlanks(image_.Text(at + 8, end - at - 8));
      SchText text{.anchor = HeapPoint(at + 2),
                   .justification = TextJustification(image_.Byte(at + 6) & 0x1f),
                   .fontSize = kFontSizeOfTexts};
      // A leading mark decides and is removed. Without one the content itself decides and stays
      // whole: ".tran 1m" becomes a directive and keeps its dot.
      if (content.starts_with(';') || content.starts_with('!')) {
        text.isDirective = content.front() == '!';
        content.remove_prefix(1);
      } else {
        text.isDirective = (!content.empty() && std::string_view(".,#*").find(content.front()) != kNotFound) ||
                           IsCouplingStatement(content);
      }
      text.text = UnescapeText(content);
      sheet_.texts.push_back(std::move(text));
    });
  }

  const KvdFileImage& image_;
  SchematicSheet sheet_;
  std::vector<bool> visited_;
  // Pairs of vertex numbers, the smaller first. Wires that begin at the tip of a bus tap are not
  // entered here.
  std::set<std::pair<std::size_t, std::size_t>> wiresAdded_;
  bool looped_ = false;
};

}  // namespace

SchematicSheet ConvertKvdImage(const KvdFileImage& image, bool& looped) {
  return ImageConverter(image).Convert(looped);
}

std::optional<SchematicSheet> LoadKvdBinarySchematic(const std::string& path, std::string_view folder) {
  std::string message;
  std::string notice;
  const std::optional<KvdFileImage> image = ReadKvdBinarySchematic(path, message, notice);
  if (!image) {
    MsgBoxF("Trouble reading %s\n\n%s", path, message.empty() ? "Trouble reading binary KVD schematic." : message);
    return std::nullopt;
  }
  // A notice does not stop the loading; only a missing image does.
  if (!notice.empty()) MsgBoxF("%s", notice);
  bool looped = false;
  SchematicSheet sheet = ConvertKvdImage(*image, looped);
  if (looped) {
    MsgBoxF(
        "The schematic %s links some of its records in a circle.\n\nEach such chain was read up to the record "
        "that it came back to.",
        path);
  }
  // Comes before binding and net derivation, so that both work on the upgraded sheet.
  if (image->kind == 'v') UpgradeVersion3Sheet(sheet, VersionUpgradeSource::kBinary);
  for (SchFlag& flag : sheet.flags) {
    // Only flags without an I/O kind are renamed, in any letter case; others called GND keep their
    // name. This has to precede DeriveNets, which is then given "0" in the flags.
    if (flag.ioKind == IoKind::kNone && EqualsNoCase(flag.name, "GND")) flag.name = "0";
  }
  sheet.path = path;
  BindSheetSymbols(sheet, folder);
  DeriveNets(sheet);
  ComputeSheetBounds(sheet);
  RemoveEmptyTexts(sheet);
  return sheet;
}

}  // namespace orvane
