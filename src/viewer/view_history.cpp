/*
 * Keeps two stacks of states, and undo and redo move one state between them while the current one
 * takes the opposite way.
 */
#include "viewer/view_history.h"

#include <algorithm>

#include "settings/settings.h"

namespace orvane {
namespace {

// `from` must not be empty, so callers ask CanUndo or CanRedo first.
ViewSettings Step(std::deque<ViewSettings>& from, std::deque<ViewSettings>& to, ViewSettings current) {
  to.push_back(std::move(current));
  ViewSettings state = std::move(from.back());
  from.pop_back();
  return state;
}

}  // namespace

void ViewHistory::Push(ViewSettings current) {
  later_.clear();
  earlier_.push_back(std::move(current));
  // At least one state stays, even for a setting of zero or less.
  const std::size_t depth = std::max(LiveSettings().undoHistorySize, 0) + 1;
  while (earlier_.size() > depth) earlier_.pop_front();
}

ViewSettings ViewHistory::Undo(ViewSettings current) { return Step(earlier_, later_, std::move(current)); }

ViewSettings ViewHistory::Redo(ViewSettings current) { return Step(later_, earlier_, std::move(current)); }

}  // namespace orvane
