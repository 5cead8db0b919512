/*
 * Finds what lies under a point of the sheet, or which shape of a symbol is nearest to it.
 * HitTester tries the kinds of element in a fixed order and stops at the first that answers,
 * whereas FindNearest compares distances among the shapes of one kind. Cheap box checks come
 * before font measurement and curve sampling. Distances are squared throughout, so a reach has to
 * be squared before it is compared. The text boxes are built from the same layout functions as the
 * drawing, which keeps clicks in line with what is seen.
 */
#include "schematic/drawing/hit_test.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "foundation/text.h"
#include "schematic/drawing/schematic_style.h"
#include "schematic/files/bounds.h"
#include "schematic/files/flag_geometry.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

constexpr int kPinReach = 8;
constexpr int kWireReach = 8;
constexpr int kBoundsMargin = 4;
// FindNearest compares with less-than, so a shape exactly 3 units away is missed, while HitWire
// accepts a wire at exactly kWireReach.
constexpr double kShapeReach = 3;      // Not included.
constexpr double kRectangleReach = 4;  // Likewise.
constexpr int kCurveSegments = 256;
constexpr double kFarAway = std::numeric_limits<double>::infinity();

// Contains counts the edges, so shrinking by one unit leaves them out: a box from 10 to 20 accepts
// 11 to 19.
bool IsStrictlyInside(const SheetBox& box, SheetPoint point) { return box.Grown(-1).Contains(point); }

// Measuring with the font is slow, so only what may be near is measured.
bool MayReach(const SheetBox& estimate, SheetPoint point) {
  // Half the longer side is allowed for error on every side: an estimate of 100 by 20 accepts
  // points up to 50 units outside it. A text that really reached further would not be found.
  return !estimate.IsEmpty() && estimate.Grown(std::max(estimate.Width(), estimate.Height()) / 2).Contains(point);
}

double SquaredDistance(SheetPoint point, ArcPoint from, ArcPoint to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double lengthSq = dx * dx + dy * dy;
  // The position along the segment, from 0 at its start to 1 at its end. Clamping makes a point
  // beyond an end measure to that end, and a segment without length counts as a single point
  // instead of dividing by zero.
  const double along =
      lengthSq == 0 ? 0 : std::clamp(((point.x - from.x) * dx + (point.y - from.y) * dy) / lengthSq, 0.0, 1.0);
  // Rounded to keep equal distances equal, whatever the lengths of the segments.
  const double offX = std::round((from.x + along * dx - point.x) * 1024) / 1024;
  const double offY = std::round((from.y + along * dy - point.y) * 1024) / 1024;
  return offX * offX + offY * offY;
}

double DistanceSqToArc(SheetPoint point, const SchArc& arc) {
  double nearest = kFarAway;
  // Saves sampling the curve for distant points. It also sets a limit: more than kBoundsMargin
  // outside the box, the arc counts as infinitely far, whatever reach the caller asked for.
  if (!SheetBox::Spanning(arc.p1, arc.p2).Grown(kBoundsMargin).Contains(point)) return nearest;
  const std::vector<ArcPoint> points = SampleArc(arc, kCurveSegments);
  // The curve is measured as a chain of short straight segments, so the loop starts at the second
  // sample.
  for (std::size_t i = 1; i < points.size(); ++i)
    nearest = std::min(nearest, SquaredDistance(point, points[i - 1], points[i]));
  return nearest;
}

double DistanceSqToRectangle(SheetPoint point, const SchShape& rectangle) {
  double nearest = kFarAway;
  // These are the two corners that are not stored. From each of them one side runs to p1 and one
  // to p2, which makes four: for (0, 0) and (10, 6) they start at (0, 6) and (10, 0). The inside
  // does not count as near.
  for (const SheetPoint corner : {SheetPoint{rectangle.p1.x, rectangle.p2.y}, {rectangle.p2.x, rectangle.p1.y}}) {
    nearest = std::min(
        {nearest, DistanceSqToSegment(point, corner, rectangle.p1), DistanceSqToSegment(point, corner, rectangle.p2)});
  }
  return nearest;
}

