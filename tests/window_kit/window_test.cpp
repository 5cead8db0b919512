/*
 * Runs a frame window under test and answers the dialogs and menus that open while a call of the
 * test is still blocked in them. A test queues its expectations first and then triggers the
 * action; WindowWatcher notices each window, and Serve hands it to the expectation at the front.
 * Message boxes take a separate path: they are recorded, and answered from their own queue.
 * Expectations still queued at the end fail the test.
 */
#include "window_kit/window_test.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// Calls back, from the event loop that each one runs, for the modal dialogs and menus that open.
class WindowWatcher : public QObject {
 public:
  explicit WindowWatcher(std::function<void(QWidget&)> opened) : opened_(std::move(opened)) {
    // A filter on the application sees the events of all its objects. Qt drops it when the watcher
    // is destroyed.
    qApp->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A spontaneous Show comes from the window system, for instance on restoring a minimized
    // window, and means no new window.
    if (event->type() != QEvent::Show || event->spontaneous()) return false;
    auto* window = qobject_cast<QWidget*>(watched);
    const bool modalDialog = qobject_cast<QDialog*>(watched) && window->isModal();
    // A submenu has a menu as parent and is passed over, so a menu is reported once, by its
    // outermost window.
    const bool outerMenu = qobject_cast<QMenu*>(watched) && !qobject_cast<QMenu*>(watched->parent());
    // Show arrives before the window's own event loop runs, so the call waits for a zero timer
    // inside that loop. With the window as context, the call is dropped if the window is destroyed
    // first.
    if (modalDialog || outerMenu) QTimer::singleShot(0, window, [opened = opened_, window] { opened(*window); });
    return false;
  }

 private:
  std::function<void(QWidget&)> opened_;
};

std::string ShotName(const std::string& window) {
  // Parameterized tests have a slash in their name, which would act as a folder in a path: test
  // "Opens/0" with window "main" gives "Opens_0-main".
  return ReplaceAll(testing::UnitTest::GetInstance()->current_test_info()->name() + ("-" + window), "/", "_");
}

QAction& FindEntry(const QWidget& menu, const std::string& text) {
  for (QAction* action : menu.actions()) {
    // Compares only the part before the tab, so "&Save\tCtrl+S" is found as "Save".
    if (WithoutMnemonic(action->text()).section('\t', 0, 0) == ToQt(text)) return *action;
  }
  throw std::runtime_error("The menu has no entry \"" + text + "\"");
}

// Opens the submenus on the way, and gives the innermost.
QMenu& Descend(QMenu& outer, std::span<const std::string> path) {
  if (path.empty()) return outer;
  outer.setActiveAction(&FindEntry(outer, path.front()));
  QMenu* inner = outer.activeAction() ? outer.activeAction()->menu() : nullptr;
  if (!inner) throw std::runtime_error("\"" + path.front() + "\" opens no submenu");
  // The key goes to the topmost popup, which is the outer menu with the entry just made active.
  if (!inner->isVisible()) PressKey("Right");
  return Descend(*inner, path.subspan(1));
}

void CloseMenus() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

void ChooseEntry(QMenu& menu, const std::string& text) {
  QAction& action = FindEntry(menu, text);
  if (!action.isEnabled()) throw std::runtime_error("\"" + text + "\" is disabled");
  // Menus close before the action runs, because an open popup would take the keys meant for a
  // dialog that the action opens. The entry is looked up before that, while the menu is still up.
  CloseMenus();
  action.trigger();
}

QMessageBox::StandardButton ButtonOf(Answer answer) {
  // Indexed by the value of the answer, so the order here must match the enumerators of Answer.
  constexpr QMessageBox::StandardButton kByAnswer[] = {QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::Yes,
                                                       QMessageBox::No, QMessageBox::Retry};
  return kByAnswer[static_cast<int>(answer)];
}

}  // namespace

WindowTest::WindowTest() {
  StartQt();
  // Settings and number style are global, so they are reset for each test, and the working
  // directory is the test's own folder.
  LiveSettings() = {};
  LiveSettings().workingDirectory = folder.Path();
  SetNumberStyle({});
  watcher_ = std::make_unique<WindowWatcher>([this](QWidget& window) { Serve(window); });
}

WindowTest::~WindowTest() = default;

void WindowTest::TearDown() {
  // The picture needs the frame alive. Expectations are checked last, since closing the frame may
  // still open a window that one of them waits for.
  if (frame_) SaveShot(*frame_, ShotName("main"));
  frame_.reset();
  ProcessEvents();
  for (const Expectation& left : expectations_) ADD_FAILURE() << left.name << " never opened";
}

void WindowTest::Start(std::vector<DocumentTemplate> templates) {
  // The old frame goes before the new one is built, so the two never exist side by side.
  frame_.reset();
  auto frame = std::make_unique<FrameWindow>(std::move(templates));
  frame->resize(1000, 700);
  StartFrame(std::move(frame));
}

void WindowTest::StartFrame(std::unique_ptr<FrameWindow> frame) {
  frame_ = std::move(frame);
  // A null frame only drops the old one.
  if (!frame_) return;
  frame_->show();
  frame_->activateWindow();
  ProcessEvents();
}

Document* WindowTest::Open(const std::string& path) {
  const DocumentRef<> document = TheWorkspace().OpenDocumentFile(path, {.reason = OpenReason::kUser});
  ProcessEvents();
  // The local reference ends here, so the plain pointer does not keep the document alive.
  return document.Get();
}

