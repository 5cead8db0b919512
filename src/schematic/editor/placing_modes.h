// The tools that hold one new element until a click puts it down.
#pragma once

#include <string>

#include "schematic/drawing/pointer_mode.h"
#include "schematic/editor/sheet_scope.h"

namespace orvane {

class CAscView;

// The element follows the pointer from grid point to grid point.
class PlacingMode : public PointerMode {
 public:
  void OnMove(const PointerEvent& event) override { MoveTo(event.At(step_)); }
  void OnPress(const PointerEvent& event) override;
  Pointer Shape() const override { return Pointer::kHidden; }
  bool ScrollsAtEdge() const override { return true; }

 protected:
  PlacingMode(CAscView& view, int step) : view_(view), step_(step) {}

  virtual void MoveTo(SheetPoint point) = 0;
  // Edits the document, and ends the tool unless another element is to follow.
  virtual void PutDown() = 0;

  CAscView& view_;

 private:
  int step_;
};

class PlaceTextMode : public PlacingMode {
 public:
  PlaceTextMode(CAscView& view, SchText text) : PlacingMode(view, kSheetGrid / 2), text_(std::move(text)) {}

  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kText; }

 private:
  void MoveTo(SheetPoint point) override { text_.anchor = point; }
  void PutDown() override;

  SchText text_;
};

// Places a label that shows the operating point.
class PlaceDataFlagMode : public PlacingMode {
 public:
  // After a press on the net, a release on another one places the difference of the two there.
  enum class Start { kByCommand, kByPress };

  PlaceDataFlagMode(CAscView& view, const std::string& net, Start start);

  void OnRelease(const PointerEvent& event) override;
  void DrawOverlay(SheetPainter& painter) override;

 private:
  void MoveTo(SheetPoint point) override { flag_.point = point; }
  void PutDown() override;

  SchDataFlag flag_;
  bool awaitsRelease_;
};

// Neither ground nor a bus.
bool CanCarryDataFlag(const SheetScope& scope, const std::string& net);

}  // namespace orvane
