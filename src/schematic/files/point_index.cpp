/*
 * Lists wire ends, flags or connectable pins with their points and hands them to the sorting
 * constructor. Points are copied and elements kept by index, so an index goes stale once the
 * sheet's elements move or change places.
 */
#include "schematic/files/point_index.h"

namespace orvane {

PointIndex PointIndex::OfWireEnds(const SchematicSheet& sheet) {
  std::vector<Entry> entries;
  for (int i = 0; i < std::ssize(sheet.wires); ++i) {
    entries.push_back({sheet.wires[i].p1, i, 0});
    entries.push_back({sheet.wires[i].p2, i, 1});
  }
  return PointIndex(std::move(entries));
}

PointIndex PointIndex::OfFlags(const SchematicSheet& sheet) {
  std::vector<Entry> entries;
  for (int i = 0; i < std::ssize(sheet.flags); ++i) entries.push_back({sheet.flags[i].point, i, 0});
  return PointIndex(std::move(entries));
}

PointIndex PointIndex::OfConnectablePins(const SchematicSheet& sheet) {
  std::vector<Entry> entries;
  for (int i = 0; i < std::ssize(sheet.instances); ++i) {
    // The part number counts the skipped pins too, so it still indexes the symbol's pins.
    ForEachPin(sheet.instances[i], [&](const SymbolPin& pin, std::size_t index, SheetPoint point) {
      if (pin.IsConnectable()) entries.push_back({point, i, static_cast<int>(index)});
    });
  }
  return PointIndex(std::move(entries));
}

}  // namespace orvane
