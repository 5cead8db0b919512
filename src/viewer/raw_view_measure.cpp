/*
 * Carries out the view's commands that measure, edit, delete and transform what the panes show.
 * AddMeasureCommands ties commands to handlers, while methods that take a pane and trace index get
 * their target from the caller. A typical edit runs its dialog, checks that it was accepted and
 * that the document is still open, changes the pane, then redraws or zooms to fit and brings the
 * cursors up to date. Where an undo step is pushed here, it comes before the change that it
 * covers. RunFft and RunImpulseResponse leave the panes' traces alone: they write a new file from
 * the data and open it.
 */
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/form.h"
#include "platform/pointers.h"
#include "platform/standard_commands.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "plot/annotations.h"
#include "plot/cursors.h"
#include "plot/data_ranges.h"
#include "plot/stack_layout.h"
#include "settings/settings.h"
#include "viewer/dialogs/axis_dialogs.h"
#include "viewer/dialogs/export_dialog.h"
#include "viewer/dialogs/expression_dialog.h"
#include "viewer/dialogs/fast_access_dialog.h"
#include "viewer/fft/fft_dialog.h"
#include "viewer/fft/impulse_response.h"
#include "viewer/raw_view.h"
#include "viewer/trace_measures.h"
#include "viewer/trace_names.h"
#include "viewer/viewer_options.h"
#include "viewer/wave_commands.h"

