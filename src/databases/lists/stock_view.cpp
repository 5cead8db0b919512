/*
 * Shows the parts of a document in a table and edits them in place. Row numbers are indices into
 * parts_, and one blank row after the last part gives a place to add or paste. Commands change
 * parts_ directly and then call ShowEdit, which marks the document as modified and rebuilds the
 * rows. Sorting goes through Reorder, which rebuilds the rows without that mark. A change to
 * parts_ must be followed by one of these, or the table would keep the old number of rows.
 */
#include "databases/lists/stock_view.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <ranges>

#include "databases/parts/stock_file.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/qt_bridge.h"
#include "platform/standard_commands.h"
#include "platform/status.h"

namespace orvane {
namespace {

constexpr int kNoRow = -1;
constexpr int kRecordTextWidth = 24;

constexpr Command kInsert{"&Insert", "Insert an entry at the current point"};
constexpr Command kDelete{"&Delete", "Delete the current entry", "delete"};
constexpr Command kModify{"&Modify", "Edit the current entry"};
constexpr Command kAdd{"&Add", "And a new entry to the end of the list"};
constexpr Command kSortUnique{"&Sort+Unique", "Sort all entries and delete duplicates"};

MenuItems EditMenu() {
  return {kInsert, kDelete, kModify, kAdd, kSortUnique, kSeparator, cmd::kCut, cmd::kCopy, cmd::kPaste};
}

// The record dialog. A number that the user leaves alone keeps the digits that its field doesn't show.
std::optional<StockPart> EditRecord(PartKind kind, StockPart part) {
  const PartSchema& schema = SchemaOf(kind);
  FormDialog dialog(schema.recordTitle);
  for (const PartTextField& field : schema.texts)
    dialog.Text(field.label, &(part.*field.member)).Width(kRecordTextWidth);
  // Sized once and never grown, because the dialog's fields keep pointers to its elements.
  std::vector<double> shown(schema.numbers.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    const PartNumberField& field = schema.numbers[i];
    // Holds the value as the field shows it, so 0.33333334 becomes 0.333333. The part itself is
    // written only in OnChange, which is how an untouched field keeps its digits.
    shown[i] = ParseDecimal(Format("%g", part.*field.member * field.displayFactor));
    dialog.Real(field.label, &shown[i]).OnChange([&, i] {
      // Undoes the display factor: with a factor of 1e6, an entry of 4.7 is stored as 4.7e-6.
      part.*field.member = static_cast<float>(shown[i] / field.displayFactor);
    });
  }
  // `part` is a copy, so Cancel leaves the caller's record as it was.
  return dialog.Run() ? std::optional(part) : std::nullopt;
}

}  // namespace

DocumentTemplate StockTemplate(PartKind kind) {
  MenuItems edit = EditMenu();
  // Find is added only here, for the menu bar. The context menu uses EditMenu as it is.
  edit.push_back(kSeparator);
  edit.push_back(cmd::kFind);
  return {
      .kind = DocumentKindOf(kind),
      .makeDocument = [kind] { return std::make_unique<StockDocument>(kind); },
      .makeView = [](Document& document) { return std::make_unique<StockView>(static_cast<StockDocument&>(document)); },
      .menus = {Submenu("&Edit", edit)},
      .toolbar = {cmd::kCut, cmd::kCopy, cmd::kPaste, cmd::kFind}};
}

StockView::StockView(StockDocument& document)
    : View(document),
      kind_(document.GetPartKind()),
      parts_(document.Parts()),
      columns_(DatabaseColumns(kind_)),
      order_(DefaultPartOrder(kind_)),
      table_(new RecordTable({columns_.begin(), columns_.end()}, [this](int row, int column) {
        return IsPartRow(row) ? columns_[column].text(parts_[row]) : std::string();
      })) {
  SetContents(table_);
  // The extra row is the blank one, for which the cell source returns an empty text.
  table_->SetRowCount(PartCount() + 1);
  table_->OnHeadingClick([this](int column) {
    // Every column from DatabaseColumns has a key, so it needs no check here.
    order_.Promote(*columns_[column].key);
    Reorder([this] { order_.Sort(parts_); });
  });
  AddCommands();
  WatchMouse();
}

void StockView::AddCommands() {
  // True on the blank row as well, where Insert and Modify turn into Add.
  const auto hasCurrentRow = [this] { return table_->CurrentRow() != kNoRow; };
  const auto hasSelectedPart = [this] {
    // Checking the top of each range is enough: the blank row comes last, so a range that holds
    // any part starts with one. This avoids listing every selected row each time the command's
    // state is asked for.
    return std::ranges::any_of(table_->selectionModel()->selection(),
                               [this](const QItemSelectionRange& range) { return IsPartRow(range.top()); });
  };
  const auto cut = [this] {
    // Deletes only when Copy has confirmed that the clipboard holds the text, so a failed copy
    // loses no records.
    if (Copy()) Delete();
  };
  CommandMap& commands = Commands();
  commands.On(kInsert, [this] { Insert(); }).EnabledIf(hasCurrentRow);
  commands.On(kDelete, [this] { Delete(); }).EnabledIf(hasSelectedPart);
  commands.On(kModify, [this] { Modify(); }).EnabledIf(hasCurrentRow);
  commands.On(kAdd, [this] { Add(); });
  commands.On(kSortUnique, [this] { SortAndRemoveDuplicates(); }).EnabledIf([this] { return !parts_.empty(); });
  commands.On(cmd::kCut, cut).EnabledIf(hasSelectedPart);
  commands.On(cmd::kCopy, [this] { Copy(); }).EnabledIf(hasSelectedPart);
  commands.On(cmd::kPaste, [this] { Paste(); });
}

void StockView::WatchMouse() {
  connect(table_, &RecordTable::doubleClicked, this, [this] { Modify(); });
  table_->setMouseTracking(true);
  FilterEvents(*table_->viewport(), [this](QEvent& event) {
    if (event.type() == QEvent::MouseMove) {
      // rowAt gives -1 below the last row, which clears the status text, as the blank row does.
      // The move itself is passed on to the table.
      const int row = table_->rowAt(static_cast<QMouseEvent&>(event).pos().y());
      SetStatusText(IsPartRow(row) ? Format("%s Entry %d of %d", SchemaOf(kind_).name, row + 1, PartCount()) : "");
    }
    if (event.type() != QEvent::ContextMenu) return false;
    const QPoint point = mapFromGlobal(static_cast<QContextMenuEvent&>(event).globalPos());
    ShowContextMenu(EditMenu(), {point.x(), point.y()});
    return true;
  });
  FilterEvents(*table_->horizontalHeader()->viewport(), [](QEvent& event) {
    if (event.type() == QEvent::MouseMove) SetStatusText("Click on the column label to sort");
    return false;
  });
  // On getting the focus, the table would make its first row the current one, and so the place to paste at.
  FilterEvents(*table_, [](QEvent& event) { return event.type() == QEvent::FocusIn; });
}

void StockView::OnActivate(bool active) {
  if (!active) SetStatusText("");
}

std::vector<int> StockView::SelectedPartRows() const {
  std::vector<int> rows = table_->SelectedRows();
  // Erases by value, not by position: PartCount() is the number of the blank row. With 3 parts, a
  // selection of 1, 2, 3 becomes 1, 2.
  std::erase(rows, PartCount());
  return rows;
}

std::vector<int> StockView::MarkedPartRows() const {
  std::vector<int> rows = SelectedPartRows();
  const int current = table_->CurrentRow();
  // The current row can be unselected, for instance after a Ctrl+click. It is inserted at its
  // sorted place and only if absent, since RemoveRows needs ascending rows without duplicates.
  if (IsPartRow(current) && !std::ranges::binary_search(rows, current))
    rows.insert(std::ranges::lower_bound(rows, current), current);
  return rows;
}

void StockView::ShowRows(int chosenRow) {
  // Resetting the rows loses the scroll position, so it is kept and put back. The layout has to
  // run in between, because a scroll bar limits its value to its present range, which would not
  // yet fit the new rows.
  const int scrolled = table_->verticalScrollBar()->value();
  table_->SetRowCount(PartCount() + 1);
  table_->doItemsLayout();
  table_->verticalScrollBar()->setValue(scrolled);
  if (IsPartRow(chosenRow)) table_->ChooseRow(chosenRow);
}

void StockView::ShowEdit(int chosenRow) {
  GetDocument().SetModified();
  ShowRows(chosenRow);
}

void StockView::Invalidate() {
  // Rows are rebuilt only when their number has changed, because that drops the selection.
  // Otherwise a repaint is enough, as the cells fetch their texts anew.
  if (table_->RowCount() != PartCount() + 1) ShowRows(kNoRow);
  table_->viewport()->update();
  table_->horizontalHeader()->viewport()->update();
}

// The current part stays so, wherever it goes.
void StockView::Reorder(const std::function<void()>& sort) {
  const int row = table_->CurrentRow();
  // Kept as a copy, because sorting moves other parts into this row.
  const std::optional<StockPart> current = IsPartRow(row) ? std::optional(parts_[row]) : std::nullopt;
  sort();
  // The part is found again by its value, so among equal parts the first becomes current. If none
  // is equal, the result is PartCount(), which ShowRows does not choose.
  ShowRows(current ? std::ranges::find(parts_, *current) - parts_.begin() : kNoRow);
}

void StockView::RemoveRows(const std::vector<int>& rows) {
  // Goes from the last row to the first, so that an erased part doesn't shift the rows still to
  // come. For rows 1 and 4, erasing 1 first would make 4 point one part too far.
  for (const int row : std::views::reverse(rows)) parts_.erase(parts_.begin() + row);
}

void StockView::FindNext(const std::string& text) {
  if (text.empty()) return;
  const int next = table_->CurrentRow() + 1;
  // Starts after the current row, or at the top when there is none, since -1 + 1 is 0. From the
  // last of 5 parts, row 4, the next would be the blank row 5, so the search starts again at 0.
  for (int row = IsPartRow(next) ? next : 0; row < PartCount(); ++row) {
    // Compares the text as shown, so a tolerance stored as 0.05 is found by "5.00" and not by
    // "0.05".
    const auto holdsText = [&](const PartColumn& column) { return ContainsNoCase(column.text(parts_[row]), text); };
    if (std::ranges::any_of(columns_, holdsText)) return table_->ChooseRow(row);
  }
  // After a miss nothing is current, so the next search begins at the top.
  table_->selectionModel()->clear();
  table_->scrollToBottom();
}

void StockView::Add() {
  const std::optional<StockPart> part = EditRecord(kind_, {});
  if (!part) return;
  parts_.push_back(*part);
  ShowEdit(PartCount() - 1);
}

void StockView::Insert() {
  const int row = table_->CurrentRow();
  if (!IsPartRow(row)) return Add();
  // The dialog starts with the values of the current part, and the new record goes in above that
  // part.
  const std::optional<StockPart> part = EditRecord(kind_, parts_[row]);
  if (!part) return;
  parts_.insert(parts_.begin() + row, *part);
  ShowEdit(row);
}

void StockView::Modify() {
  const int row = table_->CurrentRow();
  if (!IsPartRow(row)) return Add();
  const std::optional<StockPart> part = EditRecord(kind_, parts_[row]);
  if (!part) return;
  parts_[row] = *part;
  ShowEdit(row);
}

void StockView::Delete() {
  RemoveRows(MarkedPartRows());
  ShowEdit(kNoRow);
}

bool StockView::Copy() const {
  std::string text;
  for (const int row : MarkedPartRows()) text += FormatPartLine(kind_, parts_[row]);
  SetClipboardText(text);
  // Reads the clipboard back to find out whether it took the text, which Cut relies on.
  return GetClipboardText() == text;
}

void StockView::Paste() {
  const StockParts pasted = ParsePartLines(kind_, GetClipboardText());
  if (pasted.empty()) return;
  // The place is worked out before anything is removed. It is the lowest marked row, so no removal
  // shifts it: with rows 3 and 4 selected, both go and the new parts start at 3. Only selected
  // parts are replaced. A part that is merely current stays, and the new ones go in above it.
  const std::vector<int> marked = MarkedPartRows();
  const int row = marked.empty() ? PartCount() : marked.front();
  RemoveRows(SelectedPartRows());
  parts_.insert(parts_.begin() + row, pasted.begin(), pasted.end());
  ShowEdit(kNoRow);
  // Must follow ShowEdit, which restores the old scroll position.
  table_->scrollTo(table_->model()->index(row, 0));
}

void StockView::SortAndRemoveDuplicates() {
  // For beads, the sorting set up by clicks on headings is discarded first. The other kinds keep
  // theirs.
  if (kind_ == PartKind::kFerriteBead) order_ = DefaultPartOrder(kind_);
  int removed = 0;
  Reorder([&] { removed = SortUnique(parts_, order_); });
  // A new order alone doesn't mark the document as modified, only the loss of records does.
  if (removed == 0) return;
  GetDocument().SetModified();
  MsgBoxF("Detected duplicates:  %d deleted", removed);
}

}  // namespace orvane
