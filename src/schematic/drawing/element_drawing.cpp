/*
 * Draws the elements of a sheet by turning their symbol coordinates into sheet coordinates and
 * handing lines, boxes and texts to a SheetPainter. The painter's ink is shared state that stays
 * as the last call left it, so each function sets its ink before it strokes, and the order of
 * calls decides both colour and what lies on top. DrawSymbolInstance combines the functions for
 * graphics, texts, pins and attributes under one placement. Sizes and marks follow the live
 * settings, read anew at each call.
 */
#include "schematic/drawing/element_drawing.h"

#include <algorithm>
#include <cmath>

#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/bounds.h"
#include "schematic/files/flag_geometry.h"
#include "schematic/files/instance.h"
#include "schematic/files/instance_results.h"
#include "schematic/files/net_names.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using enum SchematicColor;

constexpr Color kLogoRed{255, 0, 0};
constexpr Color kWarningYellow{255, 255, 0};

// Drawing and erasing a mark both take their size from here; if they differed,
// EraseUnconnectedMark would leave traces. A font size of 16 gives 2.
int MarkHalfSize() { return LiveSettings().schFontSize / 8; }
bool MarksUnconnected(Look look) { return look != Look::kPlaced || LiveSettings().markUnconnectedPins; }

// A turn or mirror can swap which corner is left or top, so the box is put in order again after
// both corners are placed.
SheetBox PlacedBox(const SchShape& shape, const Placement& placement) {
  return SheetBox::Spanning(placement.Apply(shape.p1), placement.Apply(shape.p2));
}

template <typename Shape, typename Draw>
void DrawShapes(SheetPainter& painter, const std::vector<Shape>& shapes, Draw draw) {
  // Empty at first, so that the first shape drawn sets the ink whatever its style. After that the
  // ink changes only when the style does, which means that the draw callback must leave the ink
  // alone.
  std::optional<ShapeStyle> style;
  for (const Shape& shape : shapes) {
    if (shape.state != 0) continue;
    if (style != shape.lineStyle) painter.UseInk(kComponentBody, Stroke::kNormal, shape.lineStyle);
    style = shape.lineStyle;
    draw(shape);
  }
}

void DrawAnchorMark(SheetPainter& painter, SheetPoint anchor) {
  if (LiveSettings().markTextAnchors) painter.DrawEllipse(SheetBox::Around(anchor, MarkHalfSize()));
}

// The maker's mark: two vanes, each the other turned by half a circle.
void DrawLogoGlyph(SheetPainter& painter, SheetPoint centre) {
  // The points of a vane are given relative to the centre; the second pass turns the same four
  // points by half a circle through the placement.
  const auto [width, height] = kLogoHalfSize;
  for (const Orientation turn : {Orientation::kR0, Orientation::kR180}) {
    const Placement half{turn, centre};
    const SheetPoint vane[] = {half.Apply({-width, 2}), half.Apply({-width / 4, -height}),
                               half.Apply({width / 2, -height}), half.Apply({-width / 8, -2})};
    painter.FillPolygon(vane, painter.IsMonochrome() ? kBlack : kLogoRed);
  }
}

// An exclamation mark in a yellow disc, amid the pins.
void DrawRemarkMarker(SheetPainter& painter, const SchSymbolInst& instance) {
  SheetPoint sum;
  int count = 0;
  // The average is taken in symbol coordinates and placed afterwards, so the marker keeps to the
  // same spot of the symbol in any orientation.
  ForEachPin(instance, [&](const SymbolPin& pin, std::size_t, SheetPoint) {
    if (!pin.IsConnectable()) return;
    sum = sum + pin.point;
    ++count;
  });
  // Without a connectable pin there is no centre to compute, and the division below would be by
  // zero; such an instance shows no marker.
  if (count == 0) return;
  const auto [x, y] = instance.transform.Apply({sum.x / count, sum.y / count});
  const SheetBox disc = SheetBox::Around({x, y}, 16);
  painter.FillEllipse(disc, painter.IsMonochrome() ? kWhite : kWarningYellow);
  painter.UseInk(kComponentBody);
  painter.DrawEllipse(disc);
  // With y downward, the dot lies below the centre, from y + 5 to y + 11, and the bar above it
  // ends at y + 2, which leaves a gap of 3 units.
  painter.FillEllipse({x - 3, y + 5, x + 3, y + 11}, kBlack);
  painter.FillRect({x - 3, y - 12, x + 3, y + 2}, kBlack);
}

