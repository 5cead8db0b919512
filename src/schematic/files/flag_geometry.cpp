#include "schematic/files/flag_geometry.h"

#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/net_names.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using enum Justification;
using Strokes = std::vector<std::vector<SheetPoint>>;

struct LabelSide {
  Justification plain;
  int plainGap;
  Justification port;
  int outPortGap;  // An input or bidirectional port leaves room for its tip instead.
};

// By the set of directions in which wires leave.
constexpr LabelSide kLabelSides[16] = {
    {kBottom, 0, kLeft, 3},    // none
    {kVRight, 0, kVRight, 3},  // up
    {kVLeft, 0, kVLeft, 3},    // down
    {kVBottom, 0, kLeft, 0},   // up, down
    {kRight, 0, kRight, 3},    // right
    {kTop, 0, kRight, 5},      // up, right
    {kBottom, 0, kRight, 5},   // down, right
    {kRight, 5, kRight, 5},    // up, down, right
    {kLeft, 0, kLeft, 3},      // left
    {kTop, 0, kLeft, 5},       // up, left
    {kBottom, 0, kLeft, 5},    // down, left
    {kLeft, 5, kLeft, 5},      // up, down, left
    {kBottom, 0, kVLeft, 0},   // right, left
    {kTop, 0, kVRight, 5},     // up, right, left
    {kBottom, 0, kVLeft, 5},   // down, right, left
    {kLeftBottom, 2, kLeftBottom, 2},
};

// The shapes are given around the origin, for a wire that leaves upward.
Strokes Triangle(int g) { return {{{-g, 0}, {g, 0}, {0, g}, {-g, 0}}}; }
Strokes Vee(int g) { return {{{-g, -g}, {0, 0}, {g, -g}}}; }
Strokes Bar(int g) { return {{{-g, 0}, {g, 0}}}; }
Strokes EarthBars(int g) {
  const int gap = g / 3;
  return {{{-g, 0}, {g, 0}}, {{-g / 2, gap}, {g / 2, gap}}, {{-g / 4, 2 * gap}, {g / 4, 2 * gap}}};
}
Strokes Chassis(int g) {
  Strokes strokes = Bar(g);
  for (const int x : {-g, 0, g}) strokes.push_back({{x, 0}, {x - g / 2, g / 2}});
  return strokes;
}

// The turn that brings a shape's wire into the direction in which the flag's only wire leaves.
Orientation TurnTowardWire(unsigned directions) {
  if (directions == kLeavesDown) return Orientation::kR180;
  if (directions == kLeavesRight) return Orientation::kR90;
  return directions == kLeavesLeft ? Orientation::kR270 : Orientation::kR0;
}

FlagGlyph PlaceGlyph(const SchFlag& flag, Strokes strokes, std::optional<LabelPlacement> name = std::nullopt) {
  const Placement placement{TurnTowardWire(flag.directions), flag.point};
  for (std::vector<SheetPoint>& stroke : strokes) {
    for (SheetPoint& point : stroke) point = placement.Apply(point);
  }
  if (name) name->anchor = name->anchor + flag.point;
  return {std::move(strokes), name};
}

std::optional<FlagGlyph> GlobalNetGlyph(const SchFlag& flag, char kind) {
  const bool standsAboveWire = std::string_view("ijmnqr").find(kind) != kNotFound;
  if (flag.directions != (standsAboveWire ? kLeavesDown : kLeavesUp)) return std::nullopt;
  const int g = FlagGlyphSize();
  const int s = LiveSettings().schFontSize;
  const LabelPlacement beside{{s / 4, 0}, kLeftBottom};
  switch (kind) {
    case 'a':
    case 'o':
    case 'q': return PlaceGlyph(flag, Triangle(g));
    case 'b': return PlaceGlyph(flag, Triangle(g), beside);
    case 'p': return PlaceGlyph(flag, Triangle(g), LabelPlacement{{0, s}, kTop});
    case 'r': return PlaceGlyph(flag, Triangle(g), LabelPlacement{{0, -s}, kBottom});
    case 'c': return PlaceGlyph(flag, EarthBars(g));
    case 'd': return PlaceGlyph(flag, EarthBars(g), beside);
    case 'e': return PlaceGlyph(flag, Chassis(g));
    case 'f': return PlaceGlyph(flag, Chassis(g), beside);
    case 'g':
    case 'i': return PlaceGlyph(flag, Vee(g));
    case 'h': return PlaceGlyph(flag, Vee(g), LabelPlacement{{0, s / 16}, kTop});
    case 'j': return PlaceGlyph(flag, Vee(g), LabelPlacement{{0, s / 16}, kBottom});
    case 'k':
    case 'm': return PlaceGlyph(flag, Bar(g));
    case 'l': return PlaceGlyph(flag, Bar(g), LabelPlacement{{}, kTop});
    case 'n': return PlaceGlyph(flag, Bar(g), LabelPlacement{{}, kBottom});
    default: return std::nullopt;
  }
}

}  // namespace

LabelPlacement FlagLabelJustification(const SchLabel& label, IoKind ioKind) {
  const LabelSide& side = kLabelSides[label.directions % std::size(kLabelSides)];
  Justification justification = ioKind == IoKind::kNone ? side.plain : side.port;
  if (ioKind == IoKind::kIn && label.directions == 0) justification = kRight;

  int gap = LiveSettings().schFontSize / 2;
  if (ioKind == IoKind::kNone) gap = side.plainGap;
  if (ioKind == IoKind::kOut) gap = side.outPortGap;
  return {OffsetByJustification(label.point, gap, justification == kLeftBottom ? kLeft : justification), justification};
}

SheetBox FlagGlyph::StrokeBounds() const {
  SheetBox box;
  for (const std::vector<SheetPoint>& stroke : strokes) {
    for (const SheetPoint point : stroke) box.Extend(point);
  }
  return box;
}

std::optional<FlagGlyph> FindFlagGlyph(const SchFlag& flag) {
  if (flag.ioKind != IoKind::kNone) return std::nullopt;
  if (IsGroundNetName(flag.name)) return PlaceGlyph(flag, Triangle(FlagGlyphSize()));
  if (EqualsNoCase(flag.name, "COM")) return PlaceGlyph(flag, Vee(FlagGlyphSize()));
  return GlobalNetGlyph(flag, GlobalNetKind(flag.name));
}

int FlagGlyphSize() { return 2 * LiveSettings().schFontSize / 3; }

}  // namespace orvane
