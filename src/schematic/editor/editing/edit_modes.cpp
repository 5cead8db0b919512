/*
 * Runs the box selection and the carrying of elements for Delete, Duplicate, Move and Drag. A
 * released box marks elements in the unrecorded sheet; SelectMode then deletes them or hands a
 * copy of them to a CarryMode, which draws that copy at the pointer until a press commits it
 * through CAscDoc::Edit. One record shared by all windows names the carry that another window may
 * take over, and OnEnd must clear it because its pointers own nothing.
 */
#include "schematic/editor/editing/edit_modes.h"

#include <cstdlib>

#include "foundation/clock.h"
#include "foundation/messages.h"
#include "schematic/drawing/sheet_drawing.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/editing/instance_naming.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/files/window_placement.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr unsigned kAnyMark = ~0U;
constexpr double kFocusPasteSeconds = 0.5;  // A click that brings a window to the front does not also drop a paste.

struct FloatingSelection {
  CAscView* view = nullptr;
  CarryMode* mode = nullptr;
};

FloatingSelection& Floating() {
  static FloatingSelection floating;
  return floating;
}

// Labels and texts keep to half the grid; a single attribute text to none.
int SnapStepOf(const Selection& selection) {
  // An attribute wins over the other cases. Texts mixed with shapes take the half grid, while
  // shapes alone keep the whole one, like parts and wires.
  if (selection.movesAttribute) return 1;
  if (selection.onlyTextsAndShapes && !selection.onlyShapes) return kSheetGrid / 2;
  return kSheetGrid;
}

void DropMarks(SchematicSheet& sheet) {
  // Deletion comes first because it finds its elements by the state that the next call clears.
  DeleteElementsByFlags(sheet, kFloating);
  ClearElementStates(sheet);
}

// A turned two-pin part gets its texts arranged anew. A mirror alone leaves them where they were.
void ArrangeTurnedInstances(std::vector<SchSymbolInst>& instances, Orientation turn) {
  if (turn == Orientation::kR0 || turn == Orientation::kM0) return;
  for (SchSymbolInst& instance : instances) {
    if (!(instance.state & kSelected) || (instance.state & kAttributeOnly)) continue;
    ResetBlockInstanceWindows(instance);
    PlaceInstanceAttrWindows(instance);
  }
}

}  // namespace

void SelectMode::OnMove(const PointerEvent& event) {
  if (band_ && event.leftHeld) band_->second = event.point;
}

void SelectMode::OnRelease(const PointerEvent& event) {
  if (!band_) return;
  const PixelRect band = PixelRect::Spanning(band_->first, event.point);
  band_.reset();
  SchematicSheet& sheet = view_.Doc().UnrecordedSheet();
  const Selection selection = SelectInBox(sheet, event.mapping.ToSheet(band), tool_);
  view_.Invalidate();
  if (!AnyElementHasState(sheet, kAnyMark)) return;
  if (tool_ == EditTool::kDelete) {
    // The marking was not recorded, so the deletion is the one edit. Elements that were marked but
    // not by kSelected stay and lose their marks.
    return view_.Doc().Edit([](SchematicSheet& edited) {
      DeleteElementsByFlags(edited, kSelected);
      ClearElementStates(edited);
    });
  }
  if (!SelectionFitsLists(sheet)) {
    DropMarks(sheet);
    MsgBoxF("Too many items selected!");
    return view_.StartExclusiveTool(nullptr);
  }
  Take(selection, event.At(SnapStepOf(selection)));
}

