/*
 * Builds the tabbed settings dialog from a table of pages and stores what the user changed into
 * the live settings. The controls of a page edit copies, which reach the live settings when the
 * page is applied: OK applies the visited pages, Return the current one. Some controls preview
 * their value in the live settings earlier, which is why the schematic font is saved before the
 * dialog opens.
 */
#include "app/windows/control_panel/control_panel.h"

#include <QDialog>
#include <QKeyEvent>
#include <QTabWidget>
#include <deque>
#include <set>
#include <tuple>

#include "app/windows/control_panel/pages.h"
#include "platform/qt_bridge.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "settings/settings_store.h"

namespace orvane {
namespace {

struct PageKind {
  const char* title;
  const char* icon;
  void (*build)(SettingsPage&);
  bool remembered = true;  // Some of its settings are.
  bool (*shown)() = nullptr;  // Always, when null.
};

constexpr PageKind kPages[] = {
    {"Compression", "compression", BuildCompressionPage, false},
    {"Save Defaults", "save", BuildSaveDefaultsPage},
    {"SPICE", "spice", BuildSpicePage},
    {"Drafting Options", "drafting", BuildDraftingPage},
    {"Operation", "operation", BuildOperationPage},
    {"Hacks!", "hacks", BuildHacksPage},
    {"Internet", "internet", BuildInternetPage},
    {"Netlist Options", "netlist", BuildNetlistPage},
    {"Tarnwell Options", "netlist", BuildTarnwellPage, false, IsTarnwellPageShown},
    {"Waveforms", "waveform", BuildWaveformsPage},
};

void AddFooter(SettingsPage& page, bool remembered) {
  page.form.Stretch();
  Form& footer = page.form.Row();
  footer.Label(remembered ? "[*] Setting remembered between program invocations."
                          : "(These settings are not remembered between program invocations.)");
  footer.Stretch();
  footer.Button("Reset to Default Values", [&page] { page.Reset(); });
}

// The tuple holds references, so it serves both to compare the fonts of two Settings and to assign
// one font to the other.
auto SchematicFontOf(Settings& settings) {
  return std::tie(settings.schematicFont, settings.schFontSize, settings.boldSchFont);
}

// True after OK.
bool RunSheet(const ControlPanelLinks& links) {
  // A deque, because emplace_back leaves its elements where they are. The footer's button and the
  // pages' own handlers keep references to their page.
  std::deque<SettingsPage> pages;
  FormDialog dialog("Control Panel");
  FormTabs& tabs = dialog.Tabs();
  for (const PageKind& kind : kPages) {
    // A page left out gets neither a tab nor an entry in `pages`, so a tab's index is also the
    // index of its page.
    if (kind.shown && !kind.shown()) continue;
    SettingsPage& page = pages.emplace_back(tabs.Page(kind.title, kind.icon), links);
    kind.build(page);
    AddFooter(page, kind.remembered);
  }
  // Pages never looked at are not applied on OK. The first tab is on display without any change of
  // tab, so it is entered by hand.
  std::set<int> shown = {0};
  tabs.OnChange([&] { shown.insert(tabs.Current()); });

  // Return applies the page on display only, and leaves as Cancel does.
  FilterEvents(dialog.Window(), [&](QEvent& event) {
    if (event.type() != QEvent::KeyPress || FromQt(static_cast<QKeyEvent&>(event)).key != kKeyReturn) return false;
    SettingsPage& page = pages[tabs.Current()];
    // When a field does not pass, nothing is stored and the dialog stays open, but the key is
    // still consumed.
    if (page.form.CheckFields()) {
      page.Apply();
      dialog.Cancel();
    }
    return true;
  });
  if (!dialog.Run()) return false;
  for (const int index : shown) pages[index].Apply();
  return true;
}

}  // namespace

void RunControlPanel(const ControlPanelLinks& links) {
  Settings before = LiveSettings();
  // The drafting page previews the schematic font in the open windows.
  if (!RunSheet(links) && SchematicFontOf(before) != SchematicFontOf(LiveSettings())) {
    SchematicFontOf(LiveSettings()) = SchematicFontOf(before);
    TheWorkspace().RedrawAllDrawingViews(true);
  }
  // Runs however the dialog ended, since leaving with Return also counts as a cancel although a
  // page has been stored.
  ApplyNumberStyle(LiveSettings());
  ShowSolverInStatusBar();
}

}  // namespace orvane
