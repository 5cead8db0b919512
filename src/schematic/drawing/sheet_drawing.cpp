/*
 * Walks a sheet kind by kind and hands each element that is in place and may be in view to the
 * drawing function for its kind, with the highlight set beforehand. Strokes wait in the painter,
 * so every layer ends with a flush that keeps the next layer on top. The same element functions
 * draw the group in the editor's hand and the preview of a single symbol.
 */
#include "schematic/drawing/sheet_drawing.h"

#include <algorithm>

#include "foundation/text.h"
#include "schematic/files/instance.h"
#include "schematic/files/symbol_cache.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Text and word must both pass through here before they are compared: "10µF" and "10UF" then both
// read "10uf".
std::string Folded(std::string_view text) { return ReplaceAll(NormalizeMicroSign(ToLower(text)), kMicroSign, "u"); }

bool ContainsWordFolded(std::string_view text, const std::string& foldedWord) {
  const std::string folded = Folded(text);
  const auto isDelimiter = [&](std::size_t at) {
    return at >= folded.size() || std::string_view(" ={}(),;/\\*+-|&^<>\"").find(folded[at]) != kNotFound;
  };
  for (std::size_t at = folded.find(foldedWord); at != kNotFound; at = folded.find(foldedWord, at + 1)) {
    const std::size_t end = at + foldedWord.size();
    // "r1" is found in "{r1*2}" but not in "r10", where a digit follows. The tests at `at` and
    // `end - 1` look at the word's own first and last characters, so a word such as "{r1}" needs
    // no further delimiter around it. The end of the text counts as a delimiter.
    if ((at == 0 || isDelimiter(at - 1) || isDelimiter(at)) && (isDelimiter(end) || isDelimiter(end - 1))) return true;
  }
  return false;
}

class SheetDrawer {
 public:
  SheetDrawer(SheetPainter& painter, const SchematicSheet& sheet, const SheetDrawOptions& options)
      : painter_(painter), sheet_(sheet), options_(options) {}

  // Each kind covers those before it.
  void Draw() {
    DrawGraphics(painter_, sheet_);
    DrawLayer(sheet_.instances);
    DrawLayer(sheet_.flags);
    DrawLayer(sheet_.texts);
    DrawLayer(sheet_.busTaps);
    DrawLayer(sheet_.wires);
    DrawLayer(sheet_.dataFlags);
    DrawLayer(sheet_.junctions);
  }

 private:
  template <typename Element>
  void DrawLayer(const std::vector<Element>& elements) {
    for (const Element& element : elements) {
      // An instance of which only an attribute moves stays where it is, so it is drawn here
      // although its state is not 0.
      const bool isInPlace = element.state == 0 || (element.state & kAttributeOnly);
      if (!isInPlace || !painter_.MayShow(BoundsOf(element))) continue;
      painter_.SetHighlighted(IsHighlighted(element));
      DrawElement(element);
    }
    // Each batch of strokes holds its own pen, so ending the highlight before the flush does not
    // recolour what is waiting.
    painter_.SetHighlighted(false);
    painter_.Flush();
  }

  // Quick and generous: the exact bounds of a label would cost more than drawing it.
  static SheetBox LabelReach(const SchLabel& label, std::string_view text) {
    // At a font size of 16, a name of three characters reaches 64 units from the point, whichever
    // way the label is turned. The extra character leaves some reach to a flag without a name.
    return SheetBox::Around(label.point, LiveSettings().schFontSize * (static_cast<int>(text.size()) + 1));
  }
  static SheetBox BoundsOf(const SchSymbolInst& instance) {
    // MayShow refuses an empty box, which is how a hidden title block is skipped.
    return IsHiddenTitleBlock(instance) ? SheetBox() : instance.bounds;
  }
  static SheetBox BoundsOf(const SchFlag& flag) { return LabelReach(flag, flag.name); }
  static SheetBox BoundsOf(const SchDataFlag& flag) { return LabelReach(flag, ShownTextOf(flag)); }
  static SheetBox BoundsOf(const SchText& text) { return TextBounds(text); }
  static SheetBox BoundsOf(const SchWire& wire) { return SheetBox::Spanning(wire.p1, wire.p2); }
  static SheetBox BoundsOf(const SchBusTap& tap) { return SheetBox::Spanning(tap.p1, tap.p2); }
  static SheetBox BoundsOf(const SchJunction& junction) { return SheetBox::Around(junction.point, kSheetGrid / 2); }