void SelectMode::Take(const Selection& selection, SheetPoint at) {
  SchematicSheet& sheet = view_.Doc().UnrecordedSheet();
  SchematicSheet group = MarkedElements(sheet);
  // Move and Drag leave the originals marked in the sheet, and PutDown finds them again by those
  // marks.
  CarryMode::Source source = CarryMode::Source::kMarked;
  if (tool_ == EditTool::kDuplicate) {
    source = CarryMode::Source::kCopies;
    ForEachElementList(group, [](auto& elements) {
      // Overwrites the state instead of adding to it, so a copy holds kSelected and no
      // kAttributeOnly, which CopyForPaste would pass over.
      for (auto& element : elements) element.state = kSelected;
    });
    for (SchWire& wire : group.wires) wire.net.clear();
    for (SchSymbolInst& instance : group.instances) {
      instance.pinNets.clear();
      instance.results.reset();
    }
    NameNewInstances(sheet, group.instances);
    // The group is a separate copy by now, and OnEnd drops no marks for kCopies, so the originals
    // must lose theirs here.
    DropMarks(sheet);
  }
  auto carry =
      std::make_shared<CarryMode>(view_, tool_, source, std::move(group), Carry{at, at}, SnapStepOf(selection));
  view_.StartTool(carry);
  if (tool_ != EditTool::kDrag) Floating() = {&view_, carry.get()};
}

void SelectMode::DrawOverlay(SheetPainter& painter) {
  if (band_) painter.GetCanvas().DrawRubberBand(band_->first, band_->second);
}

Pointer SelectMode::Shape() const { return EditToolPointer(tool_); }

CarryMode::CarryMode(CAscView& view, EditTool tool, Source source, SchematicSheet group, Carry carry, int step)
    : view_(view),
      tool_(tool),
      source_(source),
      group_(std::move(group)),
      carry_(carry),
      step_(step),
      cursor_(carry.anchor) {}

bool CarryMode::OffersTurning() const {
  return std::ranges::none_of(group_.instances,
                              [](const SchSymbolInst& instance) { return instance.state & kAttributeOnly; });
}

void CarryMode::SetPasted(std::optional<Origin> origin, double ignorePressesUntil) {
  pasted_ = true;
  origin_ = std::move(origin);
  ignorePressesUntil_ = ignorePressesUntil;
}

void CarryMode::OnMove(const PointerEvent& event) {
  cursor_ = event.At(step_);
  // Ctrl reverses the setting: with orthogonalDrag on, holding Ctrl frees the drag, and with it
  // off, Ctrl constrains it. Once turned, a group moves freely.
  const bool orthogonal = tool_ == EditTool::kDrag && carry_.turn == Orientation::kR0 &&
                          LiveSettings().orthogonalDrag != event.modifiers.ctrl;
  if (!orthogonal) return;
  const SheetPoint travel = cursor_ - carry_.anchor;
  // The longer axis wins and a tie goes to x: a travel of (48, 16) becomes (48, 0), and (16, -48)
  // becomes (0, -48).
  if (std::abs(travel.x) >= std::abs(travel.y)) {
    cursor_.y = carry_.anchor.y;
  } else {
    cursor_.x = carry_.anchor.x;
  }
}

void CarryMode::OnPress(const PointerEvent& event) {
  if (ignorePressesUntil_ > ElapsedSeconds()) return;
  OnMove(event);
  // Must precede GoOn, as OnEnd would otherwise drop the marks that the edit needs.
  PutDown();
  GoOn();
}

void CarryMode::PutDown() {
  if (source_ == Source::kCopies) {
    // Once down, the elements must not go back to their source as well.
    origin_.reset();
    SchematicSheet placed = group_;
    MoveMarkedElements(placed, carry_, cursor_);
    ArrangeTurnedInstances(placed.instances, carry_.turn);
    view_.Doc().Edit([&](SchematicSheet& sheet) { AppendElements(sheet, std::move(placed)); });
  } else if (carry_.ChangesAnything(cursor_)) {
    // Tells OnEnd that this edit deals with the marks. When nothing changed it stays false, and
    // OnEnd drops them without an undo step.
    settled_ = true;
    view_.Doc().Edit([this](SchematicSheet& sheet) {
      MoveMarkedElements(sheet, carry_, cursor_);
      ArrangeTurnedInstances(sheet.instances, carry_.turn);
      SettleMarkedElements(sheet);
    });
  }
}

