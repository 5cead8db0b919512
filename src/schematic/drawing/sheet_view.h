// What the schematic and the symbol window have in common: a drawing in sheet units that zooms, scrolls and prints,
// and a pointer mode that gets the mouse.
#pragma once

#include <memory>
#include <optional>

#include "platform/canvas_view.h"
#include "schematic/drawing/pointer_mode.h"
#include "schematic/drawing/viewport.h"

namespace orvane {

namespace sheet_cmd {
inline constexpr Command kShowGrid{"Show Grid", "Show or hide the grid points", "grid"};
inline constexpr Command kMarkUnconnectedPins{"Mark Unconn. Pins", "Mark the pins that nothing is connected to",
                                              "mark_pins"};
inline constexpr Command kMarkTextAnchors{"Mark Text Anchors", "Mark the points that texts are justified to",
                                          "anchors"};
}  // namespace sheet_cmd

// What one turn of the wheel multiplies the scale by. The faster the wheel turns, the more each notch zooms: a lone
// notch hardly at all, a quick spin up to half as much again. Forward zooms out, unless the setting reverses that.
double WheelZoomFactor(int notches, double secondsSinceLast, double doubleClickSeconds, bool reversed);

// The one view in which Zoom Back is not offered: the extents widened on every side by their own size.
SheetBox ZoomBackLimit(const SheetBox& extents);

// Handles the zoom commands, Pan and the three commands above.
class SheetView : public CanvasView {
 public:
  explicit SheetView(Document& document);

  const SheetMapping& Mapping() const { return viewport_.Mapping(); }
  SheetBox VisibleBox() const { return viewport_.VisibleBox(); }
  void ZoomToFit();
  void ZoomTo(const SheetBox& box);
  void ZoomBy(double factor, PixelPoint fixed);
  // Not beyond the scrollable area.
  void ScrollBy(PixelPoint pixels);

  // Ends the tool in use, if any, and gives the mouse to this one.
  void StartTool(std::shared_ptr<PointerMode> tool);
  // Gives the mouse back to the idle mode.
  void EndTool();
  PointerMode* Tool() const { return tool_.get(); }

  // For zooming and panning, which take the mouse for a while and leave the tool what it has in hand.
  void Interpose(std::shared_ptr<PointerMode> mode);

  // Lets the mode look at the pointer's place again, after something has changed under it.
  void RefreshPointer();
  // Keys that act where the pointer is are left alone while it is elsewhere.
  bool IsPointerOver() const { return lastMouse_.has_value(); }

  void OnInitialUpdate(const OpenOptions& options) override;
  void ResetMode() override { EndTool(); }
  bool OnKeyDown(const KeyEvent& event) override;
  void OnKeyUp(const KeyEvent& event) override;
  void PrintPage(Canvas& page, int index) override;

 protected:
  // All that is drawn, with a margin.
  virtual SheetBox ComputeExtents() const = 0;
  // On the background and the grid.
  virtual void DrawContents(SheetPainter& painter) = 0;
  // A click of the right button while no tool is in use.
  virtual void OnRightClick(const PointerEvent& /*event*/) {}

  // The mode that has the mouse while no tool does. Its overlay always shows.
  void SetIdleMode(std::shared_ptr<PointerMode> mode) { idleMode_ = std::move(mode); }
  // After the contents have changed.
  void UpdateExtents();
  // How far zooming in may go, in canvas units for each sheet unit.
  void SetMostScale(double scale) { viewport_.SetMostScale(scale); }

  void OnDraw(Canvas& canvas) override;
  void OnDrawOverlay(Canvas& canvas) override;
  void OnMouseDown(const MouseEvent& event) override;
  void OnMouseMove(const MouseEvent& event) override;
  void OnMouseUp(const MouseEvent& event) override;
  void OnMouseLeave() override;
  void OnWheel(const MouseEvent& event, int notches) override;
  void OnSidewaysWheel(const MouseEvent& event, int notches) override;
  void OnResize() override;
  void OnScrolled() override;

 private:
  // A press of the left button that may turn into a drag of the sheet.
  struct PanDrag {
    PixelPoint last;
    bool started = false;
    bool hiddenFromMode = false;
  };

  void AddCommands();
  // Shared, so that a mode outlives the call in which it ends itself.
  std::shared_ptr<PointerMode> ActiveMode() const;
  PointerEvent EventOf(const MouseEvent& event) const { return {event, Mapping()}; }
  void EndActiveMode();
  bool DragSheet(const MouseEvent& event);
  void ClickWhereThePointerIs(Modifiers modifiers);
  void StepPointer(const KeyEvent& key);
  void ScrollAtEdge(const MouseEvent& event);
  void ShowViewport();
  void ShowHint(const PointerEvent& event, const PointerMode& mode);

  SheetViewport viewport_;
  std::shared_ptr<PointerMode> idleMode_ = std::make_shared<PointerMode>();
  std::shared_ptr<PointerMode> tool_;
  std::shared_ptr<PointerMode> interposed_;
  std::optional<MouseEvent> lastMouse_;  // Empty while the pointer is elsewhere.
  std::optional<PanDrag> panDrag_;
  bool edgeScrollArmed_ = false;  // The pointer has been well inside the window since the tool started.
  bool showsHint_ = false;
  double lastWheelTime_ = 0;
  double lastEdgeScrollTime_ = 0;
};

}  // namespace orvane
