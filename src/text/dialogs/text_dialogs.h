// The dialogs for a text on a schematic or on a symbol, and the controls that they share with others.
#pragma once

#include <string>
#include <string_view>

#include "platform/form.h"
#include "schematic/files/symbol_data.h"

namespace orvane {

// A justification as a drop-down list and the check box "Vertical Text".
class JustificationChoice {
 public:
  JustificationChoice(Justification justification, bool offersInvisible);

  void AddTo(Form& form, const std::string& label = {});
  Justification Value() const;
  void SetVertical(bool vertical) { vertical_ = vertical; }

 private:
  int firstVisible_;
  int index_;
  bool vertical_;
};

// A field of several lines, named "Text", in which Enter presses OK and Ctrl+M starts a new line.
FormField& AddDirectiveText(FormDialog& dialog, std::string* text);

// With a stop every 16 columns.
std::string ExpandTabs(std::string_view text);
// Puts a blank on empty lines, which would otherwise vanish from a sheet.
std::string KeepBlankLines(std::string_view text);

// "Edit Text on the Schematic:": the text, its kind, justification and size.
class CSchTextDlg {
 public:
  explicit CSchTextDlg(SchText& text);

  // The text changes only when this gives true. It may then be empty.
  bool Edit();

 private:
  enum Kind { kComment, kDirective };

  void AddKind(Form& form, const std::string& name, Kind kind);

  SchText& target_;
  std::string text_;
  int kind_;
  JustificationChoice justification_;
  int sizeIndex_;
  FormDialog dialog_{"Edit Text on the Schematic:"};
};

// "Edit Text on the Symbol:": one line and its justification.
class CSymTextDlg {
 public:
  explicit CSymTextDlg(SchText& text) : target_(text) {}

  // The text changes only when this gives true. It may then be empty.
  bool Edit();

 private:
  SchText& target_;
};

}  // namespace orvane