void CarryMode::GoOn() {
  if (pasted_) return view_.EndTool();
  view_.StartTool(std::make_shared<SelectMode>(view_, tool_));
}

void CarryMode::OnEnd() {
  if (Floating().mode == this) Floating() = {};
  if (source_ == Source::kMarked && !std::exchange(settled_, true)) {
    DropMarks(view_.Doc().UnrecordedSheet());
    view_.Invalidate();
  }
}

void CarryMode::DrawOverlay(SheetPainter& painter) {
  // Works on a fresh copy for each paint, since moving group_ itself would add the travel up.
  SchematicSheet shown = group_;
  MoveMarkedElements(shown, carry_, cursor_);
  DrawElementsInHand(painter, shown);
}

SchematicSheet CarryMode::CopyForPaste(const SchematicSheet& target) const {
  SchematicSheet copy;
  const auto take = [](auto& into, const auto& from) {
    for (const auto& element : from) {
      if (!(element.state & kSelected) || (element.state & kAttributeOnly)) continue;
      into.push_back(element);
      into.back().state = kSelected;
    }
  };
  take(copy.instances, group_.instances);
  take(copy.flags, group_.flags);
  take(copy.dataFlags, group_.dataFlags);
  take(copy.texts, group_.texts);
  take(copy.lines, group_.lines);
  take(copy.rectangles, group_.rectangles);
  take(copy.circles, group_.circles);
  take(copy.arcs, group_.arcs);
  take(copy.wires, group_.wires);
  take(copy.busTaps, group_.busTaps);
  // What another sheet derived means nothing here.
  for (SchWire& wire : copy.wires) wire.net.clear();
  for (SchSymbolInst& instance : copy.instances) {
    instance.pinNets.clear();
    instance.results.reset();
  }
  NameNewInstances(target, copy.instances);
  return copy;
}

void CarryMode::GiveUp() {
  if (source_ != Source::kMarked || settled_) return;
  // Set so that OnEnd, when the caller ends the tool, leaves the sheet alone.
  settled_ = true;
  view_.Doc().Edit([](SchematicSheet& sheet) {
    DeleteElementsByFlags(sheet, kSelected);
    ClearElementStates(sheet);
  });
}

void CarryMode::ReturnToOrigin() {
  const std::optional<Origin> origin = std::exchange(origin_, std::nullopt);
  // A null document, or one edited since the paste took its elements, is left as it is.
  auto* document = origin ? dynamic_cast<CAscDoc*>(origin->document.Get()) : nullptr;
  if (document && document->EditCount() == origin->editCount) document->RevertLastEdit();
}

CAscView* FloatingSelectionView() { return Floating().view; }

bool PasteFloatingSelection(CAscView& target, bool byFocus) {
  // A copy, since EndTool below clears the shared record. Group, carry and step are likewise read
  // before it, while the mode is sure to exist.
  const FloatingSelection source = Floating();
  if (!source.view || source.view == &target) return false;
  SchematicSheet group = source.mode->CopyForPaste(target.Doc().Sheet());
  if (IsSheetEmpty(group)) return false;
  const Carry carry = source.mode->GetCarry();
  const int step = source.mode->Step();
  std::optional<CarryMode::Origin> origin;
  if (source.mode->Tool() == EditTool::kMove) {
    source.mode->GiveUp();
    // Counted after GiveUp, so that the number includes the deletion: if that takes the count from
    // 7 to 8, only a count still at 8 lets ReturnToOrigin revert.
    origin = CarryMode::Origin{&source.view->Doc(), source.view->Doc().EditCount()};
  }
  source.view->EndTool();
  // The pasted carry is not entered in Floating(), so no third window can take it on.
  auto pasted = std::make_shared<CarryMode>(target, EditTool::kDuplicate, CarryMode::Source::kCopies, std::move(group),
                                            carry, step);
  pasted->SetPasted(std::move(origin), byFocus ? ElapsedSeconds() + kFocusPasteSeconds : 0);
  target.StartTool(pasted);
  return true;
}

}  // namespace orvane
