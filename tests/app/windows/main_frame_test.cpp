/*
 * Drives the main frame as a user or another program would, through keys, menus, dialogs and
 * socket requests, and checks titles, files on disk, settings and messages. The tests of the frame
 * itself run on plain notes in place of real documents, so that the text of a window shows
 * directly what reached it; the tests at the end start the application with its own kinds of
 * window. Handlers and answers for dialogs are queued before the key or command that needs them.
 * Settings, workspace and design project are reached through global functions, so a test can
 * change them directly and then watch the frame.
 */
#include <QFileDialog>
#include <QListWidget>
#include <QLocalSocket>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextImageFormat>
#include <regex>

#include "app/batch/batch_run.h"
#include "app/kit/app_test.h"
#include "app/windows/file_open.h"
#include "app/windows/request_server.h"
#include "app/windows/window_placement.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/document_roles.h"
#include "platform/qt_bridge.h"
#include "schematic/attributes/design_environment.h"
#include "support/sample_raw.h"
#include "viewer/raw_view.h"
#include "waveform/expr/plot_defs.h"
#include "window_kit/note_document.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// A sheet that is its own only block, X1.
class SheetDocument : public NoteDocument, public HierarchyRole {
  // Descending into X1 leads back to this same sheet, and any other name gives null, which is why
  // a request for X2:R5 fails.
  HierarchyRole* DescendIntoInstance(const std::string& instance) override { return instance == "X1" ? this : nullptr; }
  // The message replaces the text of the note, where a test can read it through the view.
  void SetViewMessage(const std::string& message) override { text = message; }
  void SetCrossProbeText(const std::string&) override {}
};

// The schematic template gets a maker of its own because a plain note has no HierarchyRole, which
// requests that point into a block need.
WindowKinds NoteKinds() {
  DocumentTemplate sheet = NoteTemplate(DocumentKind::kSchematic);
  sheet.makeDocument = [] { return std::make_unique<SheetDocument>(); };
  return {{sheet, NoteTemplate(DocumentKind::kNetlist), NoteTemplate(DocumentKind::kPlotDefs)}};
}

class MainFrameTest : public AppTest {
 protected:
  MainFrameTest() { StartApp(NoteKinds()); }

  // Client and server live in the same process, so the reply can come only while events are being
  // processed. That is why this waits with WaitFor for a whole line. The reply keeps its newline,
  // as in "0\n"; when the wait fails the result is "no reply".
  static std::string Request(const RequestServer& server, const std::string& line) {
    QLocalSocket client;
    client.connectToServer(ToQt(server.SocketPath()));
    client.write((line + "\n").c_str());
    return WaitFor([&] { return client.canReadLine(); }) ? client.readLine().toStdString() : "no reply";
  }
};

// Both files on disk and open drafts count as taken: Draft1 and Draft2 exist as files, so the
// first new sheet is Draft3, and the second is Draft4 although Draft3 has not been saved.
TEST_F(MainFrameTest, DraftsTakeTheFirstFreeNumberAndAskForANameOnSaving) {
  folder.Write("Draft1.asc", "");
  folder.Write("Draft2.asc", "");
  PressKey("Ctrl+N");
  PressKey("Ctrl+N");
  EXPECT_THAT(DialogDriver(Frame()).Tabs(), ElementsAre("Draft3.asc", "Draft4.asc"));
  TypeText("x");
  // Also a window that fills the frame, and so shows no title of its own, shows its unsaved changes in the frame's.
  EXPECT_EQ(FromQt(Frame().windowTitle()), "Orvane IV - Draft4.asc *");
  // Saving everything before a run saves what has a file, and asks for no names.
  LiveSettings().autoSaveOnSim = AskChoice::kYes;
  TheWorkspace().SaveAllBeforeRun();
  EXPECT_FALSE(FileExists(folder.PathOf("Draft4.asc")));
  // The name is given without an extension; the file checked below is amp.asc, so saving adds the
  // one of the document's kind.
  ExpectFileDialog("amp");
  PressKey("Ctrl+S");
  EXPECT_EQ(folder.Read("amp.asc"), "x");
  EXPECT_EQ(FromQt(Frame().windowTitle()), "Orvane IV - amp.asc");
}

