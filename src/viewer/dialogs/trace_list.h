// What the dialogs that list traces or steps have in common.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/form.h"

class QAbstractItemView;
class QListWidget;

namespace orvane {

// A list in columns, which takes the room of a growing dialog.
QListWidget& AddTraceList(Form& form, bool multipleSelection);
// Without a word to those who listen to the list.
void FillTraceList(QListWidget& list, const std::vector<std::string>& names,
                   const std::function<bool(std::size_t row)>& isSelected = {});

// A button that selects every row. A double click on it also accepts the dialog, and so does a click with Ctrl.
void AddSelectAllButton(FormDialog& dialog, QAbstractItemView& list, bool isDefault = false);

// The group "Only list traces matching".
class TraceFilter {
 public:
  TraceFilter();
  void AddTo(Form& form, const std::function<void()>& changed);
  bool Matches(std::string_view name) const;

 private:
  std::string pattern_;
  bool asterisksMatchColons_;
};

}  // namespace orvane
