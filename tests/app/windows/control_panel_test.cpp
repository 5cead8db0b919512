/*
 * Drives the Control Panel as a user would, through menus, tabs, keys and buttons, and checks what
 * reaches the live settings, the settings file and the menus. The fixture starts the application
 * with two plain kinds of document, each with a small shortcut table that the tests can inspect. A
 * dialog is worked by a function handed over before the command that opens it, and the results are
 * checked once the dialog has closed. Tests of what is kept go through a restart from the settings
 * file.
 */
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>

#include "app/kit/app_test.h"
#include "platform/tab_rows.h"
#include "schematic/attributes/design_environment.h"
#include "window_kit/note_document.h"

namespace orvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

// The shortcut table holds this command's address, and a lookup is checked against the same
// address, so it has to outlive the fixture.
constexpr Command kGround{"Place Ground"};

class ControlPanelTest : public AppTest {
 protected:
  // The tables below are already built when this body runs, so their addresses can be handed to
  // the application.
  ControlPanelTest() { StartApp(Kinds()); }

  // Builds a new set at each call, because a start takes the set over. Each set points to the same
  // two tables of the fixture, which outlive the restart.
  WindowKinds Kinds() {
    return {
        {NoteTemplate(DocumentKind::kSchematic, &schematicKeys), NoteTemplate(DocumentKind::kNetlist, &netlistKeys)}};
  }

  // The expectation comes first, because choosing the menu entry is what opens the panel. The work
  // runs while the panel is open and on the given tab.
  void InPanel(const std::string& tab, const std::function<void(DialogDriver&)>& work) {
    ExpectDialog("Control Panel", [&](DialogDriver& panel) {
      panel.SelectTab(tab);
      work(panel);
    });
    ChooseMenu({"Tools", "Control Panel"});
  }

  // The map opens from within the panel, so its expectation is set inside the panel's own work,
  // just before the button is pressed.
  void InShortcutMap(const std::function<void(DialogDriver&)>& work) {
    InPanel("Drafting Options", [&](DialogDriver& panel) {
      ExpectDialog("Keyboard Shortcut Map", work);
      panel.Press("Hot Keys[*]");
    });
  }

  // The click gives the row the keyboard; the key pressed next is then taken as its new binding.
  static void Bind(DialogDriver& map, const std::string& row, const char* key) {
    Click(map.Control(row), {5, 5});
    PressKey(key);
  }

  // Ctrl+R occurs in both tables. That is no clash, since each table has its own scope. The row
  // "Rotate" carries the undo command, so a key given to that row shows up at Undo in the menu.
  ShortcutTable schematicKeys{ShortcutScope::kSchematic,
                              {{&kGround, "Place Ground", "G"}, {&cmd::kUndo, "Rotate", "Ctrl+R"}}};
  ShortcutTable netlistKeys{ShortcutScope::kNetlist, {{&cmd::kRun, "Run Simulation", "Ctrl+R"}}};
};

// On a screen too small for it the panel scrolls, and its buttons stay in sight.
TEST_F(ControlPanelTest, FitsTheScreenAndScrollsWhereItMust) {
  ExpectDialog("Control Panel", [&](DialogDriver& panel) {
    const QWidget& window = panel.Window();
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_LE(window.frameGeometry().width(), screen.width());
    EXPECT_LE(window.frameGeometry().height(), screen.height());
    const QWidget& ok = panel.Control("OK");
    EXPECT_TRUE(window.rect().contains(QRect(ok.mapTo(&window, QPoint(0, 0)), ok.size())));
    // The tabs stand in rows, rather than scroll, and a click on each opens its page.
    auto& bar = dynamic_cast<RowedTabBar&>(panel.Find<QTabBar>());
    // With a single row at the top both terms would be 0. The sum is above 0 as soon as the first
    // or the last tab stands in a lower row, whichever of them that is.
    EXPECT_GT(bar.TabPlace(0).top() + bar.TabPlace(bar.count() - 1).top(), 0);
    for (int tab = 0; tab < bar.count(); ++tab) {
      // Read anew for each tab, as the click before may have moved the rows: the row of the
      // current tab must end up at the bottom of the bar.
      const QRect place = bar.TabPlace(tab);
      EXPECT_TRUE(bar.rect().contains(place)) << tab;
      EXPECT_GT(place.width(), bar.fontMetrics().horizontalAdvance(bar.tabText(tab)) + bar.iconSize().width()) << tab;
      Click(bar, {place.center().x(), place.center().y()});
      EXPECT_EQ(bar.currentIndex(), tab);
      EXPECT_EQ(bar.TabPlace(tab).bottom(), bar.rect().bottom()) << "next to its page";
    }
    panel.Cancel();
  });
  ChooseMenu({"Tools", "Control Panel"});
}

