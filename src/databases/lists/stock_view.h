// The window of a database: a row for each part and an empty one after them, with the commands that edit the list.
#pragma once

#include "databases/lists/part_columns.h"
#include "databases/lists/stock_document.h"
#include "platform/view.h"

namespace orvane {

DocumentTemplate StockTemplate(PartKind kind);

class StockView : public View {
 public:
  explicit StockView(StockDocument& document);

  RecordTable& Table() const { return *table_; }

  void Invalidate() override;
  void FindNext(const std::string& text) override;
  void OnActivate(bool active) override;

 private:
  int PartCount() const { return parts_.size(); }
  bool IsPartRow(int row) const { return row >= 0 && row < PartCount(); }
  std::vector<int> SelectedPartRows() const;
  // The selected ones and the current one, in ascending order.
  std::vector<int> MarkedPartRows() const;

  void AddCommands();
  void WatchMouse();
  void ShowRows(int chosenRow);
  void ShowEdit(int chosenRow);
  void Reorder(const std::function<void()>& sort);
  void RemoveRows(const std::vector<int>& rows);

  void Add();
  void Insert();
  void Modify();
  void Delete();
  // Whether the clipboard took the text.
  bool Copy() const;
  void Paste();
  void SortAndRemoveDuplicates();

  PartKind kind_;
  StockParts& parts_;
  std::vector<PartColumn> columns_;
  PartOrder order_;
  RecordTable* table_;
};

}  // namespace orvane
