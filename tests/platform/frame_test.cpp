/*
 * Drives the main window through its menus, keys, tabs and dialogs and checks which documents stay
 * open, which is active and what reaches the disk. Each test starts with an empty workspace that
 * can open netlist notes, and opens scratch files in it. Answers and expected dialogs or menus are
 * queued before the action that needs them, and the outcome is read from the frame or the
 * workspace.
 */
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabBar>

#include "platform/form.h"
#include "window_kit/note_document.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

class FrameTest : public WindowTest {
 protected:
  FrameTest() { Start({NoteTemplate(DocumentKind::kNetlist, &shortcuts)}); }

  std::vector<std::string> Tabs() const { return DialogDriver(Frame()).Tabs(); }
  static QRect PlaceOf(const Document* document) { return DocumentArea::FrameOf(*document).geometry(); }

  // Passed by address to the document template, so a test can change a key while the window is
  // open. It is constructed before the constructor's body runs Start.
  ShortcutTable shortcuts{ShortcutScope::kNetlist, {{&cmd::kUndo, "Undo", "F9"}}};
};

TEST_F(FrameTest, TabsAppearWithTheSecondWindowAndStaySorted) {
  Document* b = Open(folder.Write("b.cir", "b"));
  EXPECT_THAT(Tabs(), ElementsAre());
  Open(folder.Write("A.cir", "a"));
  EXPECT_THAT(Tabs(), ElementsAre("A.cir", "b.cir"));

  ExpectFileDialog(folder.PathOf("c"));
  Execute(cmd::kSaveAs);
  // Saving under a new name moves the active tab from before b.cir to after it.
  EXPECT_THAT(Tabs(), ElementsAre("b.cir", "c.cir"));
  EXPECT_EQ(DialogDriver(Frame()).Title(), "Orvane IV - c.cir");

  // This point lies on the first tab, which is now b.cir.
  Click(*Frame().findChild<QTabBar*>(), {10, 10});
  EXPECT_EQ(TheWorkspace().ActiveDocument(), b);
  ChooseMenu({"View", "Window Tabs"});
  EXPECT_THAT(Tabs(), ElementsAre());
}

TEST_F(FrameTest, AFileOpensOnceAndAFailureLeavesNoWindow) {
  Document* first = Open(folder.Write("a.cir", "a"));
  Open(folder.Write("b.cir", "b"));
  // The path is normalised before it is compared, so this finds the open document instead of
  // loading a second copy.
  EXPECT_EQ(Open(folder.PathOf("sub/../a.cir")), first);
  EXPECT_EQ(TheWorkspace().ActiveDocument(), first);

  EXPECT_EQ(Open(folder.Write("c.cir", "unreadable")), nullptr);
  EXPECT_EQ(Open(folder.PathOf("missing.cir")), nullptr);
  EXPECT_THAT(messages, ElementsAre(HasSubstr("File not found")));
  EXPECT_EQ(TheWorkspace().Documents().size(), 2);
  // Opening a.cir again put it ahead of b.cir, and the two failed files are not listed.
  EXPECT_THAT(Frame().Area().RecentFiles(), ElementsAre(folder.PathOf("a.cir"), folder.PathOf("b.cir")));
}

TEST_F(FrameTest, KeysReachCommandsFirstAndMenusShowThem) {
  Open(folder.Write("a.cir", ""));
  EXPECT_FALSE(IsEnabled(cmd::kUndo));
  TypeText("abcd");
  // Each undo takes back one letter: F9 leaves "abc", Alt+Back Space "ab", and the reassigned U
  // key "a", which is what gets saved.
  PressKey("F9");
  PressKey("Alt+Back Space");
  EXPECT_THAT(MenuTexts({"Edit"}), Contains("Undo\tF9"));

  shortcuts.rows[0].key = ParseKeyName("U");
  TypeText("u");
  EXPECT_THAT(MenuTexts({"Edit"}), Contains("Undo\t'U'"));
  PressKey("Ctrl+S");
  EXPECT_EQ(folder.Read("a.cir"), "a");
}

