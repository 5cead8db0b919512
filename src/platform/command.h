// Commands, the handlers that carry them out, and the layouts of menus and toolbars.
//
// A command is a constant, declared once beside the window that offers it, and is known by its address:
//
//     inline constexpr Command kAddTrace{"Add &Trace", "Add a trace to the active pane", "add_trace"};
//     commands.On(kAddTrace, [this] { AddTrace(); }).EnabledIf([this] { return HasData(); });
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace orvane {

struct Command {
  const char* text;         // In menus; '&' marks the mnemonic.
  const char* status = "";  // In the status bar while the command is pointed at.
  const char* icon = "";    // The name of a file in resources/icons, without ".svg".
  const char* keys = "";    // Fixed keys, as "Ctrl+X|Shift+Del". Keys that the user can change: see ShortcutTable.
};

class CommandHandler {
 public:
  explicit CommandHandler(std::function<void()> action) : action_(std::move(action)) {}

  // The rules are asked whenever the program falls idle, so they must be cheap.
  CommandHandler& EnabledIf(std::function<bool()> rule);
  CommandHandler& CheckedIf(std::function<bool()> rule);
  // For a command whose menu text changes, such as Pause and Resume.
  CommandHandler& TextFrom(std::function<std::string()> rule);

  bool IsEnabled() const { return !enabled_ || enabled_(); }
  bool IsCheckable() const { return static_cast<bool>(checked_); }
  bool IsChecked() const { return checked_ && checked_(); }
  std::string Text(const Command& command) const { return text_ ? text_() : command.text; }
  void Execute() const { action_(); }

 private:
  std::function<void()> action_;
  std::function<bool()> enabled_;
  std::function<bool()> checked_;
  std::function<std::string()> text_;
};

// The commands that one view, or the main window, handles. A command that nobody handles is disabled.
class CommandMap {
 public:
  // Replaces an earlier handler of the command.
  CommandHandler& On(const Command& command, std::function<void()> action);
  // Leaves the command to whichever map `target` gives at the time; with none it is disabled.
  void Forward(const Command& command, std::function<const CommandMap*()> target);
  const CommandHandler* Find(const Command& command) const;
  std::vector<const Command*> Commands() const;

 private:
  std::map<const Command*, CommandHandler> handlers_;
  std::map<const Command*, std::function<const CommandMap*()>> forwarded_;
};

// An entry of a menu or a toolbar: a command, a separator or a submenu.
//
//     MenuItems edit = {kUndo, kRedo, kSeparator, Submenu("&Draw", {kDrawLine, kDrawArc})};
struct MenuItem {
  MenuItem() = default;
  MenuItem(const Command& shown) : command(&shown) {}
  MenuItem(const Command&&) = delete;
  // The command under another text, as context menus often want it.
  MenuItem(const Command& shown, std::string otherText) : command(&shown), text(std::move(otherText)) {}

  const Command* command = nullptr;
  std::string text;
  std::vector<MenuItem> items;
  std::function<std::vector<MenuItem>()> listItems;  // Of a submenu that is filled each time it opens.
  std::function<void()> action;                      // Of an entry that is no command.
  bool checked = false;                              // Likewise.
};
using MenuItems = std::vector<MenuItem>;

inline const MenuItem kSeparator;
MenuItem Submenu(std::string text, MenuItems items);
MenuItem ListSubmenu(std::string text, std::function<MenuItems()> listItems);
// An entry made up on the spot, such as a recent file.
MenuItem MenuAction(std::string text, std::function<void()> action, bool checked = false);

}  // namespace orvane
