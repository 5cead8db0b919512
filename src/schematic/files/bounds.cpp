/*
 * Works out the boxes that drawn elements take up, from single arcs and texts to the whole sheet.
 * Symbol parts are measured in the symbol's own coordinates and then placed, while sheet elements
 * are measured where they stand. ComputeSheetBounds drives it all: it refreshes the bounds stored
 * in the instances, joins them with the boxes of the other elements and then enlarges the sheet's
 * size to fit. An empty box stands for nothing drawn, and callers join it with others without a
 * test. Label margins follow the live font size, so stored sheet bounds must be computed again
 * after that setting changes.
 */
#include "schematic/files/bounds.h"

#include <cmath>
#include <numbers>

#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/flag_geometry.h"
#include "schematic/files/instance.h"
#include "schematic/files/text_metrics.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// On a whole ellipse the samples lie 18 degrees apart, so one is at most 9 degrees from an
// extreme, and the box falls short there by at most about 1.2% of the radius, before rounding.
constexpr int kArcBoundsSegments = 20;
constexpr int kMarkHalfSize = 4;  // Of a pin or a junction.
constexpr SheetBox kBlankSheetBounds{0, 0, 440, 345};

// Two opposite corners are enough, since Spanning puts them in order again after a turn or mirror
// has exchanged them. An empty box has no corners worth placing and is handed back as it is.
SheetBox PlaceBox(const SheetBox& box, const Placement& placement) {
  if (box.IsEmpty()) return box;
  return SheetBox::Spanning(placement.Apply({box.left, box.top}), placement.Apply({box.right, box.bottom}));
}

// The anchor and the justification are both turned first, and the text is measured on the sheet.
// Turning a box measured in the symbol would miss how the text really runs from its anchor.
SheetBox PlacedTextBox(std::string_view text, SheetPoint anchor, Justification stored, const Placement& placement) {
  return EstimateTextBox(text, placement.Apply(anchor), OrientJustification(stored, placement.orientation));
}

// The mark's half size is added after placement, so it is 64 wide and 32 high in every
// orientation: a centre at (100, 100) gives a box from (68, 84) to (132, 116).
SheetBox SymbolTextBounds(const SchText& text, const Placement& placement) {
  if (!IsShown(text.justification) || text.text.empty()) return {};
  if (text.text != kMakerPartPrefix) return PlacedTextBox(text.text, text.anchor, text.justification, placement);
  const SheetPoint centre = placement.Apply(text.anchor);
  return SheetBox::Spanning(centre - kLogoHalfSize, centre + kLogoHalfSize);
}

SheetBox PinBounds(const SymbolPin& pin, const Placement& placement) {
  SheetBox box = SheetBox::Around(placement.Apply(pin.point), kMarkHalfSize);
  if (pin.justification > Justification::kNone && !pin.pinName.empty()) {
    // The offset is applied in the symbol's coordinates, because PlacedTextBox still has to place
    // the anchor. Passing it a point already on the sheet would place it twice.
    const SheetPoint anchor = OffsetByJustification(pin.point, pin.offset, pin.justification);
    box.Extend(PlacedTextBox(pin.pinName, anchor, pin.justification, placement));
  }
  return box;
}

SheetBox BodyBounds(const SymbolData& symbol, const Placement& placement) {
  SheetBox box = PlaceBox(GraphicsBounds(symbol), placement);
  for (const SchText& text : symbol.texts) box.Extend(SymbolTextBounds(text, placement));
  for (const SymbolPin& pin : symbol.pins) {
    if (pin.IsConnectable()) box.Extend(PinBounds(pin, placement));
  }
  return box;
}

SheetBox LabelTextBox(const SchLabel& label, IoKind ioKind, std::string_view text) {
  return EstimateTextBox(text, label.point, FlagLabelJustification(label, ioKind).justification);
}

// Grows by half the font size on each side, at least 1, and by a whole font size more at the
// bottom. At size 20 that is 10 on each side and 30 below.
SheetBox PlainLabelBounds(const SchLabel& label, std::string_view text) {
  const int fontSize = LiveSettings().schFontSize;
  SheetBox box = LabelTextBox(label, IoKind::kNone, text).Grown(std::max(1, fontSize / 2));
  box.bottom += fontSize;
  return box;
}

