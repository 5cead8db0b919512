/*
 * Builds Qt key, mouse, wheel and menu events and hands them straight to widgets, on a platform
 * without a screen. Keys go to whichever widget KeyReceiver finds at that moment, while mouse
 * events go to the widget the caller names, at a point in its own coordinates. Mouse and wheel
 * events share one record of the buttons held down. After sending, the queue is worked off through
 * ProcessEvents, so the effects are there when a call returns. StartQt must come before all the
 * rest.
 */
#include "window_kit/user_input.h"

#include <QtTest/qtestkeyboard.h>
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/canvas_view.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// Pressed buttons stay here between calls, so a MouseMove after a MouseDown counts as a drag.
Qt::MouseButtons heldButtons;

class QtEnvironment : public testing::Environment {
 public:
  // Runs after the last test, while static objects still exist. Deleting a null qApp does no harm
  // if no test started Qt.
  void TearDown() override { delete qApp; }
};

// Registered while statics are set up, since googletest wants its environments before the tests
// run. It takes ownership of the object.
const auto* const kEnvironment = testing::AddGlobalTestEnvironment(new QtEnvironment);

void HideHeadlessNotes(QtMsgType, const QMessageLogContext&, const QString& text) {
  if (!text.startsWith("This plugin does not support")) std::fprintf(stderr, "%s\n", qPrintable(text));
}

// Follows Qt's own order: an open popup takes the keys before a modal dialog, and that before the
// active window. With no focused widget the window itself gets them.
QWidget* KeyReceiver() {
  QWidget* window = QApplication::activePopupWidget();
  if (!window) window = QApplication::activeModalWidget();
  if (!window) window = QApplication::activeWindow();
  if (!window) window = DialogParent();
  return window->focusWidget() ? window->focusWidget() : window;
}

void SendKey(bool down, std::string_view name) {
  const KeyCode code = ParseKeyName(name);
  // A failed assertion leaves only this function, so PressKey with an unknown name reports it
  // twice, for down and for up.
  ASSERT_TRUE(code) << "No key is named " << name;
  const QKeyCombination key = ToQt(code);
  QString text;
  // Key codes of letters are those of the capitals, so the text is lowered unless Shift is held: R
  // gives "r", with Shift "R". With Ctrl, or for keys beyond '~' such as F1, the text stays empty.
  if (key.key() <= Qt::Key_AsciiTilde && !code.modifiers.ctrl) text = QChar(key.key());
  if (!code.modifiers.shift) text = text.toLower();
  QTest::simulateEvent(KeyReceiver(), down, key.key(), key.keyboardModifiers(), text, false);
  ProcessEvents();
}

Qt::KeyboardModifiers QtModifiers(Modifiers modifiers) {
  // The key is only a carrier for the conversion; just the modifiers of the result are used.
  return ToQt(KeyCode{kKeySpace, modifiers}).keyboardModifiers();
}

Qt::MouseButton QtButton(MouseButton button) {
  return button == MouseButton::kLeft    ? Qt::LeftButton
         : button == MouseButton::kRight ? Qt::RightButton
                                         : Qt::MiddleButton;
}

void Send(QWidget& widget, QEvent& event) {
  // Marks the event as coming from the window system, so that widgets which tell user input from
  // program calls take it for the former.
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(&widget, &event);
  ProcessEvents();
}

void SendMouse(QWidget& widget, QEvent::Type type, PixelPoint point, Qt::MouseButton button, Modifiers modifiers) {
  // Updated before the event is built, since Qt's buttons() includes the button just pressed but
  // not the one just released. With left held, a right press reports both; releasing left then
  // leaves right.
  if (type != QEvent::MouseMove) heldButtons.setFlag(button, type != QEvent::MouseButtonRelease);
  const QPointF at(point.x, point.y);
  QMouseEvent event(type, at, widget.mapToGlobal(at), button, heldButtons, QtModifiers(modifiers));
  Send(widget, event);
}

// The window of a gesture of several events, which one of them may close: then the rest is not sent, and no button
// stays held.
class GestureTarget {
 public:
  explicit GestureTarget(QWidget& widget) : widget_(&widget) {}
  // QPointer turns null once the widget is destroyed; one that is merely hidden still counts as
  // there.
  bool Gone() const {
    if (!widget_) heldButtons = {};
    return !widget_;
  }

 private:
  QPointer<QWidget> widget_;
};

}  // namespace

