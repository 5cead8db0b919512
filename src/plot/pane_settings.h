// What a plot pane shows and how: plain values, which the undo history copies and a plot settings file stores.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr int kMaxAxes = 16;

// Indices into the table of waveform colours.
inline constexpr int kBackgroundColour = 0;
inline constexpr int kAxisColour = 1;
inline constexpr int kFirstTraceColour = 2;
inline constexpr int kWaveColourCount = 14;

// The numbers of these enums are those of the plot settings file.
enum class AxisScale { kLinear = 0, kLog = 1, kDecibel = 2 };
enum class Representation { kBode = 0, kNyquist = 1, kCartesian = 2 };

// Limits, scale and label format of one axis.
struct PlotAxisState {
  static constexpr std::string_view kUnused = "uninitialized";

  // Without limits, so that it is fitted to the first traces that it gets.
  static PlotAxisState Blank() { return {.prefix = 0, .decimals = 0, .maximum = 0, .tick = 0, .name = ""}; }

  bool IsLinear() const { return scale == AxisScale::kLinear; }
  bool HasDecadeTicks() const { return scale == AxisScale::kLog && !linearTicks; }

  char prefix = ' ';  // SI letter of the tick labels; a blank for units, 0 when each label has its own.
  AxisScale scale = AxisScale::kLinear;
  bool linearTicks = false;  // Of a logarithmic axis that is too short for decade ticks.
  int decimals = 1;
  double minimum = 0;  // In data units: a magnitude also on a decibel axis. The left limit of a horizontal axis.
  double maximum = 1;
  double tick = 0.1;          // In decibels on a decibel axis.
  std::string name{kUnused};  // The unit of its traces.
};

struct TraceStyle {
  int colour = 0;      // 0: the next redraw chooses one.
  bool fixed = false;  // Chosen by the user, so never changed to balance the colours.
};

struct PlotTrace {
  bool IsExpression() const { return variable == 0; }

  std::string text;  // The variable's name or the expression.
  int variable = 0;
  std::uint32_t kind = 0;  // The kind flags of the variable, or of the expression's result.
  TraceStyle style;
  std::string unit;
  int axis = 0;
};

// In data units, y in those of a vertical axis.
struct DataPoint {
  double x = 0;
  double y = 0;
};

// In the order in which they are written.
enum class ShapeKind { kLine, kArrow, kCircle, kRectangle };
inline constexpr std::array kShapeKinds = {ShapeKind::kLine, ShapeKind::kArrow, ShapeKind::kCircle,
                                           ShapeKind::kRectangle};

struct PlotShape {
  static constexpr int kPenStyleCount = 5;

  ShapeKind kind = ShapeKind::kLine;
  int penStyle = 0;  // Solid, dash, dot, dash-dot, dash-dot-dot.
  int colour = kAxisColour;
  DataPoint first;   // An arrow's tail; a corner of a rectangle or of a circle's box.
  DataPoint second;  // An arrow's tip; the opposite corner.
  std::string axis;
  bool firstPicked = false;  // A picked annotation is in the user's hand, and the pane does not draw it.
  bool secondPicked = false;
};

struct PlotText {
  int colour = kAxisColour;
  std::string text;
  DataPoint anchor;  // The centre of the text.
  std::string axis;
  bool picked = false;
};

// Which quantities of frequency-domain data a pane draws on its two axes.
struct ComplexDisplay {
  Representation representation = Representation::kBode;
  bool magnitude = true;
  bool phase = true;
  bool phaseWrapped = false;  // The principal value in place of a continuous curve.
  bool groupDelay = false;    // Takes the place of the phase.
  bool real = true;
  bool imaginary = true;
};

struct EyeDiagram {
  // Seconds across the plot.
  double Width() const;
  bool IsShown() const;

  bool available = false;  // The data have a baud rate.
  bool suppressed = false;
  int periods = 2;
  double period = 0;
  double delay = 0;
};

struct PaneSettings {
  // The saved state of this name, in any letter case, or null.
  PlotAxisState* FindAxisState(std::string_view name);

  std::vector<PlotTrace> traces;
  std::string xExpression;  // Of a parametric plot; empty when the traces are drawn against the abscissa.
  PlotAxisState xAxis;
  std::array<PlotAxisState, kMaxAxes> axes;
  std::array<PlotAxisState, kMaxAxes> axisStates;  // By name, for an axis that goes and comes back.
  ComplexDisplay display;
  EyeDiagram eye;
  bool grid = false;
  bool markDataPoints = false;
  std::vector<PlotShape> shapes;
  std::vector<PlotText> texts;
};

// The panes of one window from the bottom up.
struct ViewSettings {
  std::vector<PaneSettings> panes;
  int activePane = 0;
};

}  // namespace orvane
