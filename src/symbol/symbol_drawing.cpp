/*
 * Paints a symbol under edit in two layers: DrawEditedSymbol shows what is at rest, and
 * DrawCarried shows the held elements over it. The two meet through the `state` of elements: held
 * originals are marked in a copy of the symbol, and the loops here pass over whatever has a state
 * other than 0. The symbol itself is not changed by drawing. DrawCarried expects elements that
 * CarriedAt has already placed. Attribute windows show the text of AttrWindowText, both when drawn
 * and when SymbolFitBox measures them.
 */
#include "symbol/symbol_drawing.h"

#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/drawing/element_drawing.h"
#include "schematic/files/bounds.h"
#include "schematic/files/symbol_library.h"

namespace orvane {
namespace {

using enum SchematicColor;

constexpr Color kAnchorRed{255, 0, 0};
constexpr int kFitMinimum = 80;
constexpr double kFitShare = 0.85;  // Of the window that the symbol takes.
// In sheet units. With pins 16 units apart on their grid, squares that reach 4 units each way
// leave a gap of 8 between neighbours.
constexpr int kPinHalfSide = 4;
constexpr int kOriginHalfSide = 8;

// The attributes as the editor shows them: every window with the text of AttrWindowText.
AttrList ShownAttributes(const SymbolData& symbol) {
  AttrList shown;
  for (const SchAttr& attr : symbol.attrs.Records()) {
    shown.SetWindow(attr.id, attr.window);
    // Written to a separate list because the text can be a bracketed name in place of an empty
    // value, which must not get into the symbol's own attributes.
    shown.SetValue(attr.id, AttrWindowText(symbol, attr.id));
  }
  return shown;
}

// Marks the originals of held elements. A held copy has no index and hides nothing, so the element
// it was copied from stays in view; an index past the end is ignored.
template <class T>
void HideHeld(std::vector<T>& elements, const std::vector<Held<T>>& held) {
  for (const Held<T>& item : held) {
    if (item.index && *item.index < elements.size()) elements[*item.index].state = kSelected;
  }
}

// Marks elements instead of erasing them, since erasing would shift the places that the other held
// indices refer to. Windows have no state, so they are hidden through their justification and keep
// their anchor.
SymbolData WithCarriedHidden(const SymbolData& symbol, const CarriedSet& carried) {
  SymbolData shown = symbol;
  HideHeld(shown.lines, carried.lines);
  HideHeld(shown.lines, carried.stretchLines);
  HideHeld(shown.rectangles, carried.rectangles);
  HideHeld(shown.rectangles, carried.stretchRectangles);
  HideHeld(shown.circles, carried.circles);
  HideHeld(shown.circles, carried.stretchCircles);
  HideHeld(shown.arcs, carried.arcs);
  HideHeld(shown.arcs, carried.stretchArcs);
  HideHeld(shown.texts, carried.texts);
  HideHeld(shown.pins, carried.pins);
  for (const HeldWindow& held : carried.windows) {
    if (const AttrWindow* window = shown.attrs.FindWindow(held.id))
      shown.attrs.SetWindow(held.id, {window->anchor, Justification::kInvisible});
  }
  return shown;
}

// Both conditions must hold: the prefix passes the X test, in either case, and the path does not
// have the binary symbol extension. AttrWindowText uses the same test to show "U" for such
// symbols.
bool FillsRectangles(const SymbolData& symbol) {
  return IsPrefixNoCase("X", symbol.attrs.Value(AttrIds().prefix)) &&
         !HasExtension(symbol.path, kBinarySymbolExtension);
}

void DrawPinSquare(SheetPainter& painter, const SymbolPin& pin) {
  painter.UseInk(kUnconnectedPin);
  painter.DrawRect(SheetBox::Around(pin.point, kPinHalfSide));
  // The dot goes straight to the canvas, past the painter, so the square has to be sent out first
  // for the white centre to end up on top.
  painter.Flush();
  painter.GetCanvas().DrawDots(std::vector{painter.Mapping().ToPixel(pin.point)}, kWhite);
}

// The points that a user grabs.
template <class Mark>
void ForEachAnchor(const SymbolData& symbol, Mark mark) {
  // Pins are not visited here; DrawCarried marks its own. Elements with a state are skipped, so
  // the original of a carried shape gets no mark at the place it is leaving.
  for (const auto* shapes : {&symbol.lines, &symbol.rectangles, &symbol.circles}) {
    for (const SchShape& shape : *shapes) {
      if (shape.state != 0) continue;
      mark(shape.p1);
      mark(shape.p2);
    }
  }
  for (const SchArc& arc : symbol.arcs) {
    if (arc.state != 0) continue;
    for (const SheetPoint point : {arc.p1, arc.p2, arc.start, arc.end}) mark(point);
  }
  for (const SchText& text : symbol.texts) {
    if (text.state == 0) mark(text.anchor);
  }
  for (const SchAttr& attr : symbol.attrs.Records()) {
    if (attr.window.IsVisible()) mark(attr.window.anchor);
  }
}

void DrawPlainSymbol(SheetPainter& painter, const SymbolData& symbol) {
  // Fills come first because they would cover any text, line or pin that was drawn before them.
  if (FillsRectangles(symbol)) {
    for (const SchShape& rectangle : symbol.rectangles) {
      if (rectangle.state == 0)
        painter.FillRect(SheetBox::Spanning(rectangle.p1, rectangle.p2), painter.ColorOf(kComponentFill));
    }
  }
  const AttrList shown = ShownAttributes(symbol);
  for (const SchAttr& attr : shown.Records()) {
    if (attr.window.IsVisible()) DrawAttributeText(painter, attr.value.value_or(""), attr.window);
  }
  DrawGraphics(painter, symbol);
  for (const SchText& text : symbol.texts) {
    if (text.state == 0) DrawSymbolText(painter, text);
  }
  for (const SymbolPin& pin : symbol.pins) {
    if (pin.state != 0) continue;
    DrawPinSquare(painter, pin);
    DrawSymbolPin(painter, pin, false);
  }
}

}  // namespace

// Returns the setting itself, so a caller changes it by assigning to the result. It starts as
// shown.
bool& ShowSymbolAnchorPoints() {
  static bool shown = true;
  return shown;
}

SheetBox SymbolFitBox(const SymbolData& symbol) {
  // The bounds are computed for instances, so the symbol is wrapped in a temporary one, which only
  // points to it. It is given the shown texts so that a bracketed name counts towards the size
  // too.
  SchSymbolInst instance;
  instance.symbol = &symbol;
  instance.attrs = ShownAttributes(symbol);
  ComputeInstanceBounds(instance);
  SheetBox box = instance.bounds;
  // Keeps a symbol with little or nothing in it from giving a tiny box, and so an extreme zoom.
  box.Extend(SheetBox::Around({}, kFitMinimum));
  // Grown so that the symbol takes its share of the window that shows the box.
  const double grow = (1 / kFitShare - 1) / 2;
  // The growth is about 0.088 of the size on each side. A width of 200 gains 17 left and right
  // after truncation, giving 234, of which 200 is about 85 percent.
  return {box.left - static_cast<int>(box.Width() * grow), box.top - static_cast<int>(box.Height() * grow),
          box.right + static_cast<int>(box.Width() * grow), box.bottom + static_cast<int>(box.Height() * grow)};
}

void DrawEditedSymbol(SheetPainter& painter, const SymbolData& symbol, const CarriedSet* carried) {
  // The anchor marks below also use this copy, so they leave out carried elements just as the
  // drawing does.
  const SymbolData shown = carried ? WithCarriedHidden(symbol, *carried) : symbol;
  DrawPlainSymbol(painter, shown);
  if (ShowSymbolAnchorPoints())
    ForEachAnchor(shown, [&](SheetPoint point) { DrawAnchorMarker(painter, point, kAnchorRed); });
}

void DrawCarried(SheetPainter& painter, const SymbolData& symbol, const CarriedSet& placed) {
  // Has no attributes, so ForEachAnchor finds no windows in it; the held windows are drawn from
  // `placed` below. Whole and stretched shapes share its vectors, since by now they differ in
  // nothing that drawing needs.
  SymbolData drawn{.symbolType = symbol.symbolType, .path = symbol.path};
  for (const auto& [from, to] : {std::pair{&placed.lines, &drawn.lines},
                                 {&placed.stretchLines, &drawn.lines},
                                 {&placed.rectangles, &drawn.rectangles},
                                 {&placed.stretchRectangles, &drawn.rectangles},
                                 {&placed.circles, &drawn.circles},
                                 {&placed.stretchCircles, &drawn.circles}}) {
    for (const Held<SchShape>& held : *from) to->push_back(held.element);
  }
  for (const auto* arcs : {&placed.arcs, &placed.stretchArcs}) {
    for (const Held<SchArc>& held : *arcs) drawn.arcs.push_back(held.element);
  }
  for (const Held<SchText>& held : placed.texts) drawn.texts.push_back(held.element);
  for (const Held<SymbolPin>& held : placed.pins) drawn.pins.push_back(held.element);
  // The windows show the symbol's texts.
  for (const HeldWindow& held : placed.windows) {
    if (!held.window.IsVisible()) continue;
    DrawAttributeText(painter, AttrWindowText(symbol, held.id), held.window);
    DrawAnchorMarker(painter, held.window.anchor, kAnchorRed);
    DrawAnchorMarker(painter, held.window.anchor, kBlack);
  }
  for (SymbolPin& pin : drawn.pins) pin.state = 0;
  DrawGraphics(painter, drawn);
  for (const SchText& text : drawn.texts) DrawSymbolText(painter, text);
  for (const SymbolPin& pin : drawn.pins) {
    DrawPinSquare(painter, pin);
    DrawSymbolPin(painter, pin, false);
    DrawAnchorMarker(painter, pin.point, kBlack);
  }
  // Drawn last to lie over the shapes, and whether or not ShowSymbolAnchorPoints is set.
  ForEachAnchor(drawn, [&](SheetPoint point) { DrawAnchorMarker(painter, point, kBlack); });
}

void DrawAnchorMarker(SheetPainter& painter, SheetPoint point, Color color) {
  constexpr double kRadius = 2;
  painter.Flush();
  Canvas& canvas = painter.GetCanvas();
  const CanvasPoint centre = painter.Mapping().ToCanvas(point.x, point.y);
  // Two sheet units, but never below 2 on the canvas: a scale of 3 gives 6, while a scale of 0.5
  // would give 1 and is held at 2, so the mark stays visible when zoomed out.
  const double radius = std::max(kRadius * painter.Mapping().scale, 2.0);
  canvas.SetPen({painter.IsMonochrome() ? kBlack : color, 2});
  canvas.DrawEllipse({centre.x - radius, centre.y - radius}, {centre.x + radius, centre.y + radius});
}

void DrawOriginMarker(SheetPainter& painter) {
  painter.UseInk(kComponentBody, Stroke::kThin);
  painter.DrawLine({-kOriginHalfSide, 0}, {kOriginHalfSide, 0});
  painter.DrawLine({0, -kOriginHalfSide}, {0, kOriginHalfSide});
  // The ring has half the reach of the cross, 4 units against 8, so the arms stick out of it.
  painter.DrawEllipse(SheetBox::Around({}, kOriginHalfSide / 2));
}

}  // namespace orvane