void StartQt() {
  // QApplication keeps references to these, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "zorb3";
  static char* argv[] = {name, nullptr};
  // Cleared on every call, even when the application exists, so that no button stays held from one
  // test to the next.
  heldButtons = {};
  if (qApp) return;
  // Read when the application is constructed, so it has to be set before.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qInstallMessageHandler(HideHeadlessNotes);
  new QApplication(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
}

void ProcessEvents() {
  QCoreApplication::processEvents();
  // processEvents does not handle deferred deletes by itself, so they are sent here, and the
  // second pass handles what the deletions posted.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  emit QAbstractEventDispatcher::instance()->aboutToBlock();  // The program falls idle.
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds) {
  const QDeadlineTimer deadline(milliseconds);
  // The condition is tested before the clock, so one that already holds succeeds even with a limit
  // of 0.
  for (ProcessEvents(); !condition(); ProcessEvents()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(1);
  }
  return true;
}

void KeyDown(std::string_view name) { SendKey(true, name); }

void KeyUp(std::string_view name) { SendKey(false, name); }

void PressKey(std::string_view name) {
  KeyDown(name);
  KeyUp(name);
}

void TypeText(std::string_view text) {
  for (const QChar character : ToQt(text)) {
    if (character == '\n' || character == '\t') {
      PressKey(character == '\n' ? "Return" : "Tab");
      continue;
    }
    // The key code comes from the capital and the text keeps its case: 'a' is sent as key A with
    // text "a", 'A' the same with Shift. Only capitals get Shift; a character like '!' goes
    // without it.
    const Qt::KeyboardModifiers shift = character.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
    for (const bool down : {true, false}) {
      QTest::simulateEvent(KeyReceiver(), down, character.toUpper().unicode(), shift, character, false);
    }
  }
  ProcessEvents();
}

void MouseMove(QWidget& widget, PixelPoint point, Modifiers modifiers) {
  SendMouse(widget, QEvent::MouseMove, point, Qt::NoButton, modifiers);
}

void MouseDown(QWidget& widget, PixelPoint point, Modifiers modifiers, MouseButton button) {
  SendMouse(widget, QEvent::MouseButtonPress, point, QtButton(button), modifiers);
}

void MouseUp(QWidget& widget, PixelPoint point, Modifiers modifiers, MouseButton button) {
  SendMouse(widget, QEvent::MouseButtonRelease, point, QtButton(button), modifiers);
}

void Click(QWidget& widget, PixelPoint point, Modifiers modifiers) {
  // Each event may destroy the widget, after which the reference must not be used.
  const GestureTarget target(widget);
  MouseMove(widget, point, modifiers);
  if (target.Gone()) return;
  MouseDown(widget, point, modifiers);
  if (target.Gone()) return;
  MouseUp(widget, point, modifiers);
}

void RightClick(QWidget& widget, PixelPoint point, Modifiers modifiers) {
  // With this policy the widget handles the right button in its mouse events, and Qt sends it no
  // context menu event. Otherwise the event is sent by hand below, since mouse events handed
  // directly to a widget do not raise it.
  const bool takesButtonItself = widget.contextMenuPolicy() == Qt::PreventContextMenu;
  const GestureTarget target(widget);
  MouseMove(widget, point, modifiers);
  if (target.Gone()) return;
  MouseDown(widget, point, modifiers, MouseButton::kRight);
  if (target.Gone()) return;
  MouseUp(widget, point, modifiers, MouseButton::kRight);
  if (takesButtonItself || target.Gone()) return;
  const QPoint at(point.x, point.y);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
  Send(widget, event);
}

void DoubleClick(QWidget& widget, PixelPoint point) {
  const GestureTarget target(widget);
  Click(widget, point);
  if (target.Gone()) return;
  // Takes the place of the second press, as in Qt's own sequence: press, release, double click,
  // release.
  SendMouse(widget, QEvent::MouseButtonDblClick, point, Qt::LeftButton, {});
  if (target.Gone()) return;
  MouseUp(widget, point);
}

void Drag(QWidget& widget, PixelPoint from, PixelPoint to, Modifiers modifiers) {
  const GestureTarget target(widget);
  MouseMove(widget, from, modifiers);
  if (target.Gone()) return;
  MouseDown(widget, from, modifiers);
  if (target.Gone()) return;
  // A stop halfway gives two moves with the button held: from (10, 10) to (30, 50) it passes (20,
  // 30).
  MouseMove(widget, {(from.x + to.x) / 2, (from.y + to.y) / 2}, modifiers);
  if (target.Gone()) return;
  MouseMove(widget, to, modifiers);
  if (target.Gone()) return;
  MouseUp(widget, to, modifiers);
}

void TurnWheel(QWidget& widget, PixelPoint point, int notches, Modifiers modifiers) {
  const QPointF at(point.x, point.y);
  // Qt counts 120 units to a notch, so 2 notches give a vertical delta of 240.
  QWheelEvent event(at, widget.mapToGlobal(at), {}, {0, notches * QWheelEvent::DefaultDeltasPerStep}, heldButtons,
                    QtModifiers(modifiers), Qt::NoScrollPhase, false);
  Send(widget, event);
}

void TiltWheel(QWidget& widget, PixelPoint point, int notches) {
  const QPointF at(point.x, point.y);
  QWheelEvent event(at, widget.mapToGlobal(at), {}, {notches * QWheelEvent::DefaultDeltasPerStep, 0}, heldButtons,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  Send(widget, event);
}

Picture Grab(QWidget& widget) {
  ProcessEvents();
  // findChildren leaves out the widget itself, which may be a canvas view too, so it is added.
  for (QWidget* part : widget.findChildren<QWidget*>() + QWidgetList{&widget}) {
    if (auto* view = dynamic_cast<CanvasView*>(part); view && view->isVisible()) view->FinishDrawing();
  }
  return Picture(widget.grab().toImage());
}

void SaveShot(QWidget& widget, const std::string& name) {
  const char* folder = std::getenv("ORVANE_SHOTS");
  if (folder && MakeFolders(folder)) Grab(widget).SavePng(JoinPath(folder, name, ".png"));
}

}  // namespace orvane
