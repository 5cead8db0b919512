#include "platform/omega_edit.h"

#include <QKeyEvent>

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

void OmegaEdit::keyPressEvent(QKeyEvent* event) {
  const KeyEvent key = FromQt(*event);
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
