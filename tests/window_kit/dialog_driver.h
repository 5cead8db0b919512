// Works a dialog as a user would. Controls are named by their label or text, without '&'; of several with one name,
// the one that shows is taken. A name that the dialog lacks throws, which fails the test.
#pragma once

#include <QWidget>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane {

class DialogDriver {
 public:
  explicit DialogDriver(QWidget& dialog) : dialog_(dialog) {}

  QWidget& Window() const { return dialog_; }
  bool IsOpen() const { return dialog_.isVisible(); }
  std::string Title() const;

  // Types over the text of a field.
  void SetText(const std::string& label, const std::string& text) const;
  // Of a field, a drop-down list or a readout.
  std::string Text(const std::string& label) const;
  void Choose(const std::string& label, const std::string& item) const;
  void SetChecked(const std::string& text, bool checked) const;
  bool IsChecked(const std::string& text) const;
  bool IsEnabled(const std::string& label) const { return Control(label).isEnabled(); }
  // Clicks a button of any kind.
  void Press(const std::string& text) const;
  void Ok() const { Press("OK"); }
  void Cancel() const { Press("Cancel"); }

  void SelectTab(const std::string& title) const;
  std::vector<std::string> Tabs() const;
  // The texts of all labels and read-only value fields that show, a line each.
  std::string AllLabels() const;

  QWidget& Control(const std::string& label) const;
  // The first widget of the type that shows, such as a ListEditCtrl.
  template <class T>
  T& Find() const {
    for (QWidget* widget : dialog_.findChildren<QWidget*>()) {
      if (auto* typed = dynamic_cast<T*>(widget); typed && widget->isVisible()) return *typed;
    }
    throw std::runtime_error("The dialog has no widget of the type asked for");
  }

 private:
  QWidget& dialog_;
};

}  // namespace orvane
