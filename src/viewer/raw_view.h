// The waveform window: a stack of panes over the data of a waveform document.
//
// A change to the panes goes PushUndo, change, Redraw. Its drawing is in raw_view_drawing.cpp, its commands are in
// raw_view_commands.cpp, and mouse and keys in raw_view_input.cpp.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/canvas_view.h"
#include "plot/pane_stack.h"
#include "plot/plot_renderer.h"
#include "viewer/annotation_tool.h"
#include "viewer/dialogs/eye_diagram_dialog.h"
#include "viewer/live_display.h"
#include "viewer/plot_settings_store.h"
#include "viewer/raw_doc.h"
#include "viewer/trace_loader.h"
#include "viewer/view_history.h"
#include "viewer/wave_pointer.h"

namespace orvane {

class CRawView : public CanvasView {
 public:
  explicit CRawView(CRawDoc& document);

  CRawDoc& Doc() const { return document_; }
  PaneStack& Stack() { return stack_; }
  PlotRenderer& Renderer() { return renderer_; }
  LiveDisplay& Live() { return live_; }

  // Reads what the traces need, reports when that fails, and has everything drawn anew.
  void Redraw();
  void RequestAbortLoading() { loader_.RequestAbort(); }
  // The document has a new data set, or has emptied its own. `following`: a run will add to it.
  void OnDataReplaced(bool following);

  void PushUndo() { history_.Push(stack_.Settings()); }
  void Undo();
  void Redo();
  // Settings from a file also bring their active pane, and the limits of their axes by unit.
  void ApplyViewSettings(ViewSettings settings, bool fromFile);

  // Once the user has chosen what to look at, a running simulation no longer moves the axes.
  bool IsUserZoomed() const { return userZoomed_; }
  void SetUserZoomed(bool zoomed = true) { userZoomed_ = zoomed; }
  void ZoomToFit();

  // Makes an undoable change to the traces of a pane. Axes that stay keep their limits, unless they are to be
  // autoranged.
  void ChangeTraces(CPlotPane& pane, bool autorange, const std::function<void()>& change);
  void Probe(const std::string& text, bool remove);
  void ChooseVisibleTraces(CPlotPane& pane);

  // Declares a command, which is never enabled while values are being read.
  CommandHandler& Handle(const Command& command, std::function<void()> action, std::function<bool()> enabled = {});
  // What a command acts on: the pane under the context menu while that is open, else the active pane or all of them.
  CPlotPane& TargetPane();
  std::span<CPlotPane> TargetPanes();
  void ShowPaneMenu(PixelPoint point);

  // What the mouse does (wave_pointer.cpp, raw_view_measure.cpp).
  WavePointer& Pointing() { return pointer_; }
  Pointer DefaultPointer() const;
  void IntegrateTrace(int pane, int trace);
  void HighlightTraceSource(const std::string& trace);
  // Draws one trace again over the others, at once.
  void DrawTraceOnTop(int pane, int trace);
  // In delete mode: the annotation under the point, else the trace whose label was clicked, else an empty pane.
  void DeleteAt(PixelPoint point, std::optional<std::pair<int, int>> label);
  // The pointer becomes the scissors, and a click deletes what it is on.
  void ArmDeleteMode();
  void EditAxis(int pane, AxisClick click, int axis);
  // The spectrum of time-domain traces, or the impulse response of frequency-domain ones, in a new window.
  void RunFft(CPlotPane& pane);
  void RunImpulseResponse(CPlotPane& pane);
  void ShowEyeDiagramProperties();
  std::string StepLabel(std::size_t step) const;
  // The dialog of the annotation under the point, after a right click. False when there is none.
  bool EditAnnotationAt(PixelPoint point);
  AnnotationTool& Annotations() { return annotations_; }
  // The expression editor, for a trace or for the quantity along the horizontal axis.
  void EditTrace(int pane, int trace);
  void EditHorizontalQuantity(int pane);

  void OnInitialUpdate(const OpenOptions& options) override;
  bool OnKeyDownFirst(const KeyEvent& event) override;
  bool OnKeyDown(const KeyEvent& event) override;

 protected:
  void OnDraw(Canvas& canvas) override;
  bool OnDrawSlice(Canvas& canvas) override;
  void OnMouseDown(const MouseEvent& event) override;
  void OnMouseMove(const MouseEvent& event) override;
  void OnMouseUp(const MouseEvent& event) override;
  void OnWheel(const MouseEvent& event, int notches) override;
  void OnSidewaysWheel(const MouseEvent& event, int notches) override;
  void OnDrawOverlay(Canvas& canvas) override;

 private:
  void ShowFirstTraces(const OpenOptions& options);
  void BeginPage(Canvas& page);
  void AddMeasureCommands();
  void AddAnnotationCommands();
  void PlaceText();
  std::vector<std::string> AxisNames(const CPlotPane& pane) const;

  void AddFileCommands();
  void AddAxisCommands();
  void AddTraceCommands();
  void AddPaneCommands();
  void ToggleGrid();
  void ToggleSyncHorizontalAxes();
  void AddTraces();
  void SelectSteps();

  CRawDoc& document_;
  PaneStack stack_;
  PlotRenderer renderer_{stack_};
  TraceLoader loader_{document_};
  LiveDisplay live_{*this};
  PlotSettingsStore settingsStore_{*this};
  ViewHistory history_;
  WavePointer pointer_{*this};
  AnnotationTool annotations_{*this};
  std::unique_ptr<EyeDiagramDialog> eyeDialog_;
  int contextPane_ = -1;
  bool userZoomed_ = false;
  bool opening_ = true;
  double redrawSeconds_ = 0;  // Spent on the drawing in progress.
};

}  // namespace orvane
