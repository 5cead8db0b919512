/*
 * Measures the labels of the panes and divides an area among them, with pane 0 at the bottom.
 * StackArranger first fixes the left and right sides that the plots share, then subtracts legends,
 * tick labels and titles from the height and splits the rest evenly, with compact legends if the
 * plots would get too low. The results go into the layout of each pane. The hit tests at the end
 * read those layouts, so LayOutPanes has to run before them.
 */
#include "plot/stack_layout.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "plot/axis_limits.h"

namespace orvane {
namespace {

constexpr int kGapAboveLegend = 3;
constexpr int kLeastPlotHeight = 5;

// Width and height grow separately: 30 x 10 and 20 x 12 give 30 x 12, which may be the size of
// neither label.
void Enclose(PixelSize& block, PixelSize size) {
  block = {std::max(block.width, size.width), std::max(block.height, size.height)};
}

PixelSize MeasureTickLabels(const PlotAxisState& axis, const PlotStyle& style, bool horizontal) {
  PixelSize block;
  if (axis.HasDecadeTicks()) {
    for (const double value : DecadeValues(axis)) Enclose(block, style.Measure(DecadeLabel(axis, value, horizontal)));
  } else {
    for (const double value : TickValues(axis, axis.tick)) Enclose(block, style.Measure(TickLabel(axis, value)));
  }
  return block;
}

void MeasureLabels(CPlotPane& pane, const PlotStyle& style) {
  PaneLayout& layout = pane.layout = {};
  layout.traceLabel = style.Measure("XYZ");
  // The sample text gives the legend a least height. Its width counts only in a pane without
  // traces; otherwise the names decide.
  if (!pane.traces.empty()) layout.traceLabel.width = 0;
  for (const PlotTrace& trace : pane.traces) Enclose(layout.traceLabel, MeasureText(style.GetFont(), trace.text));
  layout.xLabelBlock = MeasureTickLabels(pane.xAxis, style, true);
  for (int i = 0; i < pane.axisCount; ++i) {
    if (pane.IsAxisShown(i)) layout.labelBlocks[i] = MeasureTickLabels(pane.axes[i], style, false);
  }
}

// The width of the labels of this axis and of all that stand outside it.
int OuterAxesWidth(const CPlotPane& pane, int axis) {
  // Even axes stand on the left and odd ones on the right, hence the step of two. An outer axis
  // adds its label height to its width as a gap: a width of 30 and an outer block of 25 x 10 make
  // 65.
  int width = pane.layout.labelBlocks[axis].width;
  for (int outer = axis + 2; outer < pane.axisCount; outer += 2) {
    width += pane.layout.labelBlocks[outer].width + pane.layout.labelBlocks[outer].height;
  }
  return width;
}

void LayOutLegend(CPlotPane& pane, int plotWidth, int halfHeight, bool compact) {
  PaneLayout& layout = pane.layout;
  // An empty pane counts as one entry, which keeps a legend row and a valid range for the clamp.
  // With a width of 500, a half height of 6 and names 88 wide there are 500 / 100 = 5 columns, so
  // 7 traces need 2 rows.
  const int entries = std::max(static_cast<int>(pane.traces.size()), 1);
  layout.compactLegend = compact;
  layout.legendColumns = std::clamp(plotWidth / std::max(2 * halfHeight + layout.traceLabel.width, 1), 1, entries);
  const int rows = (entries + layout.legendColumns - 1) / layout.legendColumns;
  layout.legendHeight = compact ? 2 * halfHeight : rows * layout.traceLabel.height;
}

bool ShowsXTitle(const std::vector<CPlotPane>& panes, std::size_t index, bool compact) {
  const std::string& expression = panes[index].xExpression;
  if (!expression.empty() && (index == 0 || compact)) return true;
  // From here on a title appears where the expression differs from that of the pane below, or, for
  // the lowest pane, of the one above. So a lowest pane without an expression shows the name of
  // the abscissa if the pane above it has an expression. A single pane has left by now, which
  // makes index 1 valid.
  if (compact || panes.size() == 1) return false;
  return !EqualsNoCase(expression, panes[index == 0 ? 1 : index - 1].xExpression);
}

class StackArranger {
 public:
  StackArranger(PaneStack& stack, const PlotStyle& style, const PixelRect& area, int margin)
      : panes_(stack.Panes()), area_(area), margin_(margin), xLabel_(style.Measure("W")) {
    for (CPlotPane& pane : panes_) {
      MeasureLabels(pane, style);
      Enclose(xLabel_, pane.layout.xLabelBlock);
    }
    result_.labelHalfHeight = xLabel_.height / 2;
  }

  StackLayout Arrange() {
    // The sides come first because the number of legend columns depends on the width of the plots.
    // The divisions below need at least one pane.
    const bool wideEnough = PlaceSides();
    int spare = SpareHeight(false);
    // If a plot would be lower than one line of labels, the heights are worked out again with
    // compact legends, which also changes which titles are shown.
    if (spare / PaneCount() < 2 * result_.labelHalfHeight) spare = SpareHeight(true);
    PlacePanes(std::max(spare, 0));
    result_.roomForAxes = spare / PaneCount() > margin_ + kLeastPlotHeight;
    result_.roomForTraces = result_.roomForAxes && wideEnough;
    return result_;
  }

 private:
  int PaneCount() const { return static_cast<int>(panes_.size()); }

