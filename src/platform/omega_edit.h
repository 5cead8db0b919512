// A one-line field that shows each "ohm" of its value as one omega.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace orvane {

class OmegaEdit : public QLineEdit {
 public:
  explicit OmegaEdit(QWidget* parent = nullptr);

  // With the letters of each "ohm" as they were given or typed.
  std::string Value() const;
  void SetValue(const std::string& value);
  // Called after each change by the user.
  void OnEdit(std::function<void()> action) { edited_ = std::move(action); }

  // A read-only field is as wide as its value.
  QSize sizeHint() const override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void Show(const QString& value, int caret);
  void TakeEdit();
  int ValueIndex(int shownIndex) const;
  void CopySelection() const;
  void Type(const QString& text);
  void SelectAll();
  bool MoveCaret(int key);

  QString value_;
  QString shown_;
  QString undoValue_;
  bool overwriting_ = false;
  std::function<void()> edited_;
};

}  // namespace orvane
