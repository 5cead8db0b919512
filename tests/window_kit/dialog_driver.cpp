/*
 * Finds the widgets of one dialog by name and works them, partly with the sent keys and clicks of
 * the input helpers and partly through Qt's own setters. Lookups by label go through Control,
 * which throws when nothing that shows has the name; As then throws when the widget is of another
 * type. The driver keeps no state but the dialog, so each call searches anew and finds widgets
 * that were made or shown since the last one.
 */
#include "window_kit/dialog_driver.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>

#include "platform/omega_edit.h"
#include "platform/qt_bridge.h"
#include "window_kit/user_input.h"

namespace orvane {
namespace {

template <class T>
T& As(QWidget& widget, const std::string& label) {
  auto* typed = qobject_cast<T*>(&widget);
  if (!typed) throw std::runtime_error("\"" + label + "\" is another kind of control");
  return *typed;
}

// An accessible name wins over a button's text, so a button with neither has an empty name. A
// button with the text "&Apply" and no accessible name is found as "Apply".
QString NameOf(const QWidget& widget) {
  const auto* button = qobject_cast<const QAbstractButton*>(&widget);
  return button && widget.accessibleName().isEmpty() ? WithoutMnemonic(button->text()) : widget.accessibleName();
}

}  // namespace

std::string DialogDriver::Title() const { return FromQt(dialog_.windowTitle()); }

QWidget& DialogDriver::Control(const std::string& label) const {
  for (QWidget* widget : dialog_.findChildren<QWidget*>()) {
    // findChildren also reaches into child dialogs, which are windows of their own; comparing
    // window() leaves their controls out. Controls on a hidden tab page are not visible, so
    // SelectTab has to come first.
    if (widget->isVisible() && widget->window() == dialog_.window() && NameOf(*widget) == ToQt(label)) return *widget;
  }
  throw std::runtime_error("\"" + Title() + "\" shows no control named \"" + label + "\"");
}

void DialogDriver::SetText(const std::string& label, const std::string& text) const {
  QWidget& field = Control(label);
  if (!field.isEnabled()) throw std::runtime_error("\"" + label + "\" is disabled");
  // Keys go to the focused widget of the active window, so both must be settled before the first
  // key is sent.
  dialog_.activateWindow();
  field.setFocus();
  ProcessEvents();
  PressKey("Ctrl+A");
  PressKey("Del");
  // Inserted in one go, so line breaks and tabs go in as characters, where TypeText would press
  // Return and Tab.
  if (auto* lines = qobject_cast<QPlainTextEdit*>(&field)) return lines->insertPlainText(ToQt(text));
  TypeText(text);
}

std::string DialogDriver::Text(const std::string& label) const {
  QWidget& field = Control(label);
  if (auto* omega = dynamic_cast<OmegaEdit*>(&field)) return omega->Value();
  // property() gives an invalid QVariant for a name the widget lacks, so the first property that
  // exists decides, even if its text is empty. A control with none of them gives an empty string.
  for (const char* property : {"currentText", "plainText", "text"}) {
    if (const QVariant text = field.property(property); text.isValid()) return FromQt(text.toString());
  }
  return {};
}

void DialogDriver::Choose(const std::string& label, const std::string& item) const {
  QComboBox& combo = As<QComboBox>(Control(label), label);
  // A disabled list skips the loop and so fails like one without the item. Padding around an
  // item's text is ignored: "Arial" finds "  Arial".
  for (int index = 0; combo.isEnabled() && index < combo.count(); ++index) {
    if (combo.itemText(index).trimmed() != ToQt(item)) continue;
    combo.setCurrentIndex(index);
    // Qt sends activated only for a choice by the user, not for setCurrentIndex, so handlers tied
    // to it need it sent here.
    emit combo.activated(index);
    return ProcessEvents();
  }
  throw std::runtime_error("\"" + label + "\" does not offer \"" + item + "\"");
}

bool DialogDriver::IsChecked(const std::string& text) const {
  return As<QAbstractButton>(Control(text), text).isChecked();
}

void DialogDriver::SetChecked(const std::string& text, bool checked) const {
  if (IsChecked(text) != checked) Press(text);
}

void DialogDriver::Press(const std::string& text) const {
  // A check box reacts only on its indicator and text, so the centre of a wide one could miss.
  // With a height of 20 the click lands at (8, 10).
  constexpr int kInsideIndicator = 8;
  QAbstractButton& button = As<QAbstractButton>(Control(text), text);
  Click(button, {kInsideIndicator, button.height() / 2});
}

void DialogDriver::SelectTab(const std::string& title) const {
  for (QTabBar* bar : dialog_.findChildren<QTabBar*>()) {
    // isVisibleTo asks whether the bar would show if the dialog did, so this also works on a
    // dialog that is not shown yet.
    for (int tab = 0; bar->isVisibleTo(&dialog_) && tab < bar->count(); ++tab) {
      if (WithoutMnemonic(bar->tabText(tab)) != ToQt(title)) continue;
      bar->setCurrentIndex(tab);
      return ProcessEvents();
    }
  }
  throw std::runtime_error("\"" + Title() + "\" has no tab \"" + title + "\"");
}

// Reads only the first tab bar found, and gives an empty list if there is none or it is hidden.
// The titles keep their '&', which SelectTab strips before it compares.
std::vector<std::string> DialogDriver::Tabs() const {
  std::vector<std::string> titles;
  const QTabBar* bar = dialog_.findChild<QTabBar*>();
  for (int tab = 0; bar && bar->isVisible() && tab < bar->count(); ++tab) titles.push_back(FromQt(bar->tabText(tab)));
  return titles;
}

std::string DialogDriver::AllLabels() const {
  std::string texts;
  for (const QLabel* label : dialog_.findChildren<QLabel*>()) {
    if (label->isVisible()) texts += FromQt(label->text()) + '\n';
  }
  for (const OmegaEdit* readout : dialog_.findChildren<OmegaEdit*>()) {
    if (readout->isVisible() && readout->isReadOnly()) texts += readout->Value() + '\n';
  }
  return texts;
}

}  // namespace orvane
