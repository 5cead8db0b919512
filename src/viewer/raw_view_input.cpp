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

void CRawView::OnMouseUp(const MouseEvent& event) {
  if (document_.IsLoading()) return;
  const int pane = PaneAt(stack_, event.point);
  if (event.button == MouseButton::kRight) {
    ShowPaneMenu(event.point);
  } else if (event.button == MouseButton::kLeft && pane >= 0 && pane != stack_.ActiveIndex()) {
    stack_.Activate(pane);
    Invalidate();
  }
}

void CRawView::ShowPaneMenu(PixelPoint point) {
  const int pane = PaneAt(stack_, point);
  contextPane_ = pane >= 0 ? pane : stack_.ActiveIndex();
  ShowContextMenu(PaneMenu(), point);
  contextPane_ = -1;
}

}  // namespace orvane
