/*
 * Carries a new element under the pointer and adds it to the document on a press. PlacingMode
 * turns pointer events into MoveTo with a grid point and PutDown, while the derived tools keep the
 * element in hand as a member that DrawOverlay paints. PutDown copies that member into the sheet
 * through Doc().Edit. Components, net labels and bus taps then stay in hand for the next press;
 * texts and data flags end the tool.
 */
#include "schematic/editor/placing_modes.h"

#include <utility>

#include "expr/bus_names.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "schematic/drawing/element_drawing.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/editing/instance_naming.h"
#include "schematic/editor/operating_point.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/editor/schematic_template.h"
#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/window_placement.h"

namespace orvane {

void PlacingMode::OnPress(const PointerEvent& event) {
  // A press may come without a move before it, so the element is first brought to the pressed
  // point.
  OnMove(event);
  PutDown();
}

namespace {

// The middle of the pins, on the grid: it stays under the pointer while the component turns.
SheetPoint ReferencePoint(const SymbolData& symbol) {
  SheetPoint sum;
  int count = 0;
  for (const SymbolPin& pin : symbol.pins) {
    if (!pin.IsConnectable()) continue;
    sum = sum + pin.point;
    ++count;
  }
  if (count == 0) return {};
  // Clearing the low bits rounds down, below zero too, and needs a grid that is a power of two.
  // With a grid of 16, pins at x = 0 and 80 give (80 + 1) / 2 = 40, then 32.
  constexpr int kGridMask = ~(kSheetGrid - 1);
  return {((sum.x + count / 2) / count) & kGridMask, ((sum.y + count / 2) / count) & kGridMask};
}

// What was placed last; an empty name is no name.
SchFlag& LastFlag() {
  // One object serves every PlaceFlagMode until the program ends, whichever view it belongs to.
  static SchFlag flag;
  return flag;
}

}  // namespace

std::string RotateMirrorHint() {
  const ShortcutTable& keys = SchematicShortcuts();
  return FormatRotateMirrorHint(keys.KeyFor(sch_cmd::kRotate), keys.KeyFor(sch_cmd::kMirror));
}

const SymbolData* FindSymbolToPlace(const CAscView& view, const std::string& name) {
  const std::optional<std::string> library = FindLibrarySymbol(name);
  return Symbols().LookupSymbol(library.value_or(name), view.Doc().SearchDirectory());
}

PlaceComponentMode::PlaceComponentMode(CAscView& view, const SymbolData& symbol, Orientation orientation)
    : PlacingMode(view, kSheetGrid), reference_(ReferencePoint(symbol)) {
  instance_.symbolName = SymbolNameForAsc(ReplaceExtension(symbol.path, ""));
  BindInstance(instance_, symbol);
  // As the sheet shows it once put down: 1u in hand would become 1µ on the sheet.
  NormalizeValueSuffix(instance_);
  instance_.transform.orientation = orientation;
  SetInstanceName(instance_, UniqueInstanceName(view.Doc().Sheet().instances, instance_));
  Arrange();
}

void PlaceComponentMode::MoveTo(SheetPoint point) {
  at_ = point;
  // Puts the turned reference point under the pointer: with a reference of (32, 48), no turn and
  // the pointer at (160, 160), the offset is (128, 112).
  instance_.transform.offset = point - TransformPoint(instance_.transform.orientation, reference_);
  ComputeInstanceBounds(instance_);
}

void PlaceComponentMode::Arrange() {
  PlaceInstanceAttrWindows(instance_);
  MoveTo(at_);
}

void PlaceComponentMode::Rotate() {
  RotateInstance(instance_);
  Arrange();
}

void PlaceComponentMode::Mirror() {
  MirrorInstance(instance_);
  Arrange();
}

void PlaceComponentMode::DrawOverlay(SheetPainter& painter) { DrawSymbolInstance(painter, instance_, Look::kInHand); }

void PlaceComponentMode::PutDown() {
  view_.Doc().Edit([this](SchematicSheet& sheet) {
    // The name is chosen afresh, as the sheet may have changed since the component got its name.
    // The one left in hand then takes the next free name: once R1 is put down, R2 follows if no
    // instance bears it.
    SetInstanceName(instance_, UniqueInstanceName(sheet.instances, instance_));
    sheet.instances.push_back(instance_);
  });
  SetInstanceName(instance_, UniqueInstanceName(view_.Doc().Sheet().instances, instance_));
}

PlaceFlagMode::PlaceFlagMode(CAscView& view, const std::string& name, IoKind kind) : PlacingMode(view, kSheetGrid) {
  // With an empty name, `kind` is ignored as well.
  if (!name.empty()) {
    LastFlag().name = LeftCharacters(name, kMaxFlagNameLength);
    LastFlag().ioKind = kind;
  }
  flag_.name = LastFlag().name;
  flag_.ioKind = LastFlag().ioKind;
}

void PlaceFlagMode::DrawOverlay(SheetPainter& painter) { DrawFlag(painter, flag_, Look::kInHand); }

void PlaceFlagMode::PutDown() {
  view_.Doc().Edit([this](SchematicSheet& sheet) {
    std::erase_if(sheet.flags, [this](const SchFlag& other) { return other.point == flag_.point; });
    sheet.flags.push_back(flag_);
  });
}

PlaceBusTapMode::PlaceBusTapMode(CAscView& view) : PlacingMode(view, kSheetGrid) { tap_.p2 = {kSheetGrid, 0}; }

void PlaceBusTapMode::MoveTo(SheetPoint point) {
  // p2 goes first, as it needs the old p1 to keep the tap's length and direction.
  tap_.p2 = point + (tap_.p2 - tap_.p1);
  tap_.p1 = point;
}

// A quarter turn clockwise on the sheet, whose y points down.
void PlaceBusTapMode::Rotate() {
  // A step of (16, 0) becomes (0, -16), and p1 stays where it is.
  const SheetPoint step = tap_.p2 - tap_.p1;
  tap_.p2 = tap_.p1 + SheetPoint{step.y, -step.x};
}

// Turns the tap to the opposite side of p1, whether it lies flat or upright.
void PlaceBusTapMode::Mirror() { tap_.p2 = tap_.p1 - (tap_.p2 - tap_.p1); }

void PlaceBusTapMode::DrawOverlay(SheetPainter& painter) { DrawBusTapGlyph(painter, tap_); }

void PlaceBusTapMode::PutDown() {
  view_.Doc().Edit([this](SchematicSheet& sheet) { sheet.busTaps.push_back(tap_); });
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
  // Only the first release after the starting press counts, whatever it hits. On no net, the same
  // net, ground or a bus, the tool goes on, and a later press places the flag without a
  // difference.
  if (!std::exchange(awaitsRelease_, false)) return;
  const SheetScope scope = view_.Doc().Scope();
  const SheetHit hit = HitTestItem(scope.sheet, event.At(kSheetGrid), PinHits::kNet);
  const std::string from = scope.QualifyNetName(flag_.netText);
  if (!hit.IsNet() || !CanCarryDataFlag(scope, hit.name) || EqualsNoCase(from, scope.QualifyNetName(hit.name))) return;
  // A press on "in" and a release on another net give "$-V(in)"; OnPress then places the flag at
  // the release and ends the tool.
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
