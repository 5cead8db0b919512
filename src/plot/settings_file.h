// The text of a plot settings file (.plt): one section for each kind of plot, holding the settings of its panes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plot/pane_settings.h"

namespace orvane {

// The shortest of six or fifteen digits that keeps the value.
std::string FormatPlotNumber(double value);

// "('m',0,0,1,-0.5,0.1,1.5)": prefix, scale, linear ticks, decimals, minimum, tick and maximum.
std::string WritePlotAxisState(const PlotAxisState& state);

// False for a malformed text; the fields before the mistake are then stored. The name is never touched.
bool ParsePlotAxisState(PlotAxisState& state, std::string_view text);

// The whole file: the section of `plotName`, followed by the other sections of the file's former text.
std::string WritePlotSettings(const ViewSettings& settings, std::string_view plotName,
                              std::string_view formerText = {});

// Reads the section of `plotName`. Returns the message for the user when there is none or it is malformed.
std::optional<std::string> ReadPlotSettings(ViewSettings& settings, std::string_view text, std::string_view plotName);

}  // namespace orvane
