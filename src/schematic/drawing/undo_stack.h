// An editor's history, as whole copies of what it edits.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace orvane {

template <typename State>
class UndoSnapshotStack {
 public:
  explicit UndoSnapshotStack(std::size_t depth) : depth_(depth) {}

  // Before each edit, with the state as it still is.
  void Push(State present) {
    undone_.clear();
    earlier_.push_back(std::move(present));
    if (earlier_.size() > depth_) earlier_.pop_front();
  }

  bool CanUndo() const { return !earlier_.empty(); }
  bool CanRedo() const { return !undone_.empty(); }
  void Undo(State& present) { Step(earlier_, present, undone_); }
  void Redo(State& present) { Step(undone_, present, earlier_); }
  // Goes back to before the last edit, which is forgotten and cannot be redone.
  void Revert(State& present) {
    present = std::move(earlier_.back());
    earlier_.pop_back();
  }

 private:
  static void Step(std::deque<State>& from, State& present, std::deque<State>& to) {
    to.push_back(std::exchange(present, std::move(from.back())));
    from.pop_back();
  }

  std::size_t depth_;
  std::deque<State> earlier_;
  std::deque<State> undone_;
};

}  // namespace orvane