namespace orvane {
namespace {

// A file made of the data replaces neither them nor a file that their run read.
bool RefusedOverInput(const CRawDoc& document, const std::string& path) {
  // The user has already seen the message when this returns true, so a caller only has to return
  // before it writes.
  const std::optional<std::string> input = document.InputAt(path);
  if (input) MsgBoxF("%s", OverwritesInputMessage(path, *input));
  return input.has_value();
}

}  // namespace

void CRawView::AddMeasureCommands() {
  // The conditions look at the active pane, while the handlers work on TargetPane().
  const auto hasAxis = [this] { return stack_.ActivePane().axisCount > 0; };
  Handle(cmd::kZoomArea, [this] { pointer_.ZoomArea(); });
  Handle(
      cmd::kZoomBack, [this] { pointer_.ZoomBack(); }, hasAxis);
  Handle(cmd::kPan, [this] { pointer_.StartPan(); }).CheckedIf([this] { return pointer_.IsPanning(); });
  Handle(wave_cmd::kFft, [this] { RunFft(TargetPane()); });
  Handle(
      wave_cmd::kManualLimits,
      [this] {
        CPlotPane& pane = TargetPane();
        // The dialog receives the undo step as a callback, so this handler pushes none itself. The
        // document is checked again before the pane is used, because it may have been closed while
        // the dialog was up.
        if (!RunManualLimitsDialog(pane, [this] { PushUndo(); }) || !document_.IsOpen()) return;
        if (stack_.syncHorizontalAxes) stack_.CopyHorizontalAxis(pane);
        pane.SaveAxisStates();
        SetUserZoomed();
        Redraw();
        pointer_.CursorsChanged();
      },
      hasAxis);
  const auto hasEye = [this] { return stack_.ActivePane().eye.available; };
  Handle(
      wave_cmd::kEyeDiagram,
      [this] {
        // One value is taken from the target pane and given to all of TargetPanes(), so panes that
        // differed before agree afterwards instead of each being flipped.
        const bool suppress = !TargetPane().eye.suppressed;
        for (CPlotPane& pane : TargetPanes()) pane.eye.suppressed = suppress;
        ZoomToFit();
      },
      hasEye)
      .CheckedIf([this] { return TargetPane().eye.IsShown(); });
  Handle(
      wave_cmd::kEyeDiagramProperties, [this] { ShowEyeDiagramProperties(); }, hasEye);
  Handle(
      wave_cmd::kConvertToFastAccess,
      [this] {
        // The flags are read again because the condition below depends on fastAccess, which a
        // conversion changes.
        if (RunFastAccessDialog(document_.Data().Path(), LiveSettings().fastAccessRam)) document_.Data().RescanFlags();
      },
      [this] {
        const CRawData& data = document_.Data();
        // Variable 0 is the abscissa, so more than two variables means at least two besides it.
        return !data.Flags().fastAccess && !data.IsComplex() && data.PointCount() > 1 && data.VariableCount() > 2 &&
               !document_.IsLive();
      });
  Handle(wave_cmd::kExport, [this] {
    RunExportDialog(document_, stack_);
    Redraw();
  });
  Handle(wave_cmd::kDeleteTraces, [this] { ArmDeleteMode(); });
}

void CRawView::HighlightTraceSource(const std::string& trace) {
  // The cast gives null for a source of another type, and the request is then dropped without a
  // message.
  if (auto* source = dynamic_cast<WaveformSource*>(document_.Source())) source->HighlightTraceSource(trace);
}

void CRawView::DrawTraceOnTop(int pane, int trace) {
  // A request that comes while a drawing is still in progress is ignored, not kept for later.
  if (!renderer_.IsFinished()) return;
  renderer_.QueueTrace(pane, trace);
  ContinueDrawing();
}

// Tries an annotation first, then the trace whose label was hit, then an empty pane, and stops at
// the first that fits, so one click deletes at most one thing. The label is a pair of pane index
// and trace index.
void CRawView::DeleteAt(PixelPoint point, std::optional<std::pair<int, int>> label) {
  // Removing an annotation is not recorded for undo.
  if (const int index = PaneAt(stack_, point); index >= 0) {
    CPlotPane& pane = stack_.Panes()[index];
    if (const auto hit = FindAnnotationAt(pane, point, renderer_.Layout().labelHalfHeight)) {
      RemoveAnnotation(pane, *hit);
      return Invalidate();
    }
  }
  if (label) {
    PushUndo();
    CPlotPane& pane = stack_.Panes()[label->first];
    pane.RemoveTrace(label->second);
    // Without autoranging the limits stay as they were, even if the removed trace was the one that
    // set them.
    if (LiveViewerOptions().autoranging) pane.Autorange();
    Redraw();
    pointer_.UpdateReadout();
    return;
  }
  const int index = PaneAt(stack_, point);
  // The last remaining pane is kept, and a pane that still has traces is not deleted. The click
  // must also fall inside the plot area, not on the axes around it.
  if (stack_.PaneCount() > 1 && index >= 0 && stack_.Panes()[index].traces.empty() &&
      stack_.Panes()[index].layout.plot.Contains(point)) {
    PushUndo();
    stack_.DeletePane(index);
    Redraw();
  }
}

void CRawView::IntegrateTrace(int paneIndex, int trace) {
  WaitPointer wait;
  // The form's fields hold pointers to the strings in this object, so it has to live until Run
  // returns.
  TraceMeasure measure = MeasureTrace(stack_.Panes()[paneIndex], trace, document_.IsLive());
  // An ignored measure carries no error text and ends silently, so it is tested before the error.
  if (measure.ignored) return;
  if (!measure.error.empty()) return MsgBoxF("%s", measure.error);
  FormDialog dialog(measure.title);
  dialog.SetButtons("", "");
  const auto field = [&](const std::string& label, std::string* text) -> FormField& {
    return dialog.Text(label, text).ReadOnly();
  };
  // The first result has the focus, with the caret at its start, ready to be selected and copied.
  switch (measure.kind) {
    case TraceMeasure::Kind::kAverage:
      field("Interval Start:", &measure.start);
      field("Interval End:", &measure.end);
      field("Average:", &measure.average).FocusAtStart();
      // The same string holds either result: MeasureReal sets integral and stores an energy in J
      // when x is in s and y in W, otherwise it stores an RMS value.
      field(measure.integral ? "Integral:" : "RMS:", &measure.rms);
      break;
    case TraceMeasure::Kind::kNoise:
      field("Interval Start:", &measure.start);
      field("Interval End:", &measure.end);
      field("Total RMS noise:", &measure.average).FocusAtStart();
      break;
    // The fields are reused here: average holds the peak with its frequency, and rms holds the
    // bandwidth taken from the magnitude.
    case TraceMeasure::Kind::kBandwidth:
      field("Start Frequency:", &measure.start);
      field("End Frequency:", &measure.end);
      field("Reference:", &measure.average);
      field("BW:", &measure.rms).FocusAtStart();
      field("Power BW:", &measure.powerBandwidth);
      break;
  }
  dialog.Run();
}

// Picks the dialog from the click and the kind of pane. In a pane that is not complex, either
// vertical side leads to the axis with the given index; in a complex one, left means magnitude and
// the other side phase. The dialogs get the undo step as a callback.
void CRawView::EditAxis(int paneIndex, AxisClick click, int axis) {
  CPlotPane& pane = stack_.Panes()[paneIndex];
  const auto before = [this] { PushUndo(); };
  bool changed = false;
  if (click == AxisClick::kHorizontal) {
    const std::string quantity = pane.xExpression;
    changed = EditHorizontalAxis(pane, before);
    // Names are compared without regard to case, so going from v(out) to V(OUT) does not count as
    // a new quantity. A real change makes the old limits meaningless, so this branch ends in a
    // zoom to fit instead of the common ending below.
    if (changed && !EqualsNoCase(quantity, pane.xExpression)) {
      // The phases stored with the cursors are marked invalid in all panes, not just in the edited
      // one.
      for (CPlotPane& each : stack_.Panes()) {
        for (PlotCursor& cursor : each.cursors) cursor.phaseValid = false;
      }
      pane.AssignTraceAxes();
      if (stack_.syncHorizontalAxes) stack_.CopyHorizontalAxis(pane);
      // Makes the edited pane the context pane during the zoom, even if another one is active. The
      // value -1 afterwards means that no context pane is set, and the active pane counts again.
      contextPane_ = paneIndex;
      ZoomToFit();
      contextPane_ = -1;
      return;
    }
    if (changed && stack_.syncHorizontalAxes) stack_.CopyHorizontalAxis(pane);
  } else if (!pane.IsComplex()) {
    changed = EditVerticalAxis(pane, axis, before);
  } else if (click == AxisClick::kLeft) {
    changed = EditMagnitudeAxis(pane, before);
    // With both vertical axes of a Bode plot hidden, the cursors have no scale left to be read
    // against.
    if (changed && pane.display.representation == Representation::kBode && !pane.IsAxisShown(0) &&
        !pane.IsAxisShown(1)) {
      pointer_.DetachAllCursors();
    }
    if (changed && stack_.syncHorizontalAxes) stack_.CopyHorizontalAxis(pane);
  } else {
    // True for any document without steps, and for a stepped one only while its x axis is in Hz.
    const bool offered = !document_.IsStepped() || EqualsNoCase(pane.xAxis.name, "Hz");
    changed = EditPhaseAxis(pane, offered, before);
  }
  if (!changed || !document_.IsOpen()) return;
  pane.SaveAxisStates();
  Redraw();
  pointer_.CursorsChanged();
}

void CRawView::RunFft(CPlotPane& pane) {
  CRawData& data = document_.Data();
  // Five points are the least that is accepted, and this is tested before complex data branches
  // off to the impulse response.
  if (data.PointCount() < 5) {
    return MsgBoxF("There are too few data points in the\ndata set to do a meaningfull FFT!");
  }
  if (data.IsComplex()) return RunImpulseResponse(pane);
  FftChoices choices{.zoomStart = pane.xAxis.minimum,
                     .zoomEnd = pane.xAxis.maximum,
                     .quadraticAllowed = data.Flags().forward && data.Flags().noCompression,
                     .folder = StripFileName(document_.Path())};
  // Starts at 1 because variable 0 is the abscissa, which is not offered for a transform.
  for (std::size_t variable = 1; variable < data.VariableCount(); ++variable) {
    choices.variables.push_back(variable);
  }
  // The indices are sorted, not the names. The loop below then fills names and shown in the same
  // order, so entry i of all three lists describes the same variable.
  std::ranges::sort(choices.variables, [&](std::size_t a, std::size_t b) {
    return CompareTraceNames(data.Variables()[a].name, data.Variables()[b].name) < 0;
  });
  for (const std::size_t variable : choices.variables) {
    const std::string& name = data.Variables()[variable].name;
    choices.names.push_back(name);
    // Only a trace that plots the variable directly counts. A trace of V(a)-V(b) marks neither
    // V(a) nor V(b) as shown.
    choices.shown.push_back(std::ranges::any_of(pane.traces, [&](const PlotTrace& trace) {
      return !trace.IsExpression() && trace.variable == static_cast<int>(variable);
    }));
  }
  const std::span<const double> x = data.Abscissa();
  if (!x.empty() && data.Flags().stepped) {
    // Steps restart the abscissa, so its first and last values do not bound the data and all
    // points are searched. For 3, 1, 2, 5 the start becomes 1 and the end 5. A first value of 0
    // remains the start, since no positive value lies below it.
    choices.extentStart = x.front();
    for (const double value : x) {
      choices.extentEnd = std::max(choices.extentEnd, std::abs(value));
      if (value > 0 && value < choices.extentStart) choices.extentStart = value;
    }
  } else if (!x.empty()) {
    // In a transient without steps a stored time can be negative as a mark on the point, so its
    // magnitude is the real time.
    const bool unstepped = data.IsTransient();
    choices.extentStart = unstepped ? std::abs(x.front()) : x.front();
    choices.extentEnd = unstepped ? std::abs(x.back()) : x.back();
  }
  CloseMessagePopup();
  const std::optional<FftRequest> request = RunFftDialog(choices);
  // The dialog may have been cancelled, left with nothing selected, or outlived the document.
  if (!request || request->variables.empty() || !document_.IsOpen()) return;
  const std::string path = FftFilePath(document_.Path());
  // This has to come before WriteSpectra, which writes to the path.
  if (RefusedOverInput(document_, path)) return;
  {
    // The block limits the wait pointer to the writing, so it is gone before the result is opened.
    WaitPointer wait;
    if (!WriteSpectra(data, *request, path)) return;
  }
  Redraw();
  // The cast gives null if the opened document is of another type or there is none, and then
  // nothing is marked.
  if (auto* result = dynamic_cast<CRawDoc*>(TheWorkspace().OpenDocumentFile(path))) result->MarkAsFftResult();
}

// The counterpart of RunFft for complex data. It builds the same parallel lists, but its result
// has the extension .imp and is not marked as an FFT result.
void CRawView::RunImpulseResponse(CPlotPane& pane) {
  CRawData& data = document_.Data();
  std::vector<std::size_t> variables;
  for (std::size_t variable = 1; variable < data.VariableCount(); ++variable) variables.push_back(variable);
  std::ranges::sort(variables, [&](std::size_t a, std::size_t b) {
    return CompareTraceNames(data.Variables()[a].name, data.Variables()[b].name) < 0;
  });
  std::vector<std::string> names;
  std::vector<bool> shown;
  for (const std::size_t variable : variables) {
    names.push_back(data.Variables()[variable].name);
    shown.push_back(std::ranges::any_of(pane.traces, [&](const PlotTrace& trace) {
      return !trace.IsExpression() && trace.variable == static_cast<int>(variable);
    }));
  }
  CloseMessagePopup();
  std::optional<ImpulseRequest> request = RunImpulseResponseDialog(names, variables, shown);
  if (!request || request->variables.empty() || !document_.IsOpen()) return;
  const std::optional<XSpan> span = GetDataXRange(pane);
  // The left end can be the larger one on a reversed axis, so the greater of the two is taken.
  // Without a range the frequency is 0.
  request->highFrequency = span ? std::max(span->left, span->right) : 0;
  const std::string path = FftFilePath(document_.Path(), ".imp");
  if (RefusedOverInput(document_, path)) return;
  {
    WaitPointer wait;
    if (!WriteImpulseResponses(data, *request, path)) return;
  }
  TheWorkspace().OpenDocumentFile(path);
}

void CRawView::ShowEyeDiagramProperties() {
  // The index is copied into the callback below, because contextPane_ goes back to -1 when the
  // context menu closes, while this dialog stays open.
  const int index = contextPane_ >= 0 ? contextPane_ : stack_.ActiveIndex();
  const CPlotPane& pane = stack_.Panes()[index];
  // An earlier dialog is destroyed before the new one is built, so the view owns at most one.
  eyeDialog_.reset();
  // The values go to the pane that they were shown for.
  eyeDialog_ = std::make_unique<EyeDiagramDialog>(document_.Data().Header().baudRate, pane.eye.delay, pane.eye.periods,
                                                  [this, index](double delay, int eyes) {
                                                    // Panes can be deleted while the dialog is open, so
                                                    // an index past the end is ignored, as are values
                                                    // that arrive during loading.
                                                    if (index >= stack_.PaneCount() || document_.IsLoading()) return;
                                                    PushUndo();
                                                    CPlotPane& target = stack_.Panes()[index];
                                                    target.eye.delay = delay;
                                                    target.eye.periods = eyes;
                                                    ZoomToFit();
                                                  });
  eyeDialog_->Show();
}

// Opens the editor with the trace's text, style and cursors, then applies what came back: either
// the deletion alone, or the expression, the style and the cursors in that order.
void CRawView::EditTrace(int paneIndex, int traceIndex) {
  CPlotPane& pane = stack_.Panes()[paneIndex];
  const PlotTrace& trace = pane.traces[traceIndex];
  int cursors = 0;
  for (int c = 0; c < 2; ++c) {
    // Bit c stands for cursor c on this trace: 1 is the first, 2 the second and 3 both.
    if (pane.cursors[c].attached && pane.cursors[c].trace == traceIndex) cursors |= 1 << c;
  }
  ExpressionEdit edit{.expression = trace.text,
                      .variable = trace.IsExpression() ? "" : trace.text,
                      .style = trace.style,
                      .cursors = cursors};
  if (!RunExpressionEditor(edit, document_.Data()) || !document_.IsOpen()) return;
  // One undo step covers all the changes from this dialog.
  PushUndo();
  if (edit.deleteRequested) {
    pane.RemoveTrace(traceIndex);
    pane.RegroupAxes();
    pane.RepairDegenerateAxes();
    Redraw();
    return pointer_.UpdateReadout();
  }
  bool redraw = false;
  // Blanks at the ends and differences in case do not count as a change, which saves resolving the
  // trace again.
  if (!edit.expression.empty() && !EqualsNoCase(TrimBlanks(edit.expression), TrimBlanks(trace.text))) {
    // If the text can't be resolved, the old trace stays, and the style and cursor changes below
    // still apply.
    if (std::optional<PlotTrace> refilled = stack_.Data().ResolveTrace(edit.expression)) {
      // A newly resolved trace would lose its look, so it takes over the old style first. A style
      // chosen in the editor replaces it below.
      refilled->style = pane.traces[traceIndex].style;
      pane.traces[traceIndex] = std::move(*refilled);
      for (CPlotPane& each : stack_.Panes()) {
        for (PlotCursor& cursor : each.cursors) cursor.phaseValid = false;
      }
      pane.SaveAxisStates();
      pane.RegroupAxes();
      if (LiveViewerOptions().autoranging) pane.Autorange();
      redraw = true;
    }
  }
  if (edit.style && !(edit.style->colour == pane.traces[traceIndex].style.colour &&
                      edit.style->fixed == pane.traces[traceIndex].style.fixed)) {
    pane.traces[traceIndex].style = *edit.style;
    redraw = true;
  }
  // Only the bits that differ are acted on. Going from 1 to 2 detaches the first cursor and
  // attaches the second; an unset value leaves both alone.
  if (edit.cursors && *edit.cursors != cursors) {
    for (int c = 0; c < 2; ++c) {
      const bool wanted = (*edit.cursors >> c) & 1;
      const bool had = (cursors >> c) & 1;
      if (had && !wanted) pane.cursors[c].attached = pane.cursors[c].active = false;
      if (wanted && !had) AttachCursor(stack_, paneIndex, c, traceIndex);
    }
    // The call stands to the left of ||, so it runs even when a redraw is already due.
    redraw = MoveCursorsToVisibleSteps(pane) || redraw;
    pointer_.CursorsChanged();
  }
  if (redraw) Redraw();
}

// An empty xExpression stands for the first variable. The editor shows that variable's name
// instead, and the name or an empty text is turned back into an empty xExpression, so the default
// has one stored form.
void CRawView::EditHorizontalQuantity(int paneIndex) {
  CPlotPane& pane = stack_.Panes()[paneIndex];
  const std::string& first = document_.Data().Variables().front().name;
  const std::string opened = pane.xExpression.empty() ? first : pane.xExpression;
  ExpressionEdit edit{.expression = opened, .horizontalAxis = true};
  if (!RunExpressionEditor(edit, document_.Data()) || !document_.IsOpen()) return;
  PushUndo();
  pane.xExpression = edit.expression.empty() || EqualsNoCase(edit.expression, first) ? "" : edit.expression;
  // An unchanged quantity keeps the limits. Only a new one goes on to reassign the axes and zoom
  // to fit.
  if (EqualsNoCase(edit.expression, opened)) return Redraw();
  for (CPlotPane& each : stack_.Panes()) {
    for (PlotCursor& cursor : each.cursors) cursor.phaseValid = false;
  }
  pane.AssignTraceAxes();
  if (stack_.syncHorizontalAxes) stack_.CopyHorizontalAxis(pane);
  ZoomToFit();
}

std::string CRawView::StepLabel(std::size_t step) const { return FormatRunLabel(document_.Steps(), step); }

}  // namespace orvane