TEST_F(MainFrameTest, OpenOffersToCreateAMissingNetlistAndRemembersItsType) {
  // One Ctrl+O uses up both names. The missing raw file is only reported, and the dialog comes
  // again; for the missing netlist the user is asked, and Yes creates it with a title line and
  // .end.
  ExpectFileDialog("missing.raw");
  ExpectFileDialog("new.cir");
  AnswerNextQuestion(Answer::kYes);
  PressKey("Ctrl+O");
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Please verify"), HasSubstr("create a new netlist file?")));
  EXPECT_EQ(ActiveView<NoteView>().Text(), "* " + folder.PathOf("new.cir") + "\n.end\n");

  // The type used last is offered first, so Netlists now heads the filters.
  ExpectDialog("Open an existing file", [](DialogDriver& dialog) {
    EXPECT_THAT(FromQt(static_cast<QFileDialog&>(dialog.Window()).nameFilters().front()), HasSubstr("Netlists"));
  });
  Execute(cmd::kOpen);
}

TEST_F(MainFrameTest, OpenStartsBesideTheActiveFileElseWhereAFileWasLastElseInTheUsersDocuments) {
  // Reads the folder in which the dialog starts and then rejects it, so that nothing is opened and
  // the active window stays as it was. The handler may hold a reference to the local string
  // because it runs before Execute returns.
  const auto startOfOpen = [this] {
    std::string start;
    ExpectDialog("Open an existing file", [&start](DialogDriver& dialog) {
      start = FromQt(static_cast<QFileDialog&>(dialog.Window()).directory().absolutePath());
      static_cast<QDialog&>(dialog.Window()).reject();
    });
    Execute(cmd::kOpen);
    return start;
  };
  Document* a = Open(folder.Write("a/x.cir", ""));
  Open(folder.Write("b/y.cir", ""));
  // The file opened last is in b, so going back to the one in a tells the folder of the active
  // file from the folder used last.
  TheWorkspace().Activate(*a);
  EXPECT_EQ(startOfOpen(), folder.PathOf("a"));

  LiveSettings().workingDirectory = folder.PathOf("b");
  PressKey("Ctrl+N");
  EXPECT_EQ(startOfOpen(), folder.PathOf("b")) << "a draft has no folder yet";

  // Copied into a string, since the pointer that getenv returns need not stay valid after setenv.
  const std::string home = std::getenv("HOME");
  setenv("HOME", folder.PathOf("home").c_str(), 1);
  MakeFolders(folder.PathOf("home"));
  LiveSettings().workingDirectory.clear();
  // The home folder has no Documents yet, so the dialog starts in the home folder itself; once
  // Documents exists, it is preferred.
  EXPECT_EQ(startOfOpen(), folder.PathOf("home"));
  MakeFolders(folder.PathOf("home/Documents"));
  EXPECT_EQ(startOfOpen(), folder.PathOf("home/Documents"));
  // HOME belongs to the whole process and would otherwise carry over into later tests. The checks
  // above are EXPECT and not ASSERT, so a failed one still gets here.
  setenv("HOME", home.c_str(), 1);
}

// The keys that the manual gives for going from window to window and closing one.
TEST_F(MainFrameTest, CtrlTabGoesToTheNextWindowAndCtrlF4ClosesIt) {
  Open(folder.Write("a.cir", ""));
  Open(folder.Write("b.cir", ""));
  ASSERT_EQ(TheWorkspace().ActiveDocument()->Title(), "b.cir");
  // The last window is active, so the next one is the first again.
  PressKey("Ctrl+Tab");
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Title(), "a.cir");
  PressKey("Ctrl+F4");
  ASSERT_EQ(TheWorkspace().Documents().size(), 1u);
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Title(), "b.cir");
}