void WindowTest::Execute(const Command& command) {
  EXPECT_TRUE(frame_->Route().Execute(command)) << command.text << " is disabled";
  ProcessEvents();
}

bool WindowTest::IsChecked(const Command& command) const {
  // A command without a handler counts as not checked.
  const CommandHandler* handler = frame_->Route().Find(command);
  return handler && handler->IsChecked();
}

QMenu& WindowTest::OpenMenu(const MenuPath& path) {
  // The watcher reports this menu too, during ProcessEvents. The flag makes Serve ignore it;
  // otherwise it would use up an expectation or be closed as unexpected.
  inOwnMenu_ = true;
  QMenu& outer = *FindEntry(*frame_->menuBar(), path.front()).menu();
  outer.popup(frame_->menuBar()->mapToGlobal(QPoint()));
  ProcessEvents();
  inOwnMenu_ = false;
  SaveShot(outer, ShotName(path.front()));
  return Descend(outer, std::span(path).subspan(1));
}

void WindowTest::ChooseMenu(const MenuPath& path) {
  // The last element is the entry to choose and the ones before it are menus to open, so the path
  // needs at least two.
  ChooseEntry(OpenMenu({path.begin(), path.end() - 1}), path.back());
  ProcessEvents();
}

std::vector<std::string> WindowTest::MenuTexts(const MenuPath& path) {
  std::vector<std::string> texts;
  for (const QAction* action : OpenMenu(path).actions()) {
    if (!action->isSeparator()) texts.push_back(FromQt(WithoutMnemonic(action->text())));
  }
  CloseMenus();
  return texts;
}

void WindowTest::ExpectDialog(const std::string& title, std::function<void(DialogDriver&)> work) {
  // The work runs later, from the dialog's event loop, so title and work are held by value. A
  // wrong title ends the lambda before the work starts, and Serve then closes the dialog.
  expectations_.push_back({"The dialog \"" + title + "\"", [title, work = std::move(work)](QWidget& window) {
                             DialogDriver dialog(window);
                             ASSERT_EQ(dialog.Title(), title);
                             work(dialog);
                           }});
}

void WindowTest::ExpectFileDialog(const std::string& typedPath) {
  expectations_.push_back({"The file dialog for " + typedPath, [typedPath](QWidget& window) {
                             ASSERT_TRUE(qobject_cast<QFileDialog*>(&window)) << FromQt(window.windowTitle());
                             // These are the object names inside Qt's own file dialog; a native
                             // one has no such children.
                             window.findChild<QListView*>("listView")->clearSelection();
                             window.findChild<QLineEdit*>("fileNameEdit")->setText(ToQt(typedPath));
                             // accept is protected in QFileDialog but public in QDialog. The call
                             // is virtual, so the file dialog's version still runs.
                             static_cast<QDialog&>(window).accept();
                           }});
}

void WindowTest::ExpectPopupMenu(const MenuPath& chosen) {
  expectations_.push_back({"The menu with " + chosen.back(), [chosen](QWidget& window) {
                             auto* menu = qobject_cast<QMenu*>(&window);
                             ASSERT_TRUE(menu) << FromQt(window.windowTitle());
                             // With {"Sort", "By name"} it opens Sort and picks "By name". The
                             // path must not be empty.
                             ChooseEntry(Descend(*menu, std::span(chosen).first(chosen.size() - 1)), chosen.back());
                           }});
}

// For windows that do not block the test; modal ones are met through the expectations.
DialogDriver WindowTest::OpenDialog(const std::string& title) const {
  ProcessEvents();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->windowTitle() == ToQt(title)) return DialogDriver(*window);
  }
  throw std::runtime_error("No window is titled \"" + title + "\"");
}

void WindowTest::ServeMessage(QWidget& window) {
  auto& box = static_cast<QMessageBox&>(window);
  messages.push_back(FromQt(box.text()));
  messageLooks.emplace_back(FromQt(box.windowTitle()), box.property("icon name").toString() == "information");
  // A box with a single button asks nothing, so it uses up no answer and is just closed.
  if (box.buttons().size() > 1 && !answers_.empty()) {
    QAbstractButton* button = box.button(ButtonOf(answers_.front()));
    answers_.pop_front();
    // box.button gives null when the box lacks that button. The answer is spent all the same, and
    // the box is closed below.
    if (button) return button->click();
    ADD_FAILURE() << "The answer does not fit the question: " << messages.back();
  }
  box.close();
}

void WindowTest::Serve(QWidget& window) {
  // The window may have been hidden again between its Show event and this call.
  if (inOwnMenu_ || !window.isVisible()) return;
  if (qobject_cast<QMessageBox*>(&window)) return ServeMessage(window);
  if (expectations_.empty() && unexpected_) {
    unexpected_(window);
  } else if (expectations_.empty()) {
    ADD_FAILURE() << "An unexpected window opened: " << FromQt(window.windowTitle());
  } else {
    // Taken off the queue before it is served, because serving may open another window, whose
    // nested call must find the next expectation in front.
    const Expectation expectation = std::move(expectations_.front());
    expectations_.pop_front();
    SaveShot(window, ShotName(FromQt(window.windowTitle())));
    // Exceptions must not pass through Qt's event loop, so they end here as test failures.
    try {
      expectation.serve(window);
    } catch (const std::exception& error) {
      ADD_FAILURE() << error.what();
    }
  }
  // A modal window left open would keep its event loop running, and the test would never get
  // control back.
  if (window.isVisible()) window.close();
}

}  // namespace orvane
