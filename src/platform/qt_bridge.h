// Conversions between our types and Qt's, for code that uses widgets directly.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <string_view>

#include "platform/canvas.h"
#include "platform/input.h"

class QColor;
class QEvent;
class QFont;
class QIcon;
class QKeyEvent;
class QObject;
class QWidget;

namespace orvane {

inline QString ToQt(std::string_view text) { return QString::fromUtf8(text.data(), text.size()); }
inline std::string FromQt(const QString& text) { return text.toStdString(); }
QColor ToQt(Color color);
Color FromQt(const QColor& color);
QFont ToQt(const Font& font);
Modifiers FromQt(Qt::KeyboardModifiers modifiers);
KeyEvent FromQt(const QKeyEvent& event);
// What a keyboard would send for the key.
QKeyCombination ToQt(KeyCode code);

// A file of resources/icons, named without ".svg". Empty for an empty name.
QIcon LoadIcon(std::string_view name);
// The window that a new dialog belongs to: the dialog on top, else the main window.
QWidget* DialogParent();
// Shows each event of `target` to `filter` first, which gives true to swallow it. Lasts as long as `target`.
void FilterEvents(QObject& target, std::function<bool(QEvent&)> filter);
// A label's text without its '&' marks.
QString WithoutMnemonic(const QString& text);

}  // namespace orvane
