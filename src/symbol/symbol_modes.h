// The tools of the symbol window. Each keeps what it has in hand as its own values, and changes the document only
// when it puts that down, as one undo step.
#pragma once

#include <optional>

#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/pointer_mode.h"
#include "symbol/symbol_edits.h"

namespace orvane {

class CAsyView;

// Of new shapes in all symbol windows. Solid at first.
ShapeStyle& SymbolLineStyle();

// Without a tool of its own the window uses this one, which only shows where the pointer is.
class SymbolTool : public PointerMode {
 public:
  // What the tool holds at the pointer, whose originals the window does not draw.
  virtual const CarriedSet* InHand() const { return nullptr; }
  // Rotate and Mirror. False when nothing is in hand to turn.
  virtual bool Turn(bool /*mirror*/) { return false; }

  // The tools that override this call it too.
  void OnMove(const PointerEvent& event) override { at_ = event.At(); }
  // The pointer's place in the symbol, unless the window shows it anyway.
  std::string Hint() const override;

 private:
  SheetPoint at_;
};

// Delete, Duplicate, Move and Drag: a box or a click picks; the picked elements are deleted, or follow the pointer
// until a click puts them down, after which the tool picks again.
class SelectionTool : public SymbolTool {
 public:
  SelectionTool(CAsyView& view, EditTool kind) : view_(view), kind_(kind) {}

  void OnPress(const PointerEvent& event) override;
  void OnMove(const PointerEvent& event) override;
  void OnRelease(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override;

  const CarriedSet* InHand() const override { return carried_ ? &*carried_ : nullptr; }
  bool Turn(bool mirror) override;

 private:
  CAsyView& view_;
  EditTool kind_;
  std::optional<PixelPoint> bandStart_;
  PixelPoint bandEnd_;
  SheetPoint pointer_;
  std::optional<CarriedSet> carried_;
  bool droppedByPress_ = false;  // The release that follows starts no selection.
};

// Lines, rectangles, circles and arcs, one click for each point. A right click drops the shape begun.
class DrawShapeTool : public SymbolTool {
 public:
  DrawShapeTool(CAsyView& view, GraphicKind kind) : view_(view), kind_(kind) {}

  void OnPress(const PointerEvent& event) override;
  void OnMove(const PointerEvent& event) override;
  bool OnRightClick(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kPencil; }

  // The clicks so far: 0 before the first.
  int Step() const { return step_; }

 private:
  // The shape as it would be with the next click here.
  SchArc Pending() const;

  CAsyView& view_;
  GraphicKind kind_;
  int step_ = 0;
  SchArc shape_;  // A line, rectangle or circle uses p1 and p2.
  SheetPoint pointer_;
};

// A new text or pin, or an attribute window, that follows the pointer until a click puts it down.
class PlaceElementTool : public SymbolTool {
 public:
  PlaceElementTool(CAsyView& view, CarriedSet carried) : view_(view), carried_(std::move(carried)) {}

  void OnPress(const PointerEvent& event) override;
  void OnMove(const PointerEvent& event) override {
    SymbolTool::OnMove(event);
    pointer_ = event.At(carried_.Step());
  }
  bool OnRightClick(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kCrosshair; }

  const CarriedSet* InHand() const override { return &carried_; }
  bool Turn(bool mirror) override;

 private:
  CAsyView& view_;
  CarriedSet carried_;
  SheetPoint pointer_;
};

}  // namespace orvane
