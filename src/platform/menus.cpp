/*
 * Builds menus, popups and toolbars from lists of MenuItem and finds the handler for each command.
 * A CommandRoute searches its maps in order, and the handler found decides whether the entry is
 * enabled, checked and, in menus, how it reads. Menu entries ask their RouteSource for a route
 * again when chosen, and toolbar buttons do so when clicked, so a command goes to whatever is
 * active by then. The Chooser decides whether a chosen entry runs at once or after the menu has
 * closed.
 */
#include "platform/menus.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <algorithm>

#include "platform/qt_bridge.h"

namespace orvane {
namespace {

// Takes the action of the entry that the user has chosen.
using Chooser = std::function<void(std::function<void()>)>;

std::vector<KeyCode> FixedKeys(const Command& command) {
  std::vector<KeyCode> keys;
  // "Ctrl+C|Ctrl+Insert" gives two keys. A name that cannot be read gives an empty one.
  for (const QString& name : ToQt(command.keys).split('|', Qt::SkipEmptyParts))
    keys.push_back(ParseKeyName(FromQt(name)));
  return keys;
}

void ShowState(QAction& action, const CommandHandler* handler) {
  // A command without a handler shows as disabled and unchecked.
  action.setEnabled(handler && handler->IsEnabled());
  action.setCheckable(handler && handler->IsCheckable());
  action.setChecked(handler && handler->IsChecked());
}

std::string CommandText(const MenuItem& item, const CommandHandler* handler) {
  if (!item.text.empty()) return item.text;
  return handler ? handler->Text(*item.command) : item.command->text;
}

void AddCommand(QMenu& menu, const MenuItem& item, const RouteSource& source, const Chooser& choose) {
  const Command& command = *item.command;
  const CommandRoute route = source();
  const CommandHandler* handler = route.Find(command);
  QString text = ToQt(CommandText(item, handler));
  // QMenu shows what follows the tab as the shortcut, but the action itself gets no key. Doubling
  // "&" keeps it visible, as in "Ctrl+7 &", where it would otherwise mark a mnemonic.
  if (const KeyCode key = route.KeyFor(command)) text += '\t' + ToQt(KeyCodeDisplayText(key)).replace("&", "&&");
  QAction* action = menu.addAction(LoadIcon(command.icon), text);
  action->setStatusTip(command.status);
  ShowState(*action, handler);
  // The command is held by reference and must outlive the menu.
  QObject::connect(action, &QAction::triggered,
                   [source, choose, &command] { choose([source, &command] { source().Execute(command); }); });
}

void AddAction(QMenu& menu, const MenuItem& item, const Chooser& choose) {
  QAction* action = menu.addAction(ToQt(item.text));
  // An entry without a function stays visible but cannot be chosen.
  action->setEnabled(static_cast<bool>(item.action));
  action->setCheckable(item.checked);
  action->setChecked(item.checked);
  QObject::connect(action, &QAction::triggered, [choose, run = item.action] { choose(run); });
}

void FillMenu(QMenu& menu, const MenuItems& items, const RouteSource& route, const Chooser& choose) {
  for (const MenuItem& item : items) {
    if (item.command) {
      AddCommand(menu, item, route, choose);
    } else if (item.listItems || !item.items.empty()) {
      QMenu* submenu = menu.addMenu(ToQt(item.text));
      // A listItems function is called anew at each filling; if it gives nothing, the submenu
      // remains, disabled.
      FillMenu(*submenu, item.listItems ? item.listItems() : item.items, route, choose);
      submenu->setEnabled(!submenu->isEmpty());
    } else if (!item.text.empty()) {
      AddAction(menu, item, choose);
    } else {
      menu.addSeparator();
    }
  }
}

}  // namespace

const CommandHandler* CommandRoute::Find(const Command& command) const {
  for (const CommandMap* map : maps) {
    // The first map that knows the command decides, even if its handler is disabled; later maps
    // are not asked.
    if (const CommandHandler* handler = map->Find(command)) return handler;
  }
  return nullptr;
}

bool CommandRoute::IsEnabled(const Command& command) const {
  const CommandHandler* handler = Find(command);
  return handler && handler->IsEnabled();
}

bool CommandRoute::Execute(const Command& command) const {
  if (!IsEnabled(command)) return false;
  const CommandHandler handler = *Find(command);  // The action may replace its own handler.
  handler.Execute();
  return true;
}

const Command* CommandRoute::CommandFor(KeyCode key) const {
  // An empty key would match the unreadable names that FixedKeys leaves empty.
  if (!key) return nullptr;
  if (const Command* bound = shortcuts ? shortcuts->CommandFor(key) : nullptr) return bound;
  for (const CommandMap* map : maps) {
    for (const Command* command : map->Commands()) {
      if (std::ranges::count(FixedKeys(*command), key) > 0) return command;
    }
  }
  return nullptr;
}

KeyCode CommandRoute::KeyFor(const Command& command) const {
  if (const KeyCode bound = shortcuts ? shortcuts->KeyFor(command) : KeyCode{}) return bound;
  for (const KeyCode key : FixedKeys(command)) {
    // A fixed key that the shortcuts give to a command is passed over, since CommandFor would run
    // that one instead.
    if (!shortcuts || !shortcuts->CommandFor(key)) return key;
  }
  return {};
}

void AttachMenuItems(QMenu& menu, std::function<MenuItems()> items, RouteSource route) {
  QObject::connect(&menu, &QMenu::aboutToShow, [&menu, items = std::move(items), route = std::move(route)] {
    menu.clear();
    // clear() does not delete submenus, which are children of the menu. Deeper ones go with their
    // parents.
    qDeleteAll(menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    FillMenu(menu, items(), route, [](const std::function<void()>& action) { action(); });
  });
}

void RunPopupMenu(const MenuItems& items, const CommandRoute& route, const QPoint& screenPoint, QWidget* parent) {
  std::function<void()> chosen;
  QMenu menu(parent);
  FillMenu(
      menu, items, [&] { return route; }, [&](std::function<void()> action) { chosen = std::move(action); });
  menu.exec(screenPoint);
  if (chosen) chosen();
}

void CommandToolbar::SetItems(const MenuItems& items) {
  for (QAction* action : bar_.actions()) {
    bar_.removeAction(action);
    action->deleteLater();  // One of them may be what led here.
  }
  // UpdateStates follows these pointers, so they must not outlast the actions.
  buttons_.clear();
  for (const MenuItem& item : items) {
    if (!item.command) {
      bar_.addSeparator();
      continue;
    }
    const Command* command = item.command;
    QAction* action = bar_.addAction(LoadIcon(command->icon), ToQt(CommandText(item, nullptr)));
    action->setStatusTip(command->status);
    // Queued, so that the click is finished before the command runs and perhaps rebuilds this bar.
    QObject::connect(
        action, &QAction::triggered, &bar_, [this, command] { route_().Execute(*command); }, Qt::QueuedConnection);
    buttons_.emplace_back(action, command);
  }
  UpdateStates();
}

void CommandToolbar::UpdateStates() {
  const CommandRoute route = route_();
  for (const auto& [action, command] : buttons_) {
    ShowState(*action, route.Find(*command));
    const std::string key = KeyCodeDisplayText(route.KeyFor(*command));
    // iconText() is the text without mnemonic and dots: "&Save..." with Ctrl+S gives "Save
    // (Ctrl+S)".
    action->setToolTip(action->iconText() + (key.empty() ? QString() : ToQt(" (" + key + ")")));
  }
}

}  // namespace orvane
