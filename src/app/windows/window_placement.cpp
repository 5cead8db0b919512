/*
 * Chooses where the main window first appears and describes its place for saving. A saved
 * rectangle is used only if it still fits the present desktop; otherwise the window is centred.
 */
#include "app/windows/window_placement.h"

#include <QScreen>
#include <QWidget>

namespace orvane {
namespace {

constexpr int kLeastVisible = 100;
constexpr int kRoomBelowBigWindow = 33;
// Half of a small screen would hide most of the toolbar.
constexpr QSize kLeastFirstSize(1100, 700);

bool IsUsable(const WindowSize& saved, const QRect& desktop) {
  // Computed in 64 bits, so extreme saved values cannot overflow. On a 1920 pixel wide desktop
  // starting at 0, left may be at most 1820 and right at least 100.
  const int64_t width = int64_t{saved.right} - saved.left;
  const int64_t height = int64_t{saved.bottom} - saved.top;
  return width > 0 && width <= desktop.width() && height > 0 && height <= desktop.height() &&
         saved.left <= desktop.x() + desktop.width() - kLeastVisible && saved.right >= desktop.x() + kLeastVisible &&
         saved.top <= desktop.y() + desktop.height() - kLeastVisible && saved.bottom >= desktop.y() + kLeastVisible;
}

QRect FirstRectangle(const QScreen& screen, bool big) {
  if (big) return screen.geometry().adjusted(0, 0, 0, -kRoomBelowBigWindow);
  const WindowSize& saved = LiveSettings().windowSize;
  if (IsUsable(saved, screen.virtualGeometry())) {
    return {saved.left, saved.top, saved.right - saved.left, saved.bottom - saved.top};
  }
  const QRect room = screen.availableGeometry();
  // Half the room, but no less than the minimum and no more than the room: 1920x1040 gives
  // 1100x700, 3840x2100 gives 1920x1050.
  QRect centred({}, (room.size() / 2).expandedTo(kLeastFirstSize).boundedTo(room.size()));
  centred.moveCenter(room.center());
  return centred;
}

}  // namespace

void ShowAtSavedPlace(QWidget& window, bool big, bool maximized) {
  window.setGeometry(FirstRectangle(*window.screen(), big || maximized));
  if (maximized || (!big && LiveSettings().windowSize == WindowSize::Maximized())) {
    window.showMaximized();
  } else {
    window.show();
  }
}

WindowSize PlacementOf(const QWidget& window) {
  if (window.isMinimized()) return {};
  if (window.isMaximized()) return WindowSize::Maximized();
  const QRect place = window.geometry();
  // Uses x + width because QRect::right() is one less; FirstRectangle subtracts the edges to get
  // the width back.
  return {place.x(), place.x() + place.width(), place.y(), place.y() + place.height()};
}

}  // namespace orvane
