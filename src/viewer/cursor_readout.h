// What the readout windows and the printed page say about the two cursors of a waveform window.
#pragma once

#include <array>
#include <string>

#include "plot/pane_stack.h"

namespace orvane {

// "  -- N/A--": a value that does not exist.
extern const std::string kNotAvailable;

struct RealReadout {
  struct Cursor {
    std::string horizontal = kNotAvailable;
    std::string vertical = kNotAvailable;
    std::string trace;  // Empty when the cursor is not attached.
  };
  std::array<Cursor, 2> cursors;
  std::string dx = kNotAvailable;
  std::string dy = kNotAvailable;
  std::string frequency = kNotAvailable;
  std::string slope = kNotAvailable;
  bool showFrequency = false;
};

struct ComplexReadout {
  struct Cursor {
    std::string frequency = kNotAvailable;
    std::string magnitude = kNotAvailable;  // The real part on a Cartesian pane.
    std::string phase = kNotAvailable;      // The imaginary part on a Cartesian pane.
    std::string groupDelay = kNotAvailable;
    std::string trace;
    int choice = 0;  // 1 magnitude or real part, 2 phase or imaginary part, 3 group delay; 0 none.
    Representation representation = Representation::kBode;
    std::array<bool, 3> shown{};  // Of the three quantities, those that its pane shows.
  };
  std::array<Cursor, 2> cursors;
  std::string frequency = kNotAvailable;  // Cursor 2 against cursor 1.
  std::string magnitude = kNotAvailable;
  std::string phase = kNotAvailable;
  std::string groupDelay = kNotAvailable;
  bool frequencyLabels = true;  // "Freq:", else "Horz:".
};

// Nothing when no cursor is attached. Complex data move a cursor off an axis that its pane hides.
// Both show what the cursors last read and read no data themselves: a rerun empties the data set before its points
// come, and only the redrawing, which waits for them, reads the cursors again.
bool AnyCursorAttached(const PaneStack& stack);
RealReadout ReadRealCursors(const PaneStack& stack);
ComplexReadout ReadComplexCursors(PaneStack& stack);

// Up to three lines for the foot of a printed page.
std::array<std::string, 3> PrintedReadout(PaneStack& stack);

}  // namespace orvane
