/*
 * Shows a list of names with some preselected, lets code outside change the selection by name
 * while it is open, and returns it as one flag per row. The list widget itself holds the
 * selection, so clicks and SelectByName act on the same state.
 */
#include "viewer/dialogs/save_traces_dialog.h"

#include <QLabel>
#include <QListWidget>

#include "platform/qt_bridge.h"
#include "viewer/dialogs/trace_list.h"

namespace orvane {

CSaveTracesDlg::CSaveTracesDlg(const std::vector<std::string>& names, const std::vector<bool>& selected,
                               const std::string& prompt) {
  static_cast<QLabel*>(dialog_.Label(prompt).Widget())->setWordWrap(true);
  static_cast<QLabel*>(dialog_.Label("Select Nodes/Currents to Save        Ctrl-Click to toggle").Widget())
      ->setAlignment(Qt::AlignHCenter);
  list_ = &AddTraceList(dialog_, true);
  // Reads selected once per name, so it must be at least as long as names.
  FillTraceList(*list_, names, [&](std::size_t row) { return selected[row]; });
  AddSelectAllButton(dialog_, *list_);
  dialog_.SetResizable();
  QObject::connect(list_, &QListWidget::doubleClicked, [this] { dialog_.Accept(); });
}

bool CSaveTracesDlg::SelectByName(std::string_view name, bool toggle) {
  // MatchFixedString compares the whole text and ignores case. Only the first match is used.
  const QList<QListWidgetItem*> found = list_->findItems(ToQt(name), Qt::MatchFixedString);
  if (found.empty()) return false;
  // Without toggle the entry ends up selected whatever it was; with toggle its state is reversed.
  found.front()->setSelected(!toggle || !found.front()->isSelected());
  list_->scrollToItem(found.front());
  return true;
}

std::vector<bool> CSaveTracesDlg::Selected() const {
  std::vector<bool> selected(list_->count());
  for (const QModelIndex& index : list_->selectionModel()->selectedIndexes()) selected[index.row()] = true;
  return selected;
}

}  // namespace orvane
