/*
 * Formats the values stored in the two cursors, and their differences, as text. ReadRealCursors
 * and ReadComplexCursors look up the pane of each attached cursor, fill in its own values, and
 * compare the two only when both are attached. Fields that cannot be computed keep the "not
 * available" text of their defaults. PrintedReadout calls one of the two, depending on the data,
 * and builds its lines from the result, taking an empty trace name as the sign of an unattached
 * cursor.
 */
#include "viewer/cursor_readout.h"

#include <cmath>
#include <complex>
#include <numbers>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "plot/cursors.h"

namespace orvane {
namespace {

constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

// The cursor must be attached, since its trace number is used as an index without a check. Complex
// readouts take the trace text unchanged.
std::string TraceText(const CPlotPane& pane, const PlotCursor& cursor) {
  return ReplaceAll(pane.traces[cursor.trace].text, "–", "-");
}

// With fewer than two axes the trace's own axis number is ignored and axis 0 gives the unit.
const std::string& OrdinateUnit(const CPlotPane& pane, const PlotCursor& cursor) {
  const int axis = pane.axisCount >= 2 ? pane.traces[cursor.trace].axis : 0;
  return pane.axes[axis].name;
}

// Moves a cursor off an axis that its pane does not show, and gives the quantity that it reads.
int ChooseQuantity(CPlotPane& pane, PlotCursor& cursor) {
  const ComplexDisplay& shown = pane.display;
  switch (shown.representation) {
    // A Nyquist pane has no choice between two axes, so `primary` is left alone here.
    case Representation::kNyquist: return 0;
    case Representation::kCartesian:
      if (cursor.primary && !shown.real) {
        cursor.primary = false;
      } else if (!cursor.primary && !shown.imaginary) {
        cursor.primary = true;
      }
      return cursor.primary ? 1 : 2;
    case Representation::kBode:
      // Phase and group delay both belong to the second axis, so the cursor leaves that axis only
      // when neither is shown.
      if (cursor.primary && !shown.magnitude) {
        cursor.primary = false;
      } else if (!cursor.primary && !shown.phase && !shown.groupDelay) {
        cursor.primary = true;
      }
      // Group delay wins over phase when both are shown: the result is then 3, not 2.
      return cursor.primary ? 1 : shown.groupDelay ? 3 : 2;
  }
  return 0;
}

std::complex<double> PolarValue(const PlotCursor& cursor) { return std::polar(cursor.magnitude, cursor.phase); }

}  // namespace

const std::string kNotAvailable = "  -- N/A--";

bool AnyCursorAttached(const PaneStack& stack) {
  return FindAttachedCursor(stack, 0).has_value() || FindAttachedCursor(stack, 1).has_value();
}

// With one cursor attached its own values are filled in, and the differences and the slope stay
// unavailable.
RealReadout ReadRealCursors(const PaneStack& stack) {
  RealReadout readout;
  std::array<double, 2> x{};
  std::array<double, 2> y{};
  std::array<const CPlotPane*, 2> panes{};
  for (int c = 0; c < 2; ++c) {
    const std::optional<int> index = FindAttachedCursor(stack, c);
    if (!index) continue;
    const CPlotPane& pane = stack.Panes()[*index];
    const PlotCursor& cursor = pane.cursors[c];
    panes[c] = &pane;
    x[c] = pane.IsParametric() ? cursor.axisValue : cursor.abscissa;
    // In an eye diagram positions count from the eye's delay: an abscissa of 5 with a delay of 2
    // reads 3.
    if (pane.eye.IsShown()) x[c] -= pane.eye.delay;
    y[c] = cursor.value;
    readout.cursors[c] = {.horizontal = FormatNumber(x[c], pane.xAxis.name),
                          .vertical = FormatNumber(y[c], OrdinateUnit(pane, cursor)),
                          .trace = TraceText(pane, cursor)};
  }
  // Cursor 1 alone decides this; with just cursor 2 attached it stays false.
  if (panes[0]) readout.showFrequency = panes[0]->xAxis.name == "s";
  if (!panes[0] || !panes[1]) return readout;

  const double dx = x[1] - x[0];
  const double dy = y[1] - y[0];
  const std::string& xUnit = panes[0]->xAxis.name;
  // A difference keeps its unit only when both sides share it: "s" against "s" gives "s", "s"
  // against "V" gives none. Horizontal units are compared without regard to case, vertical ones
  // exactly.
  readout.dx = FormatNumber(dx, EqualsNoCase(xUnit, panes[1]->xAxis.name) ? xUnit : "");
  const std::string& yUnit = OrdinateUnit(*panes[0], panes[0]->cursors[0]);
  readout.dy = FormatNumber(dy, yUnit == OrdinateUnit(*panes[1], panes[1]->cursors[1]) ? yUnit : "");
  // Cursors at the same position have no slope or frequency, and the test avoids a division by
  // zero. With dx = 0.002 s and dy = 4 the slope is 2000 and the frequency 500 Hz.
  if (dx != 0) {
    readout.slope = Format("%g", dy / dx);
    readout.frequency = FormatNumber(std::abs(1 / dx), "Hz");
  }
  return readout;
}

// Takes the stack as mutable because ChooseQuantity and the Nyquist case write `primary` back into
// the cursors.
ComplexReadout ReadComplexCursors(PaneStack& stack) {
  ComplexReadout readout;
  std::array<CPlotPane*, 2> panes{};
  // Starts as true, so that a cursor that is not attached does not turn the frequency labels off.
  std::array<bool, 2> hz{true, true};
  for (int c = 0; c < 2; ++c) {
    const std::optional<int> index = FindAttachedCursor(stack, c);
    if (!index) continue;
    CPlotPane& pane = stack.Panes()[*index];
    PlotCursor& cursor = pane.cursors[c];
    panes[c] = &pane;
    // Data that are not stepped are taken to run over frequency; stepped data count as frequency
    // only when the axis is named "Hz".
    hz[c] = !stack.Data().IsStepped() || EqualsNoCase(pane.xAxis.name, "Hz");
    ComplexReadout::Cursor& out = readout.cursors[c];
    out.choice = ChooseQuantity(pane, cursor);
    out.frequency = FormatNumber(cursor.abscissa, hz[c] ? "Hz" : "");
    const Representation representation = pane.display.representation;
    if (representation == Representation::kCartesian) {
      out.magnitude = FormatNumber(cursor.real, pane.axes[0].name);
      out.phase = FormatNumber(cursor.imaginary, pane.axes[1].name);
      out.shown = {pane.display.real, pane.display.imaginary, false};
    } else {
      const bool db = pane.axes[0].scale == AxisScale::kDecibel;
      // The cursor stores a linear magnitude, so it is converted only for a decibel axis: 1 reads
      // 0 dB.
      const double magnitude = db ? MagnitudeToDb(cursor.magnitude) : cursor.magnitude;
      const std::string& unit = representation == Representation::kNyquist ? pane.xAxis.name : pane.axes[0].name;
      out.magnitude = FormatNumber(magnitude, db ? "dB" : unit);
      out.phase = FormatNumber(cursor.phase * kDegreesPerRadian, "°");
      out.groupDelay = FormatNumber(cursor.groupDelay, "s");
      out.shown = {pane.display.magnitude, pane.display.phase, pane.display.groupDelay};
    }
    if (representation == Representation::kNyquist) cursor.primary = true;
    out.trace = pane.traces[cursor.trace].text;
    out.representation = representation;
  }
  readout.frequencyLabels = hz[0] && hz[1];
  // Values of different representations are not compared. Each cursor keeps its own readout, and
  // the differences stay unavailable.
  if (!panes[0] || !panes[1] || panes[0]->display.representation != panes[1]->display.representation) return readout;

  const PlotCursor& first = panes[0]->cursors[0];
  const PlotCursor& second = panes[1]->cursors[1];
  readout.frequency = FormatNumber(second.abscissa - first.abscissa, hz[0] && hz[1] ? "Hz" : "");
  if (panes[0]->display.representation == Representation::kCartesian) {
    // The fields named magnitude and phase carry the real and imaginary parts here. Equal
    // magnitudes with cursor 2 ahead by 90° give a ratio of about 0 and 1.
    const std::complex<double> ratio = PolarValue(second) / PolarValue(first);
    readout.magnitude = FormatNumber(ratio.real(), " ");
    readout.phase = FormatNumber(ratio.imag(), " ");
    return readout;
  }
  // The quotient in polar form, so that two cursors on one value read 0 dB and 0° rather than rounding noise.
  const double gain = second.magnitude / first.magnitude;
  // Takes the shorter way round the circle: from 170° to -170° the plain difference is -340°, and
  // the remainder is 20°.
  const double turn = std::remainder(second.phase - first.phase, 2 * std::numbers::pi);
  // The axis of cursor 1's pane decides between a plain factor and decibels for both cursors.
  readout.magnitude = panes[0]->axes[0].IsLinear() ? FormatNumber(gain) : FormatNumber(MagnitudeToDb(gain), "dB");
  readout.phase = FormatNumber(turn * kDegreesPerRadian, "°");
  readout.groupDelay = FormatNumber(second.groupDelay - first.groupDelay, "s");
  return readout;
}

std::array<std::string, 3> PrintedReadout(PaneStack& stack) {
  std::array<std::string, 3> lines;
  if (!AnyCursorAttached(stack)) return lines;
  if (stack.Data().IsComplex()) {
    const ComplexReadout readout = ReadComplexCursors(stack);
    for (int c = 0; c < 2; ++c) {
      const ComplexReadout::Cursor& cursor = readout.cursors[c];
      if (cursor.trace.empty()) continue;
      // The trace name was filled in for this cursor, so it is attached and the optional holds a
      // value. `primary` is read after ReadComplexCursors, which may have changed it.
      const int pane = *FindAttachedCursor(stack, c);
      const bool primary = stack.Panes()[pane].cursors[c].primary;
      switch (cursor.representation) {
        case Representation::kCartesian:
          lines[c] = Format("%s: (%s,%s)", cursor.trace, cursor.frequency, primary ? cursor.magnitude : cursor.phase);
          break;
        case Representation::kNyquist:
          lines[c] = Format("%s: (%s;%s,%s)", cursor.trace, cursor.frequency, cursor.magnitude, cursor.phase);
          break;
        case Representation::kBode:
          lines[c] = Format("%s: (%s,%s)", cursor.trace, cursor.frequency,
                            cursor.choice == 2   ? cursor.phase
                            : cursor.choice == 3 ? cursor.groupDelay
                                                 : cursor.magnitude);
          break;
      }
    }
    if (!readout.cursors[0].trace.empty() && !readout.cursors[1].trace.empty()) {
      // Delays are compared only when both cursors read group delay; if just one does, the ratio
      // is printed.
      lines[2] = readout.cursors[0].choice == 3 && readout.cursors[1].choice == 3
                     ? Format("Delta Freq: %s Delta Delay: %s", readout.frequency, readout.groupDelay)
                     : Format("Delta Freq: %s Ratio: (%s,%s)", readout.frequency, readout.magnitude, readout.phase);
    }
  } else {
    const RealReadout readout = ReadRealCursors(stack);
    for (int c = 0; c < 2; ++c) {
      const RealReadout::Cursor& cursor = readout.cursors[c];
      if (!cursor.trace.empty()) lines[c] = Format("%s: (%s,%s)", cursor.trace, cursor.horizontal, cursor.vertical);
    }
    if (!readout.cursors[0].trace.empty() && !readout.cursors[1].trace.empty()) {
      lines[2] = Format("delta: (%s,%s)", readout.dx, readout.dy);
    }
  }
  // With cursor 2 alone the first line would be blank, so the lines move up by one. The right side
  // is built completely before it is assigned, so reading `lines` there is sound.
  if (lines[0].empty()) lines = {lines[1], lines[2], ""};
  return lines;
}

}  // namespace orvane
