/*
 * Multiplies the coordinates of a version 3 sheet or symbol by 4, in place. Neither function
 * records that it has run, so a second call would scale the same data again. A new member that
 * holds a position or a distance needs a line here too.
 */
#include "schematic/files/version_upgrade.h"

namespace orvane {
namespace {

constexpr int kScale = 4;
constexpr int kTextDrop = 6;  // A text used to hang from its anchor.

template <typename... Points>
void ScalePointsBy4(Points&... points) {
  ((points = {points.x * kScale, points.y * kScale}), ...);
}

void ScaleGraphics(SchGraphics& graphics) {
  for (std::vector<SchShape>* shapes : {&graphics.lines, &graphics.rectangles, &graphics.circles}) {
    for (SchShape& shape : *shapes) ScalePointsBy4(shape.p1, shape.p2);
  }
  for (SchArc& arc : graphics.arcs) ScalePointsBy4(arc.p1, arc.p2, arc.start, arc.end);
}

void ScaleWindows(AttrList& attrs) {
  const AttrList unscaled = attrs;
  // Walks a copy, so that SetWindow does not change the list under the loop.
  for (const SchAttr& attr : unscaled.Records()) {
    AttrWindow window = attr.window;
    ScalePointsBy4(window.anchor);
    attrs.SetWindow(attr.id, window);
  }
}

}  // namespace

void UpgradeVersion3Sheet(SchematicSheet& sheet, VersionUpgradeSource source) {
  ScaleGraphics(sheet);
  for (SchSymbolInst& instance : sheet.instances) {
    ScalePointsBy4(instance.transform.offset);
    ScaleWindows(instance.attrs);
  }
  for (SchWire& wire : sheet.wires) ScalePointsBy4(wire.p1, wire.p2);
  for (SchBusTap& tap : sheet.busTaps) ScalePointsBy4(tap.p1, tap.p2);
  for (SchFlag& flag : sheet.flags) ScalePointsBy4(flag.point);
  for (SchDataFlag& flag : sheet.dataFlags) ScalePointsBy4(flag.point);
  for (SchText& text : sheet.texts) {
    if (source == VersionUpgradeSource::kText) {
      // The drop is in old units and must come before the scaling: y = 10 becomes 16 and then 64,
      // whereas adding it afterwards would give 46.
      text.anchor.y += kTextDrop;
      text.justification = Justification::kLeft;
    }
    ScalePointsBy4(text.anchor);
  }
}

void UpgradeVersion3Symbol(SymbolData& symbol) {
  ScaleGraphics(symbol);
  ScaleWindows(symbol.attrs);
  // Texts of symbols keep their justification and get no drop, unlike those of a text-form sheet.
  for (SchText& text : symbol.texts) ScalePointsBy4(text.anchor);
  for (SymbolPin& pin : symbol.pins) {
    ScalePointsBy4(pin.point);
    // The offset is a plain distance rather than a point, so it is scaled by itself.
    pin.offset *= kScale;
  }
}

}  // namespace orvane
