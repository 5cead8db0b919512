/*
 * Keeps one cell editor open at a time and moves it through the table by keyboard. Edits start in
 * edit(), which notes the cell and filters the editor's keys; HandleEditorKey turns those into
 * moves, and EditCell stores the old text before it opens the next cell. Edits end in closeEditor,
 * which resets the state and then reports a stored text to the owner. editRow_ is -1 while no edit
 * is open.
 */
#include "platform/list_edit.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include "foundation/heap_sort.h"
#include "foundation/text.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

constexpr int kValueColumn = 1;

using Cells = std::vector<std::string>;

int CompareCells(const std::string& a, const std::string& b) {
  // An empty cell against a filled one gives 1 - 0 = 1, which puts it last.
  return a.empty() != b.empty() ? a.empty() - b.empty() : CompareNoCase(a, b);
}

int CompareRows(const Cells& a, const Cells& b, int column) {
  // Sorting by column 2 compares columns 2, 1 and 0 in turn.
  for (int cell = column; cell >= 0; --cell) {
    if (const int order = CompareCells(a[cell], b[cell])) return order;
  }
  return column == 0 && a.size() > 1 ? CompareCells(a[1], b[1]) : 0;
}

}  // namespace

ListEditCtrl::ListEditCtrl(const std::vector<std::string>& headings, ListEditOptions options)
    : QTableWidget(0, headings.size()), options_(std::move(options)) {
  QStringList labels;
  for (const std::string& heading : headings) labels << ToQt(heading);
  setHorizontalHeaderLabels(labels);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->setHighlightSections(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  setSelectionMode(SingleSelection);
  setSelectionBehavior(SelectRows);
  setEditTriggers(DoubleClicked | SelectedClicked | EditKeyPressed);
  setTabKeyNavigation(false);
  setWordWrap(false);
  // The delegate signals this before it closes the editor. An edit that is cancelled gives no such
  // signal, so closeEditor does not report it.
  connect(itemDelegate(), &QAbstractItemDelegate::commitData, this, [this] { committed_ = true; });
}

void ListEditCtrl::AppendRow(const std::vector<std::string>& cells) {
  const int row = rowCount();
  insertRow(row);
  for (int column = 0; column < std::ssize(cells); ++column) SetCellText(row, column, cells[column]);
}

std::string ListEditCtrl::CellText(int row, int column) const {
  return item(row, column) ? FromQt(item(row, column)->text()) : std::string();
}

void ListEditCtrl::SetCellText(int row, int column, const std::string& text) {
  // Going through the model creates the item if the cell has none yet, as in a row appended
  // without texts.
  model()->setData(model()->index(row, column), ToQt(text));
}

int ListEditCtrl::GetSelectedItem() const {
  const QModelIndexList selected = selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void ListEditCtrl::SelectItem(int row) {
  if (row >= 0 && row < rowCount()) setCurrentCell(row, 0);
}

bool ListEditCtrl::IsEditable(int row) const {
  return row >= 0 && row < rowCount() && (!options_.isEditable || options_.isEditable(row));
}

void ListEditCtrl::EditCell(int row, int column) {
  if (QWidget* editor = indexWidget(model()->index(editRow_, editColumn_))) {
    // Calling commitData directly does not raise the delegate's signal, so the flag is set by
    // hand. The close then runs onEdited, which may change the rows; the index of the new cell is
    // therefore made afterwards.
    commitData(editor);
    committed_ = true;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
  const QModelIndex cell = model()->index(row, column);
  if (!cell.isValid()) return;
  setCurrentIndex(cell);
  edit(cell, AllEditTriggers, nullptr);
}

bool ListEditCtrl::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
  // EditCell passes AllEditTriggers, which lets the owner open cells that the user's own clicks
  // and keys cannot.
  const bool byOwner = trigger == AllEditTriggers;
  if (!byOwner && (!IsEditable(index.row()) || (options_.valueColumnOnly && index.column() != kValueColumn)))
    return false;
  const bool started = QTableWidget::edit(index, trigger, event);
  if (QWidget* editor = started ? indexWidget(index) : nullptr) {
    editRow_ = index.row();
    editColumn_ = index.column();
    // Qt runs the filter installed last first, so Tab and Return come here before the delegate can
    // act on them.
    editor->installEventFilter(this);
  }
  return started;
}

void ListEditCtrl::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint /*hint*/) {
  // Reset before the base class runs, so that a repeated close finds -1 and stops below. The hint
  // is dropped because the moves are made here.
  const int row = std::exchange(editRow_, -1);
  QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
  if (row < 0) return;
  clearSelection();
  // The first column alone decides whether the last row counts as filled.
  if (options_.keepEmptyRow && !IsBlank(CellText(rowCount() - 1, 0))) AppendRow({});
  // Comes last, when the table is in order again and the callback may open another edit. The flag
  // is cleared even without a callback.
  if (std::exchange(committed_, false) && options_.onEdited) options_.onEdited(row, editColumn_);
}

void ListEditCtrl::contextMenuEvent(QContextMenuEvent* event) {
  const QModelIndex cell = indexAt(event->pos());
  if (IsEditable(cell.row())) EditCell(cell.row(), options_.valueColumnOnly ? kValueColumn : cell.column());
}

bool ListEditCtrl::eventFilter(QObject* watched, QEvent* event) {
  const bool editorKey =
      event->type() == QEvent::KeyPress && watched == indexWidget(model()->index(editRow_, editColumn_));
  return (editorKey && HandleEditorKey(*static_cast<QKeyEvent*>(event))) || QTableWidget::eventFilter(watched, event);
}

bool ListEditCtrl::HandleEditorKey(const QKeyEvent& event) {
  const KeyEvent key = FromQt(event);
  if (key.key == kKeyUp || key.key == kKeyDown) {
    MoveToEditableRow(key.key == kKeyUp ? -1 : 1);
  } else if (key.modifiers.ctrl && (key.key == kKeyHome || key.key == kKeyEnd)) {
    MoveToRow(key.key == kKeyHome ? 0 : rowCount() - 1);
  } else if (key.key == kKeyTab) {
    MoveByTab(key.modifiers.shift);
  } else if (key.key == kKeyReturn) {
    CommitEdit();  // And the dialog stays open.
  } else {
    return false;
  }
  return true;
}

void ListEditCtrl::MoveToRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  // Runs while the old edit is still open and its text not yet stored.
  if (options_.onMove) options_.onMove(row);
  EditCell(row, options_.valueColumnOnly ? kValueColumn : editColumn_);
}

