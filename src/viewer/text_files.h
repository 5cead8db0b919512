// The text files that belong with waveforms: the run's log, scripts of measurements, and the user's definitions.
#pragma once

namespace orvane {

class CRawDoc;

void ShowErrorLog(const CRawDoc& document);
// Asks for a file of .meas statements, runs them on the document's data and shows the results.
void RunMeasScriptFile(CRawDoc& document);
void EditPlotDefsFile();

}  // namespace orvane
