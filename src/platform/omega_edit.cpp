#include "platform/omega_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/clipboard.h"
#include "platform/omega.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

constexpr int kOhmLength = 3;

QString Shown(const QString& value) { return ToQt(WithOmega(FromQt(value))); }

QString Printable(QString text) {
  return text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
}

}  // namespace

OmegaEdit::OmegaEdit(QWidget* parent) : QLineEdit(parent) {
  setContextMenuPolicy(Qt::NoContextMenu);  // Qt's entries would work on the shown text.
  connect(this, &QLineEdit::textEdited, [this] { TakeEdit(); });
}

std::string OmegaEdit::Value() const { return FromQt(value_); }

void OmegaEdit::SetValue(const std::string& value) {
  undoValue_ = ToQt(value);
  Show(undoValue_, undoValue_.size());
}

void OmegaEdit::Show(const QString& value, int caret) {
  value_ = value;
  shown_ = Shown(value);
  setText(shown_);
  setCursorPosition(Shown(value.left(caret)).size());
  if (isReadOnly()) updateGeometry();
}

QSize OmegaEdit::sizeHint() const {
  const QSize hint = QLineEdit::sizeHint();
  if (!isReadOnly()) return hint;
  // The edit's own hint is 17 letters x wide; the caret needs one more letter's room.
  const QFontMetrics metrics = fontMetrics();
  const int letter = metrics.horizontalAdvance(QLatin1Char('x'));
  return {hint.width() - 16 * letter + metrics.horizontalAdvance(shown_), hint.height()};
}

int OmegaEdit::ValueIndex(int shownIndex) const {
  int index = 0;
  for (int i = 0; i < shownIndex; ++i) index += IsOhmAt(FromQt(value_.mid(index, kOhmLength)), 0) ? kOhmLength : 1;
  return index;
}

// An edit replaces one stretch of the shown text, and leaves the caret at its end.
void OmegaEdit::TakeEdit() {
  const QString edited = text();
  const int caret = cursorPosition();
  const int oldEnd = std::clamp<int>(shown_.size() - (edited.size() - caret), 0, shown_.size());
  int start = 0;
  while (start < std::min(caret, oldEnd) && edited[start] == shown_[start]) ++start;

  const QString head = value_.left(ValueIndex(start)) + Printable(edited.mid(start, caret - start));
  const QString value = head + value_.mid(ValueIndex(oldEnd));
  if (value != value_) undoValue_ = value_;
  Show(value, head.size());
  if (edited_) edited_();
}

void OmegaEdit::CopySelection() const {
  if (!hasSelectedText()) return;
  const int start = ValueIndex(selectionStart());
  SetClipboardText(FromQt(value_.mid(start, ValueIndex(selectionEnd()) - start)));
}

void OmegaEdit::Type(const QString& text) {
  if (overwriting_ && !hasSelectedText()) cursorForward(true);
  insert(text);
}

// The whole value is selected whenever the field gains the focus, however it came, so that typing replaces it.
void OmegaEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  SelectAll();
}

void OmegaEdit::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QLineEdit::mouseDoubleClickEvent(event);
  SelectAll();
}

// The edit keeps its caret at one end of the selection: a caret at the start stays there, any other goes to the end.
void OmegaEdit::SelectAll() {
  if (cursorPosition() == 0) {
    setSelection(text().size(), -text().size());
  } else {
    selectAll();
  }
}

// Moves the caret by whole shown characters, an omega being one. Shift does not extend the selection: every move
// leaves nothing selected.
bool OmegaEdit::MoveCaret(int key) {
  const int caret = cursorPosition();
  switch (key) {
    case kKeyLeft: setCursorPosition(std::max(caret - 1, 0)); return true;
    case kKeyRight: setCursorPosition(std::min<int>(caret + 1, text().size())); return true;
    case kKeyHome:
    case kKeyPageUp: setCursorPosition(0); return true;
    case kKeyEnd:
    case kKeyPageDown: setCursorPosition(text().size()); return true;
    default: return false;
  }
}

void OmegaEdit::keyPressEvent(QKeyEvent* event) {
  const KeyEvent key = FromQt(*event);
  if (!key.modifiers.alt && MoveCaret(key.key)) return;
  if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
    CopySelection();
    if (event->matches(QKeySequence::Cut) && !isReadOnly()) backspace();
  } else if (isReadOnly()) {
    QLineEdit::keyPressEvent(event);
  } else if (event->matches(QKeySequence::Undo)) {
    const QString restored = std::exchange(undoValue_, value_);
    Show(restored, restored.size());
    if (edited_) edited_();
  } else if (key == KeyCode{kKeyInsert}) {
    overwriting_ = !overwriting_;
  } else if (!key.text.empty()) {
    Type(event->text());
  } else {
    QLineEdit::keyPressEvent(event);
  }
}

}  // namespace orvane