template <typename Shape, typename Distance>
std::optional<GraphicHit> FindNearest(GraphicKind kind, const std::vector<Shape>& shapes, double reach,
                                      Distance distanceSq) {
  std::optional<GraphicHit> hit;
  // Starting at the squared reach makes one comparison serve both as the limit and as the search.
  // With a reach of 3, a squared distance of 9 is refused. Of equally near shapes the first one
  // stays.
  double nearest = reach * reach;
  for (std::size_t i = 0; i < shapes.size(); ++i) {
    const double distance = distanceSq(shapes[i]);
    if (distance < nearest) hit = {kind, i};
    nearest = std::min(nearest, distance);
  }
  return hit;
}

bool HitsLabelText(const LabelPlacement& placement, std::string_view text, SheetPoint point) {
  // The second box is measured with the font, and is only computed when the estimate lets the
  // point through.
  return MayReach(EstimateTextBox(text, placement.anchor, placement.justification), point) &&
         TextLineBox(std::string(text) + ' ', placement.anchor, placement.justification).Contains(point);
}

bool HitsFlag(const SchFlag& flag, SheetPoint point) {
  const std::optional<FlagGlyph> glyph = FindFlagGlyph(flag);
  if (!glyph) return HitsLabelText(FlagLabelJustification(flag, flag.ioKind), flag.name, point);
  const SheetBox strokes = glyph->StrokeBounds();
  // A bar has no height, so without growing its box only points exactly on the line would hit it.
  const bool isBar = strokes.Height() == 0;
  return strokes.Grown(isBar ? FlagGlyphSize() / 2 : 0).Contains(point) ||
         (glyph->name && HitsLabelText(*glyph->name, flag.name, point));
}

bool HitsBusTap(const SchBusTap& tap, SheetPoint point) {
  // The width of 2 to each side keeps the box from vanishing when IsStrictlyInside shrinks it. For
  // p1 (0, 0) and p2 (16, 0) it accepts x from 1 to 15 and y from -1 to 1.
  const SheetPoint across = tap.p1.y == tap.p2.y ? SheetPoint{0, 2} : SheetPoint{2, 0};
  SheetBox box = SheetBox::Spanning(tap.p1 - across, tap.p1 + across);
  box.Extend(tap.p2);
  return IsStrictlyInside(box, point);
}

bool HitsText(const SchText& text, SheetPoint point) {
  // Each line is tested by itself, so the empty space beside a short line does not hit the text.
  return MayReach(TextBounds(text), point) &&
         std::ranges::any_of(LayOutTextLines(text), [&](const PlacedTextLine& line) {
           return IsStrictlyInside(TextLineBox(line.text, line.anchor, text.justification, text.fontSize), point);
         });
}

// Lives for one query: it keeps a reference to the sheet, which must outlast it, and changes
// nothing.
class HitTester {
 public:
  HitTester(const SchematicSheet& sheet, SheetPoint point, PinHits pins) : sheet_(sheet), point_(point), pins_(pins) {}

  SheetHit Test() const {
    // The order is the priority where elements overlap. A pin goes before the wire that ends on
    // it, and a wire before the body of an instance that it crosses. Moving an entry changes what
    // a click selects.
    for (const auto test :
         {&HitTester::HitAttributeText, &HitTester::HitDataFlag, &HitTester::HitFlag, &HitTester::HitBusTap,
          &HitTester::HitInstancePin, &HitTester::HitWire, &HitTester::HitInstanceBody, &HitTester::HitSheetText}) {
      if (SheetHit hit = (this->*test)()) return hit;
    }
    return {};
  }

 private:
  template <typename Element, typename Test, typename Name>
  static SheetHit FirstHit(HitKind kind, const std::vector<Element>& elements, Test test, Name name) {
    const auto found = std::ranges::find_if(elements, test);
    if (found == elements.end()) return {};
    // The name may be given as a member pointer, a function or a lambda, which std::invoke treats
    // alike. It is copied into the hit, so it does not depend on the element afterwards.
    return {kind, static_cast<std::size_t>(found - elements.begin()), std::string(std::invoke(name, *found))};
  }

  SheetHit HitAttributeText() const {
    for (std::size_t i = 0; i < sheet_.instances.size(); ++i) {
      const SchSymbolInst& instance = sheet_.instances[i];
      if (!MayReach(instance.bounds, point_) || IsHiddenTitleBlock(instance)) continue;
      for (const SchAttr& attr : instance.attrs.Records()) {
        const std::optional<SheetBox> box = AttributeTextBox(instance, attr);
        // Returns the stored value, which may differ from the text shown on the sheet; an
        // attribute without a value gives an empty name.
        if (box && IsStrictlyInside(*box, point_)) return {HitKind::kAttribute, i, attr.value.value_or(""), attr.id};
      }
    }
    return {};
  }

