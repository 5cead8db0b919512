// A dialog that offers a sortable list, from which the user picks one item.
#pragma once

#include "databases/lists/record_table.h"
#include "databases/parts/sort_keys.h"
#include "platform/form.h"

namespace orvane {

// Joins a dialog, a table and the items behind it, where row n of the table is always items_[n].
// New items therefore go through SetItems, which replaces them and resets the rows together. The
// table's callbacks hold `this`, so a list must stay where it was built.
template <class Item, class Key>
class PickList {
 public:
  using Column = ItemColumn<Item, Key>;

  PickList(const std::string& title, std::vector<Column> columns, SortKeyOrder<Key> order)
      : columns_(std::move(columns)),
        order_(std::move(order)),
        dialog_(title),
        table_(new RecordTable({columns_.begin(), columns_.end()},
                               [this](int row, int column) { return columns_[column].text(items_[row]); })) {
    table_->setSelectionMode(RecordTable::SingleSelection);
    table_->setMinimumSize(kLeastSize.width, kLeastSize.height);
    table_->OnHeadingClick([this](int column) {
      // A click on a column without a key sorts again by the order as it stands.
      if (columns_[column].key) order_.Promote(*columns_[column].key);
      Sort();
    });
    QObject::connect(table_, &RecordTable::doubleClicked, [this] { dialog_.Accept(); });
    dialog_.Add(table_).Focus();
    dialog_.SetResizable();
  }

  FormDialog& Dialog() { return dialog_; }
  RecordTable& Table() { return *table_; }

  // The chosen item stays so when it is among the new ones; else the first is chosen.
  void SetItems(std::vector<Item> items) {
    // Must be read before items_ is replaced, because the current row is an index into the old
    // items.
    const std::optional<Item> chosen = Chosen();
    items_ = std::move(items);
    table_->SetRowCount(items_.size());
    // With no items there is no row 0, so nothing becomes current and Chosen() stays empty.
    table_->ChooseRow(0);
    ChooseLast([&](const Item& item) { return item == chosen; });
  }

  void SetSortedItems(std::vector<Item> items) {
    order_.Sort(items);
    SetItems(std::move(items));
  }

  template <class Predicate>
  void ChooseLast(Predicate wanted) {
    const auto found = std::find_if(items_.rbegin(), items_.rend(), wanted);
    // Turns the reverse iterator into a row: with five items and the last match at index 3, rend -
    // found is 4, less 1 gives 3.
    if (found != items_.rend()) table_->ChooseRow(items_.rend() - found - 1);
  }

  std::optional<Item> Chosen() const {
    const int row = table_->CurrentRow();
    return row < 0 ? std::nullopt : std::optional(items_[row]);
  }

  // Empty after Cancel.
  std::optional<Item> Run() { return dialog_.Run() ? Chosen() : std::nullopt; }

 private:
  static constexpr PixelSize kLeastSize{760, 380};

  // Sorts a copy, so that SetItems can still look up the chosen item in the old sequence.
  void Sort() { SetSortedItems(items_); }

  std::vector<Column> columns_;
  SortKeyOrder<Key> order_;
  std::vector<Item> items_;
  FormDialog dialog_;
  RecordTable* table_;
};

}  // namespace orvane
