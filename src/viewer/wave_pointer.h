// The mouse and the keys in a waveform window: zoom boxes, panning, the cursors and their readout, dragging traces
// between panes, and the hints in the status bar. What follows the pointer is drawn on the view's overlay.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "platform/canvas.h"
#include "platform/input.h"
#include "viewer/dialogs/cursor_readout_dialog.h"

namespace orvane {

class CRawView;
class CPlotPane;

// The left button alone, with no key: what keeps a zoom box or a selection band going.
inline bool OnlyLeftHeld(const MouseEvent& event) {
  return event.leftHeld && !event.middleHeld && !event.rightHeld && event.modifiers == Modifiers{};
}

// Which band of labels a click was in.
enum class AxisClick { kLeft, kRight, kHorizontal };

class WavePointer {
 public:
  explicit WavePointer(CRawView& view);

  void MouseDown(const MouseEvent& event);
  void MouseMove(const MouseEvent& event);
  // False when the release is left to the view: a right click that asks for the context menu.
  bool MouseUp(const MouseEvent& event);
  bool KeyDown(const KeyEvent& event);
  // The plain wheel scrolls the horizontal axis only while the middle button is held.
  void Wheel(const MouseEvent& event, int notches);
  void ScrollHorizontally(PixelPoint point, int notches);
  void DrawOverlay(Canvas& canvas) const;
  // On a page that has the panes laid out: the cursors' lines, in black.
  void PrintCursors(Canvas& page);
  // The next release of the right button opens nothing.
  void SkipRightRelease() { rightButtonDown_ = true; }

  void ZoomArea();
  // From the press that starts a zoom box to its end. Meanwhile the live display leaves the picture as it is.
  bool IsZooming() const { return zoomAnchor_.has_value(); }
  // For a picture that changes under the box, which would zoom to something that the user did not frame.
  void EndZoomBox();
  void StartPan();
  bool IsPanning() const { return panning_; }
  void ZoomBack();
  // Ends the zoom box, the pan and any drag.
  void Cancel();

  // The cursors have moved or changed: their positions are worked out anew and the readout follows.
  void CursorsChanged();
  // After a drawing, which has placed the panes anew. True when a cursor moved, was dropped for want of a place in
  // its pane's new scales, or reads another value.
  bool RecomputeCursors();
  // A run starts to fill the data set again: each cursor keeps its abscissa, and goes back to it as far as the new
  // points reach, until the user moves it.
  void HoldCursorsForRun();
  // After a drawing: the hint of the point where a zoom ended, read in the new scales.
  void ShowHintAfterDrawing();
  // What the pointer is on, or what a click would do there, in the status bar.
  void ShowHint(const MouseEvent& event);
  void DetachAllCursors();
  void UpdateReadout();
  const CursorReadoutWindows& Readout() const { return readout_; }
  // The step of the cursors of a stepped data set.
  void ShowCursorStepInfo(int first, int second) const;

 private:
  struct LabelHit {
    int pane = -1;
    int trace = -1;
    bool operator==(const LabelHit&) const = default;
  };

  LabelHit LabelAt(PixelPoint point) const;
  int PaneAt(PixelPoint point) const;
  // 1 or 2, and the pane that shows it.
  std::pair<int, int> CursorUnder(PixelPoint point, bool cursor2First) const;
  void DragCursor(PixelPoint point);
  void ClearHint();
  // Until the next drawing the status bar is empty; then it tells what lies under the point of the release.
  void HintAfterDrawing(const MouseEvent& release);
  std::string ValuesAt(const CPlotPane& pane, PixelPoint point, bool delta) const;
  void PanTo(CPlotPane& pane, PixelPoint point);
  void Zoom(PixelPoint from, PixelPoint to);
  void ClickLabel(LabelHit hit);
  void DropTrace(int target, bool copy);
  void MoveCursorsByKey(int key, Modifiers modifiers);
  void DrawCrosshairs(Canvas& canvas, Color lineColour, bool frameLabels) const;

  CRawView& view_;
  CursorReadoutWindows readout_;
  std::optional<PixelPoint> zoomAnchor_;  // A zoom box is being dragged from here.
  std::optional<PixelPoint> band_;        // Its other corner, while it shows.
  bool zoomAreaMode_ = false;
  bool panning_ = false;
  bool rightButtonDown_ = false;
  int draggedCursor_ = 0;  // 1 or 2 while the mouse moves a cursor.
  LabelHit pressedLabel_;
  LabelHit draggedTrace_;
  std::string draggedText_;
  std::optional<MouseEvent> hintAfterDrawing_;
  // Of each cursor through a rerun: the abscissa that it had, and the one that the data so far held it to.
  struct HeldAbscissa {
    double wanted = 0;
    double reached = 0;
  };
  std::array<std::optional<HeldAbscissa>, 2> held_;
};

}  // namespace orvane
