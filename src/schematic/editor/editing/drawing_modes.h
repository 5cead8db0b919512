// The tools that draw wires and the graphic shapes, point by point.
#pragma once

#include <functional>
#include <optional>

#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/pointer_mode.h"

namespace orvane {

class CAscView;

// Each click ends a segment and starts the next, until a segment ends on something. Alt ends it anyway.
class WireMode : public PointerMode {
 public:
  explicit WireMode(CAscView& view) : view_(view) {}

  void OnPress(const PointerEvent& event) override;
  void OnMove(const PointerEvent& event) override;
  // Gives up the segment in hand; with none, ends the tool.
  bool OnRightClick(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kHidden; }
  bool ScrollsAtEdge() const override { return true; }

 private:
  SheetPoint EndOfSegment() const;

  CAscView& view_;
  std::optional<SheetPoint> start_;
  SheetPoint at_;
  bool squares_ = true;  // Horizontal or vertical only.
};

// A line goes on from where the last one ended; a rectangle or circle takes two clicks; an arc takes the box of its
// ellipse, then the directions in which it starts and ends.
class ShapeMode : public PointerMode {
 public:
  ShapeMode(CAscView& view, GraphicKind kind) : view_(view), kind_(kind) {}

  void OnPress(const PointerEvent& event) override;
  void OnMove(const PointerEvent& event) override { at_ = event.At(Step(event)); }
  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kPencil; }
  bool ScrollsAtEdge() const override { return true; }

 private:
  int Step(const PointerEvent& event) const;
  void Add(const std::function<void(SchematicSheet&)>& add);

  CAscView& view_;
  GraphicKind kind_;
  int stage_ = 0;  // The points that are fixed.
  SchArc shape_;   // The points fixed so far.
  SheetPoint at_;
};

}  // namespace orvane
