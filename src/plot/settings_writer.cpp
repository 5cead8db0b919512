/*
 * Turns a ViewSettings into text that ReadPlotSettings takes back. WritePlotSettings puts the new
 * section first, lets a SettingsWriter append the block of each pane to one growing text, and then
 * copies the other sections of the former text behind it. Many values that are zero or off get no
 * key, so the output relies on the reader starting from a matching blank pane.
 */
#include <algorithm>
#include <cmath>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "plot/settings_file.h"
#include "plot/settings_format.h"

namespace orvane {
namespace {

using namespace plot_settings;

constexpr std::string_view kLineEnd = "\r\n";

// The reader's Prefix undoes this: it takes both the letter u and a micro sign back to 'u', and
// '_' back to kAutoPrefix.
std::string QuotedPrefix(char prefix) {
  if (prefix == 'u') return Format("'%s'", SiPrefixText(prefix));
  return {'\'', prefix == kAutoPrefix ? kAutoPrefixMark : prefix, '\''};
}

std::string Limits(const PlotAxisState& axis) {
  return FormatPlotNumber(axis.minimum) + "," + FormatPlotNumber(axis.tick) + "," + FormatPlotNumber(axis.maximum);
}

// Leaves out the scale, which the Log key holds for these axes.
std::string ShortAxisState(const PlotAxisState& axis) {
  return Format("(%s,%d,%s)", QuotedPrefix(axis.prefix), axis.decimals, Limits(axis));
}

std::string Coordinates(DataPoint point) { return Format("(%.15g,%.15g)", point.x, point.y); }

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

class SettingsWriter {
 public:
  void Line(std::string_view line) { text_.append(line).append(kLineEnd); }
  std::string Take() { return std::move(text_); }

  void Pane(const PaneSettings& pane, bool last) {
    Line("   {");
    Traces(pane);
    Axes(pane);
    KeyIfSet("LargePixels", pane.markDataPoints);
    KeyIfSet("GridStyle", pane.grid);
    Display(pane.display);
    Eye(pane.eye);
    Annotations(pane);
    Line(last ? "   }" : "   },");
  }

 private:
  void Key(const std::string& key, const std::string& value) { Line("      " + key + ": " + value); }

  // A zero is not written, so it comes back only if the reader's pane starts with zero there.
  void KeyIfSet(const char* key, int value) {
    if (value != 0) Key(key, std::to_string(value));
  }

  void Traces(const PaneSettings& pane) {
    std::string list = std::to_string(pane.traces.size());
    for (const PlotTrace& trace : pane.traces) {
      // The colour must fit the low 16 bits and the kind must keep clear of the low 17, or they
      // would change one another. Colour 3, fixed, of kind 0 gives 65536 + 3 = 65539.
      const std::uint32_t flags = trace.kind | trace.style.colour | (trace.style.fixed ? kFixedColourBit : 0);
      list += Format(" {%d,%d,\"%s\"}", static_cast<int>(flags), trace.axis, trace.text);
    }
    Key("traces", list);
    if (!pane.xExpression.empty()) Key("Parametric", Quoted(pane.xExpression));
  }

  void Axes(const PaneSettings& pane) {
    Key("X", ShortAxisState(pane.xAxis));
    Key("Y[0]", ShortAxisState(pane.axes[0]));
    Key("Y[1]", ShortAxisState(pane.axes[1]));
    for (const PlotAxisState& state : pane.axisStates) {
      if (state.name == PlotAxisState::kUnused) continue;
      if (EqualsNoCase(state.name, "V")) {
        Key("Volts", WritePlotAxisState(state));
      } else if (EqualsNoCase(state.name, "A")) {
        Key("Amps", WritePlotAxisState(state));
      } else {
        Key("Units", Quoted(state.name) + " " + WritePlotAxisState(state));
      }
    }
    Key("Log", Format("%d %d %d", static_cast<int>(pane.xAxis.scale), static_cast<int>(pane.axes[0].scale),
                      static_cast<int>(pane.axes[1].scale)));
  }