  SheetHit HitDataFlag() const {
    const auto hits = [&](const SchDataFlag& flag) {
      return HitsLabelText(FlagLabelJustification(flag, IoKind::kNone), ShownTextOf(flag), point_);
    };
    return FirstHit(HitKind::kDataFlag, sheet_.dataFlags, hits, ShownTextOf);
  }

  SheetHit HitFlag() const {
    return FirstHit(
        HitKind::kFlag, sheet_.flags, [&](const SchFlag& flag) { return HitsFlag(flag, point_); }, &SchFlag::name);
  }

  SheetHit HitBusTap() const {
    const auto hits = [&](const SchBusTap& tap) { return HitsBusTap(tap, point_); };
    return FirstHit(HitKind::kBusTap, sheet_.busTaps, hits, [](const SchBusTap&) { return ""; });
  }

  SheetHit HitSheetText() const {
    return FirstHit(
        HitKind::kText, sheet_.texts, [&](const SchText& text) { return HitsText(text, point_); }, &SchText::text);
  }

  std::optional<std::size_t> PinUnderPoint(const SchSymbolInst& instance) const {
    std::optional<std::size_t> found;
    if (!instance.bounds.Grown(kBoundsMargin).Contains(point_)) return found;
    ForEachPin(instance, [&](const SymbolPin& pin, std::size_t index, SheetPoint at) {
      // Where the reaches of two pins overlap, the first one visited wins, not the nearest. The
      // reach is a square of 8 units to each side.
      if (!found && pin.IsConnectable() && SheetBox::Around(at, kPinReach).Contains(point_)) found = index;
    });
    return found;
  }

  bool PinStandsForNet(const SchSymbolInst& instance) const {
    // The other two modes decide for every part alike; only kNetOfSimpleParts looks at the prefix
    // and at the number of pins.
    if (pins_ != PinHits::kNetOfSimpleParts) return pins_ == PinHits::kNet;
    const char letter = GetInstancePrefix(instance);
    return GetInstanceSymbolPinCount(instance) == 2 && letter != 'X' && letter != kNoSpiceLetter;
  }

  SheetHit HitInstancePin() const {
    const auto hasPinHere = [&](const SchSymbolInst& instance) { return PinUnderPoint(instance).has_value(); };
    SheetHit hit = FirstHit(HitKind::kInstance, sheet_.instances, hasPinHere, GetInstName);
    if (!hit) return hit;
    const SchSymbolInst& instance = sheet_.instances[hit.index];
    // FirstHit reports the instance but not the pin, so the pin is looked up again. It is sure to
    // be found, since the same test chose the instance, and may be dereferenced below.
    hit.pin = PinUnderPoint(instance);
    // A pin with an empty net name stays a hit on the instance, with the pin filled in.
    if (PinStandsForNet(instance) && !instance.PinNet(*hit.pin).empty()) {
      hit.kind = HitKind::kPinNet;
      hit.name = instance.PinNet(*hit.pin);
    }
    return hit;
  }

  // Of two wires that are equally near, the one that is not ground is more likely meant.
  SheetHit HitWire() const {
    SheetHit hit;
    double nearest = kFarAway;
    for (std::size_t i = 0; i < sheet_.wires.size(); ++i) {
      const SchWire& wire = sheet_.wires[i];
      if (!SheetBox::Spanning(wire.p1, wire.p2).Grown(kWireReach).Contains(point_)) continue;
      const double distance = DistanceSqToSegment(point_, wire.p1, wire.p2);
      // Passes wires within the reach that are at least as near as the best so far. Hence the
      // assignment to nearest at the end of the loop can never increase it.
      if (distance > std::min<double>(nearest, kWireReach * kWireReach)) continue;
      // A nearer wire replaces the whole hit, including a mark of ambiguity from an earlier tie.
      // If two wires with different nets, neither of them ground, are both 5 units away, the first
      // is kept and marked; a third at 4 units then starts afresh.
      if (distance < nearest || (IsGroundNetName(hit.name) && !IsGroundNetName(wire.net))) {
        hit = {HitKind::kWire, i, wire.net};
      } else if (!EqualsNoCase(hit.name, wire.net)) {
        hit.isAmbiguous = true;
      }
      nearest = distance;
    }
    return hit;
  }