TEST_F(MainFrameTest, RecentFilesAndThePlaceOfTheWindowSurviveARestart) {
  // One file more than the menu holds: of f0 to f12 the twelve newest stay and f0 drops out. The
  // newest comes first, so entries[1] is f11.
  for (int i = 0; i < 13; ++i) Open(folder.Write(Format("f%d.cir", i), ""));
  Frame().setGeometry(10, 20, 600, 400);
  RestartApp(NoteKinds());
  // Stored as left, right, top and bottom: 10 and 10 + 600, then 20 and 20 + 400.
  EXPECT_EQ(ini.Get("Options", "WindowSize"), "10 610 20 420");
  ShowAtSavedPlace(Frame(), false, false);
  EXPECT_EQ(Frame().geometry(), QRect(10, 20, 600, 400));

  const std::vector<std::string> entries = MenuTexts({"File", "Recent Files"});
  ASSERT_EQ(entries.size(), 12);
  ChooseMenu({"File", "Recent Files", entries[1]});
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Title(), "f11.cir");

  // A place far to the right, such as one saved with a screen that is no longer there. The window
  // has to come back to where it can be seen.
  LiveSettings().windowSize = {100000, 100600, 20, 420};
  ShowAtSavedPlace(Frame(), false, false);
  EXPECT_LT(Frame().x(), 1000);
}

TEST_F(MainFrameTest, InTheDesignEnvironmentASettingsFileIsAProjects) {
  // The letter in front is the kind of the net and the rest its name, so aVPP makes VPP a global
  // net of kind 'a'.
  const std::string project = folder.Write("demo.ini", "[Controls]\nGlobalNets = aVPP\n");
  ASSERT_TRUE(OpenFiles(Frame().Area(), {project}));
  EXPECT_EQ(GlobalNetKind("VPP"), kNotGlobalNet);  // Outside it, a text like any other.

  LiveDesignProject().mode = DesignEnvironmentMode::kLegacy;
  // The same file is opened a second time. Now its nets are taken over as well, while it still
  // gets a window and the first place among the recent files.
  ASSERT_TRUE(OpenFiles(Frame().Area(), {project}));
  EXPECT_EQ(GlobalNetKind("VPP"), 'a');
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Title(), "demo.ini");
  EXPECT_EQ(Frame().Area().RecentFiles().front(), project);
  // Puts the project back to its defaults, so that the mode and the global nets do not reach later
  // tests.
  LiveDesignProject() = {};
}

TEST_F(MainFrameTest, OtherProgramsReloadFilesAndPointAtObjects) {
  const RequestServer server(Frame());
  const std::string path = folder.Write("top.asc", "old");
  Open(path);
  TypeText("edited");
  // The window now holds an unsaved edit while the file on disk has changed. The request takes the
  // text of the file and drops the edit without asking, as the empty list of messages below
  // confirms.
  folder.Write("top.asc", "new");
  EXPECT_EQ(Request(server, "run\t" + path), "0\n");
  EXPECT_EQ(ActiveView<NoteView>().Text(), "new");
  EXPECT_TRUE(ActiveView<NoteView>().openedWith.runWhenShown);

  // The part before the colon is the block to descend into. X1 leads back to the sheet, which
  // receives the whole path as its message.
  EXPECT_EQ(Request(server, "path\t" + path + "\tX1:R5"), "0\n");
  EXPECT_EQ(ActiveView<NoteView>().Text(), "X1:R5");
  // In turn: a block that the sheet does not have, a probe without a target, a path with no file
  // behind it, and an unknown word. Each has to be refused without a message to the user.
  for (const std::string& bad :
       {"path\t" + path + "\tX2:R5", "probe\t" + path, "reload\t" + path + "x", std::string("what")}) {
    EXPECT_EQ(Request(server, bad), "-1\n") << bad;
  }
  EXPECT_THAT(messages, ElementsAre());
  // The first server is still running, so a second one for the same frame must take another
  // socket.
  EXPECT_NE(RequestServer(Frame()).SocketPath(), server.SocketPath());
}

