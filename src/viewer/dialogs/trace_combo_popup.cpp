/*
 * Runs a modal one-shot choice: a popup dialog holding one combo box covers the rectangle, and
 * `Run` blocks until an item is picked or the popup is dismissed.
 */
#include "viewer/dialogs/trace_combo_popup.h"

#include <QComboBox>
#include <QDialog>
#include <QTimer>

#include "platform/qt_bridge.h"

namespace orvane {

std::optional<int> CTraceComboPopup::Run(const std::vector<std::string>& items, int selected,
                                         const PixelRect& screenRect) {
  constexpr int kShift = 2;
  QDialog popup(DialogParent(), Qt::Popup);
  QComboBox list(&popup);
  for (const std::string& item : items) list.addItem(ToQt(item));
  list.setCurrentIndex(selected);
  list.resize(screenRect.Width(), list.sizeHint().height());
  popup.setGeometry(screenRect.left - kShift, screenRect.Centre().y - list.height() / 2 + kShift, list.width(),
                    list.height());
  // `activated` also fires when the user picks the item that is already current.
  QObject::connect(&list, &QComboBox::activated, &popup, &QDialog::accept);
  // Waits for the event loop of `exec`, since the list can only drop from a box on screen.
  QTimer::singleShot(0, &list, &QComboBox::showPopup);
  return popup.exec() == QDialog::Accepted ? std::optional(list.currentIndex()) : std::nullopt;
}

}  // namespace orvane