void FillSubcircuitBody(SheetPainter& painter, const SchSymbolInst& instance) {
  const SymbolData& symbol = *instance.symbol;
  // Requires a symbol, since it is dereferenced above; DrawSymbolInstance has checked that by
  // then.
  if (symbol.rectangles.empty() || !IsPrefixNoCase("X", GetInstancePrefixAttr(instance))) return;
  if (HasExtension(symbol.path, kBinarySymbolExtension)) return;
  for (const SchShape& rectangle : symbol.rectangles) {
    painter.FillRect(PlacedBox(rectangle, instance.transform), painter.ColorOf(kComponentFill));
  }
}

// An arrow around the name: an input points at the flag's point, an output away from it.
void DrawPortOutline(SheetPainter& painter, const SchFlag& flag, Justification justification) {
  // The trailing space gives the outline some room beyond the end of the name.
  const SheetSize text = MeasureDrawnText(flag.name + ' ');
  const int tip = LiveSettings().schFontSize / 2;
  const int half = text.height / 2;
  // Distances run from the flag's point into the text. With a font size of 16 the tip is 8 long:
  // an output is flat at 0 and pointed at its width + 8, an input is pointed at 0 and flat at 8 +
  // its width. The remaining kinds are pointed at both ends.
  const int start = flag.ioKind == IoKind::kOut ? 0 : tip;
  const int end = start + text.width;
  const int farTip = flag.ioKind == IoKind::kIn ? end : end + tip;

  const bool liesAbove = justification == Justification::kLeftBottom;
  // JustificationStep gives no direction for kLeftBottom, which would collapse the outline into a
  // point. Such a name lies to the right and above, so the axis is set to the right and raised by
  // half the text height.
  const SheetPoint along = liesAbove ? SheetPoint{1, 0} : JustificationStep(justification);
  const SheetPoint origin = flag.point - SheetPoint{0, liesAbove ? half : 0};
  const auto at = [&](int distance, int across) {
    // For a step along x, the distance goes to x and the offset across to y; for a step along y
    // they change places. The sign of the step also flips the offset across, which does no harm as
    // the outline is symmetrical about its axis.
    return origin + SheetPoint{along.x * distance + along.y * across, along.y * distance + along.x * across};
  };
  const SheetPoint outline[] = {at(0, 0),      at(start, -half), at(end, -half), at(farTip, 0),
                                at(end, half), at(start, half),  at(0, 0)};
  painter.DrawPolyline(outline);
}

void DrawLabelName(SheetPainter& painter, std::string_view name, const LabelPlacement& placement) {
  // Callers draw outlines in another ink first, so the ink for the name is set here and remains in
  // force after the return.
  painter.UseInk(kFlagText, Stroke::kThin);
  painter.DrawSchText(placement.anchor, name, placement.justification);
}

}  // namespace

void DrawGraphics(SheetPainter& painter, const SchGraphics& graphics, const Placement& placement) {
  DrawShapes(painter, graphics.rectangles,
             [&](const SchShape& shape) { painter.DrawRect(PlacedBox(shape, placement)); });
  DrawShapes(painter, graphics.lines,
             [&](const SchShape& line) { painter.DrawLine(placement.Apply(line.p1), placement.Apply(line.p2)); });
  DrawShapes(painter, graphics.circles,
             [&](const SchShape& shape) { painter.DrawEllipse(PlacedBox(shape, placement)); });
  DrawShapes(painter, graphics.arcs, [&](const SchArc& arc) { painter.DrawArc(PlaceArc(arc, placement)); });
}

void DrawSymbolText(SheetPainter& painter, const SchText& text, const Placement& placement) {
  if (!IsShown(text.justification)) return;
  const SheetPoint anchor = placement.Apply(text.anchor);
  if (text.text == kMakerPartPrefix) return DrawLogoGlyph(painter, anchor);
  painter.UseInk(kComponentText, Stroke::kThin);
  painter.DrawSchText(anchor, text.text, OrientJustification(text.justification, placement.orientation));
}

void DrawSymbolPin(SheetPainter& painter, const SymbolPin& pin, bool markUnconnected, const Placement& placement) {
  const SheetPoint point = placement.Apply(pin.point);
  // Drawn before the test of the justification, so that a pin whose name is hidden still gets its
  // mark.
  if (markUnconnected) DrawUnconnectedMark(painter, point);
  if (pin.justification <= Justification::kNone) return;
  const Justification shown = OrientJustificationForWindow(pin.justification, placement.orientation);
  painter.UseInk(kComponentText, Stroke::kThin);
  // The offset follows the justification as shown, not as stored, so the name moves away from the
  // pin on the side where it appears after the turn.
  painter.DrawSchText(OffsetByJustification(point, pin.offset, shown), pin.pinName, shown);
}

