// What a layout-versus-schematic netlist writes of an element: devices by their layout parameters (types, widths,
// lengths, areas, substrate nodes) in place of simulation models, and no sources at all.
#pragma once

#include <string>

#include "schematic/files/lvs_netlist_file.h"
#include "schematic/files/sheet.h"

namespace orvane {

struct LvsLineOptions {
  LvsFlavour flavour = LvsFlavour::kDracula;
  // The factor that geometry is scaled by; empty when it is not scaled.
  std::string shrink;
  bool bipolarByLengthAndWidth = false;  // Else by emitter area.
};

// Whether the instance is written commented out.
bool IsLvsRemoved(const SchSymbolInst& instance);
bool HasLvsLevel(const SchSymbolInst& instance);

// The sum of the sheet positions of the symbol's pins over their count, truncated toward zero.
SheetPoint InstancePinCentroid(const SchSymbolInst& instance);

// Throws NetlistError for an element that a layout has no counterpart of.
void RequireLvsCounterpart(const SchSymbolInst& instance, char letter, const std::string& elementName);

// The text after the nodes, for the letters that have a layout form (C, D, J, L, M, Q, R); nullopt for the others,
// which keep their plain fields. Q's substrate node is part of it.
std::optional<std::string> LvsFields(const SchSymbolInst& instance, char letter, const LvsLineOptions& options);

}  // namespace orvane
