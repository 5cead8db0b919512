/*
 * Implements the table over a Qt model that stores the number of rows but no cell texts, which it
 * requests from the cell source whenever the view wants them. The owner of the records changes
 * them first and then calls SetRowCount, which resets the model and with it the selection. Column
 * widths are worked out again at each resize.
 */
#include "databases/lists/record_table.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QResizeEvent>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/omega.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

constexpr int kRowPadding = 6;
constexpr int kLongTextWidth = 1500;

std::string ShownHeading(std::string_view heading) {
  return WithOmega(ReplaceAll(heading, kMicroSign, SiPrefixText('u')));
}

}  // namespace

class RecordTable::Model : public QAbstractTableModel {
 public:
  // Copies the table's columns, so RecordTable must declare columns_ before model_ to have them
  // ready by now.
  Model(RecordTable& table, CellSource cells)
      : QAbstractTableModel(&table), columns_(table.columns_), cells_(std::move(cells)) {}

  void SetRowCount(int count) {
    beginResetModel();
    rowCount_ = count;
    endResetModel();
  }

  // Qt asks this for cells too. A valid parent is a cell, and cells in a flat table have no
  // children.
  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : rowCount_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : columns_.size(); }

  QVariant data(const QModelIndex& cell, int role) const override {
    // The source is called for any row below rowCount_, so it must have an answer for each of
    // them.
    if (role == Qt::DisplayRole) return ToQt(cells_(cell.row(), cell.column()));
    const bool isNumber = columns_[cell.column()].style == CellStyle::kNumber;
    if (role == Qt::TextAlignmentRole && isNumber) return (Qt::AlignRight | Qt::AlignVCenter).toInt();
    return {};
  }

  QVariant headerData(int column, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return ToQt(ShownHeading(columns_[column].heading));
    if (role == Qt::TextAlignmentRole && columns_[column].width == 0) return (Qt::AlignLeft | Qt::AlignVCenter).toInt();
    return {};
  }

 private:
  std::vector<TableColumn> columns_;
  CellSource cells_;
  int rowCount_ = 0;
};

RecordTable::RecordTable(std::vector<TableColumn> columns, CellSource cells)
    : columns_(std::move(columns)), model_(new Model(*this, std::move(cells))) {
  setModel(model_);
  setSelectionBehavior(SelectRows);
  setHorizontalScrollMode(ScrollPerPixel);
  setTabKeyNavigation(false);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setStretchLastSection(true);
  horizontalHeader()->disconnect(SIGNAL(sectionPressed(int)), this);  // Which would select the whole column.
  horizontalHeader()->disconnect(SIGNAL(sectionEntered(int)), this);
}

void RecordTable::OnHeadingClick(std::function<void(int)> action) {
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, std::move(action));
}

void RecordTable::SetRowCount(int count) { model_->SetRowCount(count); }

std::string RecordTable::CellText(int row, int column) const {
  return FromQt(model()->index(row, column).data().toString());
}

void RecordTable::ChooseRow(int row) {
  // Uses the leftmost visible column, so that scrolling to the row doesn't also move the table
  // sideways. columnAt gives -1 when there is no column there, hence the lower bound.
  const QModelIndex cell = model()->index(row, std::max(columnAt(0), 0));
  selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(cell);
}

std::vector<int> RecordTable::SelectedRows() const {
  std::vector<int> rows;
  for (const QModelIndex& cell : selectionModel()->selectedRows()) rows.push_back(cell.row());
  // Qt promises no order for selected rows, and callers search this list and erase by it.
  std::ranges::sort(rows);
  return rows;
}

void RecordTable::resizeEvent(QResizeEvent* event) {
  ResizeColumns();
  QTableView::resizeEvent(event);
  // A row chosen before the table got its real size could end up out of view, so it is scrolled to
  // again while the table is hidden or gets its first size.
  if (!isVisible() || !event->oldSize().isValid()) scrollTo(currentIndex());
}

int RecordTable::LeastWidth(int column) const {
  // A column is never narrower than its heading needs.
  return std::max(columns_[column].width, horizontalHeader()->sectionSizeHint(column));
}

// Beside a column of long texts the others fit their contents, and the table scrolls.
void RecordTable::ResizeColumns() {
  const int count = columns_.size();
  // Only the last column is checked for long texts, and there must be at least one column.
  const bool scrolls = columns_.back().width == 0;
  int total = 0;
  for (int column = 0; column < count; ++column) total += LeastWidth(column);
  for (int column = 0; column < count; ++column) {
    const int fitted =
        columns_[column].width ? std::max(LeastWidth(column), sizeHintForColumn(column)) : kLongTextWidth;
    // Least widths of 50, 60 and 90 in a viewport of 400 become 100, 120 and 180. Multiplying
    // before dividing keeps the proportion in whole numbers, and the stretched last section takes
    // up the pixels lost to rounding.
    setColumnWidth(column, scrolls ? fitted : LeastWidth(column) * viewport()->width() / total);
  }
}

}  // namespace orvane
