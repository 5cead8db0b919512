/*
 * Keeps the panes, the traces in them and the document's data in step. Redraw is where changes end
 * up: it has the stack load missing values through the loader set in the constructor, deals with
 * an aborted load, and then invalidates the window. Undo, Redo and settings from a file pass
 * through ApplyViewSettings, and changes to traces through ChangeTraces, which stores the undo
 * state first. Events are handled while values load and while dialogs are open, so the code checks
 * IsLoading beforehand and IsOpen afterwards.
 */
#include "viewer/raw_view.h"

#include <algorithm>

#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "plot/cursors.h"
#include "viewer/dialogs/visible_traces_dialog.h"
#include "viewer/trace_names.h"
#include "viewer/viewer_options.h"

namespace orvane {

// The stack shares the data set that the document has now. As a rereading replaces that set, each
// later one has to reach the stack through OnDataReplaced.
CRawView::CRawView(CRawDoc& document) : CanvasView(document), document_(document), stack_(document.SharedData()) {
  // Drawing goes on in slices, and loading handles events, so a drawing in progress is given up
  // before the values under it change.
  stack_.loader = [this](CRawData&) {
    renderer_.Abandon();
    return loader_.Load();
  };
  AddFileCommands();
  AddAxisCommands();
  AddTraceCommands();
  AddPaneCommands();
  AddMeasureCommands();
  AddAnnotationCommands();
  SetPointer(DefaultPointer());
}

void CRawView::OnInitialUpdate(const OpenOptions& options) {
  // Only a window that is alone in the workspace is maximized.
  if (TheWorkspace().IsSingleDocumentOpen()) TheWorkspace().Maximize(document_);
  ShowFirstTraces(options);
  if (document_.IsOpen()) ZoomToFit();
  // The limits that the user saved hold for a file that the user opens, but not for the results of a new run.
  const bool byUser = options.reason == OpenReason::kUser || options.reason == OpenReason::kCommandLine;
  if (document_.IsOpen() && byUser) settingsStore_.Reload();
  if (document_.IsLive()) live_.Start();
  // Cleared last: until here, an aborted load closes the document instead of undoing a change.
  opening_ = false;
}

void CRawView::ShowFirstTraces(const OpenOptions& options) {
  // Traces named by the opener come first. Saved settings are tried only if these gave none, and
  // the guesses below only if there is still nothing to show.
  for (const std::string& name : options.traces) stack_.ActivePane().AddTrace(name);
  if (!stack_.HasTraces()) settingsStore_.LoadAtOpen();
  if (stack_.HasTraces() || !document_.IsOpen()) return;

  const CRawData& data = document_.Data();
  // With two variables, index 0 is passed over and index 1 is the only one left to plot, so the
  // user need not be asked.
  if (data.VariableCount() == 2) {
    stack_.ActivePane().AddTrace(data.Variables()[1].name);
  } else if (data.PlotName() == kFftPlotName || data.PlotName() == kImpulseResponsePlotName) {
    ZoomToFit();
    ChooseVisibleTraces(stack_.ActivePane());
  }
}

void CRawView::Redraw() {
  // Loading handles events, so a call can arrive in the middle of one. It returns here rather than
  // starting a second load.
  if (document_.IsLoading()) return;
  const bool loaded = stack_.LoadNeededTraces();
  // The document may have been closed while the values were loading.
  if (!document_.IsOpen()) return;
  if (document_.Data().Aborted()) {
    if (opening_) return TheWorkspace().Close(document_);
    // The flag must be cleared before Undo, which comes back to Redraw through ApplyViewSettings
    // and would otherwise find the same abort again. With nothing to undo, the panes are drawn
    // with what they have.
    document_.Data().ClearAborted();
    if (history_.CanUndo()) return Undo();
  } else if (!loaded) {
    MsgBoxF("Trouble reading waveform file: %s", document_.Path());
  }
  stack_.PrepareForDrawing(live_.IsFollowing());
  Invalidate();
}

void CRawView::OnDataReplaced(bool following) {
  pointer_.EndZoomBox();
  // The old drawing is dropped before the stack lets go of the data set it was made from.
  renderer_.Abandon();
  stack_.ReplaceData(document_.SharedData());
  // Only a cursor whose trace the new data no longer have is dropped; the others stay, and read the new values.
  ValidateCursors(stack_);
  if (following) pointer_.HoldCursorsForRun();
  pointer_.UpdateReadout();
  // Tested before Start and Stop change the state: new data during a run already being followed
  // leave the user's zoom alone, while any other replacement forgets it.
  if (!live_.IsFollowing()) userZoomed_ = false;
  if (following) return live_.Start();
  live_.Stop();
  ZoomToFit();
}

void CRawView::Undo() {
  if (!history_.CanUndo()) return MsgBoxF("Nothing to Undo");
  ApplyViewSettings(history_.Undo(stack_.Settings()), false);
}

void CRawView::Redo() {
  if (!history_.CanRedo()) return MsgBoxF("Nothing to Redo");
  ApplyViewSettings(history_.Redo(stack_.Settings()), false);
}

void CRawView::ApplyViewSettings(ViewSettings settings, bool fromFile) {
  // Undo and redo leave the user in the pane that is active now; only a file brings its own.
  if (!fromFile) settings.activePane = stack_.ActiveIndex();
  // The cursors are no part of the settings: each stays on its trace where the new panes still show that.
  struct KeptCursor {
    int pane;
    int number;
    std::string trace;
    PlotCursor record;
  };
  // Cursors are remembered by the text of their trace, since a trace's index may differ in the new
  // panes. A cursor whose index is out of range is not kept.
  std::vector<KeptCursor> kept;
  for (int index = 0; index < stack_.PaneCount(); ++index) {
    const CPlotPane& pane = stack_.Panes()[index];
    for (int c = 0; c < 2; ++c) {
      const PlotCursor& cursor = pane.cursors[c];
      if (cursor.attached && cursor.trace >= 0 && cursor.trace < static_cast<int>(pane.traces.size())) {
        kept.push_back({index, c, pane.traces[cursor.trace].text, cursor});
      }
    }
  }
  stack_.Apply(settings);
  for (KeptCursor& cursor : kept) {
    // The cursor's former pane is tried first, then all from the top. If cursor 0 was on V(out) in
    // pane 1 and only pane 0 remains, the order is 1, 0: pane 1 is skipped for its index, and the
    // cursor lands in pane 0.
    std::vector<int> order{cursor.pane};
    for (int index = 0; index < stack_.PaneCount(); ++index) order.push_back(index);
    for (const int index : order) {
      if (index >= stack_.PaneCount()) continue;
      CPlotPane& pane = stack_.Panes()[index];
      const int trace = pane.FindTraceByText(cursor.trace);
      // A cursor number is placed at most once in a pane, so one that is already attached is not
      // overwritten.
      if (trace < 0 || pane.cursors[cursor.number].attached) continue;
      cursor.record.trace = trace;
      cursor.record.phaseValid = false;
      pane.cursors[cursor.number] = cursor.record;
      break;
    }
  }
  ValidateCursors(stack_);
  pointer_.UpdateReadout();
  for (CPlotPane& pane : stack_.Panes()) {
    if (fromFile) pane.RestoreAxisStates();
    // A group delay needs a frequency on the horizontal axis.
    if (document_.IsStepped() && pane.display.phase && !EqualsNoCase(pane.xAxis.name, "Hz")) {
      pane.display.groupDelay = false;
    }
    pane.RepairDegenerateAxes();
  }
  Redraw();
}

void CRawView::ZoomToFit() {
  pointer_.EndZoomBox();
  const bool onePane = contextPane_ >= 0;
  for (CPlotPane& pane : TargetPanes()) {
    pane.ClearRescaleRequests();
    pane.Autorange(XRange::kFit);
  }
  if (onePane) stack_.CopyHorizontalAxis(TargetPane());
  // The user's zoom is forgotten only when no pane can still hold it. Fitting one of three
  // unsynchronized panes from its context menu leaves the flag set.
  if (!onePane || stack_.syncHorizontalAxes || stack_.PaneCount() == 1) userZoomed_ = false;
  Redraw();
}

// The order matters: undo state and axis limits are stored before the change, and axes are
// regrouped after it, before their limits are set. The change runs before this returns, so callers
// may capture locals by reference.
void CRawView::ChangeTraces(CPlotPane& pane, bool autorange, const std::function<void()>& change) {
  PushUndo();
  pane.SaveAxisStates();
  change();
  pane.RegroupAxes();
  autorange ? pane.Autorange() : pane.RepairDegenerateAxes();
  Redraw();
}

void CRawView::Probe(const std::string& text, bool remove) {
  if (document_.IsLoading()) return;
  CPlotPane& pane = stack_.ActivePane();
  // An empty function means that there is nothing to change, and then no undo step is made.
  if (const std::function<void()> change = pane.Probe(text, remove)) {
    ChangeTraces(pane, LiveViewerOptions().autoranging, change);
  }
}

void CRawView::ChooseVisibleTraces(CPlotPane& pane) {
  std::vector<std::string> shown;
  for (const PlotTrace& trace : pane.traces) shown.push_back(trace.text);
  CloseMessagePopup();
  CVisibleTracesDlg dialog(VariableNames(document_.Data(), 1), shown, opening_);
  if (!dialog.Run() || !document_.IsOpen() || !dialog.Changed()) return;

  const std::vector<std::string> chosen = dialog.Chosen();
  ChangeTraces(pane, dialog.AutoRange(), [&] {
    // Backwards, so that a removal does not shift the indices still to be visited. With A, B, C
    // shown and only B chosen, C goes at 2, B stays at 1 and A goes at 0.
    for (int i = static_cast<int>(pane.traces.size()) - 1; i >= 0; --i) {
      if (std::ranges::find(chosen, pane.traces[i].text) == chosen.end()) pane.RemoveTrace(i);
    }
    for (const std::string& text : chosen) {
      // Traces already shown are not added again, and so keep their style.
      if (pane.FindTraceByText(text) < 0) pane.AddTrace(text);
    }
  });
}

CommandHandler& CRawView::Handle(const Command& command, std::function<void()> action, std::function<bool()> enabled) {
  // The loading test is wrapped around the caller's condition; without one, a command is disabled
  // only during loading.
  return Commands().On(command, std::move(action)).EnabledIf([this, enabled = std::move(enabled)] {
    return !document_.IsLoading() && (!enabled || enabled());
  });
}

CPlotPane& CRawView::TargetPane() {
  // An index that no longer fits the stack falls back to the active pane, so the result is always
  // a pane.
  return contextPane_ >= 0 && contextPane_ < stack_.PaneCount() ? stack_.Panes()[contextPane_] : stack_.ActivePane();
}

std::span<CPlotPane> CRawView::TargetPanes() {
  return contextPane_ >= 0 ? std::span(&TargetPane(), 1) : std::span(stack_.Panes());
}

}  // namespace orvane