void DrawAttributeText(SheetPainter& painter, std::string_view text, const AttrWindow& window,
                       const Placement& placement) {
  // AttributeTextBox in the hit test uses the same condition; the two must agree, or invisible
  // texts could be clicked.
  if (!IsNonCommentLine(text)) return;
  const SheetPoint anchor = placement.Apply(window.anchor);
  painter.UseInk(kComponentText, Stroke::kThin);
  DrawAnchorMark(painter, anchor);
  painter.DrawSchText(anchor, text, OrientJustification(window.justification, placement.orientation));
}

// A box that holds the place, with the name of the symbol and of the part, so that the part is not lost from sight.
void DrawMissingSymbol(SheetPainter& painter, const SchSymbolInst& instance) {
  const SheetBox box = MissingSymbolBox(instance);
  painter.UseInk(SchematicColor::kComponentBody, Stroke::kNormal, ShapeStyle::kDash);
  painter.DrawRect(box);
  painter.DrawLine({box.left, box.top}, {box.right, box.bottom});
  painter.DrawLine({box.left, box.bottom}, {box.right, box.top});
  painter.UseInk(SchematicColor::kComponentText, Stroke::kThin);
  for (const MissingSymbolLabel& label : MissingSymbolLabels(instance)) {
    painter.DrawSchText(label.anchor, label.text, label.justification);
  }
}

void DrawSymbolInstance(SheetPainter& painter, const SchSymbolInst& instance, Look look) {
  // Everything below dereferences the symbol, so an instance without one is finished here.
  if (!instance.symbol) return DrawMissingSymbol(painter, instance);
  const Placement& placement = instance.transform;
  // The fill comes first because outlines, pins and texts have to lie on top of it.
  if (look != Look::kInHand) FillSubcircuitBody(painter, instance);
  DrawGraphics(painter, *instance.symbol, placement);
  for (const SchText& text : instance.symbol->texts) DrawSymbolText(painter, text, placement);
  ForEachPin(instance, [&](const SymbolPin& pin, std::size_t index, SheetPoint) {
    // A pin that cannot be connected gets neither a name nor a mark.
    if (!pin.IsConnectable()) return;
    DrawSymbolPin(painter, pin, MarksUnconnected(look) && IsNoConnectNetName(instance.PinNet(index)), placement);
  });
  for (const SchAttr& attr : instance.attrs.Records()) {
    // Both parts are needed: movingAttribute counts only while the state has the bit
    // kAttributeOnly.
    const bool isBeingMoved = (instance.state & kAttributeOnly) && attr.id == instance.movingAttribute;
    if (!attr.window.IsVisible() || isBeingMoved) continue;
    DrawAttributeText(painter, GetInstanceAttrShownText(instance, attr.id), attr.window, placement);
  }
  // Comes last, so that the marker covers the symbol and its texts.
  if (look != Look::kInHand && instance.results && !instance.results->remarks.empty())
    DrawRemarkMarker(painter, instance);
}

void DrawHiddenAttributes(SheetPainter& painter, const SchSymbolInst& instance) {
  if (!instance.symbol || IsValue2SubcktInstance(instance)) return;
  const WellKnownAttrIds& ids = AttrIds();
  for (const SchAttr& attr : instance.attrs.Records()) {
    const int id = attr.id;
    // Visible attributes are already drawn by DrawSymbolInstance and would appear twice. The
    // listed ids are left out even when hidden.
    if (attr.window.IsVisible() || id == ids.prefix || id == ids.description || id == ids.type || id == ids.defSub)
      continue;
    if (id == ids.spiceModel && GetInstancePrefix(instance) == 'A') continue;
    DrawAttributeText(painter, GetInstanceAttrShownText(instance, id), attr.window, instance.transform);
  }
}

void DrawFlag(SheetPainter& painter, const SchFlag& flag, Look look) {
  // This ink serves the glyph strokes, the port outline and the box of a global net. Each of them
  // has to be drawn before DrawLabelName, which switches to the text ink.
  painter.UseInk(kGraphicFlag);
  if (const std::optional<FlagGlyph> glyph = FindFlagGlyph(flag)) {
    for (const std::vector<SheetPoint>& stroke : glyph->strokes) painter.DrawPolyline(stroke);
    if (glyph->name) DrawLabelName(painter, flag.name, *glyph->name);
  } else {
    const LabelPlacement placement = FlagLabelJustification(flag, flag.ioKind);
    if (flag.ioKind != IoKind::kNone) {
      DrawPortOutline(painter, flag, placement.justification);
    } else if (GlobalNetKind(flag.name) != kNotGlobalNet) {
      // Measured with a trailing space like the box in HitsLabelText, so that the frame and the
      // clickable area coincide.
      painter.DrawRect(TextLineBox(flag.name + ' ', flag.point, placement.justification));
    }
    DrawLabelName(painter, flag.name, placement);
  }
  if (flag.unattached && MarksUnconnected(look)) DrawUnconnectedMark(painter, flag.point);
}