TEST_F(MainFrameTest, ExpressionsFollowPlotDefsWhileItIsBeingEdited) {
  PlotDefsLibrary& library = PlotDefsLibrary::Live();
  const auto gain = [&] { return library.Definitions()->front().text; };
  // The library may still hold definitions from earlier use; they are dropped so that the next
  // lookup sees the file written here.
  library.Invalidate();
  ASSERT_TRUE(SaveFile(library.Path(), ".param k=2"));
  EXPECT_EQ(gain(), "2");
  TheWorkspace().Open(DocumentKind::kPlotDefs, library.Path());
  // Typed at the end of the text, this turns k=2 into k=20. No save command follows, yet both the
  // lookup and the file show the new value.
  TypeText("0");
  EXPECT_EQ(gain(), "20");
  EXPECT_EQ(ReadFileBytes(library.Path()), ".param k=20");
}

TEST_F(MainFrameTest, HelpShowsTheManualAndAboutOnlyTheAddressesThatAreSet) {
  // Only the web site is set, so the dialog may show that address but no line for support.
  ini.Set("Options", "WebSiteUrl", "https://example.com");
  ExpectDialog("About Orvane IV", [](DialogDriver& dialog) {
    EXPECT_THAT(dialog.AllLabels(), HasSubstr("example.com"));
    EXPECT_THAT(dialog.AllLabels(), Not(HasSubstr("Support")));
  });
  ChooseMenu({"Help", "About Orvane IV"});

  PressKey("F1");
  const DialogDriver help = OpenDialog("OrvaneHelp");
  SaveShot(help.Window(), "help");
  EXPECT_GT(help.Find<QTextBrowser>().toPlainText().size(), 300);
}

// Every page that Help lists exists, the index comes first and names every other page, and the links between pages
// lead to files that exist.
TEST_F(MainFrameTest, HelpListsEveryPageOfTheManualAndItsLinksLeadToFiles) {
  PressKey("F1");
  const DialogDriver help = OpenDialog("OrvaneHelp");
  const QListWidget& chapters = help.Find<QListWidget>();
  ASSERT_GT(chapters.count(), 20);
  std::vector<std::string> pages;
  // Each row of the list carries the URL of its page as user data, and the first row has to be the
  // index.
  for (int row = 0; row < chapters.count(); ++row)
    pages.push_back(FromQt(chapters.item(row)->data(Qt::UserRole).toUrl().toLocalFile()));
  EXPECT_EQ(FileNameOf(pages.front()), "README.md");

  // The first group is the target without its anchor: "](a.md#b)" gives "a.md". A link within the
  // page, such as "](#b)", does not match, because the group needs at least one character before
  // the #.
  const std::regex link(R"(\]\(([^)#\s]+)(#[^)]*)?\))");
  const std::string index = ReadFileBytes(pages.front()).value_or("");
  std::size_t lastNamed = 0;
  for (const std::string& page : pages) {
    const std::optional<std::string> text = ReadFileBytes(page);
    ASSERT_TRUE(text) << page;
    if (page != pages.front()) {
      EXPECT_THAT(index, HasSubstr("(" + FileNameOf(page) + ")")) << page;
      // In the order in which the index names them.
      const std::size_t named = index.find("(" + FileNameOf(page) + ")");
      EXPECT_GT(named, lastNamed) << page;
      lastNamed = named;
    }
    for (std::sregex_iterator it(text->begin(), text->end(), link), end; it != end; ++it) {
      const std::string target = (*it)[1];
      // Web and mail addresses are skipped; what remains is a path relative to the folder of the
      // page that holds the link.
      if (target.find("://") != std::string::npos || target.starts_with("mailto:")) continue;
      EXPECT_TRUE(FileExists(JoinPath(StripFileName(page), target))) << page << " links to " << target;
    }
  }
}

// The widths of the pictures of the page shown, against their heights.
std::vector<QSizeF> PictureSizes(const QTextBrowser& page) {
  std::vector<QSizeF> sizes;
  // A picture in a text document is a fragment whose character format is an image format, so all
  // fragments of all blocks are looked through. The sizes are those set in the format, not those
  // of the image file.
  for (QTextBlock block = page.document()->begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (format.isImageFormat()) sizes.emplace_back(format.toImageFormat().width(), format.toImageFormat().height());
    }
  }
  return sizes;
}

