/*
 * Lets the user pick traces, a format, steps and a target file, and writes the chosen data as
 * text. The list joins the variables of the data with the expressions plotted in the panes, and
 * what is plotted starts out selected. The dialog's callbacks work on the locals of one function,
 * and nothing is read or written until OK has checked the selection and the path. A check that
 * fails returns false, which leaves the dialog open.
 */
#include "viewer/dialogs/export_dialog.h"

#include <QListWidget>
#include <set>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/file_dialogs.h"
#include "platform/form.h"
#include "platform/pointers.h"
#include "viewer/dialogs/select_steps_dialog.h"
#include "viewer/dialogs/trace_list.h"
#include "viewer/trace_export.h"
#include "viewer/trace_names.h"

namespace orvane {

void RunExportDialog(CRawDoc& document, const PaneStack& stack) {
  CRawData& data = document.Data();
  std::vector<std::string> items;
  for (std::size_t v = 1; v < data.VariableCount(); ++v) items.push_back(data.Variables()[v].name);
  std::set<std::string> plotted;
  for (const CPlotPane& pane : stack.Panes()) {
    for (const PlotTrace& trace : pane.traces) {
      plotted.insert(trace.text);
      if (trace.IsExpression()) items.push_back(trace.text);
    }
  }
  SortTraceNames(items);
  // std::unique drops only neighbours that are equal, so the sort has to come first. An expression
  // plotted in two panes is then listed once.
  items.erase(std::unique(items.begin(), items.end()), items.end());

  std::string path = ReplaceExtension(document.Path().empty() ? "" : document.Path(), ".txt");
  // The last path picked in the save dialog. OK compares it with the current path to tell a typed
  // name from a picked one.
  std::string browsed;
  int format = 0;
  std::vector<bool> steps;

  FormDialog dialog("Select Traces to Export");
  Form& file = dialog.Row();
  file.Text("File:  ", &path);
  const auto browse = [&] {
    const std::optional<std::string> chosen =
        AskSavePath({.title = "Export", .path = path, .filters = {{"ASCII Text files (*.txt)", "*.txt"}}});
    if (chosen) path = browsed = *chosen;
  };
  file.Button("Browse", browse);
  dialog.Label("Select Waveforms to Export");
  dialog.Label("Ctrl-Click to toggle");
  dialog.Choice("Format:", {"Polar:  (dB,deg)", "Cartesian: re,im"}, &format).VisibleIf([&] {
    return data.IsComplex();
  });
  QListWidget& list = AddTraceList(dialog, true);
  FillTraceList(list, items, [&](std::size_t row) { return plotted.contains(items[row]); });
  if (data.Flags().stepped && document.Steps().steps.size() > 1) {
    dialog.Button("Select Steps", [&] {
      // Filled on the first press only, so a later press starts from the previous choice. If the
      // button is never used, the request carries an empty vector.
      if (steps.empty()) {
        steps.assign(document.Steps().steps.size(), false);
        for (const CPlotPane& pane : stack.Panes()) {
          // A step counts as shown when at least one pane shows it.
          for (std::size_t s = 0; s < steps.size(); ++s) steps[s] = steps[s] || pane.IsStepShown(s);
        }
        if (std::ranges::none_of(steps, std::identity{})) steps.assign(steps.size(), true);
      }
      if (auto choice = RunSelectStepsDialog(document.Steps(), steps, StepPurpose::kExtract)) {
        steps = choice->visibility;
      }
    });
  }
  dialog.SetResizable();
  dialog.OnOk([&] {
    ExportRequest request{.steps = steps, .polar = format == 0};
    for (int row = 0; row < list.count(); ++row) {
      // Row numbers index items directly, so the list must keep the order in which it was filled.
      if (list.item(row)->isSelected()) request.texts.push_back(items[row]);
    }
    if (request.texts.empty()) {
      MsgBoxF("No data traces are selected for export.");
      return false;
    }
    // An empty path opens the save dialog once; if the user cancels that, the path is still empty
    // and the next test stops the export.
    if (path.empty()) browse();
    if (path.empty()) {
      MsgBoxF("A output file name must be specified.");
      return false;
    }
    // A file that the user typed, rather than chose, is replaced only when the user agrees.
    if (path != browsed && FileExists(path) &&
        AskUser(path + " already exists.\nDo you want to replace it?", MessageButtons::kYesNo) != Answer::kYes) {
      return false;
    }
    WaitPointer wait;
    const std::optional<std::string> text = ExportText(data, document.Steps(), request);
    if (!text) {
      MsgBoxF("Error loading data for Extraction.");
      return false;
    }
    if (!SaveTextFile(path, *text)) MsgBoxF("Trouble creating file: \"%s\"", path);
    return true;
  });
  dialog.Run();
}

}  // namespace orvane
