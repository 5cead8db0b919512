// A schematic sheet and its elements. All are plain values: a copy of a sheet is an undo snapshot.
// Members marked "derived" are rebuilt from the drawing by RebuildSheetConnectivity.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/encoding.h"
#include "schematic/files/symbol_data.h"

namespace orvane {

// Parts, wires and labels lie on multiples of this.
inline constexpr int kSheetGrid = 16;

struct InstanceResults;

// A placed component.
struct SchSymbolInst {
  std::string symbolName;              // As on the SYMBOL line.
  const SymbolData* symbol = nullptr;  // In the symbol cache, or a preview's own. Null when it was not found.
  Placement transform;
  AttrList attrs;
  unsigned state = 0;
  int movingAttribute = 0;  // An attribute id; see kAttributeOnly.

  SheetBox bodyBounds;               // Derived: the symbol's graphics, texts and pins.
  SheetBox bounds;                   // Derived: the body and the visible attributes.
  std::vector<std::string> pinNets;  // Derived: in the order of the symbol's pins.

  std::shared_ptr<const InstanceResults> results;  // Of the last run's power report; mostly null.

  // Empty for a pin that the last connectivity pass did not see.
  std::string_view PinNet(std::size_t pin) const {
    return pin < pinNets.size() ? std::string_view(pinNets[pin]) : std::string_view();
  }
};

struct SchWire {
  SheetPoint p1;
  SheetPoint p2;
  unsigned state = 0;
  bool isBus = false;    // Derived.
  std::string net = {};  // Derived.

  bool EndsAt(SheetPoint point) const { return p1 == point || p2 == point; }
};

// From a point on a bus to the end of a member's wire.
struct SchBusTap {
  SheetPoint p1;
  SheetPoint p2;
  unsigned state = 0;
};

enum class IoKind { kNone = 0, kIn = 1, kOut = 2, kBiDir = 3 };

// What net labels and data flags have in common: they sit on a point of a net.
struct SchLabel {
  SheetPoint point;
  unsigned state = 0;
  unsigned directions = 0;  // Derived: the DirectionBits in which wires, or a pin's body, leave the point.
  bool unattached = true;   // Derived: neither a wire end nor a pin lies on the point.
};

inline constexpr std::size_t kMaxFlagNameLength = 127;

// A net label, a ground symbol (the name "0") or a port.
struct SchFlag : SchLabel {
  std::string name;
  IoKind ioKind = IoKind::kNone;
};

// Shows a value of the operating point.
struct SchDataFlag : SchLabel {
  std::string expression;   // Empty: the voltage of its net.
  std::string netText;      // Derived: the name of its net.
  std::string displayText;  // The value, once the editor has one.
};

inline std::string_view ShownTextOf(const SchDataFlag& flag) {
  return flag.displayText.empty() ? "???" : std::string_view(flag.displayText);
}

struct SchJunction {
  SheetPoint point;
  unsigned state = 0;
};

// A pin of the symbol that stands for the sheet in its parent, and the net that the parent connects to it.
struct SheetPort {
  std::string name;
  std::string net;
};

struct SchematicSheet : SchGraphics {
  std::string path;                                    // Empty for a sheet that was never saved.
  TextEncoding encoding = TextEncoding::kWindows1252;  // Of its file.
  int sheetWidth = 880;
  int sheetHeight = 680;
  std::vector<SheetPort> ports;  // Only for the inside of a block.

  std::vector<SchSymbolInst> instances;
  std::vector<SchWire> wires;
  std::vector<SchBusTap> busTaps;
  std::vector<SchFlag> flags;
  std::vector<SchDataFlag> dataFlags;
  std::vector<SchText> texts;

  SheetBox bounds;                     // Derived.
  std::vector<SchJunction> junctions;  // Derived.

  // Derived: for each name that lost to another name of its net (the key, in lower case), the name that survived.
  std::map<std::string, std::string, std::less<>> netAliases;

  bool hasPowerResults = false;  // See AttachInstanceResultData.
  double runTimeBase = 0;        // s, over which those results were taken.
};

// Calls `visit` with each of the sheet's vectors of elements. Every element has a `state`.
template <typename Sheet, typename Visitor>
void ForEachElementList(Sheet& sheet, Visitor visit) {
  visit(sheet.instances);
  visit(sheet.flags);
  visit(sheet.dataFlags);
  visit(sheet.texts);
  visit(sheet.lines);
  visit(sheet.rectangles);
  visit(sheet.circles);
  visit(sheet.arcs);
  visit(sheet.wires);
  visit(sheet.busTaps);
  visit(sheet.junctions);
}

// Calls `visit` with each pin of the instance's symbol, its index and its point on the sheet.
template <typename Visitor>
void ForEachPin(const SchSymbolInst& instance, Visitor visit) {
  if (!instance.symbol) return;
  for (std::size_t index = 0; index < instance.symbol->pins.size(); ++index) {
    const SymbolPin& pin = instance.symbol->pins[index];
    visit(pin, index, instance.transform.Apply(pin.point));
  }
}

}  // namespace orvane
