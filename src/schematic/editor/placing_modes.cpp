#include "schematic/editor/placing_modes.h"

#include <utility>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/drawing/element_drawing.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/operating_point.h"
#include "schematic/files/net_names.h"

namespace orvane {

void PlacingMode::OnPress(const PointerEvent& event) {
  OnMove(event);
  PutDown();
}

void PlaceTextMode::DrawOverlay(SheetPainter& painter) { DrawSheetText(painter, text_); }

void PlaceTextMode::PutDown() {
  view_.Doc().Edit([this](SchematicSheet& sheet) { sheet.texts.push_back(text_); });
  view_.EndTool();
}

PlaceDataFlagMode::PlaceDataFlagMode(CAscView& view, const std::string& net, Start start)
    : PlacingMode(view, kSheetGrid), awaitsRelease_(start == Start::kByPress) {
  flag_.netText = net;
  UpdateDataFlagValue(flag_, view.Doc().Scope(), view.Runs().OperatingPoint().get());
}

void PlaceDataFlagMode::OnRelease(const PointerEvent& event) {
  if (!std::exchange(awaitsRelease_, false)) return;
  const SheetScope scope = view_.Doc().Scope();
  const SheetHit hit = HitTestItem(scope.sheet, event.At(kSheetGrid), PinHits::kNet);
  const std::string from = scope.QualifyNetName(flag_.netText);
  if (!hit.IsNet() || !CanCarryDataFlag(scope, hit.name) || EqualsNoCase(from, scope.QualifyNetName(hit.name))) return;
  flag_.expression = Format("$-V(%s)", ToLower(from));
  OnPress(event);
}

void PlaceDataFlagMode::DrawOverlay(SheetPainter& painter) { DrawDataFlag(painter, flag_, Look::kInHand); }

void PlaceDataFlagMode::PutDown() {
  view_.Doc().Edit([this](SchematicSheet& sheet) {
    std::erase_if(sheet.dataFlags, [this](const SchDataFlag& other) { return other.point == flag_.point; });
    sheet.dataFlags.push_back(flag_);
  });
  view_.EndTool();
}

bool CanCarryDataFlag(const SheetScope& scope, const std::string& net) {
  return !HasBusSyntax(net) && !IsGroundNetName(scope.QualifyNetName(net));
}

}  // namespace orvane
