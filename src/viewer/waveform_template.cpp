/*
 * Describes the waveform window to the application: its document and view, menus, toolbar and
 * keyboard shortcuts. WaveformTemplate gathers these parts in one value, and PaneMenu builds a
 * separate menu for a single pane. Both are put together from shared command objects and from the
 * same small submenu builders, so a change to one of those builders shows in both places. The
 * shortcuts live in one static table, to which the template only points.
 */
#include "viewer/waveform_template.h"

#include "platform/standard_commands.h"
#include "viewer/raw_view.h"
#include "viewer/wave_commands.h"

namespace orvane {
namespace {

using namespace wave_cmd;

// Built at the first call and kept until the program ends, so the reference stays valid and a
// change to the table is seen by its other users. Entries refer to commands by address, so a
// command listed here must live as long as the table. An entry without a key, such as Add Pane,
// starts with no shortcut. Before adding a key, check it against the list: Ctrl+Z is taken by Zoom
// Area, and Undo has F9.
ShortcutTable& WaveformShortcuts() {
  static ShortcutTable table{ShortcutScope::kWaveform,
                             {{&cmd::kZoomToFit, "Zoom Extents", "Ctrl+E"},
                              {&cmd::kZoomArea, "Zoom Area", "Ctrl+Z"},
                              {&cmd::kZoomBack, "Zoom Back", "Ctrl+B"},
                              {&kAutorangeY, "Vertically Autorange", "Ctrl+Y"},
                              {&kGrid, "Toggle Grid", "Ctrl+G"},
                              {&kDeleteTraces, "Delete Mode", "F5"},
                              {&kAddTrace, "Add Trace", "Ctrl+A"},
                              {&kAddPlotPane, "Add Pane"},
                              {&cmd::kUndo, "Undo", "F9"},
                              {&cmd::kRedo, "Redo", "Shift+F9"},
                              {&cmd::kRun, "Run Simulation"},
                              {&cmd::kHalt, "Halt Simulation", "Ctrl+H"},
                              {&kOpenPlotSettings, "Open Plot Settings File"},
                              {&kReloadPlotSettings, "Reload Plot Settings File"},
                              {&kLabelCursor, "Label cursor position"},
                              {&kPlaceText, "Place text on the plot"},
                              {&kDrawArrow, "Draw an arrow on the plot"},
                              {&kDrawLine, "Draw a line on the plot"},
                              {&kDrawBox, "Draw a box on the plot"},
                              {&kDrawCircle, "Draw a circle on the plot"},
                              {&kLineStyle, "Annotation Line Style/Color"},
                              {&kMoveAnnotations, "Move Plot Annotations"},
                              {&kDragAnnotations, "Drag Plot Annotations"},
                              {&kRedraw, "Redraw Window"},
                              {&kSelectSteps, "Select Steps"},
                              {&cmd::kViewErrorLog, "View SPICE Error Log", "Ctrl+L"}}};
  return table;
}

// A function rather than a constant, since both the Simulation menu and the menu of a pane take a
// copy. The ampersand marks the letter that opens the entry from the keyboard.
MenuItem MarchingMenu() { return Submenu("Marching &Waveforms", {cmd::kMarchingStart, cmd::kMarchingPause}); }

// Used by the Plot Settings menu and by the menu of a pane.
MenuItem EyeDiagramMenu() { return Submenu("Eye Diagram", {kEyeDiagram, kEyeDiagramProperties}); }

MenuItem PlotSettingsMenu() {
  // In a label a doubled ampersand stands for a visible one, so this reads Notes & Annotations,
  // with N as its access key.
  const MenuItem annotations =
      Submenu("&Notes && Annotations", {kLabelCursor, kPlaceText, kDrawArrow, kDrawLine, kDrawBox, kDrawCircle,
                                        kLineStyle, kSeparator, kMoveAnnotations, kDragAnnotations});
  // An item given as a bare command uses the command's own text; wrapping it in MenuItem with a
  // string replaces the text in this menu without changing the command elsewhere.
  return Submenu("&Plot Settings", {cmd::kVisibleTraces,
                                    MenuItem(kAddTrace, "Add trace"),
                                    kDeleteTraces,
                                    kSelectSteps,
                                    kSeparator,
                                    cmd::kUndo,
                                    cmd::kRedo,
                                    kSeparator,
                                    kAddPlotPane,
                                    kDeletePane,
                                    kSyncHorizontalAxes,
                                    kSeparator,
                                    kAutorangeY,
                                    kManualLimits,
                                    kAutoranging,
                                    kSeparator,
                                    kGrid,
                                    kResetColors,
                                    kMarkDataPoints,
                                    EyeDiagramMenu(),
                                    annotations,
                                    kSeparator,
                                    kOpenPlotSettings,
                                    kReloadPlotSettings,
                                    kEditPlotDefs});
}

}  // namespace

// The two factories run later, when a window is opened. The cast in makeView is not checked, so
// the document passed to it has to be one that makeDocument of this same template made. The
// members are named in the order in which the struct declares them, which C++ requires of
// designated initializers, so a new one must be put in its proper place. The template keeps only
// the address of the shortcut table, which is why the table is static.
DocumentTemplate WaveformTemplate() {
  return {.kind = DocumentKind::kWaveform,
          .makeDocument = [] { return std::make_unique<CRawDoc>(); },
          .makeView = [](Document& document) { return std::make_unique<CRawView>(static_cast<CRawDoc&>(document)); },
          .menus = {Submenu("&File", {kExport, kConvertToFastAccess, kExecuteMeasScript}),
                    Submenu("&View", {cmd::kZoomArea, cmd::kZoomBack, cmd::kZoomToFit, cmd::kPan, kRedraw, kSeparator,
                                      kFft, cmd::kViewErrorLog}),
                    PlotSettingsMenu(), Submenu("&Simulation", {cmd::kRun, cmd::kHalt, MarchingMenu()}),
                    Submenu("&Tools", {cmd::kCopyBitmap, MenuItem(cmd::kWriteMetafile, "Write plot to a .wmf file")})},
          .toolbar = {cmd::kZoomArea, cmd::kPan, cmd::kZoomBack, cmd::kZoomToFit, kAutorangeY, kSeparator,
                      cmd::kVisibleTraces, kAddTrace, kAddPlotPane, kDeleteTraces, kSeparator, cmd::kCopy, cmd::kUndo,
                      cmd::kRedo},
          .shortcuts = &WaveformShortcuts()};
}

// Returns a new list at each call, so a caller may change its copy freely. It repeats the commands
// that concern the plots and leaves out undo, annotations and the plot settings files, which stay
// in the menu bar. The command for deleting a pane is relabelled here, because this menu belongs
// to one pane. A command added to the Plot Settings menu does not appear here by itself.
MenuItems PaneMenu() {
  return {cmd::kZoomArea,
          cmd::kZoomBack,
          cmd::kZoomToFit,
          cmd::kPan,
          kAutorangeY,
          kManualLimits,
          kAutoranging,
          kSeparator,
          cmd::kVisibleTraces,
          kAddTrace,
          kDeleteTraces,
          kSelectSteps,
          kSeparator,
          kAddPlotPane,
          MenuItem(kDeletePane, "Delete this Pane"),
          kSyncHorizontalAxes,
          kSeparator,
          MarchingMenu(),
          kSeparator,
          kGrid,
          kResetColors,
          kMarkDataPoints,
          EyeDiagramMenu(),
          kSeparator,
          Submenu("View", {kFft, cmd::kViewErrorLog})};
}

}  // namespace orvane
