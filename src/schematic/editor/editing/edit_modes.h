// The tools Delete, Duplicate, Move and Drag, and what they, and Paste, carry about.
#pragma once

#include <optional>
#include <utility>

#include "platform/document.h"
#include "schematic/editor/editing/carry.h"
#include "schematic/editor/editing/selection.h"
#include "schematic/editor/placing_modes.h"

namespace orvane {

class CAscView;

// A box, or a click, chooses what the tool acts on.
class SelectMode : public PointerMode {
 public:
  SelectMode(CAscView& view, EditTool tool) : view_(view), tool_(tool) {}

  void OnPress(const PointerEvent& event) override { band_ = {event.point, event.point}; }
  void OnMove(const PointerEvent& event) override;
  void OnRelease(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override;
  bool ScrollsAtEdge() const override { return band_.has_value(); }

 private:
  void Take(const Selection& selection, SheetPoint at);

  CAscView& view_;
  EditTool tool_;
  std::optional<std::pair<PixelPoint, PixelPoint>> band_;  // Only after a press of this tool.
};

// Elements in hand. Those that Move and Drag take stay in the sheet, marked, and the others are the tool's own. A
// press puts them down, as one edit, and the tool goes on.
class CarryMode : public PointerMode, public TurningMode {
 public:
  enum class Source {
    kMarked,  // The marked elements of the sheet.
    kCopies,  // New ones.
  };

  // Where pasted elements came from, so that a paste that is given up can return them.
  struct Origin {
    DocumentRef<> document;
    int editCount = 0;  // The document's, just after it gave up the elements.
  };

  CarryMode(CAscView& view, EditTool tool, Source source, SchematicSheet group, Carry carry, int step);

  // For elements that come from another window: Paste ends instead of going on with a tool.
  void SetPasted(std::optional<Origin> origin, double ignorePressesUntil);
  bool CameWithFocus() const { return ignorePressesUntil_ > 0; }

  // The elements as they are in hand now, named for the sheet of `target`, and the carry that holds them.
  SchematicSheet CopyForPaste(const SchematicSheet& target) const;
  const Carry& GetCarry() const { return carry_; }
  int Step() const { return step_; }
  EditTool Tool() const { return tool_; }
  // Takes what Move carries out of the sheet, for another window. Ends this tool.
  void GiveUp();
  // Gives back what a paste from the source took: when it has not been edited since, its last edit is reverted.
  void ReturnToOrigin();

  void OnPress(const PointerEvent& event) override;
  void OnMove(const PointerEvent& event) override;
  void OnEnd() override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kHidden; }
  std::string Hint() const override { return RotateMirrorHint(); }
  bool ScrollsAtEdge() const override { return true; }
  void Rotate() override { carry_.Rotate(); }
  void Mirror() override { carry_.Mirror(); }
  // Not for the text of a part that moves alone, which only the keys turn.
  bool OffersTurning() const override;

 private:
  void PutDown();
  void GoOn();

  CAscView& view_;
  EditTool tool_;
  Source source_;
  SchematicSheet group_;  // Marks and all.
  Carry carry_;
  int step_;
  SheetPoint cursor_;
  bool pasted_ = false;
  std::optional<Origin> origin_;
  double ignorePressesUntil_ = 0;
  bool settled_ = false;
};

// The window whose Move or Duplicate has elements in hand that other windows may paste; null when none has.
CAscView* FloatingSelectionView();

// Takes the elements in hand in the floating selection's window into this one. False when there are none.
bool PasteFloatingSelection(CAscView& target, bool byFocus);

}  // namespace orvane
