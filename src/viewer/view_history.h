// The undo history of a waveform window: copies of the settings of its panes.
#pragma once

#include <deque>

#include "plot/pane_settings.h"

namespace orvane {

class ViewHistory {
 public:
  // Before a change. Drops what could be redone, and the oldest states beyond the depth of the settings.
  void Push(ViewSettings current);

  bool CanUndo() const { return !earlier_.empty(); }
  bool CanRedo() const { return !later_.empty(); }
  // Each keeps the current state for the way back, and gives the one to show.
  ViewSettings Undo(ViewSettings current);
  ViewSettings Redo(ViewSettings current);

 private:
  std::deque<ViewSettings> earlier_;
  std::deque<ViewSettings> later_;
};

}  // namespace orvane