SheetBox ElementBounds(SchematicSheet& sheet) {
  SheetBox box = GraphicsBounds(sheet);
  for (const SchText& text : sheet.texts) box.Extend(TextBounds(text));
  for (const SchWire& wire : sheet.wires) box.Extend(SheetBox::Spanning(wire.p1, wire.p2));
  for (const SchBusTap& tap : sheet.busTaps) box.Extend(SheetBox::Spanning(tap.p1, tap.p2));
  for (const SchFlag& flag : sheet.flags) box.Extend(FlagBounds(flag));
  for (const SchDataFlag& flag : sheet.dataFlags) box.Extend(DataFlagBounds(flag));
  for (const SchJunction& junction : sheet.junctions) box.Extend(SheetBox::Around(junction.point, kMarkHalfSize));
  for (SchSymbolInst& instance : sheet.instances) {
    // This may change the value's text, so it has to come before the instance is measured.
    NormalizeValueSuffix(instance);
    ComputeInstanceBounds(instance);
    // A hidden title block still gets its own bounds, but does not stretch the sheet.
    if (!IsHiddenTitleBlock(instance)) box.Extend(instance.bounds);
  }
  return box;
}

// Never shrinks. A size that is too small becomes the next multiple of 4 strictly beyond the edge:
// an edge at 881 gives 884, and one at 884 gives 888.
void GrowToHold(int& size, int farEdge) {
  if (size < farEdge) size = farEdge / 4 * 4 + 4;
}

}  // namespace

SchArc PlaceArc(const SchArc& arc, const Placement& placement) {
  SchArc placed = arc;
  // A turn may leave p1 and p2 as other corners of the ellipse's box than before. SampleArc allows
  // for that by using only their midpoint and absolute distances.
  for (SheetPoint* point : {&placed.p1, &placed.p2, &placed.start, &placed.end}) *point = placement.Apply(*point);
  if (IsMirrored(placement.orientation)) std::swap(placed.start, placed.end);
  return placed;
}

// `segments` must be at least 1, as it is a divisor. The start and end points need not lie on the
// ellipse, for only their direction from the centre counts.
std::vector<ArcPoint> SampleArc(const SchArc& arc, int segments) {
  const ArcPoint centre{(arc.p1.x + arc.p2.x) / 2.0, (arc.p1.y + arc.p2.y) / 2.0};
  const ArcPoint radius{std::abs(arc.p2.x - arc.p1.x) / 2.0, std::abs(arc.p2.y - arc.p1.y) / 2.0};
  const auto parameterToward = [&](SheetPoint p) {
    // This is the angle of (dx / radius.x, dy / radius.y) with both terms multiplied by the two
    // radii, which avoids dividing by zero when the ellipse is flat.
    return std::atan2((p.y - centre.y) * radius.x, (p.x - centre.x) * radius.y);
  };
  // With y downward, a rising angle turns clockwise: so from the end to the start.
  const double first = parameterToward(arc.end);
  double sweep = parameterToward(arc.start) - first;
  // Both angles lie within one turn, so a single addition brings the sweep above 0 and up to a
  // full turn. With the end at the right (0) and the start at the top (-pi/2), the sweep becomes
  // 3/2 pi.
  if (sweep <= 0) sweep += 2 * std::numbers::pi;

  std::vector<ArcPoint> points(segments + 1);
  for (int i = 0; i <= segments; ++i) {
    const double angle = first + sweep * i / segments;
    points[i] = {centre.x + radius.x * std::cos(angle), centre.y + radius.y * std::sin(angle)};
  }
  return points;
}

SheetBox ArcBounds(const SchArc& arc) {
  SheetBox box;
  for (const ArcPoint& point : SampleArc(arc, kArcBoundsSegments)) {
    box.Extend(SheetPoint{RoundToInt(point.x), RoundToInt(point.y)});
  }
  return box;
}

SheetBox GraphicsBounds(const SchGraphics& graphics) {
  SheetBox box;
  for (const std::vector<SchShape>* shapes : {&graphics.lines, &graphics.rectangles, &graphics.circles}) {
    for (const SchShape& shape : *shapes) box.Extend(SheetBox::Spanning(shape.p1, shape.p2));
  }
  for (const SchArc& arc : graphics.arcs) box.Extend(ArcBounds(arc));
  return box;
}

SheetBox ComputeSymbolExtent(const SymbolData& symbol) {
  SheetBox box = GraphicsBounds(symbol);
  for (const SymbolPin& pin : symbol.pins) {
    // Just the point counts here, whereas BodyBounds also takes in the pin's mark and name.
    if (pin.IsConnectable()) box.Extend(pin.point);
  }
  return box;
}

