/*
 * Shows or opens the text files that go with a document, each function reporting trouble in a
 * message box and then returning. The log and the measurement results are read whole and shown as
 * reports, while the definitions are opened as a document in the workspace.
 */
#include "viewer/text_files.h"

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/file_dialogs.h"
#include "platform/pointers.h"
#include "platform/text_report.h"
#include "platform/workspace.h"
#include "viewer/raw_doc.h"
#include "waveform/expr/plot_defs.h"
#include "waveform/meas/meas_script.h"

namespace orvane {

void ShowErrorLog(const CRawDoc& document) {
  const std::string path = document.LogFilePath();
  const std::optional<DecodedText> log = ReadTextFile(path);
  if (!log) return MsgBoxF("The SPICE error log is not available.");
  ShowTextReport({.text = log->text, .path = path, .isErrorLog = true});
}

void RunMeasScriptFile(CRawDoc& document) {
  // Static, so the filter chosen last is offered again for as long as the program runs.
  static int filterIndex = 0;
  const auto script = AskOpenPath({.title = "Execute .MEASURE statements from file:",
                                   .filters = {{"ASCII Text files (*.txt)", "*.txt"},
                                               {"Netlists (*.cir;*.net;*.sp)", "*.cir;*.net;*.sp;*.spi"},
                                               {".measure script files (*.meas)", "*.meas"},
                                               kAllFiles},
                                   .filterIndex = &filterIndex});
  if (!script) return;
  // The results go beside the script: run.meas gives run.mout.
  const std::string output = ReplaceExtension(*script, ".mout");
  // The lambda's scope ends the wait pointer before a message or report appears.
  const Status executed = [&] {
    const WaitPointer wait;
    return ExecuteMeasScript(*script, output, document.Data());
  }();
  if (!executed) return MsgBoxF("%s", executed.Message());
  const std::optional<DecodedText> results = ReadTextFile(output);
  if (!results) return MsgBoxF("Trouble displaying .meas output file: \"%s\"", output);
  ShowTextReport({.title = ".Measure Output File", .text = results->text, .path = output, .tabWidth = 16});
}

void EditPlotDefsFile() {
  const PlotDefsLibrary& library = PlotDefsLibrary::Live();
  // The file has to exist before it is opened, and a returned text means that it could not be
  // created.
  if (const std::string trouble = library.CreateIfMissing(); !trouble.empty()) return MsgBoxF("%s", trouble);
  TheWorkspace().Open(DocumentKind::kPlotDefs, library.Path());
}

}  // namespace orvane
