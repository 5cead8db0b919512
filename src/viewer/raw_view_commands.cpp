/*
 * Binds the window's commands to their actions, grouped by file, axes, traces and panes. Nearly
 * all go through Handle, which disables them while values load; the run commands are passed on to
 * the source document instead. Actions that work on a pane ask TargetPane or TargetPanes when they
 * run, so one command serves both the menu bar and a pane's context menu. Changes to traces and
 * panes store an undo state first, while grid, marks and ranges are changed without one. Most
 * actions end in Redraw.
 */
#include <algorithm>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "platform/standard_commands.h"
#include "plot/cursors.h"
#include "settings/settings.h"
#include "viewer/dialogs/add_traces_dialog.h"
#include "viewer/dialogs/select_steps_dialog.h"
#include "viewer/raw_view.h"
#include "viewer/text_files.h"
#include "viewer/viewer_options.h"
#include "viewer/wave_commands.h"

namespace orvane {

void CRawView::AddFileCommands() {
  for (const Command* command :
       {&cmd::kRun, &cmd::kHalt, &cmd::kQuitSteps, &cmd::kMarchingStart, &cmd::kMarchingPause}) {
    // The source is looked up at each call, since it can go away while this window stays open;
    // null then means there is nobody to pass the command to. These commands do not go through
    // Handle, so its loading test does not apply to them.
    Commands().Forward(*command, [this]() -> const CommandMap* {
      return document_.Source() ? &document_.Source()->GetView()->Commands() : nullptr;
    });
  }

  const auto hasTraces = [this] { return stack_.HasTraces(); };
  // The standard save commands get another text here, because the document itself cannot be saved
  // and only the plot settings are written.
  Handle(
      cmd::kSave, [this] { settingsStore_.Save(); }, hasTraces)
      .TextFrom([] { return "&Save Plot Settings"; });
  Handle(
      cmd::kSaveAs, [this] { settingsStore_.SaveAs(); }, hasTraces)
      .TextFrom([] { return "Save Plot Settings &As"; });
  Handle(wave_cmd::kOpenPlotSettings, [this] { settingsStore_.Open(); });
  Handle(
      wave_cmd::kReloadPlotSettings, [this] { settingsStore_.Reload(); },
      [this] { return settingsStore_.CanReload(); });

  Handle(cmd::kCopy, [this] { CopyBitmapToClipboard(); });
  Handle(cmd::kWriteMetafile, [this] {
    // Refused while a run is still writing the file; the test is made when the command is used, so
    // it works again once the run is over.
    if (!document_.IsLive()) return WriteMetafile();
    MsgBoxF("Exporting waveform data to a Windows metafile isn't supported during a simulation.");
  });
  Handle(wave_cmd::kEditPlotDefs, EditPlotDefsFile);
  Handle(wave_cmd::kExecuteMeasScript, [this] {
    RunMeasScriptFile(document_);
    // The script is given the document, and the panes are then brought up to date with it.
    Redraw();
  });
  Handle(
      cmd::kViewErrorLog, [this] { ShowErrorLog(document_); }, [this] { return FileExists(document_.LogFilePath()); });
}

void CRawView::AddAxisCommands() {
  // An open context menu is enough to enable these commands, even over a pane without axes.
  const auto hasAxis = [this] { return contextPane_ >= 0 || stack_.ActivePane().axisCount > 0; };
  // Unlike ZoomToFit, this leaves the flag for the user's zoom as it is.
  const auto autorangeY = [this] {
    for (CPlotPane& pane : TargetPanes()) {
      pane.ClearRescaleRequests();
      pane.Autorange();
    }
    Redraw();
  };
  const auto toggleMarks = [this] {
    // Decided once from the target pane and then given to all, so mixed panes end up alike. If the
    // active pane has marks and another has none, both are without them afterwards.
    const bool mark = !TargetPane().markDataPoints;
    for (CPlotPane& pane : TargetPanes()) pane.markDataPoints = mark;
    Redraw();
  };
  // A reference to the option itself and not a copy: the menu item changes the same value that
  // Probe reads when it adds a trace.
  bool& autoranging = LiveViewerOptions().autoranging;

  Handle(
      cmd::kZoomToFit, [this] { ZoomToFit(); }, hasAxis);
  Handle(wave_cmd::kAutorangeY, autorangeY, hasAxis);
  Handle(wave_cmd::kAutoranging, [&] { autoranging = !autoranging; }).CheckedIf([&] { return autoranging; });
  Handle(wave_cmd::kGrid, [this] { ToggleGrid(); }).CheckedIf([this] { return TargetPane().grid; });
  Handle(wave_cmd::kMarkDataPoints, toggleMarks, hasAxis).CheckedIf([this] { return TargetPane().markDataPoints; });
  Handle(wave_cmd::kRedraw, [this] { Redraw(); });
}

void CRawView::AddTraceCommands() {
  Handle(cmd::kVisibleTraces, [this] { ChooseVisibleTraces(TargetPane()); });
  Handle(wave_cmd::kAddTrace, [this] { AddTraces(); });
  // With a single step there is nothing to select.
  Handle(
      wave_cmd::kSelectSteps, [this] { SelectSteps(); }, [this] { return document_.Steps().steps.size() > 1; });
  Handle(wave_cmd::kResetColors, [this] {
    PushUndo();
    // Goes through all panes, even from the context menu of one.
    for (CPlotPane& pane : stack_.Panes()) {
      for (PlotTrace& trace : pane.traces) trace.style = {};
    }
    Redraw();
  });
}

void CRawView::AddPaneCommands() {
  const auto hasSeveral = [this] { return stack_.PaneCount() > 1; };
  const auto deletePane = [this] {
    PushUndo();
    // The pane under the context menu goes first, which need not be the active one. The command is
    // disabled for a single pane, so the stack keeps at least one.
    stack_.DeletePane(contextPane_ >= 0 ? contextPane_ : stack_.ActiveIndex());
    Redraw();
  };
  Handle(wave_cmd::kAddPlotPane, [this] {
    PushUndo();
    stack_.AddPlotPane();
    Redraw();
  });
  Handle(wave_cmd::kDeletePane, deletePane, hasSeveral);
  Handle(
      wave_cmd::kSyncHorizontalAxes, [this] { ToggleSyncHorizontalAxes(); }, hasSeveral)
      .CheckedIf([this] { return stack_.syncHorizontalAxes; });
  Handle(
      cmd::kUndo, [this] { Undo(); }, [this] { return history_.CanUndo(); });
  Handle(
      cmd::kRedo, [this] { Redo(); }, [this] { return history_.CanRedo(); });
}

void CRawView::ToggleGrid() {
  // The new state also goes into the settings, whichever pane it was chosen from.
  const bool grid = LiveSettings().plotGrid = !TargetPane().grid;
  for (CPlotPane& pane : TargetPanes()) {
    pane.grid = grid;
    // Ticks are needed only for a grid that is being turned on.
    if (!grid) continue;
    pane.ComputeHorizontalTicks(!live_.IsFollowing());
    pane.ComputeVerticalTicks();
  }
  Redraw();
}

void CRawView::ToggleSyncHorizontalAxes() {
  stack_.syncHorizontalAxes = !stack_.syncHorizontalAxes;
  // Turning the option off leaves every pane with the axis it has. Without traces there is no axis
  // worth copying.
  if (!stack_.syncHorizontalAxes || !stack_.HasTraces()) return;
  const auto hasTraces = [](const CPlotPane& pane) { return !pane.traces.empty(); };
  const CPlotPane& active = stack_.ActivePane();
  // An empty active pane has no useful axis to give, so the first pane with traces supplies it
  // instead. If pane 0 is active but empty and pane 1 shows V(out), the axis of pane 1 is copied.
  stack_.CopyHorizontalAxis(hasTraces(active) ? active : *std::ranges::find_if(stack_.Panes(), hasTraces));
  Redraw();
}

void CRawView::AddTraces() {
  CAddTracesDlg dialog(document_.SharedData());
  if (!dialog.Run() || !document_.IsOpen() || dialog.Expressions().empty()) return;
  CPlotPane& pane = TargetPane();
  // All expressions are added within one change, so a single undo takes them all back.
  ChangeTraces(pane, dialog.AutoRange(), [&] {
    for (const std::string& text : dialog.Expressions()) pane.AddTrace(text);
  });
}

void CRawView::SelectSteps() {
  CPlotPane& target = TargetPane();
  const std::optional<StepChoice> choice =
      RunSelectStepsDialog(document_.Steps(), target.stepVisibility,
                           stack_.PaneCount() > 1 ? StepPurpose::kDisplayInAnyPane : StepPurpose::kDisplay);
  if (!choice || !document_.IsOpen()) return;
  for (CPlotPane& pane : choice->allPanes ? std::span(stack_.Panes()) : std::span(&target, 1)) {
    pane.stepVisibility = choice->visibility;
    if (choice->autoRange) pane.Autorange();
  }
  bool detached = false;
  // The call must stand before the "or": with the flag first, the test would stop calling after
  // the first pane that lost a cursor, and later panes would keep cursors on hidden steps.
  for (CPlotPane& pane : stack_.Panes()) detached = DetachCursorsOnHiddenSteps(pane) || detached;
  // Reported once after the loop, however many panes lost a cursor.
  if (detached) pointer_.CursorsChanged();
  Redraw();
}

}  // namespace orvane
