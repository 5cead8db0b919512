// The fixture of window tests: a main window without a display, fresh settings, and a user who answers dialogs.
//
//     Start({NetlistTemplate()});
//     Open(folder.Write("rc.cir", "* rc\n"));
//     ExpectDialog("Go To Line", [](DialogDriver& dialog) { dialog.SetText("Line:", "1"); dialog.Ok(); });
//     PressKey("Ctrl+G");
//
// With ORVANE_SHOTS=folder in the environment, a picture of each dialog and of the final main window is saved there.
#pragma once

#include <gmock/gmock.h>

#include <deque>
#include <memory>

#include "foundation/messages.h"
#include "platform/frame_window.h"
#include "platform/standard_commands.h"
#include "platform/status.h"
#include "platform/view.h"
#include "settings/settings.h"
#include "support/scratch_folder.h"
#include "window_kit/dialog_driver.h"
#include "window_kit/user_input.h"

namespace orvane {

class WindowTest : public testing::Test {
 protected:
  using MenuPath = std::vector<std::string>;  // Texts without '&' and keys, from the outermost menu inward.

  WindowTest();
  ~WindowTest() override;
  void TearDown() override;

  // Shows a main window of 1000 by 700 pixels. Dialogs alone can be tested after Start({}).
  void Start(std::vector<DocumentTemplate> templates);
  void StartFrame(std::unique_ptr<FrameWindow> frame);
  FrameWindow& Frame() const { return *frame_; }

  // As the user opens it.
  Document* Open(const std::string& path);
  template <class T = View>
  T& ActiveView() const {
    if (!TheWorkspace().ActiveDocument()) throw std::runtime_error("No document is open");
    return dynamic_cast<T&>(*TheWorkspace().ActiveDocument()->GetView());
  }

  // Fails the test when the command is disabled.
  void Execute(const Command& command);
  bool IsEnabled(const Command& command) const { return frame_->Route().IsEnabled(command); }
  bool IsChecked(const Command& command) const;
  void ChooseMenu(const MenuPath& path);
  // The entries of a menu of the menu bar, each with its key after a tab.
  std::vector<std::string> MenuTexts(const MenuPath& path);

  // Each of these is served, in their order, when the next modal dialog or popup menu opens. A dialog that is left
  // open is cancelled. The test fails on a dialog that it did not expect, and on an expectation that is left over.
  void ExpectDialog(const std::string& title, std::function<void(DialogDriver&)> work);
  void ExpectFileDialog(const std::string& typedPath);
  void ExpectPopupMenu(const MenuPath& chosen);
  // Message boxes need no expectation: they are recorded, and dismissed unless an answer is waiting.
  void AnswerNextQuestion(Answer answer) { answers_.push_back(answer); }
  // Serves the dialogs and popup menus that no expectation waits for, instead of failing the test. What it leaves
  // open is closed.
  void ServeUnexpected(std::function<void(QWidget&)> serve) { unexpected_ = std::move(serve); }
  // A dialog that stays open beside the documents.
  DialogDriver OpenDialog(const std::string& title) const;

  ScratchFolder folder;  // Also the working folder of the settings.
  std::vector<std::string> messages;
  // Of each message box in turn: its title, and whether it shows the information icon rather than another.
  std::vector<std::pair<std::string, bool>> messageLooks;

 private:
  struct Expectation {
    std::string name;
    std::function<void(QWidget&)> serve;
  };

  void Serve(QWidget& window);
  void ServeMessage(QWidget& box);
  QMenu& OpenMenu(const MenuPath& path);

  std::unique_ptr<QObject> watcher_;
  std::unique_ptr<FrameWindow> frame_;
  std::deque<Expectation> expectations_;
  std::deque<Answer> answers_;
  std::function<void(QWidget&)> unexpected_;
  bool inOwnMenu_ = false;
};

}  // namespace orvane
