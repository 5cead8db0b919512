// The step of the connectivity pass that gives every wire, pin and data flag the name of its net.
#pragma once

#include "schematic/files/connectivity.h"
#include "schematic/files/point_index.h"

namespace orvane {

struct SheetIndex {
  explicit SheetIndex(const SchematicSheet& sheet)
      : wireEnds(PointIndex::OfWireEnds(sheet)),
        flags(PointIndex::OfFlags(sheet)),
        pins(PointIndex::OfConnectablePins(sheet)) {}

  PointIndex wireEnds;
  PointIndex flags;
  PointIndex pins;
};

// A net without a label is named N001, one of pins that only touch each other P001, and that of a lone pin NC_01.
// Nets that a jumper or a shared label joins end up under one name, and the others go into `netAliases`.
void NameNets(SchematicSheet& sheet, const SheetIndex& index, JumperMerging jumpers);

}  // namespace orvane
