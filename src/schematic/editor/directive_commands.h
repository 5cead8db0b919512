// The commands that put comments and directives on a sheet, and that choose its analysis.
#pragma once

namespace orvane {

class CAscDoc;
class CAscView;

// Text, SPICE Directive and Edit Simulation Cmd.
void AddDirectiveCommands(CAscView& view);

// Before a run: has the user compose an analysis when the sheet has none, and choose one when it has several, of which
// the others become comments. False when they cancel.
bool SettleOnOneAnalysis(CAscDoc& document);

}  // namespace orvane
