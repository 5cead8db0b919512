/*
 * Builds the menu bar, toolbar and context menu of the frame as plain lists of items; no widget is
 * touched here. What the active view brings is merged in: its File and Tools entries go inside the
 * frame's menus of those names, its View menu is extended, and its other menus keep their order.
 * Joined puts the separators between groups.
 */
#include "platform/frame_menus.h"

#include <algorithm>

#include "platform/standard_commands.h"

namespace orvane {
namespace {

using namespace cmd;

// An empty group adds no separator, so callers can pass optional groups as they are: {}, {a}, {b}
// gives a, separator, b.
MenuItems Joined(std::initializer_list<MenuItems> groups) {
  MenuItems items;
  for (const MenuItems& group : groups) {
    if (!items.empty() && !group.empty()) items.push_back(kSeparator);
    items.insert(items.end(), group.begin(), group.end());
  }
  return items;
}

// Removes the menu from the list.
MenuItems TakeMenu(MenuItems& menus, std::string_view title) {
  const auto menu = std::ranges::find(menus, title, &MenuItem::text);
  if (menu == menus.end()) return {};
  MenuItems items = std::move(menu->items);
  menus.erase(menu);
  return items;
}

MenuItem FileMenu(const MenuItems& viewItems, const FrameLists& lists) {
  return Submenu("&File", Joined({{kNewSchematic, kNewSymbol,
                                   Submenu("New &Library", {kNewCapacitors, kNewInductors, kNewResistors}), kOpen,
                                   lists.recentFiles},
                                  {kSave, kSaveAs, kClose, kCloseEverything},
                                  viewItems,
                                  {kPrint, kPrintPreview, kPrintSetup, kPrintMonochrome},
                                  {kExit}}));
}

}  // namespace

MenuItems FrameMenuBar(const MenuItems& viewMenus, const FrameLists& lists) {
  MenuItems bar = viewMenus;
  const MenuItems fileItems = TakeMenu(bar, "&File");
  const MenuItems toolItems = TakeMenu(bar, "&Tools");
  // View is looked up only after File and Tools are taken out. A view menu list of just Edit gets
  // View at index 1, giving File, Edit, View, Tools, Window, Help; an empty list gets it at index
  // 0.
  auto view = std::ranges::find(bar, "&View", &MenuItem::text);
  if (view == bar.end()) view = bar.insert(bar.begin() + std::min<size_t>(bar.size(), 1), Submenu("&View", {}));
  view->items = Joined({view->items, {kShowToolbar, kShowStatusBar, kWindowTabs}});

  bar.insert(bar.begin(), FileMenu(fileItems, lists));
  bar.push_back(Submenu("&Tools", Joined({toolItems, {kControlPanel, kColorPreferences}})));
  bar.push_back(Submenu("&Window", Joined({{kTileHorizontally, kTileVertically, kCascade}, lists.windows})));
  bar.push_back(Submenu("&Help", {kHelpTopics, kSyncRelease, kSeparator, kAbout}));
  return bar;
}

MenuItems FrameToolbar(const MenuItems& viewButtons) {
  return Joined(
      {{kNewSchematic, kOpen, kSave, kPrint}, {kControlPanel, kRun, kHalt}, {kTileWindows, kCascade}, viewButtons});
}

MenuItems FrameContextMenu(const FrameLists& lists) {
  return Joined({{kTileHorizontally, kTileVertically, kCascade, kCloseEverything},
                 {kNewSchematic, kOpen, kClose},
                 {kPrint, kPrintPreview, kPrintSetup},
                 {lists.recentFiles},
                 {kExit}});
}

}  // namespace orvane