// One row that cannot be edited is stepped over.
void ListEditCtrl::MoveToEditableRow(int direction) {
  // From row 3, Down tries 4 and then 5. If neither can be edited, the editor stays where it is.
  for (const int row : {editRow_ + direction, editRow_ + 2 * direction}) {
    if (IsEditable(row)) return MoveToRow(row);
  }
}

void ListEditCtrl::MoveByTab(bool backward) {
  const int row = editRow_;
  if (options_.valueColumnOnly) {
    MoveToRow(backward ? row - 1 : row + 1);
  } else if (backward) {
    if (editColumn_ != 0) return EditCell(row, 0);
    if (row > 0) EditCell(row - 1, kValueColumn);
  } else if (editColumn_ == 0 || row == rowCount() - 1) {
    EditCell(row, kValueColumn);
  } else {
    EditCell(row + 1, 0);
  }
}

void SortListByColumn(ListEditCtrl& list, int column) {
  if (column < 0 || column >= list.columnCount()) return;
  // Stores the open text so that it is sorted too. This may append a row, so the rows are counted
  // afterwards.
  list.CommitEdit();
  std::vector<Cells> rows(list.rowCount());
  for (int row = 0; row < list.rowCount(); ++row) {
    for (int cell = 0; cell < list.columnCount(); ++cell) rows[row].push_back(list.CellText(row, cell));
  }
  HeapSort(rows, [column](const Cells& a, const Cells& b) { return CompareRows(a, b, column); });
  // Texts alone move; the selection and whatever the owner ties to a row number stay in place.
  for (int row = 0; row < list.rowCount(); ++row) {
    for (int cell = 0; cell < list.columnCount(); ++cell) list.SetCellText(row, cell, rows[row][cell]);
  }
}

}  // namespace orvane