TEST_F(ControlPanelTest, VisitingAllNinePagesChangesNothing) {
  const Settings before = LiveSettings();
  InPanel("Compression", [](DialogDriver& panel) {
    EXPECT_EQ(panel.Tabs().size(), 9);
    for (const std::string& tab : panel.Tabs()) {
      panel.SelectTab(tab);
      SaveShot(panel.Window(), "page-" + tab);
    }
    panel.Ok();
  });
  // The panel was closed with OK, so this also fails if a page writes back a value other than the
  // one it was filled with.
  EXPECT_TRUE(LiveSettings() == before);
}

TEST_F(ControlPanelTest, OnlyStarredSettingsSurviveARestart) {
  InPanel("SPICE", [](DialogDriver& panel) {
    // Trtol and the solver carry the star; Reltol and the Gear method don't. All four count until
    // the program ends, but after the restart Reltol is 0.001 again and the method is modified
    // trap.
    panel.SetText("Trtol[*]:", "7");
    panel.SetText("Reltol:", "1e-4");
    panel.Choose("Solver[*]:", "Alternate");
    panel.Press("Gear");
    panel.Ok();
  });
  EXPECT_EQ(LiveSettings().defaultReltol, 1e-4);
  EXPECT_EQ(LiveSettings().defaultMethod, DefaultMethod::kGear);
  RestartApp(Kinds());
  EXPECT_THAT(DialogDriver(Frame()).AllLabels(), HasSubstr("Alternate"));
  InPanel("SPICE", [](DialogDriver& panel) {
    EXPECT_EQ(panel.Text("Trtol[*]:"), "7");
    EXPECT_EQ(panel.Text("Reltol:"), "0.001");
    EXPECT_TRUE(panel.IsChecked("modified trap"));
  });
}

TEST_F(ControlPanelTest, CancelTakesBackTheFontPreviewButNotTheGrid) {
  InPanel("Drafting Options", [](DialogDriver& panel) {
    panel.SetText("Size[*]:", "27");
    // The arrow key goes from 27 to 30, and the new size is live at once as a preview. Cancel then
    // returns to 28, the size before the panel opened.
    PressKey("Up");
    EXPECT_EQ(panel.Text("Size[*]:"), "30");
    EXPECT_EQ(LiveSettings().schFontSize, 30);
    // Neither box is confirmed with OK. The grid stays on all the same, while the drag mode is
    // dropped with the cancel.
    panel.SetChecked("Show schematic grid points[*]", true);
    panel.SetChecked("Ortho drag mode[*]", true);
    panel.Cancel();
  });
  EXPECT_EQ(LiveSettings().schFontSize, 28);
  EXPECT_TRUE(LiveSettings().showSchematicGrid);
  EXPECT_FALSE(LiveSettings().orthogonalDrag);
}

TEST_F(ControlPanelTest, ReturnAppliesOnlyThePageOnDisplay) {
  InPanel("Netlist Options", [](DialogDriver& panel) {
    panel.SetChecked("Reverse comp. order", true);
    panel.SelectTab("SPICE");
    // The line break acts as Return. With "1u" the panel stays open; with "1e-6" the value is
    // taken. The box ticked on the Netlist Options page is lost, since that page is no longer on
    // display.
    panel.SetText("Gmin:", "1u\n");
    EXPECT_TRUE(panel.IsOpen());
    panel.SetText("Gmin:", "1e-6\n");
  });
  EXPECT_EQ(LiveSettings().defaultGmin, 1e-6);
  EXPECT_FALSE(LiveSettings().reverseCompOrder);
}

TEST_F(ControlPanelTest, CompressionBoxesDependOnEachOther) {
  InPanel("Compression", [](DialogDriver& panel) {
    // Second order can't stand without first order: clearing the first clears the second, and
    // ticking the second brings back the first. ASCII files then disable the first and give the
    // one message checked below.
    panel.SetChecked("Enable 1st Order Compression:", false);
    EXPECT_FALSE(panel.IsChecked("Enable 2nd Order Compression:"));
    EXPECT_FALSE(panel.IsEnabled("Relative Tolerance:"));
    panel.SetChecked("Enable 2nd Order Compression:", true);
    EXPECT_TRUE(panel.IsChecked("Enable 1st Order Compression:"));
    panel.SetChecked("ASCII data files:", true);
    EXPECT_FALSE(panel.IsEnabled("Enable 1st Order Compression:"));
  });
  EXPECT_THAT(messages, ElementsAre(HasSubstr("not\n supported for ASCII")));
}

