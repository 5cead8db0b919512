#include "platform/command.h"

namespace orvane {

CommandHandler& CommandHandler::EnabledIf(std::function<bool()> rule) {
  enabled_ = std::move(rule);
  return *this;
}

CommandHandler& CommandHandler::CheckedIf(std::function<bool()> rule) {
  checked_ = std::move(rule);
  return *this;
}

CommandHandler& CommandHandler::TextFrom(std::function<std::string()> rule) {
  text_ = std::move(rule);
  return *this;
}

CommandHandler& CommandMap::On(const Command& command, std::function<void()> action) {
  forwarded_.erase(&command);
  return handlers_.insert_or_assign(&command, CommandHandler(std::move(action))).first->second;
}

void CommandMap::Forward(const Command& command, std::function<const CommandMap*()> target) {
  handlers_.erase(&command);
  forwarded_[&command] = std::move(target);
}

const CommandHandler* CommandMap::Find(const Command& command) const {
  if (const auto own = handlers_.find(&command); own != handlers_.end()) return &own->second;
  const auto forwarded = forwarded_.find(&command);
  const CommandMap* target = forwarded == forwarded_.end() ? nullptr : forwarded->second();
  return target ? target->Find(command) : nullptr;
}

std::vector<const Command*> CommandMap::Commands() const {
  std::vector<const Command*> commands;
  for (const auto& entry : handlers_) commands.push_back(entry.first);
  for (const auto& entry : forwarded_) commands.push_back(entry.first);
  return commands;
}

MenuItem Submenu(std::string text, MenuItems items) {
  MenuItem item;
  item.text = std::move(text);
  item.items = std::move(items);
  return item;
}

MenuItem ListSubmenu(std::string text, std::function<MenuItems()> listItems) {
  MenuItem item = Submenu(std::move(text), {});
  item.listItems = std::move(listItems);
  return item;
}

MenuItem MenuAction(std::string text, std::function<void()> action, bool checked) {
  MenuItem item = Submenu(std::move(text), {});
  item.action = std::move(action);
  item.checked = checked;
  return item;
}

}  // namespace orvane
