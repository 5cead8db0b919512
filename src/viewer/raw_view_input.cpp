#include "viewer/raw_view.h"
#include "viewer/waveform_template.h"

namespace orvane {

Pointer CRawView::DefaultPointer() const {
  return IsDarkColor(WaveColor(kBackgroundColour)) ? Pointer::kCrosshairLight : Pointer::kCrosshair;
}

bool CRawView::OnKeyDownFirst(const KeyEvent& event) {
  if (!document_.IsLoading()) return false;
  if (event.key == kKeyEscape) RequestAbortLoading();
  return true;
}

bool CRawView::OnKeyDown(const KeyEvent& event) {
  if (event.key == kKeyEscape && annotations_.IsActive()) annotations_.Cancel();
  // Delete, where no shortcut takes it, arms delete mode as the command does.
  if (event.key == kKeyDelete && event.modifiers == Modifiers{}) {
    ArmDeleteMode();
    return true;
  }
  return pointer_.KeyDown(event);
}

void CRawView::ArmDeleteMode() {
  if (annotations_.IsActive()) annotations_.Cancel();
  pointer_.Cancel();
  SetPointer(Pointer::kScissors);
  // What a click would delete shows at once, without waiting for the pointer to move.
  pointer_.ShowHint({.point = PointerPosition()});
}

// An annotation tool takes the mouse while it is active; the right button ends it and opens nothing.
void CRawView::OnMouseDown(const MouseEvent& event) {
  if (document_.IsLoading()) return;
  if (!annotations_.IsActive()) return pointer_.MouseDown(event);
  annotations_.MouseDown(event);
  if (event.button == MouseButton::kRight) pointer_.SkipRightRelease();
}

void CRawView::OnMouseMove(const MouseEvent& event) {
  if (document_.IsLoading()) return;
  annotations_.IsActive() ? annotations_.MouseMove(event) : pointer_.MouseMove(event);
}

void CRawView::OnMouseUp(const MouseEvent& event) {
  if (document_.IsLoading()) return;
  if (annotations_.IsActive() && event.button == MouseButton::kLeft) return annotations_.MouseUp(event);
  if (pointer_.MouseUp(event)) return;
  if (event.button == MouseButton::kRight) ShowPaneMenu(event.point);
}

void CRawView::OnWheel(const MouseEvent& event, int notches) {
  if (!document_.IsLoading()) pointer_.Wheel(event, notches);
}

void CRawView::OnSidewaysWheel(const MouseEvent& event, int notches) {
  if (!document_.IsLoading()) pointer_.ScrollHorizontally(event.point, notches);
}

void CRawView::OnDrawOverlay(Canvas& canvas) {
  pointer_.DrawOverlay(canvas);
  annotations_.DrawOverlay(canvas);
}

void CRawView::ShowPaneMenu(PixelPoint point) {
  const int pane = PaneAt(stack_, point);
  contextPane_ = pane >= 0 ? pane : stack_.ActiveIndex();
  ShowContextMenu(PaneMenu(), point);
  contextPane_ = -1;
}

}  // namespace orvane