TEST_F(ControlPanelTest, ResetHasValuesOfItsOwn) {
  LiveSettings().useOmegaForOhm = false;
  InPanel("Operation", [](DialogDriver& panel) {
    for (const char* tab : {"Operation", "Drafting Options", "Waveforms"}) {
      panel.SelectTab(tab);
      panel.Press("Reset to Default Values");
    }
    panel.Ok();
  });
  EXPECT_EQ(LiveSettings().fastAccessRam, 0.5);
  EXPECT_EQ(LiveSettings().schematicFont, 3);
  EXPECT_FALSE(LiveSettings().waveformViewerBoldFont);
  EXPECT_FALSE(LiveSettings().useOmegaForOhm);
}

TEST_F(ControlPanelTest, TheDesignEnvironmentHasAPageOfItsOwn) {
  // The mode adds a tenth page to the nine of the other tests. It is global state, so the last
  // line switches it off for the tests that follow.
  LiveDesignProject().mode = DesignEnvironmentMode::kProject;
  InPanel("Tarnwell Options", [&](DialogDriver& panel) {
    EXPECT_THAT(panel.Tabs(), ElementsAre("Compression", "Save Defaults", "SPICE", "Drafting Options", "Operation",
                                          "Hacks!", "Internet", "Netlist Options", "Tarnwell Options", "Waveforms"));
    SaveShot(panel.Window(), "page-Tarnwell Options");
    ExpectDialog("Attribute Inventory", [](DialogDriver& report) {
      EXPECT_THAT(report.Find<QPlainTextEdit>().toPlainText().toStdString(), HasSubstr("  3]   Value = $*3,3 ; "));
    });
    panel.Press("Attribute Inventory");
    // The buttons want the one schematic to netlist.
    panel.Press("Dracula");
    panel.SetChecked("Enable Layout Xprobing", true);
    // The box refuses the tick and explains itself in a message, the second of the two expected
    // below.
    EXPECT_FALSE(panel.IsChecked("Enable Layout Xprobing"));
    panel.Choose("Library:", "hspice");
    panel.SetChecked("Allow Shrink", false);
    panel.Ok();
  });
  EXPECT_THAT(messages, ElementsAre(HasSubstr("exactly one schematic open"), HasSubstr("Layout Cross-probing")));
  EXPECT_EQ(LiveSettings().tarnwellLibrarySyntax, TarnwellLibrarySyntax::kHspice);
  EXPECT_FALSE(LiveSettings().allowShrink);
  LiveDesignProject().mode = DesignEnvironmentMode::kOff;
}

TEST_F(ControlPanelTest, AKeyCannotBeBoundTwice) {
  InShortcutMap([&](DialogDriver& map) {
    // Ctrl+R belongs to Rotate in this table, so OK keeps the map open and selects the row of
    // Rotate. Del and a Yes then free the key there, and the second OK can pass.
    Bind(map, "Place Ground:", "Ctrl+R");
    map.Ok();
    EXPECT_TRUE(map.IsOpen());
    AnswerNextQuestion(Answer::kYes);
    PressKey("Del");  // On the row that the message has selected.
    map.Ok();
  });
  EXPECT_THAT(messages.front(), testing::ContainsRegex("\"Ctrl\\+R\".*\"Rotate\".*\"Place Ground\""));
  EXPECT_EQ(schematicKeys.CommandFor(ParseKeyName("Ctrl+R")), &kGround);
  EXPECT_FALSE(schematicKeys.KeyFor(cmd::kUndo));
}

TEST_F(ControlPanelTest, ABindingSurvivesARestartAndShowsInTheMenu) {
  InShortcutMap([&](DialogDriver& map) {
    Bind(map, "Rotate:", "Ctrl+= +");
    Bind(map, "Place Ground:", "Tab");
    map.SelectTab("Netlist");
    // None of these keys is accepted for the row, so it still shows Ctrl+R afterwards.
    for (const char* reserved : {"G", "Shift+G", "F1", "Ctrl+F"}) Bind(map, "Run Simulation:", reserved);
    EXPECT_EQ(map.Text("Run Simulation:"), "Ctrl+R");
    map.Ok();
  });
  RestartApp(Kinds());
  // The space in the name becomes an underscore in the settings file.
  EXPECT_EQ(ini.Get("SchKeyBoardShortCut", "Place_Ground"), "Tab");
  Execute(cmd::kNewSchematic);
  EXPECT_THAT(MenuTexts({"Edit"}), Contains("Undo\tCtrl+= +"));
}

}  // namespace
}  // namespace orvane
