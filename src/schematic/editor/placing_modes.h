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
  void OnMove(const PointerEvent& event) override {
    MoveTo(event.At(step_));
    isShown_ = true;
  }
  void OnPress(const PointerEvent& event) override;
  Pointer Shape() const override { return Pointer::kHidden; }
  bool ScrollsAtEdge() const override { return true; }

 protected:
  PlacingMode(CAscView& view, int step) : view_(view), step_(step) {}

  virtual void MoveTo(SheetPoint point) = 0;
  // Edits the document, and ends the tool unless another element is to follow.
  virtual void PutDown() = 0;

  // Whether the element has been shown under the pointer since the tool began.
  bool IsShown() const { return isShown_; }

  CAscView& view_;

 private:
  int step_;
  bool isShown_ = false;
};

// A tool whose element in hand the Rotate and Mirror commands turn. Their keys turn it at any time; the menus and
// the toolbar offer them only when the tool says so.
class TurningMode {
 public:
  virtual ~TurningMode() = default;
  virtual void Rotate() = 0;
  virtual void Mirror() = 0;
  virtual bool OffersTurning() const = 0;
};

// "Type Ctrl+R to rotate or Ctrl+E to mirror.", with the keys that the user has bound.
std::string RotateMirrorHint();

// One component after another, each named anew.
class PlaceComponentMode : public PlacingMode, public TurningMode {
 public:
  PlaceComponentMode(CAscView& view, const SymbolData& symbol, Orientation orientation = Orientation::kR0);

  void DrawOverlay(SheetPainter& painter) override;
  std::string Hint() const override { return RotateMirrorHint(); }
  void Rotate() override;
  void Mirror() override;
  // Once the component shows where it will land.
  bool OffersTurning() const override { return IsShown(); }
  const SchSymbolInst& InHand() const { return instance_; }

 private:
  void MoveTo(SheetPoint point) override;
  void PutDown() override;
  void Arrange();

  SchSymbolInst instance_;
  SheetPoint reference_;  // Of the symbol, which the pointer holds.
  SheetPoint at_;
};

// One label after another, all of one name. A label put down on another replaces it.
class PlaceFlagMode : public PlacingMode {
 public:
  // An empty name places the name and kind that were placed last.
  PlaceFlagMode(CAscView& view, const std::string& name, IoKind kind);

  void DrawOverlay(SheetPainter& painter) override;

 private:
  void MoveTo(SheetPoint point) override { flag_.point = point; }
  void PutDown() override;

  SchFlag flag_;
};

// One tap after another, each pointing the way that the last one did.
class PlaceBusTapMode : public PlacingMode, public TurningMode {
 public:
  explicit PlaceBusTapMode(CAscView& view);

  void DrawOverlay(SheetPainter& painter) override;
  std::string Hint() const override { return RotateMirrorHint(); }
  void Rotate() override;
  void Mirror() override;
  // A tap turns by the keys alone.
  bool OffersTurning() const override { return false; }

 private:
  void MoveTo(SheetPoint point) override;
  void PutDown() override;

  SchBusTap tap_;
};

// The symbol of the library, or of the sheet's folder, or nothing.
const SymbolData* FindSymbolToPlace(const CAscView& view, const std::string& name);

class PlaceTextMode : public PlacingMode {
 public:
  PlaceTextMode(CAscView& view, SchText text) : PlacingMode(view, kSheetGrid / 2), text_(std::move(text)) {}

  void DrawOverlay(SheetPainter& painter) override;
  Pointer Shape() const override { return Pointer::kText; }
  const SchText& InHand() const { return text_; }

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
