/*
 * Draws the frame, ticks, grid and labels of a pane whose layout is already computed, and
 * separately the name of a trace with its overbars. The painter lives for one call, reads limits
 * and ticks from the pane and pixel positions from its layout, and changes neither. Tick values
 * come from axis_limits, become texts, and are thinned first by a larger step, where the scale
 * allows it, and then by the distance between neighbours. The canvas's pen is shared state, so
 * drawing a grid line puts the axis pen back.
 */
#include "plot/axes_drawing.h"

#include <cmath>
#include <optional>

#include "foundation/numbers.h"
#include "foundation/overbar.h"
#include "foundation/text.h"
#include "platform/omega.h"
#include "plot/axis_limits.h"
#include "plot/stack_layout.h"
#include "plot/ticks.h"

namespace orvane {
namespace {

// Ends the search when the scale is too small for any multiple to be wide enough.
constexpr int kMostTicksPerLabel = 15;

// The least multiple of the step that takes so many pixels.
double LabelStep(double step, double pixelsPerUnit, int pixels) {
  int multiple = 1;
  // With a step of 1, 12 pixels per unit and 30 pixels wanted, multiples 1 and 2 give 12 and 24,
  // so 3 is taken. The 1e-6 keeps a product just above a whole number from counting as one pixel
  // more.
  while (multiple < kMostTicksPerLabel && std::ceil(std::abs(pixelsPerUnit * step * multiple) - 1e-6) < pixels) {
    ++multiple;
  }
  return multiple * step;
}

// Admits labels along an axis as long as each keeps its distance from the one before.
class LabelSpacing {
 public:
  bool Admit(int position, int halfSize) {
    // A refused label leaves the record alone, so the next one is measured against the last label
    // admitted.
    if (last_ && std::abs(position - *last_) < halfSize + lastHalfSize_) return false;
    last_ = position;
    lastHalfSize_ = halfSize;
    return true;
  }

 private:
  std::optional<int> last_;
  int lastHalfSize_ = 0;
};

// Calls visit(value, isDecade) for 1, 2, ... 9 times each power of ten within the limits.
template <class Visit>
void ForEachLogTick(const PlotAxisState& axis, Visit visit) {
  // Both limits must be positive. Limits of 25 and 1500 give the decades 10, 100 and 1000, of
  // which the test keeps 30 to 90, 100 to 900 and 1000.
  const double low = std::log10(axis.minimum);
  const double high = std::log10(axis.maximum);
  for (const double decade : DecadeValues(axis)) {
    for (int digit = 1; digit <= 9; ++digit) {
      if (IsWithinSpan(low, std::log10(digit * decade), high)) visit(digit * decade, digit == 1);
    }
  }
}

class AxesPainter {
 public:
  AxesPainter(Canvas& canvas, const CPlotPane& pane, const PlotStyle& style, int tickLength, bool active)
      : canvas_(canvas),
        pane_(pane),
        layout_(pane.layout),
        plot_(pane.layout.plot),
        style_(style),
        axisPen_(style.AxisPen(active)),
        tickLength_(tickLength) {}

  void Draw() {
    canvas_.SetFont(style_.GetFont());
    canvas_.SetTextColor(axisPen_.color);
    canvas_.SetPen(axisPen_);
    if (layout_.ownXTitle) {
      canvas_.DrawText({plot_.Centre().x, layout_.pane.bottom}, XAxisTitle(pane_),
                       {TextAlignX::kCentre, TextAlignY::kBottom});
    }
    pane_.xAxis.HasDecadeTicks() ? DrawXDecades() : DrawXValues();
    DrawVerticalAxes();
    // Comes last, so that the frame covers the ends of the grid lines.
    canvas_.DrawRect({plot_.left, plot_.top}, {plot_.right, plot_.bottom});
  }

 private:
  // A vertical axis on the screen.
  struct Side {
    int axis;
    int x;
    int outward;  // -1 on the left, 1 on the right.
  };

  void DrawGridLine(PixelPoint from, PixelPoint to) {
    if (!pane_.grid || pane_.traces.empty()) return;
    canvas_.SetPen(style_.GridPen());
    canvas_.DrawLine(from, to);
    canvas_.SetPen(axisPen_);
  }

