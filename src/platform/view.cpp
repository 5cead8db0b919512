#include "platform/view.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "platform/frame_window.h"
#include "platform/menus.h"
#include "platform/qt_bridge.h"

namespace orvane {

View::View(Document& document) : document_(document) { setFocusPolicy(Qt::StrongFocus); }

void View::ShowContextMenu(const MenuItems& items, PixelPoint point) {
  const auto* frame = dynamic_cast<FrameWindow*>(window());
  if (frame) RunPopupMenu(items, frame->RouteThrough(this), mapToGlobal(QPoint(point.x, point.y)), window());
}

void View::SetContents(QWidget* contents) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins({});
  layout->addWidget(contents);
  setFocusProxy(contents);
}

void View::keyPressEvent(QKeyEvent* event) { event->setAccepted(OnKeyDown(FromQt(*event))); }

void View::keyReleaseEvent(QKeyEvent* event) { OnKeyUp(FromQt(*event)); }

// Composed characters, such as those typed with dead keys, arrive this way.
void View::inputMethodEvent(QInputMethodEvent* event) {
  if (!event->commitString().isEmpty()) OnKeyDown({{}, FromQt(event->commitString())});
}

// Tab is a key like any other here, and never moves the focus to another window.
bool View::focusNextPrevChild(bool /*next*/) { return false; }

}  // namespace orvane
