/*
 * Lays out the same find form for two uses: a lasting window that hands its text to a callback,
 * and a modal question that fills the caller's string.
 */
#include "platform/find_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QShortcut>

#include "platform/qt_bridge.h"

namespace orvane {
namespace {

void LayOut(FormDialog& dialog, std::string& text) {
  dialog.Text("Fi&nd what:", &text).Width(32).Focus();
  dialog.SetButtons("&Find Next", "Cancel");
  dialog.EnableOkIf([&text] { return !text.empty(); });
  dialog.SetResizable();
  QDialog& window = dialog.Window();
  FilterEvents(window, [&window](QEvent& event) {
    // Fixes the height once the layout is known; the width stays free.
    if (event.type() == QEvent::Show) window.setFixedHeight(window.sizeHint().height());
    return false;
  });
  // The Find key pressed inside the window acts as its OK button.
  new QShortcut(QKeySequence::Find, &window, [&dialog] { dialog.Accept(); });
}

}  // namespace

FindReplaceDlg::FindReplaceDlg(std::function<void(const std::string&)> findNext) : findNext_(std::move(findNext)) {
  LayOut(dialog_, text_);
  dialog_.OnOk([this] {
    findNext_(text_);
    return false;
  });
}

void FindReplaceDlg::OpenOrRepeat() {
  // With an empty text there is nothing to repeat, so the window is shown instead.
  if (dialog_.Window().isVisible() && !text_.empty()) return dialog_.Accept();
  dialog_.Show();
}

bool AskFindText(std::string& text) {
  FormDialog dialog("Find");
  LayOut(dialog, text);
  return dialog.Run();
}

}  // namespace orvane
