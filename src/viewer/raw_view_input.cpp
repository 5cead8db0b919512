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

bool CRawView::OnKeyDown(const KeyEvent& event) { return pointer_.KeyDown(event); }

void CRawView::OnMouseDown(const MouseEvent& event) {
  if (!document_.IsLoading()) pointer_.MouseDown(event);
}

void CRawView::OnMouseMove(const MouseEvent& event) {
  if (!document_.IsLoading()) pointer_.MouseMove(event);
}

void CRawView::OnMouseUp(const MouseEvent& event) {
  if (document_.IsLoading() || pointer_.MouseUp(event)) return;
  if (event.button == MouseButton::kRight) ShowPaneMenu(event.point);
}

void CRawView::OnWheel(const MouseEvent& event, int notches) {
  if (!document_.IsLoading()) pointer_.Wheel(event, notches);
}

void CRawView::OnDrawOverlay(Canvas& canvas) { pointer_.DrawOverlay(canvas); }

void CRawView::ShowPaneMenu(PixelPoint point) {
  const int pane = PaneAt(stack_, point);
  contextPane_ = pane >= 0 ? pane : stack_.ActiveIndex();
  ShowContextMenu(PaneMenu(), point);
  contextPane_ = -1;
}

}  // namespace orvane