  SheetHit HitInstanceBody() const {
    SheetHit hit;
    int smallest = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < sheet_.instances.size(); ++i) {
      const SchSymbolInst& instance = sheet_.instances[i];
      if (!instance.bounds.Contains(point_) || IsHiddenTitleBlock(instance)) continue;
      // Width plus height ranks the bodies by size, so a small part within the bounds of a large
      // one can still be picked. Of equal sizes the first is kept.
      const int size = instance.bounds.Width() + instance.bounds.Height();
      if (size < smallest) hit = {HitKind::kInstance, i, std::string(GetInstName(instance))};
      smallest = std::min(smallest, size);
    }
    return hit;
  }

  const SchematicSheet& sheet_;
  const SheetPoint point_;
  const PinHits pins_;
};

}  // namespace

SheetHit HitTestItem(const SchematicSheet& sheet, SheetPoint point, PinHits pins) {
  return HitTester(sheet, point, pins).Test();
}

std::optional<GraphicHit> FindShapeNear(const SchGraphics& graphics, SheetPoint point, GraphicKind kind) {
  return FindShapeWithin(graphics, point, kind, kind == GraphicKind::kRectangle ? kRectangleReach : kShapeReach);
}

std::optional<GraphicHit> FindShapeWithin(const SchGraphics& graphics, SheetPoint point, GraphicKind kind,
                                          double reach) {
  switch (kind) {
    case GraphicKind::kLine:
      return FindNearest(kind, graphics.lines, reach,
                         [&](const SchShape& line) { return DistanceSqToSegment(point, line.p1, line.p2); });
    case GraphicKind::kArc:
      return FindNearest(kind, graphics.arcs, reach, [&](const SchArc& arc) { return DistanceSqToArc(point, arc); });
    case GraphicKind::kCircle:
      return FindNearest(kind, graphics.circles, reach, [&](const SchShape& box) {
        // A circle is passed as an arc over the same box whose last two points coincide, so both
        // kinds share one way of measuring.
        return DistanceSqToArc(point, {box.p1, box.p2, box.p1, box.p1});
      });
    case GraphicKind::kRectangle: break;
  }
  return FindNearest(kind, graphics.rectangles, reach,
                     [&](const SchShape& rectangle) { return DistanceSqToRectangle(point, rectangle); });
}

std::optional<GraphicHit> FindShapeNear(const SchGraphics& graphics, SheetPoint point) {
  // The first kind with a shape in reach wins, even if a shape of a later kind is nearer.
  for (const GraphicKind kind :
       {GraphicKind::kLine, GraphicKind::kArc, GraphicKind::kCircle, GraphicKind::kRectangle}) {
    if (const std::optional<GraphicHit> hit = FindShapeNear(graphics, point, kind)) return hit;
  }
  return std::nullopt;
}

bool IsInstanceEditable(const SchSymbolInst& instance) {
  return !EqualsNoCase(GetInstanceAttrNetlistText(instance, AttrIds().defSub), "noedit") &&
         !IsValue2SubcktInstance(instance);
}

// Follows the same conditions, placement and turned justification as DrawAttributeText, so the box
// lies where the text is drawn; a change to either belongs in both.
std::optional<SheetBox> AttributeTextBox(const SchSymbolInst& instance, const SchAttr& attr) {
  const std::string_view text = GetInstanceAttrShownText(instance, attr.id);
  if (!attr.window.IsVisible() || !IsNonCommentLine(text)) return std::nullopt;
  return TextLineBox(text, instance.transform.Apply(attr.window.anchor),
                     OrientJustification(attr.window.justification, instance.transform.orientation));
}

double DistanceSqToSegment(SheetPoint point, SheetPoint from, SheetPoint to) {
  // Converted to floating point because the nearest position on a slanted segment is seldom a
  // whole unit.
  const auto real = [](SheetPoint p) { return ArcPoint{static_cast<double>(p.x), static_cast<double>(p.y)}; };
  return SquaredDistance(point, real(from), real(to));
}

}  // namespace orvane
