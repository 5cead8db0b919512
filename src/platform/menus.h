// Makes Qt's menus and toolbars from layouts of commands.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/command.h"
#include "platform/input.h"
#include "platform/shortcuts.h"

class QAction;
class QMenu;
class QPoint;
class QToolBar;
class QWidget;

namespace orvane {

// Who gets a command: the first map that handles it.
struct CommandRoute {
  std::vector<const CommandMap*> maps;
  const ShortcutTable* shortcuts = nullptr;

  const CommandHandler* Find(const Command& command) const;
  bool IsEnabled(const Command& command) const;
  // False when the command is disabled.
  bool Execute(const Command& command) const;
  // The user's shortcut comes before the commands' fixed keys.
  const Command* CommandFor(KeyCode key) const;
  KeyCode KeyFor(const Command& command) const;
};

using RouteSource = std::function<CommandRoute()>;

// The menu is filled anew each time it opens.
void AttachMenuItems(QMenu& menu, std::function<MenuItems()> items, RouteSource route);
// Carries the chosen entry out after the menu has closed.
void RunPopupMenu(const MenuItems& items, const CommandRoute& route, const QPoint& screenPoint, QWidget* parent);

class CommandToolbar {
 public:
  CommandToolbar(QToolBar& bar, RouteSource route) : bar_(bar), route_(std::move(route)) {}

  void SetItems(const MenuItems& items);
  void UpdateStates();

 private:
  QToolBar& bar_;
  RouteSource route_;
  std::vector<std::pair<QAction*, const Command*>> buttons_;
};

}  // namespace orvane
