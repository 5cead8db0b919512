// A view that draws itself on a canvas: into a backing image that is kept between paints, with an overlay on top for
// whatever follows the pointer. It scrolls, prints and exports its picture. Points are relative to the client area.
#pragma once

#include "platform/canvas.h"
#include "platform/event_loop.h"
#include "platform/picture.h"
#include "platform/pointers.h"
#include "platform/view.h"

class QScrollBar;
class QSinglePointEvent;

namespace orvane {

class CanvasView : public View {
 public:
  explicit CanvasView(Document& document);

  // The view without its scroll bars.
  PixelRect ClientRect() const;

  // OnDraw will be called before the next paint.
  void Invalidate() override;
  // Only OnDrawOverlay will.
  void InvalidateOverlay() { update(); }
  // Adds to the backing image, as new points of a running simulation do. Skipped while a full redraw is due.
  void DrawOnBacking(const DrawFunction& draw);
  // Calls OnDrawSlice again, for what the view has to add since it last gave false.
  void ContinueDrawing();
  // Completes the drawing now, and gives it without the overlay.
  const Picture& FinishDrawing();

  void SetPointer(Pointer pointer);
  Pointer GetPointer() const { return pointer_; }
  // Where the last mouse event happened.
  PixelPoint PointerPosition() const { return pointerPosition_; }
  void MovePointer(PixelPoint point);

  // A bar shows for each direction in which the contents exceed the client area. The view draws its contents
  // shifted by ScrollPosition() itself.
  void SetScrollSize(PixelSize contents, PixelSize lineStep = {16, 16});
  PixelSize ScrollSize() const { return contents_; }
  PixelPoint ScrollPosition() const;
  // Held within the contents. Does not call OnScrolled.
  void ScrollTo(PixelPoint position);

  void CopyBitmapToClipboard();
  // Asks for the file's name.
  void WriteMetafile();

  bool CanPrint() const override { return true; }
  void PrintPage(Canvas& page, int index) override;

 protected:
  // Fills canvas.Bounds(), background included. No event may be dispatched from here.
  virtual void OnDraw(Canvas& canvas) = 0;
  // Long drawings go on here after OnDraw, a few milliseconds at a time, for as long as this gives true. Events are
  // handled between the slices, and the canvas's pen, font and clip do not carry over.
  virtual bool OnDrawSlice(Canvas& /*canvas*/) { return false; }
  virtual void OnDrawOverlay(Canvas& /*canvas*/) {}

  // The view keeps getting mouse events while a button is held, wherever the pointer goes.
  virtual void OnMouseDown(const MouseEvent& /*event*/) {}
  virtual void OnMouseMove(const MouseEvent& /*event*/) {}
  virtual void OnMouseUp(const MouseEvent& /*event*/) {}
  virtual void OnMouseLeave() {}
  // Positive away from the user. The default scrolls three lines a notch.
  virtual void OnWheel(const MouseEvent& event, int notches);
  // Of a wheel that turns sideways: positive to the right.
  virtual void OnSidewaysWheel(const MouseEvent& /*event*/, int /*notches*/) {}
  virtual void OnResize() {}
  // The user moved a scroll bar.
  virtual void OnScrolled() {}
  virtual void OnFocus(bool /*focused*/) {}

  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void DrawCompletely(Canvas& canvas);
  void UpdateBacking();
  void DrawSlice();
  void PlaceScrollBars();
  void HandleMouse(const QSinglePointEvent& event);
  void HandleWheel(const QWheelEvent& event);

  Picture backing_;
  bool stale_ = true;
  Timer nextSlice_;
  Pointer pointer_ = Pointer::kArrow;
  PixelPoint pointerPosition_;
  int wheelRemainder_ = 0;
  int sidewaysRemainder_ = 0;
  PixelSize contents_;
  QScrollBar* horizontalBar_;
  QScrollBar* verticalBar_;
};

}  // namespace orvane
