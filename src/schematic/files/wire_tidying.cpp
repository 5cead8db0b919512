/*
 * Rewrites a sheet's wires in steps that each rely on the one before. TidyWiring first thins out
 * flags and bus taps, then gathers the attachment points that are left, so that dropped elements
 * cut no wire. Cutting the wires at these points and at each other's ends turns partial overlaps
 * into exact twins, which a comparison of keys can find. Straight runs are merged again only once
 * the twins are gone, since JoinAlignedWires would follow a pair of twins in circles.
 */
#include "schematic/files/wire_tidying.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "schematic/files/point_index.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// The same for a wire and its reverse: the lower end first, or the right one.
using SegmentKey = std::tuple<int, int, int, int>;

// A wire from (0, 0) to (10, 0) and its reverse both give {0, 10, 0, 0}.
SegmentKey KeyOf(SheetPoint a, SheetPoint b) {
  if (IsBeforeByRows(a, b)) std::swap(a, b);
  return {a.y, a.x, b.y, b.x};
}
SegmentKey WireKey(const SchWire& wire) { return KeyOf(wire.p1, wire.p2); }

bool IsBeforeByColumns(SheetPoint a, SheetPoint b) { return std::tie(a.x, a.y) < std::tie(b.x, b.y); }

// Holds for opposite directions too, and for a vector of length zero. The products are formed in
// 64 bits, as those of two large ints would overflow.
bool AreParallel(SheetPoint a, SheetPoint b) { return std::int64_t{a.x} * b.y == std::int64_t{a.y} * b.x; }

// Needs one mark per element. The survivors keep their order.
template <typename Element>
void EraseMarked(std::vector<Element>& elements, const std::vector<bool>& marked) {
  std::vector<Element> kept;
  kept.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (!marked[i]) kept.push_back(std::move(elements[i]));
  }
  elements = std::move(kept);
}

void RemoveCoveredFlags(SchematicSheet& sheet) {
  const PointIndex flags = PointIndex::OfFlags(sheet);
  std::vector<bool> covered(sheet.flags.size());
  for (const PointIndex::Entry& flag : flags.Entries()) {
    // Of several flags at one point, the one that the index lists last is kept.
    covered[flag.element] = flags.At(flag.point).back().element != flag.element;
  }
  EraseMarked(sheet.flags, covered);
}

// Taps may share only their ends on the bus; the later one stays.
void RemoveClashingBusTaps(SchematicSheet& sheet) {
  std::set<SheetPoint, decltype(&IsBeforeByRows)> busEnds(IsBeforeByRows);
  std::set<SheetPoint, decltype(&IsBeforeByRows)> wireEnds(IsBeforeByRows);
  std::vector<bool> clashes(sheet.busTaps.size());
  // Going backwards, the sets hold the ends of the later taps only. Two taps that meet with their
  // p1 ends pass the test; every other meeting of ends marks the earlier tap.
  for (std::size_t i = sheet.busTaps.size(); i-- > 0;) {
    const SchBusTap& tap = sheet.busTaps[i];
    clashes[i] = wireEnds.contains(tap.p2) || wireEnds.contains(tap.p1) || busEnds.contains(tap.p2);
    busEnds.insert(tap.p1);
    wireEnds.insert(tap.p2);
  }
  EraseMarked(sheet.busTaps, clashes);
}

// The points of everything but wires to which a wire can attach, row by row.
std::vector<SheetPoint> AttachmentPoints(const SchematicSheet& sheet, const PointIndex& pins) {
  std::vector<SheetPoint> points;
  for (const SchDataFlag& flag : sheet.dataFlags) points.push_back(flag.point);
  for (const SchFlag& flag : sheet.flags) points.push_back(flag.point);
  for (const SchBusTap& tap : sheet.busTaps) points.insert(points.end(), {tap.p1, tap.p2});
  for (const PointIndex::Entry& pin : pins.Entries()) points.push_back(pin.point);
  std::ranges::sort(points, IsBeforeByRows);
  return points;
}

// Holds the same distinct points in two orders, so that a binary search can find those along a
// wire whichever way it runs.
class ConnectionPoints {
 public:
  ConnectionPoints(std::vector<SheetPoint> attachments, const std::vector<SchWire>& wires)
      : byRows_(std::move(attachments)) {
    // Wire ends count as well: a wire that ends on another one cuts it, while two wires that
    // merely cross stay whole.
    for (const SchWire& wire : wires) byRows_.insert(byRows_.end(), {wire.p1, wire.p2});
    std::ranges::sort(byRows_, IsBeforeByRows);
    byRows_.erase(std::ranges::unique(byRows_).begin(), byRows_.end());
    byColumns_ = byRows_;
    std::ranges::sort(byColumns_, IsBeforeByColumns);
  }

  // The points on the wire between its ends, from its first end on.
  std::vector<SheetPoint> Inside(const SchWire& wire) const {
    // Whichever list is searched, the points of a line lie in it in the order in which they lie on the line.
    const bool byColumns = std::abs(wire.p2.x - wire.p1.x) < std::abs(wire.p2.y - wire.p1.y);
    // For a vertical wire, the order by columns leaves only points with its x between the two
    // ends; the order by rows would bring in everything else that lies at those heights.
    const std::vector<SheetPoint>& points = byColumns ? byColumns_ : byRows_;
    const auto isBefore = byColumns ? IsBeforeByColumns : IsBeforeByRows;
    const auto [low, high] = std::minmax(wire.p1, wire.p2, isBefore);

    std::vector<SheetPoint> inside;
    // Neither end counts as inside: upper_bound steps over `low`, and the loop stops before
    // `high`.
    for (auto p = std::ranges::upper_bound(points, low, isBefore); p != points.end() && isBefore(*p, high); ++p) {
      if (AreParallel(*p - low, high - low)) inside.push_back(*p);
    }
    if (low != wire.p1) std::ranges::reverse(inside);
    return inside;
  }