// A link clicked in a chapter selects the chapter that it leads to, and a picture wider than the pane is narrowed to
// it with its proportions kept, also when the window is made narrower.
TEST_F(MainFrameTest, HelpFollowsALinkInTheListAndFitsPicturesToThePane) {
  PressKey("F1");
  const DialogDriver help = OpenDialog("OrvaneHelp");
  QTextBrowser& page = help.Find<QTextBrowser>();
  const QListWidget& chapters = help.Find<QListWidget>();
  const QTextCursor link = page.document()->find("First steps");
  ASSERT_FALSE(link.isNull());
  QTextCursor inside = link;
  // Two characters into the link, so that the click falls inside the text and not on its edge.
  // cursorRect gives viewport coordinates, which is why the viewport gets the click and not the
  // browser.
  inside.setPosition(link.selectionStart() + 2);
  const QPoint spot = page.cursorRect(inside).center();
  Click(*page.viewport(), {spot.x(), spot.y()});
  ASSERT_TRUE(WaitFor([&] { return page.source().fileName() == "first-steps.md"; }));
  EXPECT_EQ(FromQt(chapters.currentItem()->text()), "First steps");

  const QImage picture(page.source().resolved(QUrl("../images/rc-filter.png")).toLocalFile());
  ASSERT_FALSE(picture.isNull());
  // The page stays open from one width to the next, so the second round checks that a picture
  // already fitted is fitted again.
  for (const int width : {1000, 600}) {
    help.Window().resize(width, 700);
    ProcessEvents();
    const std::vector<QSizeF> sizes = PictureSizes(page);
    ASSERT_EQ(sizes.size(), 1u) << width;
    EXPECT_LE(sizes[0].width(), page.viewport()->width()) << width;
    // Without a lower bound a picture shrunk to almost nothing would pass too.
    EXPECT_GT(sizes[0].width(), page.viewport()->width() / 2) << width;
    EXPECT_NEAR(sizes[0].height() / sizes[0].width(), double(picture.height()) / picture.width(), 0.01) << width;
    // A narrowed picture is drawn from a smoothly scaled copy, in which the thin lines of a drawing survive.
    if (sizes[0].width() < picture.width()) {
      QString shown;
      for (QTextBlock block = page.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
          if (it.fragment().charFormat().isImageFormat()) shown = it.fragment().charFormat().toImageFormat().name();
        }
      }
      // The name in the image format is the key under which the document keeps the picture that it
      // draws.
      const QImage image = page.document()->resource(QTextDocument::ImageResource, QUrl(shown)).value<QImage>();
      // The copy has device pixels: a picture 500 wide at a pixel ratio of 2 needs a copy 1000
      // wide.
      EXPECT_EQ(image.width(), qRound(sizes[0].width() * image.devicePixelRatio())) << width;
      // The copy's size is already settled, so the original is scaled to exactly that size. The
      // formats are made equal before comparing, since smooth scaling may change the format.
      const QImage smooth = picture.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      EXPECT_EQ(image.convertToFormat(smooth.format()), smooth) << width;
    }
  }
}

// The whole application, with every kind of window.
class ApplicationTest : public AppTest {
 protected:
  ApplicationTest() { StartApp(); }
};

TEST_F(ApplicationTest, OpensEachKindOfFileInAWindowOfItsKind) {
  const std::string deck = "* rc\nV1 in 0 PULSE(0 1 0 1u 1u 2m 4m)\nR1 in out 1k\nC1 out 0 1u\n.tran 8m\n.end\n";
  // The run leaves rc.raw beside the deck. The deck itself is never opened, so only two tabs are
  // expected below.
  ASSERT_TRUE(RunBatch(folder.Write("rc.cir", deck), "", LiveSettings()));
  Open(folder.Write("div.asc",
                    "Version 4\nSHEET 1 880 680\nWIRE 0 16 128 16\nFLAG 0 96 0\nFLAG 128 96 0\n"
                    "SYMBOL voltage 0 0 R0\nSYMATTR InstName V1\nSYMATTR Value 10\n"
                    "SYMBOL res 112 0 R0\nSYMATTR InstName R1\nSYMATTR Value 1k\n"));
  Open(folder.PathOf("rc.raw"));
  EXPECT_THAT(DialogDriver(Frame()).Tabs(), ElementsAre("div.asc", "rc.raw"));
  std::vector<DocumentKind> kinds;
  for (const Document* document : TheWorkspace().Documents()) kinds.push_back(document->Kind());
  EXPECT_THAT(kinds, ElementsAre(DocumentKind::kSchematic, DocumentKind::kWaveform));
  EXPECT_THAT(messages, ElementsAre());
  for (Document* document : TheWorkspace().Documents()) {
    TheWorkspace().Activate(*document);
    ProcessEvents();
    SaveShot(Frame(), "application-" + document->Title());
  }
}