void DrawDataFlag(SheetPainter& painter, const SchDataFlag& flag, Look look) {
  DrawLabelName(painter, ShownTextOf(flag), FlagLabelJustification(flag, IoKind::kNone));
  if (flag.unattached && MarksUnconnected(look)) DrawUnconnectedMark(painter, flag.point);
}

void DrawSheetText(SheetPainter& painter, const SchText& text) {
  painter.UseInk(text.isDirective ? kDirectiveText : kCommentText, Stroke::kThin);
  if (IsShown(text.justification)) DrawAnchorMark(painter, text.anchor);
  // Each line has an anchor of its own, so the text is drawn line by line with the justification
  // and font size of the whole.
  for (const PlacedTextLine& line : LayOutTextLines(text)) {
    painter.DrawSchText(line.anchor, line.text, text.justification, text.fontSize);
  }
}

void DrawWire(SheetPainter& painter, const SchWire& wire) {
  painter.UseInk(kWires, wire.isBus ? Stroke::kBus : Stroke::kNormal);
  painter.DrawLine(wire.p1, wire.p2);
}

void DrawBusTapGlyph(SheetPainter& painter, const SchBusTap& tap) {
  // The base stands across the tap. For p1 (0, 0) and p2 (16, 0) the arrowhead runs (0, 4), (16,
  // 0), (0, -4), with the tip at p2.
  const SheetPoint halfBase = tap.p1.y == tap.p2.y ? SheetPoint{0, 4} : SheetPoint{4, 0};
  const SheetPoint arrowhead[] = {tap.p1 + halfBase, tap.p2, tap.p1 - halfBase};
  painter.UseInk(kWires);
  painter.DrawPolyline(arrowhead);
  painter.UseInk(kWires, Stroke::kBus);
  // The base between the two outer points is drawn as a bus, so the arrowhead joins the bus it
  // taps.
  painter.DrawLine(arrowhead[0], arrowhead[2]);
}

void DrawJunction(SheetPainter& painter, SheetPoint point) {
  painter.FillDot(point, LiveSettings().penWidth == 1 ? 4 : 6, painter.ColorOf(kJunctions));
}

void DrawUnconnectedMark(SheetPainter& painter, SheetPoint point) {
  painter.UseInk(kUnconnectedPin);
  painter.DrawRect(SheetBox::Around(point, MarkHalfSize()));
}

void EraseUnconnectedMark(SheetPainter& painter, const SchematicSheet& sheet, SheetPoint point) {
  const auto isMarkedAt = [point](const auto& flag) { return flag.unattached && flag.point == point; };
  // Looks for a real mark first, because painting in the background colour would otherwise damage
  // whatever else is drawn around the point.
  bool isMarked = std::ranges::any_of(sheet.flags, isMarkedAt) || std::ranges::any_of(sheet.dataFlags, isMarkedAt);
  for (const SchSymbolInst& instance : sheet.instances) {
    ForEachPin(instance, [&](const SymbolPin& pin, std::size_t index, SheetPoint at) {
      isMarked = isMarked || (at == point && pin.IsConnectable() && IsNoConnectNetName(instance.PinNet(index)));
    });
  }
  if (!isMarked) return;
  painter.UseInk(kBackground);
  painter.DrawRect(SheetBox::Around(point, MarkHalfSize()));
}

void DrawGridDots(SheetPainter& painter) {
  constexpr double kLeastPixelsApart = 10;
  const SheetMapping& mapping = painter.Mapping();
  // Rounds the spacing up to whole grid steps. At a scale of 0.25 one step of 16 units covers 4
  // pixels, 10 / 4 rounds up to 3, and the dots stand 48 units or 12 pixels apart. At scale 1 a
  // single step is enough.
  const int spacing = kSheetGrid * static_cast<int>(std::ceil(kLeastPixelsApart / (kSheetGrid * mapping.scale)));
  const SheetBox& box = painter.VisibleBox();
  std::vector<PixelPoint> dots;
  // Starts at a multiple of the spacing instead of the edge of the view, so the dots stay in place
  // on the sheet while it scrolls. With a spacing of 48, a top of 50 starts at 48 and a top of -50
  // at -48.
  for (int y = box.top / spacing * spacing; y <= box.bottom; y += spacing) {
    for (int x = box.left / spacing * spacing; x <= box.right; x += spacing) dots.push_back(mapping.ToPixel({x, y}));
  }
  painter.GetCanvas().DrawDots(dots, painter.ColorOf(kGrid));
}

}  // namespace orvane
