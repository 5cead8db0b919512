/*
 * Puts a message into a modal Qt box and returns the answer that belongs to the pressed button.
 * Show takes the call to the window thread, where RunBox builds the box, runs it and translates
 * the result through kButtons. Where no button gives an answer, the message's own safe answer is
 * returned.
 */
#include "platform/message_boxes.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QMessageBox>

#include "platform/event_loop.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

constexpr int kIconSize = 40;

// Each button that ButtonsOf can offer needs its pair here, because a press that is not found
// counts as the safe answer.
constexpr std::pair<Answer, QMessageBox::StandardButton> kButtons[] = {
    {Answer::kOk, QMessageBox::Ok}, {Answer::kCancel, QMessageBox::Cancel}, {Answer::kYes, QMessageBox::Yes},
    {Answer::kNo, QMessageBox::No}, {Answer::kRetry, QMessageBox::Retry},
};

const char* IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kInformation: return "information";
    case MessageKind::kError: return "error";
    case MessageKind::kQuestion: return "help";
    default: return "warning";
  }
}

QMessageBox::StandardButtons ButtonsOf(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::kYesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::kYesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::kRetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

Answer RunBox(const Message& message) {
  QMessageBox box(QMessageBox::NoIcon, message.title.empty() ? kProgramTitle : ToQt(message.title), ToQt(message.text),
                  ButtonsOf(message.buttons), DialogParent());
  box.setIconPixmap(LoadIcon(IconOf(message.kind)).pixmap(kIconSize));
  box.setProperty("icon name", IconOf(message.kind));  // The picture says it to the user, this to a test.
  for (QAbstractButton* button : box.buttons()) button->setIcon({});
  // By default Qt guesses the format, and would render a text that looks like markup.
  box.setTextFormat(Qt::PlainText);
  box.setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Without this Qt chooses the default button itself, and Enter could confirm what the message
  // would rather have cancelled.
  if (message.buttons == MessageButtons::kOkCancel && message.safeAnswer == Answer::kCancel) {
    box.setDefaultButton(QMessageBox::Cancel);
  }
  QGuiApplication::setOverrideCursor(Qt::ArrowCursor);  // The caller may be showing the wait pointer.
  const int pressed = box.exec();
  QGuiApplication::restoreOverrideCursor();
  for (const auto& [answer, button] : kButtons) {
    if (button == pressed) return answer;
  }
  return message.safeAnswer;
}

}  // namespace

Answer MessageBoxes::Show(const Message& message) {
  // The lambda writes to this local by reference, so the call below must not return before the box
  // has closed.
  Answer answer = message.safeAnswer;
  CallOnWindowThread([&] { answer = RunBox(message); });
  return answer;
}

}  // namespace orvane
