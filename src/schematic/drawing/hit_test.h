// Finds the element of a sheet that lies under a point, by the shapes in which the elements are drawn.
#pragma once

#include <optional>
#include <string>

#include "schematic/files/sheet.h"

namespace orvane {

enum class HitKind {
  kNothing,
  kAttribute,  // A text of an instance.
  kDataFlag,
  kFlag,
  kBusTap,
  kInstance,
  kPinNet,  // The net on a pin of an instance.
  kWire,
  kText,
};

struct SheetHit {
  HitKind kind = HitKind::kNothing;
  std::size_t index = 0;           // In the sheet's vector of that kind; of `instances` for an attribute or a pin.
  std::string name;                // The name of the instance, the net or the flag; or the text.
  int attributeId = 0;             // For kAttribute.
  std::optional<std::size_t> pin;  // The pin of the instance that the point is on.
  bool isAmbiguous = false;        // A wire of another net is just as near.

  explicit operator bool() const { return kind != HitKind::kNothing; }
  bool IsNet() const { return kind == HitKind::kWire || kind == HitKind::kFlag || kind == HitKind::kPinNet; }
};

// What a point on a pin stands for.
enum class PinHits {
  kNetOfSimpleParts,  // The net when the part has two pins and is no subcircuit; else the instance, with its pin.
  kNet,
  kInstance,  // Always the instance, with its pin.
};

// Tries the attribute texts first, then flags, taps, pins, wires, bodies and last the sheet's texts.
SheetHit HitTestItem(const SchematicSheet& sheet, SheetPoint point, PinHits pins = PinHits::kNetOfSimpleParts);

enum class GraphicKind { kLine, kArc, kCircle, kRectangle };

struct GraphicHit {
  GraphicKind kind;
  std::size_t index;
};

// The shape of that kind whose outline is nearest, when it is within a few units.
std::optional<GraphicHit> FindShapeNear(const SchGraphics& graphics, SheetPoint point, GraphicKind kind);
// The same for a line, an arc or a circle less than `reach` units away.
std::optional<GraphicHit> FindShapeWithin(const SchGraphics& graphics, SheetPoint point, GraphicKind kind,
                                          double reach);
// The first such shape, in the order of GraphicKind.
std::optional<GraphicHit> FindShapeNear(const SchGraphics& graphics, SheetPoint point);

// Whether the user may open the instance's attributes.
bool IsInstanceEditable(const SchSymbolInst& instance);

// None when the attribute is not shown.
std::optional<SheetBox> AttributeTextBox(const SchSymbolInst& instance, const SchAttr& attr);

double DistanceSqToSegment(SheetPoint point, SheetPoint from, SheetPoint to);

}  // namespace orvane
