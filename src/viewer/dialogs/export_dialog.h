// "Select Traces to Export": which waveforms go into a text file, and where.
#pragma once

#include "plot/pane_stack.h"
#include "viewer/raw_doc.h"

namespace orvane {

void RunExportDialog(CRawDoc& document, const PaneStack& stack);

}  // namespace orvane
