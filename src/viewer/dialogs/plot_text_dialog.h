// "Annotate the plot with text": the text, colour and vertical axis of a text annotation, new or placed.
#pragma once

#include <string>
#include <vector>

namespace orvane {

struct PlotTextChoice {
  std::string text;
  std::string units;  // Of the vertical axis that it belongs to.
  int colour = 1;     // For WaveColor.
  bool operator==(const PlotTextChoice&) const = default;
};

enum class PlotTextOutcome { kCancelled, kUnchanged, kChanged, kDeleteRequested };

// `placed`: an existing text, which offers "Delete this Text".
PlotTextOutcome EditPlotText(PlotTextChoice& choice, const std::vector<std::string>& offeredUnits, bool placed);

}  // namespace orvane
