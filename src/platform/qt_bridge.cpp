/*
 * Translates colours, fonts and icon names into Qt's types, and helps with dialogs, events and
 * labels. The functions keep no state of their own, but fonts and dialog parents are read from the
 * running QApplication, which must exist first.
 */
#include "platform/qt_bridge.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMainWindow>

namespace orvane {

QColor ToQt(Color color) { return {color.red, color.green, color.blue}; }

// Alpha is dropped, since Color has only the three channels; ToQt gives an opaque colour back.
Color FromQt(const QColor& color) {
  return {static_cast<uint8_t>(color.red()), static_cast<uint8_t>(color.green()), static_cast<uint8_t>(color.blue())};
}

// Starts from the application's font, so an empty face or "System" keeps the family the user sees
// elsewhere.
QFont ToQt(const Font& font) {
  QFont result = QApplication::font();
  if (!font.face.empty() && font.face != "System") result.setFamilies({ToQt(font.face)});
  // Without a real Arial Narrow, Qt would substitute some family of another width; a condensed
  // Arial stays closer to it.
  if (font.face == "Arial Narrow" && !result.exactMatch()) {
    result.setFamilies({"Arial"});
    result.setStretch(QFont::SemiCondensed);
  }
  // Qt refuses pixel sizes below 1.
  result.setPixelSize(std::max(font.size, 1));
  result.setBold(font.bold);
  result.setItalic(font.italic);
  // Without these two, a text's width would not be the sum of its parts', nor scale with the surface.
  result.setKerning(false);
  result.setHintingPreference(QFont::PreferVerticalHinting);
  return result;
}

QIcon LoadIcon(std::string_view name) { return name.empty() ? QIcon() : QIcon(":/icons/" + ToQt(name) + ".svg"); }

// An open modal dialog comes first, so that a second one opened from it stays above it. With no
// visible main window either, the result is null and the dialog has no parent.
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (qobject_cast<QMainWindow*>(window) && window->isVisible()) return window;
  }
  return nullptr;
}

void FilterEvents(QObject& target, std::function<bool(QEvent&)> filter) {
  struct Filter : QObject {
    bool eventFilter(QObject*, QEvent* event) override { return function(*event); }
    std::function<bool(QEvent&)> function;
  };
  auto* object = new Filter;
  object->function = std::move(filter);
  // As a child of the target the filter is deleted with it. Whatever the function captures by
  // reference must live as long.
  object->setParent(&target);
  target.installEventFilter(object);
}

QString WithoutMnemonic(const QString& text) {
  QString plain = text;
  // After a removal the search skips one character, so a doubled mark leaves one: "A && &B"
  // becomes "A & &B", then "A & B".
  for (qsizetype at = plain.indexOf('&'); at >= 0; at = plain.indexOf('&', at + 1)) plain.remove(at, 1);
  return plain;
}

}  // namespace orvane
