// "Expression Editor": what one trace plots, its colour and the cursors on it; or, in its horizontal-axis form, the
// quantity along the horizontal axis. A text is compiled before it is accepted.
#pragma once

#include <optional>
#include <string>

#include "plot/pane_settings.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {

struct ExpressionEdit {
  std::string expression;
  std::string variable;             // For the caption; empty for none.
  std::optional<TraceStyle> style;  // Nothing: no colour is offered.
  std::optional<int> cursors;       // Bit 1 cursor 1, bit 2 cursor 2; nothing: no cursors are offered.
  bool horizontalAxis = false;
  bool deleteRequested = false;
};

// Removes blanks around the text, and every blank and tab within it when it holds any.
std::string StripBlanks(std::string_view text);

// False after Cancel.
bool RunExpressionEditor(ExpressionEdit& edit, CRawData& data);

}  // namespace orvane