TEST_F(FrameTest, ClosingAsksAboutChangesAndKeepsWhatIsRefused) {
  for (const char* name : {"kept.cir", "saved.cir", "dropped.cir"}) {
    Open(folder.Write(name, ""));
    TypeText("x");
  }
  const DocumentRef<> dropped = TheWorkspace().ActiveDocument();
  // The answers are used in the order the files were opened. Cancel keeps its own window but does
  // not stop the others from closing.
  for (const Answer answer : {Answer::kCancel, Answer::kYes, Answer::kNo}) AnswerNextQuestion(answer);
  ChooseMenu({"File", "Close Everything"});

  EXPECT_FALSE(dropped);
  EXPECT_EQ(folder.Read("saved.cir"), "x");
  EXPECT_EQ(folder.Read("dropped.cir"), "");
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Title(), "kept.cir");
  EXPECT_FALSE(Frame().close());
  TypeText("y");
  EXPECT_EQ(ActiveView<NoteView>().Text(), "xy");
}

TEST_F(FrameTest, TilesPutTheActiveWindowFirstAndFollowTheFrame) {
  Document* lower = Open(folder.Write("a.cir", "a"));
  TheWorkspace().Maximize(*lower);
  Document* upper = Open(folder.Write("b.cir", "b"));
  // A window opened while the active one is maximized is maximized too.
  EXPECT_TRUE(DocumentArea::FrameOf(*upper).isMaximized());
  EXPECT_EQ(DialogDriver(Frame()).Title(), "Orvane IV - b.cir");

  Execute(cmd::kTileWindows);
  Frame().resize(800, 600);
  ProcessEvents();
  // QRect::bottom() is the last row inside the rectangle, so adding 1 gives the row where the next
  // window must begin.
  EXPECT_EQ(PlaceOf(upper).bottom() + 1, PlaceOf(lower).top());
  EXPECT_EQ(PlaceOf(upper) | PlaceOf(lower), Frame().Area().viewport()->rect());
  Execute(cmd::kTileVertically);
  EXPECT_EQ(PlaceOf(upper).right() + 1, PlaceOf(lower).left());
}

TEST_F(FrameTest, FindSearchesTheActiveWindowAndRepeats) {
  Open(folder.Write("a.cir", "a"));
  PressKey("Ctrl+F");
  const DialogDriver find = OpenDialog("Find");
  EXPECT_FALSE(find.IsEnabled("Find Next"));
  find.SetText("Find what:", "R1");
  PressKey("Return");
  Execute(cmd::kFind);
  // Return in the dialog searches once, and the command then repeats the search with the same
  // text.
  EXPECT_THAT(ActiveView<NoteView>().searches, ElementsAre("R1", "R1"));
}

TEST_F(FrameTest, ContextMenusCarryOutCommandsThatCloseTheirView) {
  Open(folder.Write("a.cir", "a"));
  ExpectPopupMenu({"More", "Close"});
  // The chosen command closes the document while its view is still inside this call.
  ActiveView().ShowContextMenu({cmd::kUndo, Submenu("More", {cmd::kClose})}, {5, 5});
  EXPECT_TRUE(TheWorkspace().Documents().empty());
}

TEST_F(FrameTest, AViewOutlivesItsDialogWhenSomethingElseClosesIt) {
  Open(folder.Write("a.cir", "a"));
  const QPointer<View> view = &ActiveView();
  ExpectDialog("Busy", [&](DialogDriver&) {
    TheWorkspace().Close(view->GetDocument());
    ProcessEvents();
    // The document is closed but its view must survive event processing while the dialog runs; the
    // QPointer turns null once the view is destroyed, after Run returns.
    EXPECT_TRUE(view);
  });
  FormDialog("Busy").Run();
  EXPECT_TRUE(WaitFor([&] { return !view; }));
}

TEST_F(FrameTest, AHintHoldsBackTheProgressOfARun) {
  SetRunStatusMarks({.stepIndex = 2, .stepCount = 5, .escapeQuits = true});
  SetRunStatusText("Busy");
  // The step index counts from zero, so index 2 of 5 reads 3/5.
  EXPECT_EQ(GetStatusText(), "[Run: 3/5] Busy  (Press ESC to quit)");
  SetRunStatusMarks({});
  ShowStatusHint("x = 1", 60000);
  SetRunStatusText("Busy");
  // The run's text arrives while the hint is still due, so it must not replace it.
  EXPECT_EQ(GetStatusText(), "x = 1");

  ShowMessagePopup("Soon gone", 1);
  EXPECT_THAT(DialogDriver(Frame()).AllLabels(), HasSubstr("Soon gone"));
  EXPECT_TRUE(WaitFor([&] { return !Frame().findChild<QWidget*>("popup"); }));
}

}  // namespace
}  // namespace orvane