  void DrawXTick(int x, int length) {
    if (layout_.ownXLabels) canvas_.DrawLine({x, plot_.bottom}, {x, plot_.bottom + length});
    if (x > plot_.left && x < plot_.right) DrawGridLine({x, plot_.bottom}, {x, plot_.top});
  }

  void DrawXLabel(int x, const std::string& text) {
    if (layout_.ownXLabels) canvas_.DrawText({x, plot_.bottom + tickLength_}, WithOmega(text), {TextAlignX::kCentre});
  }

  void DrawXValues() {
    const PlotAxisState& axis = pane_.xAxis;
    const int room = layout_.xLabelBlock.width + tickLength_;
    LabelSpacing spacing;
    // Only a linear axis has a fixed number of pixels per unit; elsewhere the tick stays and
    // LabelSpacing alone thins the labels.
    for (const double value :
         TickValues(axis, axis.IsLinear() ? LabelStep(axis.tick, layout_.x.Scale(), room) : axis.tick)) {
      // A label stands where its text says, which may be rounded.
      const std::string text = TickLabel(axis, value);
      const int x = layout_.x.ToScreen(ParseSiNumber(text));
      // The range is tested before Admit, so a label outside the plot takes no room. With a room
      // of 42, labels need 40 pixels between them, which leaves two for rounding.
      if (x < plot_.left || x > plot_.right || !spacing.Admit(x, (room - 2) / 2)) continue;
      DrawXTick(x, tickLength_);
      DrawXLabel(x, text);
    }
  }

  void DrawXDecades() {
    LabelSpacing spacing;
    ForEachLogTick(pane_.xAxis, [&](double value, bool isDecade) {
      const int x = layout_.x.ToScreen(value);
      // Drawn before the label is admitted, so a decade that loses its label keeps its mark.
      DrawXTick(x, isDecade ? tickLength_ : tickLength_ / 2);
      if (!isDecade) return;
      const std::string text = DecadeLabel(pane_.xAxis, value, true);
      if (spacing.Admit(x, style_.Measure(text).width / 2 + 2)) DrawXLabel(x, text);
    });
  }

  void DrawVerticalAxes() {
    Side sides[] = {{0, plot_.left, -1}, {1, plot_.right, 1}};
    for (int axis = 0; axis < pane_.axisCount; ++axis) {
      Side& side = sides[axis % 2];
      side.axis = axis;
      if (axis >= 2) canvas_.DrawLine({side.x, plot_.top}, {side.x, plot_.bottom});
      if (pane_.IsAxisShown(axis)) pane_.axes[axis].HasDecadeTicks() ? DrawYDecades(side) : DrawYValues(side);
      // Even axes stack up on the left and odd ones on the right. With a label block 30 wide and
      // ticks of 6, axis 2 stands 30 + 6 + 3 = 39 pixels left of the plot. A hidden axis still
      // moves the next one out.
      side.x += side.outward * (layout_.labelBlocks[axis].width + tickLength_ + tickLength_ / 2);
    }
  }

  void DrawYTick(const Side& side, int y, bool major) {
    canvas_.DrawLine({side.x, y}, {side.x + side.outward * (major ? tickLength_ : tickLength_ / 2), y});
    // One axis alone supplies the horizontal grid lines, or two sets would cross the plot; axis 1
    // steps in when axis 0 is hidden.
    const int gridAxis = pane_.IsAxisShown(0) ? 0 : 1;
    if (major && side.axis == gridAxis && y > plot_.top && y < plot_.bottom) {
      DrawGridLine({plot_.left, y}, {plot_.right, y});
    }
  }

  void DrawYLabel(const Side& side, int y, const std::string& text) {
    const int width = layout_.labelBlocks[side.axis].width;
    const int right = side.outward < 0 ? side.x - tickLength_ - 1 : side.x + tickLength_ + width + 2;
    canvas_.DrawText({right, y}, WithOmega(text), {TextAlignX::kRight, TextAlignY::kCentre});
  }

