// Chooses the colours of the traces of one window.
#pragma once

#include <cstddef>
#include <span>

#include "plot/pane_settings.h"

namespace orvane {

// Gives each trace without a colour the least used one, then evens out the use of the colours. Traces with the same
// text count once.
void AssignTraceColours(std::span<PlotTrace* const> traces);

// The trace colour so many places after this one.
int NextTraceColour(int colour, std::size_t places);

}  // namespace orvane