  bool IsHighlightedNet(std::string_view net) const {
    // Calling an empty std::function throws, so the callback is tested first.
    return options_.isNetHighlighted && options_.isNetHighlighted(net);
  }
  bool IsHighlightedLabel(std::string_view name) const {
    // Without the first test, a label with no name would equal an empty highlightName and light up
    // when nothing is to be highlighted.
    return !name.empty() && (EqualsNoCase(name, options_.highlightName) || IsHighlightedNet(name));
  }
  bool IsHighlighted(const SchSymbolInst& instance) const {
    return InstanceMentions(instance, options_.highlightName) ||
           (options_.isPartHighlighted && options_.isPartHighlighted(GetInstName(instance)));
  }
  bool IsHighlighted(const SchFlag& flag) const { return IsHighlightedLabel(flag.name); }
  bool IsHighlighted(const SchDataFlag& flag) const { return IsHighlightedLabel(flag.netText); }
  bool IsHighlighted(const SchText& text) const { return ContainsNoCase(text.text, options_.highlightName); }
  bool IsHighlighted(const SchWire& wire) const { return IsHighlightedNet(wire.net); }
  bool IsHighlighted(const SchBusTap&) const { return false; }
  bool IsHighlighted(const SchJunction&) const { return false; }

  void DrawElement(const SchSymbolInst& instance) {
    constexpr double kLeastDetailedSize = 10;  // Pixels.
    const SheetBox& body = instance.bodyBounds;
    // On the screen, a body under ten pixels in its longer side becomes a single stroke. One with
    // an empty body box gives no size to judge by and is drawn in full, as is everything on a
    // printer.
    if (body.IsEmpty() || !painter_.IsSmallerThan(std::max(body.Width(), body.Height()), kLeastDetailedSize)) {
      return DrawSymbolInstance(painter_, instance);
    }
    painter_.UseInk(SchematicColor::kComponentBody);
    painter_.DrawAsStroke(body);
  }
  void DrawElement(const SchFlag& flag) { DrawFlag(painter_, flag); }
  void DrawElement(const SchText& text) { DrawSheetText(painter_, text); }
  void DrawElement(const SchWire& wire) { DrawWire(painter_, wire); }
  void DrawElement(const SchBusTap& tap) { DrawBusTapGlyph(painter_, tap); }
  void DrawElement(const SchJunction& junction) { DrawJunction(painter_, junction.point); }
  void DrawElement(const SchDataFlag& flag) {
    if (!options_.hideDataFlags) {
      DrawDataFlag(painter_, flag);
    } else if (LiveSettings().markUnconnectedPins) {
      DrawUnconnectedMark(painter_, flag.point);
    }
  }

  // All three are references, so a drawer must not outlive the call that made it.
  SheetPainter& painter_;
  const SchematicSheet& sheet_;
  const SheetDrawOptions& options_;
};

}  // namespace

void DrawSheet(SheetPainter& painter, const SchematicSheet& sheet, const SheetDrawOptions& options) {
  SheetDrawer(painter, sheet, options).Draw();
}

void DrawElementsInHand(SheetPainter& painter, const SchematicSheet& group) {
  // Copies the graphics alone, so that the states can be cleared below while the caller's group
  // keeps its own.
  SchGraphics graphics = group;
  for (auto* shapes : {&graphics.lines, &graphics.rectangles, &graphics.circles}) {
    for (SchShape& shape : *shapes) shape.state = 0;
  }
  for (SchArc& arc : graphics.arcs) arc.state = 0;
  DrawGraphics(painter, graphics);
  for (const SchSymbolInst& instance : group.instances) {
    if (!(instance.state & kAttributeOnly)) {
      DrawSymbolInstance(painter, instance, Look::kInHand);
    } else if (const SchAttr* attr = instance.attrs.Find(instance.movingAttribute)) {
      DrawAttributeText(painter, GetInstanceAttrShownText(instance, attr->id), attr->window, instance.transform);
    }
  }
  for (const SchFlag& flag : group.flags) DrawFlag(painter, flag, Look::kInHand);
  for (const SchText& text : group.texts) DrawSheetText(painter, text);
  for (const SchBusTap& tap : group.busTaps) DrawBusTapGlyph(painter, tap);
  for (const SchWire& wire : group.wires) DrawWire(painter, wire);
  for (const SchDataFlag& flag : group.dataFlags) DrawDataFlag(painter, flag, Look::kInHand);
}

void DrawSymbolPreview(Canvas& canvas, const SymbolData& symbol) {
  SchSymbolInst instance;
  BindInstance(instance, symbol);
  // The bounds must be known before the painter is made, because its mapping is fitted to them.
  // One grid step is added around them as a margin.
  ComputeInstanceBounds(instance);
  SheetPainter painter(canvas, FitSheetBox(instance.bounds.Grown(kSheetGrid), canvas.Bounds(), kMostScreenScale));
  painter.FillBackground();
  DrawSymbolInstance(painter, instance, Look::kPreview);
}

bool InstanceMentions(const SchSymbolInst& instance, std::string_view word) {
  // An empty word would otherwise be found in every value.
  if (word.empty()) return false;
  const std::string folded = Folded(word);
  return std::ranges::any_of(instance.attrs.Records(), [&](const SchAttr& attr) {
    // A search for a part or net called "a" would otherwise match any description with the article
    // in it, such as "A fast diode". The other attributes are still searched for it.
    const bool isArticleInProse = folded == "a" && attr.id == AttrIds().description;
    return attr.value && !isArticleInProse && ContainsWordFolded(*attr.value, folded);
  });
}

}  // namespace orvane
