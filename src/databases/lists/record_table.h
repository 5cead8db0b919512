// A table of records, one to a row, whose headings ask for a sort when they are clicked.
#pragma once

#include <QTableView>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

enum class CellStyle { kText, kNumber };

struct TableColumn {
  std::string heading;
  int width = 0;  // The columns share the table in this proportion. 0: as wide as a line of text may need.
  CellStyle style = CellStyle::kText;
};

// A column with what it shows of an item and what a click on it sorts by.
template <class Item, class Key>
struct ItemColumn : TableColumn {
  std::optional<Key> key;
  std::function<std::string(const Item&)> text;
};

// The texts are asked for as they come into view, so a table may be of any length.
class RecordTable : public QTableView {
 public:
  using CellSource = std::function<std::string(int row, int column)>;

  RecordTable(std::vector<TableColumn> columns, CellSource cells);

  void OnHeadingClick(std::function<void(int column)> action);
  // Shows the rows anew, with none selected or current.
  void SetRowCount(int count);
  int RowCount() const { return model()->rowCount(); }
  std::string CellText(int row, int column) const;
  // Makes it the current and the only selected row, and scrolls to it.
  void ChooseRow(int row);
  // -1 when there is none.
  int CurrentRow() const { return currentIndex().row(); }
  // In ascending order.
  std::vector<int> SelectedRows() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Model;

  int LeastWidth(int column) const;
  void ResizeColumns();

  std::vector<TableColumn> columns_;
  Model* model_;
};

}  // namespace orvane