  void Display(const ComplexDisplay& display) {
    // The flags of the other representation are not written and come back as off: a pane saved as
    // Cartesian forgets whether its magnitude was shown.
    if (display.representation == Representation::kCartesian) {
      KeyIfSet("PltReal", display.real);
      KeyIfSet("PltImag", display.imaginary);
    } else {
      KeyIfSet("PltMag", display.magnitude);
      if (display.phase) Key("PltPhi", display.phaseWrapped ? "1 1" : "1 0");
      KeyIfSet("PltDel", display.groupDelay);
    }
    KeyIfSet("Representation", static_cast<int>(display.representation));
  }

  void Eye(const EyeDiagram& eye) {
    // Compared with the default and not with zero, because a pane without this key keeps the
    // default number of periods.
    if (eye.periods != EyeDiagram().periods) Key("NeyeDiagPeriods", std::to_string(eye.periods));
    KeyIfSet("EyeDiagram", eye.available);
    KeyIfSet("DontViewEyeDiag", eye.suppressed);
    if (eye.period != 0) Key("EyeDiagPeriod", FormatPlotNumber(eye.period));
    if (eye.delay != 0) Key("EyeDiagDelay", FormatPlotNumber(eye.delay));
  }

  void Annotations(const PaneSettings& pane) {
    // Groups the shapes by kind, so after loading their order holds within a kind but not between
    // kinds.
    for (const ShapeKind kind : kShapeKinds) {
      for (const PlotShape& shape : pane.shapes) {
        if (shape.kind != kind) continue;
        Key(kShapeKeys[static_cast<int>(kind)], Quoted(shape.axis) + Format(" %d %d ", shape.colour, shape.penStyle) +
                                                    Coordinates(shape.first) + " " + Coordinates(shape.second));
      }
    }
    for (const PlotText& text : pane.texts) {
      // The text goes last because the reader takes the rest of the line after the semicolon.
      Key("Text", Quoted(text.axis) + Format(" %d ", text.colour) + Coordinates(text.anchor) + " ;" + text.text);
    }
  }

  std::string text_;
};

}  // namespace

std::string FormatPlotNumber(double value) {
  constexpr double kLargest = 1e308;
  // The reader refuses a number that is not finite, and the section with it, so NaN goes out as 0
  // and an infinity as 1e308 with its sign.
  value = std::isnan(value) ? 0 : std::clamp(value, -kLargest, kLargest);
  // Six digits keep 0.1, but they turn 1234567 into 1.23457e+06, so that value is written with
  // fifteen.
  const std::string text = Format("%g", value);
  return ParseDecimal(text) == value ? text : Format("%.15g", value);
}

std::string WritePlotAxisState(const PlotAxisState& state) {
  return Format("(%s,%d,%d,%d,%s)", QuotedPrefix(state.prefix), static_cast<int>(state.scale),
                state.linearTicks ? 1 : 0, state.decimals, Limits(state));
}

std::string WritePlotSettings(const ViewSettings& settings, std::string_view plotName, std::string_view formerText) {
  SettingsWriter writer;
  writer.Line("[" + std::string(plotName) + "]");
  writer.Line("{");
  writer.Line("   Npanes: " + std::to_string(settings.panes.size()));
  if (settings.activePane != 0) writer.Line("   Active Pane: " + std::to_string(settings.activePane));
  for (const PaneSettings& pane : settings.panes) writer.Pane(pane, &pane == &settings.panes.back());
  writer.Line("}");

  // Drops the former section of this plot, from its header to the next line that starts with '['.
  // Lines before the first header are kept, and empty lines are left out. Without this step,
  // saving one plot would lose the settings of the others.
  bool copying = true;
  for (const std::string_view line : SplitLines(formerText)) {
    if (line.starts_with('[')) copying = !StartsSection(line, plotName);
    if (copying && !line.empty()) writer.Line(line);
  }
  return writer.Take();
}

}  // namespace orvane