 private:
  std::vector<SheetPoint> byRows_;
  std::vector<SheetPoint> byColumns_;
};

// A wire from 0 to 10 with points at 4 and 7 shrinks to 0-4, and 4-10 is appended; that piece then
// shrinks to 4-7, and 7-10 is appended.
void SplitWiresAtPoints(std::vector<SchWire>& wires, const std::vector<SheetPoint>& attachments) {
  const ConnectionPoints points(attachments, wires);
  // The appended pieces need no visit, because cutting makes no new points.
  const std::size_t unsplitCount = wires.size();
  for (std::size_t i = 0; i < unsplitCount; ++i) {
    std::size_t lastPiece = i;
    for (const SheetPoint point : points.Inside(wires[i])) {
      wires.push_back({point, std::exchange(wires[lastPiece].p2, point)});
      lastPiece = wires.size() - 1;
    }
  }
  std::erase_if(wires, [](const SchWire& wire) { return wire.p1 == wire.p2; });
}

void RemoveWiresUnderBusTaps(SchematicSheet& sheet) {
  std::set<SegmentKey> taps;
  for (const SchBusTap& tap : sheet.busTaps) taps.insert(KeyOf(tap.p1, tap.p2));
  std::erase_if(sheet.wires, [&](const SchWire& wire) { return taps.contains(WireKey(wire)); });
}

// Drawing 4-7 over a wire 0-10 leaves, after the splitting, two pieces 4-7. Both go, and the old
// wire has a gap there.
void RemoveCancellingWires(std::vector<SchWire>& wires) {
  std::map<SegmentKey, int> counts;
  for (const SchWire& wire : wires) ++counts[WireKey(wire)];
  std::erase_if(wires, [&](const SchWire& wire) { return counts[WireKey(wire)] > 1; });
}

void NormalizeWires(std::vector<SchWire>& wires) {
  for (SchWire& wire : wires) {
    if (IsBeforeByRows(wire.p1, wire.p2)) std::swap(wire.p1, wire.p2);
  }
  // Sorting puts twins next to each other, which `unique` depends on.
  std::ranges::sort(wires, {}, WireKey);
  wires.erase(std::ranges::unique(wires, {}, WireKey).begin(), wires.end());
}

// Expects `attachments` sorted by rows, and wires without twins or zero length. The index refers
// to positions in `wires`, so absorbed pieces are only marked until all runs are done.
void JoinAlignedWires(SchematicSheet& sheet, const std::vector<SheetPoint>& attachments) {
  std::vector<SchWire>& wires = sheet.wires;
  const PointIndex ends = PointIndex::OfWireEnds(sheet);
  std::vector<bool> absorbed(wires.size());

  // Moves one end of a wire on to the end of the straight run of which the wire is a piece.
  const auto extend = [&](int first, SheetPoint& end) {
    const SheetPoint direction = wires[first].p2 - wires[first].p1;
    for (int piece = first;;) {
      const auto joint = ends.At(end);
      // A run goes on only where exactly two wire ends meet and nothing else attaches. A third
      // wire, a pin or a label makes the point a junction that must stay.
      if (joint.size() != 2 || std::ranges::binary_search(attachments, end, IsBeforeByRows)) return;
      piece = joint[joint[0].element == piece ? 1 : 0].element;
      const SchWire& next = wires[piece];
      if (!AreParallel(direction, next.p2 - next.p1)) return;
      absorbed[piece] = true;
      end = next.p1 == end ? next.p2 : next.p1;
    }
  };
  for (int i = 0; i < std::ssize(wires); ++i) {
    if (absorbed[i]) continue;
    extend(i, wires[i].p1);
    extend(i, wires[i].p2);
  }
  EraseMarked(wires, absorbed);
}

// Looks for an instance that has a pin at both ends of the wire. Since this runs after the
// joining, a straight run cut into pieces counts as one wire.
void RemoveWiresShortingPins(std::vector<SchWire>& wires, const PointIndex& pins) {
  std::erase_if(wires, [&](const SchWire& wire) {
    const auto atFirstEnd = pins.At(wire.p1);
    const auto instanceOf = &PointIndex::Entry::element;
    return std::ranges::find_first_of(atFirstEnd, pins.At(wire.p2), {}, instanceOf, instanceOf) != atFirstEnd.end();
  });
}

}  // namespace

void TidyWiring(SchematicSheet& sheet, TwinWires twins) {
  RemoveCoveredFlags(sheet);
  RemoveClashingBusTaps(sheet);

  const PointIndex pins = PointIndex::OfConnectablePins(sheet);
  const std::vector<SheetPoint> attachments = AttachmentPoints(sheet, pins);
  SplitWiresAtPoints(sheet.wires, attachments);
  RemoveWiresUnderBusTaps(sheet);
  if (twins == TwinWires::kCancel) {
    RemoveCancellingWires(sheet.wires);
  } else {
    NormalizeWires(sheet.wires);
  }
  JoinAlignedWires(sheet, attachments);
  if (!LiveSettings().directCompPinShorts) RemoveWiresShortingPins(sheet.wires, pins);

  // Joining disturbs the order. Without this, a second pass could number the nets differently from the first.
  if (twins == TwinWires::kKeepOne) NormalizeWires(sheet.wires);
}

}  // namespace orvane
