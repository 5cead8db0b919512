// The commands of the waveform window, apart from those that it shares with other windows.
#pragma once

#include "platform/command.h"

namespace orvane::wave_cmd {

// Defines the commands as compile-time constants, each built from a label, a sentence that
// describes it and, for many, a third short name. Nothing here carries the commands out. An
// ampersand marks the letter after it as the access key, by the usual menu convention. The marked
// letters are E, Y, A, M, D, T, P and H, each used once, so a new label in the same menu needs
// another letter. Being inline, each constant is one object in the whole program, however many
// sources include it.
inline constexpr Command kOpenPlotSettings{"Open Plot Settings File", "Set the panes up from a plot settings file",
                                           "plot_settings"};
inline constexpr Command kReloadPlotSettings{"Reload Plot Settings", "Read the plot settings file again", "reload"};
// Gives no third text, as do several others below, so Command has to accept two.
inline constexpr Command kEditPlotDefs{"Edit Plot Defs File", "Edit the parameters and functions of plot expressions"};
inline constexpr Command kExecuteMeasScript{"Execute .MEAS Script", "Run a file of .MEAS statements on these data",
                                            "measure"};
inline constexpr Command kExport{"&Export", "Write traces to a text file", "export"};
inline constexpr Command kConvertToFastAccess{"Convert to Fast Access", "Rewrite the file so that traces load quickly"};
inline constexpr Command kFft{"FFT", "Compute the spectrum of traces", "fft"};

// Acts once on the axes as they are, whereas the next command is about fitting them again at each
// change of the traces.
inline constexpr Command kAutorangeY{"Autorange &Y-axis", "Fit the vertical axes to the traces", "autorange"};
inline constexpr Command kAutoranging{"&Autoranging", "Fit the vertical axes whenever the traces change"};
inline constexpr Command kManualLimits{"&Manual Limits", "Type the limits of the axes", "limits"};
inline constexpr Command kGrid{"Grid", "Show or hide the grid", "grid"};
inline constexpr Command kMarkDataPoints{"Mark &Data Points", "Show or hide a mark on each point of the data",
                                         "data_points"};
inline constexpr Command kRedraw{"Redraw", "Draw the window anew"};
// This label and the next make sense only under a heading that names the eye diagram, as neither
// says it.
inline constexpr Command kEyeDiagram{"Enable", "Fold the time axis into an eye diagram", "eye_diagram"};
inline constexpr Command kEyeDiagramProperties{"Properties", "Set the baud rate, delay and number of eyes"};

inline constexpr Command kAddTrace{"Add &Trace", "Plot variables or expressions", "add_trace"};
// Names a mode rather than a single deletion: what goes is chosen by the clicks that follow.
inline constexpr Command kDeleteTraces{"Delete Traces", "Delete traces, annotations and empty panes by clicking",
                                       "cut"};
inline constexpr Command kSelectSteps{"Select Steps", "Choose the steps of a stepped run to show", "steps"};
inline constexpr Command kResetColors{"Reset Colors", "Give all traces their automatic colors"};

inline constexpr Command kAddPlotPane{"Add &Plot Pane", "Add an empty pane on top", "add_pane"};
inline constexpr Command kDeletePane{"Delete Active Pane", "Remove the pane with its traces", "delete_pane"};
inline constexpr Command kSyncHorizontalAxes{"Sync. &Horiz. Axes", "Keep the horizontal axes of all panes alike"};

inline constexpr Command kLabelCursor{"Label Curs. Pos.", "Label the position of the cursor", "cursor_label"};
inline constexpr Command kPlaceText{"Place Text", "Place a text on the plot", "text"};
inline constexpr Command kDrawArrow{"Draw Arrow", "Draw an arrow on the plot", "arrow"};
inline constexpr Command kDrawLine{"Draw Line", "Draw a line on the plot", "line"};
inline constexpr Command kDrawBox{"Draw Box", "Draw a box on the plot", "rectangle"};
inline constexpr Command kDrawCircle{"Draw Circle", "Draw a circle on the plot", "circle"};
inline constexpr Command kLineStyle{"Line Style/Color", "Choose the style, color and axis of new annotations",
                                    "line_style"};
// Differs from the next command in its reach: this one shifts annotations, the other pulls at
// their ends.
inline constexpr Command kMoveAnnotations{"Move", "Move annotations", "move"};
inline constexpr Command kDragAnnotations{"Drag", "Drag the ends of annotations", "drag"};

}  // namespace orvane::wave_cmd