TEST_F(ApplicationTest, TheShortcutMapHasAPageForEachKindOfWindowWithKeys) {
  ExpectDialog("Control Panel", [&](DialogDriver& panel) {
    panel.SelectTab("Drafting Options");
    // Set before Hot Keys is pressed. The map is cancelled first, and only then does the panel's
    // own handler go on to cancel the panel.
    ExpectDialog("Keyboard Shortcut Map", [](DialogDriver& map) {
      EXPECT_THAT(map.Tabs(), testing::IsSupersetOf({"Schematic", "WaveForm"}));
      for (const std::string& tab : map.Tabs()) {
        map.SelectTab(tab);
        SaveShot(map.Window(), "shortcuts-" + tab);
      }
      map.Cancel();
    });
    panel.Press("Hot Keys[*]");
    panel.Cancel();
  });
  ChooseMenu({"Tools", "Control Panel"});
}

TEST_F(ApplicationTest, OpenPlotsFollowTheUnitOfAngles) {
  // Eleven times from 0 to 1, so point 10 is at time 1 and the expression there is the sine of
  // exactly 90.
  Open(folder.Write("a.raw", SampleRaw::Transient(Ramp(0, 1, 11)).Add("V(a)", [](double t) { return t; }).Bytes()));
  CRawView& view = ActiveView<CRawView>();
  view.Probe("sin(90*time)", false);
  // The expression is fetched anew at each call, so the same lambda gives 1 in degrees and about
  // 0.894 in radians.
  const auto value = [&] { return view.Stack().Data().Real("sin(90*time)").Evaluate(10, 1); };
  EXPECT_DOUBLE_EQ(value(), 1);
  ExpectDialog("Control Panel", [](DialogDriver& panel) {
    panel.SelectTab("Waveforms");
    panel.SetChecked("Use radian measure in waveform expressions[*]", true);
    panel.Ok();
  });
  ChooseMenu({"Tools", "Control Panel"});
  EXPECT_DOUBLE_EQ(value(), std::sin(90.0));
}

TEST_F(ApplicationTest, ColorPreferencesOpenOnTheTabOfTheActiveWindow) {
  Open(folder.Write("div.asc", "Version 4\nSHEET 1 880 680\nWIRE 0 16 128 16\n"));
  ExpectDialog("Color Palette Editor", [](DialogDriver& palette) {
    EXPECT_EQ(palette.Text("Selected Item:"), "Wires");
    // Above the largest value of a color channel; 255 is what must be stored.
    palette.SetText("Red:", "300");
    palette.Ok();
  });
  ChooseMenu({"Tools", "Color Preferences"});
  EXPECT_EQ(Color::FromValue(LiveSettings().schematicColors[0]).red, 255);
  // The sheet is still the active window, but from the Waveforms tab the editor has to open on the
  // traces.
  ExpectDialog("Control Panel", [this](DialogDriver& panel) {
    panel.SelectTab("Waveforms");
    ExpectDialog("Color Palette Editor", [](DialogDriver& palette) {
      EXPECT_EQ(palette.Text("Selected Item:"), "Trace  V(1)");
      palette.Cancel();
    });
    panel.Press("Color Scheme[*]");
    panel.Cancel();
  });
  ChooseMenu({"Tools", "Control Panel"});
}

}  // namespace
}  // namespace orvane
