// A table of texts whose cells are edited in place, with the arrow keys and Tab moving the editor about.
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

namespace orvane {

struct ListEditOptions {
  bool keepEmptyRow = true;                 // An empty row is added whenever the last one has been filled.
  bool valueColumnOnly = false;             // Only the second column is edited, and Tab moves between rows.
  std::function<bool(int row)> isEditable;  // Other rows are skipped by Up and Down and ignore the mouse.
  std::function<void(int row)> onMove;      // The keyboard is about to move the editor to this row.
  std::function<void(int row, int column)> onEdited;
};

class ListEditCtrl : public QTableWidget {
 public:
  explicit ListEditCtrl(const std::vector<std::string>& headings, ListEditOptions options = {});

  void AppendRow(const std::vector<std::string>& cells);
  std::string CellText(int row, int column) const;
  void SetCellText(int row, int column, const std::string& text);

  // Commits the open edit first. A row of -1 opens no other.
  void EditCell(int row, int column);
  void CommitEdit() { EditCell(-1, 0); }
  // -1 when there is none.
  int GetSelectedItem() const;
  void SelectItem(int row);

 protected:
  bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
  void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool IsEditable(int row) const;
  bool HandleEditorKey(const QKeyEvent& event);
  void MoveToRow(int row);
  void MoveToEditableRow(int direction);
  void MoveByTab(bool backward);

  ListEditOptions options_;
  int editRow_ = -1;
  int editColumn_ = -1;
  bool committed_ = false;  // The edit that is ending has stored its text.
};

// Sorts the rows by that column without regard to case, empty cells last. The columns before it break ties; for the
// first column, the second does.
void SortListByColumn(ListEditCtrl& list, int column);

}  // namespace orvane