SheetBox TextBounds(const SchText& text) {
  SheetBox box;
  for (const PlacedTextLine& line : LayOutTextLines(text)) {
    box.Extend(EstimateTextBox(line.text, line.anchor, text.justification, text.fontSize));
  }
  return box;
}

SheetBox FlagBounds(const SchFlag& flag) {
  if (const std::optional<FlagGlyph> glyph = FindFlagGlyph(flag)) {
    SheetBox box = SheetBox::Around(flag.point, FlagGlyphSize());
    if (glyph->name) box.Extend(EstimateTextBox(flag.name, glyph->name->anchor, glyph->name->justification));
    return box;
  }
  // A net name that counts as global gets the outlined label's wider margin even when the flag has
  // no I/O kind.
  const bool isOutlined = flag.ioKind != IoKind::kNone || GlobalNetKind(flag.name) != kNotGlobalNet;
  if (isOutlined) return LabelTextBox(flag, flag.ioKind, flag.name).Grown(2 * LiveSettings().schFontSize);
  return PlainLabelBounds(flag, flag.name);
}

// Holds the net's text, or its placeholder, together with the displayed text, both laid out from
// the same point.
SheetBox DataFlagBounds(const SchDataFlag& flag) {
  SheetBox box = PlainLabelBounds(flag, flag.netText.empty() ? "???" : flag.netText);
  box.Extend(PlainLabelBounds(flag, flag.displayText));
  return box;
}

// The instance's offset is the top left corner whatever its orientation: (100, 200) gives a box to
// (164, 264).
SheetBox MissingSymbolBox(const SchSymbolInst& instance) {
  constexpr int kSide = 64;
  const SheetPoint corner = instance.transform.offset;
  return SheetBox::Spanning(corner, {corner.x + kSide, corner.y + kSide});
}

// For that box the symbol's name hangs from (132, 272) and the instance's name stands on (132,
// 192). An instance without a name gets the first label alone.
std::vector<MissingSymbolLabel> MissingSymbolLabels(const SchSymbolInst& instance) {
  constexpr int kGap = 8;
  const SheetBox box = MissingSymbolBox(instance);
  const int middle = (box.left + box.right) / 2;
  std::vector<MissingSymbolLabel> labels = {
      {FileNameOf(instance.symbolName) + "?", {middle, box.bottom + kGap}, Justification::kTop}};
  if (const std::string_view name = GetInstName(instance); !name.empty()) {
    labels.push_back({std::string(name), {middle, box.top - kGap}, Justification::kBottom});
  }
  return labels;
}

// `bodyBounds` stays with the body or the replacement box, while `bounds` goes on to take in the
// labels and the visible attributes.
void ComputeInstanceBounds(SchSymbolInst& instance) {
  instance.bodyBounds = instance.bounds = {};
  instance.bodyBounds = instance.bounds =
      instance.symbol ? BodyBounds(*instance.symbol, instance.transform) : MissingSymbolBox(instance);
  if (!instance.symbol) {
    for (const MissingSymbolLabel& label : MissingSymbolLabels(instance)) {
      instance.bounds.Extend(EstimateTextBox(label.text, label.anchor, label.justification));
    }
  }
  for (const SchAttr& attr : instance.attrs.Records()) {
    if (!attr.window.IsVisible() || !attr.value || attr.value->empty()) continue;
    instance.bounds.Extend(
        PlacedTextBox(*attr.value, attr.window.anchor, attr.window.justification, instance.transform));
  }
  // A symbol that draws nothing and shows no attribute still takes up its origin, so its bounds
  // are not left empty.
  if (instance.bounds.IsEmpty()) instance.bounds.Extend(instance.transform.offset);
}

// Only the right and bottom edges affect the size. A blank sheet's box ends at (441, 346) once
// grown, so a smaller sheet becomes 444 by 348.
void ComputeSheetBounds(SchematicSheet& sheet) {
  const SheetBox box = ElementBounds(sheet);
  sheet.bounds = (box.IsEmpty() ? kBlankSheetBounds : box).Grown(1);
  GrowToHold(sheet.sheetWidth, sheet.bounds.right);
  GrowToHold(sheet.sheetHeight, sheet.bounds.bottom);
}

}  // namespace orvane
