// The commands that show a sheet's reports and export its netlist for a board layout tool.
#pragma once

#include <string>

#include "schematic/pcb/pcb_netlist.h"

namespace orvane {

class CAscView;

void AddReportCommands(CAscView& view);

// Writes the netlist of the view's sheet, and of the blocks below it, into the file, and shows it.
void ExportNetlist(CAscView& view, const PcbFormatInfo& format, const std::string& outputPath);

}  // namespace orvane
