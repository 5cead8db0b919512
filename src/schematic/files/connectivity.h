// Derives from a sheet's drawing what is connected to what, and under which names.
#pragma once

#include <string_view>

#include "schematic/files/sheet.h"
#include "schematic/files/wire_tidying.h"

namespace orvane {

enum class JumperMerging {
  kAll,
  kComOnly,  // For a subcircuit file: only the jumpers that tie COM to a net other than ground.
};

// Tidies the wiring and rebuilds every derived member of the sheet. Takes n log n in the number of elements.
void RebuildSheetConnectivity(SchematicSheet& sheet, TwinWires twins = TwinWires::kKeepOne,
                              JumperMerging jumpers = JumperMerging::kAll);

// The junctions, net names and label directions of the wiring as it stands.
void DeriveNets(SchematicSheet& sheet, JumperMerging jumpers = JumperMerging::kAll);

// What must follow an edit of texts or attributes that leaves the wiring alone.
void RefreshSheetAfterEdit(SchematicSheet& sheet);

// Whether a mutual-inductance line among the sheet's directives names the inductor.
bool IsCoupledInductor(const SchematicSheet& sheet, std::string_view name);

}  // namespace orvane
