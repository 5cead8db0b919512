// The "Find" window, which asks for a text to search for.
#pragma once

#include <functional>
#include <string>

#include "platform/form.h"

namespace orvane {

// Stays open beside the documents; the main window has one.
class FindReplaceDlg {
 public:
  explicit FindReplaceDlg(std::function<void(const std::string&)> findNext);

  // Opens the window, or searches again when it is open.
  void OpenOrRepeat();

 private:
  std::string text_;
  std::function<void(const std::string&)> findNext_;
  FormDialog dialog_{"Find"};
};

// The modal form, for windows with a search of their own. `text` changes only when this gives true.
bool AskFindText(std::string& text);

}  // namespace orvane