  // False when the labels leave no room between them.
  bool PlaceSides() {
    int leftLabels = 0;
    int rightLabels = 0;
    int axisCount = 0;
    for (const CPlotPane& pane : panes_) {
      leftLabels = std::max(leftLabels, OuterAxesWidth(pane, 0));
      rightLabels = std::max(rightLabels, OuterAxesWidth(pane, 1));
      axisCount = std::max(axisCount, pane.axisCount);
    }
    const int tick = result_.labelHalfHeight;
    // A label centred on the end of the axis sticks out by half its width, so this much stays free
    // even without vertical axes. A width of 41 gives 21 + 2 = 23.
    const int overhang = (xLabel_.width + 1) / 2 + 2;  // Of the first and the last horizontal label.
    const int left = area_.left + std::max(overhang, axisCount > 0 ? leftLabels + tick + 2 : 0);
    const int right = area_.right - std::max(overhang, rightLabels > 0 ? rightLabels + (3 * tick + 1) / 2 : 0);
    result_.plots = {left, area_.top, std::max(left, right), area_.bottom};
    return right > left;
  }

  int HeightBelowPlot(const PaneLayout& layout) const {
    return (layout.ownXTitle ? xLabel_.height : 0) + (layout.ownXLabels ? xLabel_.height + result_.labelHalfHeight : 0);
  }

  // What the legends, tick labels and titles leave for the plots.
  int SpareHeight(bool compact) {
    int spare = area_.Height();
    for (std::size_t i = 0; i < panes_.size(); ++i) {
      PaneLayout& layout = panes_[i].layout;
      LayOutLegend(panes_[i], result_.plots.Width(), result_.labelHalfHeight, compact);
      layout.ownXLabels = i == 0 || panes_[i].HorizontalAxisDiffers(panes_[i - 1]);
      layout.ownXTitle = ShowsXTitle(panes_, i, compact);
      // HeightBelowPlot reads ownXLabels and ownXTitle, so both must be set before this line. The
      // result may be negative, which Arrange uses to tell that there is no room.
      spare -= layout.legendHeight + HeightBelowPlot(layout);
    }
    return spare;
  }

  void PlacePanes(int spare) {
    int bottom = area_.bottom;
    for (int i = 0; i < PaneCount(); ++i) {
      CPlotPane& pane = panes_[i];
      PaneLayout& layout = pane.layout;
      PixelRect& plot = layout.plot = result_.plots;
      plot.bottom = bottom - HeightBelowPlot(layout);
      // The pixels left over by the division go to the lowest panes: 200 for three panes gives 67,
      // 67 and 66.
      plot.top = plot.bottom - spare / PaneCount() - (i < spare % PaneCount() ? 1 : 0);
      layout.pane = {area_.left, plot.top - layout.legendHeight, area_.right - 2, bottom};
      bottom = layout.pane.top;
      if (i > 0 && !layout.compactLegend) plot.bottom -= kGapAboveLegend;
      plot.top = std::min(plot.top + margin_, plot.bottom);
      // The margin comes out of the plot's own share and joins the legend's height. This has to
      // follow the setting of layout.pane, or the pane would reach that much too high and push up
      // those above it.
      layout.legendHeight += margin_;

      layout.x = AxisMapping(pane.xAxis, plot.left, plot.right);
      for (int axis = 0; axis < pane.axisCount; ++axis) {
        // Bottom comes before top because pixel rows count downwards while values grow upwards.
        layout.y[axis] = AxisMapping(pane.axes[axis], plot.bottom, plot.top);
      }
    }
  }

  std::vector<CPlotPane>& panes_;
  PixelRect area_;
  int margin_;
  PixelSize xLabel_;  // The largest of all panes.
  StackLayout result_;
};

}  // namespace

StackLayout LayOutPanes(PaneStack& stack, const PlotStyle& style, const PixelRect& area, int margin) {
  return StackArranger(stack, style, area, margin).Arrange();
}

std::string DecadeLabel(const PlotAxisState& axis, double value, bool horizontal) {
  return horizontal ? FormatNumber(value, axis.name) : Format("%g", value);
}

const std::string& XAxisTitle(const CPlotPane& pane) {
  return pane.xExpression.empty() ? pane.Data().Raw().Variables().front().name : pane.xExpression;
}

int PaneAt(const PaneStack& stack, PixelPoint point) {
  const auto& panes = stack.Panes();
  const auto found =
      std::ranges::find_if(panes, [&](const CPlotPane& pane) { return pane.layout.pane.Contains(point); });
  return found == panes.end() ? -1 : static_cast<int>(found - panes.begin());
}

int TraceLabelAt(const CPlotPane& pane, PixelPoint point) {
  if (pane.layout.compactLegend) return -1;
  const PlotStyle style;
  for (int i = 0; i < static_cast<int>(pane.traces.size()); ++i) {
    // The legend position is the middle of the name's upper edge, so x is tested to both sides and
    // y downwards. The width is measured anew for each name, as the layout holds just the widest.
    const PixelPoint offset = point - pane.layout.LegendPosition(i);
    if (offset.y < 0 || offset.y >= pane.layout.traceLabel.height) continue;
    if (std::abs(offset.x) < MeasureText(style.GetFont(), pane.traces[i].text).width / 2) return i;
  }
  return -1;
}

bool IsOnXAxisTitle(const CPlotPane& pane, PixelPoint point) {
  const PaneLayout& layout = pane.layout;
  if (!layout.ownXTitle || !layout.IsInXAxisArea(point)) return false;
  const PixelSize size = MeasureText(PlotStyle().GetFont(), XAxisTitle(pane));
  // The title takes up the lowest rows of the pane and is centred on the plot, not on the pane.
  return layout.pane.bottom - point.y <= size.height && std::abs(point.x - layout.plot.Centre().x) <= size.width / 2;
}

}  // namespace orvane