  bool IsCrowded(int index) const {
    const PlotAxisState& axis = pane_.axes[index];
    const int height = std::max(layout_.labelBlocks[0].height, layout_.labelBlocks[1].height);
    return axis.IsLinear() && TickLabelsCrowded(height, plot_.Height(), axis.minimum, axis.maximum, axis.tick);
  }

  // The two axes that share the grid thin out their labels alike.
  bool LabelsOnlyEndsAndMiddle(int axis) const {
    if (axis >= 2 || pane_.axisCount < 2 || !pane_.grid) return IsCrowded(axis);
    return pane_.axes[0].IsLinear() && pane_.axes[1].IsLinear() && (IsCrowded(0) || IsCrowded(1));
  }

  double YLabelStep(int index) const {
    const PlotAxisState& axis = pane_.axes[index];
    if (axis.scale == AxisScale::kLog) return axis.tick;
    const double step = LabelsOnlyEndsAndMiddle(index) ? std::abs(axis.maximum - axis.minimum) / 2 : axis.tick;
    constexpr double kDecibelsPerDecade = 20;
    // A decibel mapping scales by the decade, which is 20 decibels. At 40 pixels per decade a
    // decibel takes 2, so with a tick of 5 and 12 pixels wanted the labels stand 10 decibels
    // apart.
    const double pixelsPerUnit = layout_.y[index].Scale() / (axis.IsLinear() ? 1 : kDecibelsPerDecade);
    return LabelStep(step, pixelsPerUnit, layout_.labelBlocks[index].height - 1);
  }

  void DrawYValues(const Side& side) {
    const PlotAxisState& axis = pane_.axes[side.axis];
    LabelSpacing spacing;
    for (const double value : TickValues(axis, YLabelStep(side.axis))) {
      const std::string text = TickLabel(axis, value);
      const double shown = ParseSiNumber(text);
      // Labels are in decibels, but the mapping takes magnitudes.
      const int y = layout_.y[side.axis].ToScreen(axis.scale == AxisScale::kDecibel ? DbToMagnitude(shown) : shown);
      if (y < plot_.top || y > plot_.bottom || !spacing.Admit(y, tickLength_ - 1)) continue;
      DrawYTick(side, y, true);
      DrawYLabel(side, y, text);
    }
  }

  void DrawYDecades(const Side& side) {
    const PlotAxisState& axis = pane_.axes[side.axis];
    LabelSpacing spacing;
    ForEachLogTick(axis, [&](double value, bool isDecade) {
      const int y = layout_.y[side.axis].ToScreen(value);
      DrawYTick(side, y, isDecade);
      if (isDecade && spacing.Admit(y, tickLength_ - 1)) DrawYLabel(side, y, DecadeLabel(axis, value, false));
    });
  }

  Canvas& canvas_;
  const CPlotPane& pane_;
  const PaneLayout& layout_;
  const PixelRect& plot_;
  const PlotStyle& style_;
  Pen axisPen_;
  int tickLength_;
};

}  // namespace

void DrawAxes(Canvas& canvas, const CPlotPane& pane, const PlotStyle& style, int tickLength, bool active) {
  AxesPainter(canvas, pane, style, tickLength, active).Draw();
}

void DrawTraceLabel(Canvas& canvas, PixelPoint topCentre, std::string_view text) {
  // The runs index the visible text, so the dash is replaced before they are found; replacing it
  // later could shift them.
  const OverbarText label = StripOverbarMarks(ReplaceAll(text, "–", "-"));
  canvas.DrawText(topCentre, label.visible, {TextAlignX::kCentre});
  const int left = topCentre.x - canvas.MeasureText(label.visible).width / 2;
  // With 8 pixels a character, four characters centred on 100 start at 84, and a run of three from
  // the second one is barred from 92 to 115.
  const auto xAt = [&](std::size_t end) { return left + canvas.MeasureText(label.visible.substr(0, end)).width; };
  canvas.SetPen({canvas.GetTextColor()});
  for (const OverbarText::Run& bar : label.overbars) {
    canvas.DrawLine({xAt(bar.start), topCentre.y + 1}, {xAt(bar.start + bar.length) - 1, topCentre.y + 1});
  }
}

}  // namespace orvane
