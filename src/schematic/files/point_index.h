// Finds the things that lie on a point of the sheet.
#pragma once

#include <algorithm>
#include <span>
#include <tuple>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

// The order of points row by row, from the top left.
inline bool IsBeforeByRows(SheetPoint a, SheetPoint b) { return std::tie(a.y, a.x) < std::tie(b.y, b.x); }

class PointIndex {
 public:
  struct Entry {
    SheetPoint point;
    int element;  // The index of the wire, flag or instance in its sheet.
    int part;     // Which of its pins or ends.
  };

  explicit PointIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {
    std::ranges::stable_sort(entries_, IsBeforeByRows, &Entry::point);
  }

  static PointIndex OfWireEnds(const SchematicSheet& sheet);
  static PointIndex OfFlags(const SchematicSheet& sheet);
  static PointIndex OfConnectablePins(const SchematicSheet& sheet);

  // In the order in which they were given.
  std::span<const Entry> At(SheetPoint point) const {
    return std::ranges::equal_range(entries_, point, IsBeforeByRows, &Entry::point);
  }
  std::span<const Entry> Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

}  // namespace orvane
