// The fixture of the plot tests: panes over a sample file, drawn on a canvas that records lines and texts.
#pragma once

#include <gmock/gmock.h>

#include <algorithm>

#include "plot/plot_renderer.h"
#include "settings/settings.h"
#include "support/sample_raw.h"
#include "support/scratch_folder.h"
#include "window_kit/user_input.h"

namespace orvane {

// A canvas that keeps strokes and texts instead of painting them. Clipping is ignored, so vertices
// outside the plot stay visible to the tests.
class RecordingCanvas : public Canvas {
 public:
  struct Line {
    Pen pen;
    std::vector<CanvasPoint> points;
  };
  struct Text {
    std::string text;
    PixelRect box;
  };

  explicit RecordingCanvas(PixelSize size) : Canvas(Surface::kScreen, size) {}

  void SetClip(const PixelRect&) override {}
  void DrawEllipse(CanvasPoint, CanvasPoint) override {}
  void FillRect(const PixelRect&, Color) override { ++filledRects; }
  void FillEllipse(CanvasPoint, CanvasPoint, Color) override {}
  void FillPolygon(std::span<const CanvasPoint>, Color) override {}

  std::vector<Line> lines;
  std::vector<Text> texts;
  int filledRects = 0;

 protected:
  void StrokePolyline(std::span<const CanvasPoint> points) override {
    // The points are copied, since the span is only lent for the call.
    lines.push_back({GetPen(), {points.begin(), points.end()}});
  }
  void DrawTextAtBaseline(CanvasPoint start, std::string_view text, int) override {
    const PixelPoint at{static_cast<int>(start.x), static_cast<int>(start.y)};
    // The height of a text box is an estimate: a font size of 20 gives 15 above the baseline.
    const int capitalHeight = GetFont().size * 3 / 4;
    texts.push_back({std::string(text), {at.x, at.y - capitalHeight, at.x + MeasureText(text).width, at.y}});
  }
};

class PlotTest : public testing::Test {
 protected:
  PlotTest() {
    StartQt();
    // Settings are global, so each test starts from the defaults.
    LiveSettings() = {};
  }

  // Replaces the whole stack, which ends any reference to an earlier pane. A failed ASSERT here
  // leaves only this helper, not the calling test.
  void Plot(const SampleRaw& sample, const std::vector<std::string>& traces) {
    stack = std::make_unique<PaneStack>(CRawData::Open(folder.Write("sample.raw", sample.Bytes())));
    for (const std::string& text : traces) ASSERT_TRUE(Pane().AddTrace(text)) << text;
    Pane().Autorange(XRange::kFit);
  }

  CPlotPane& Pane() const { return stack->ActivePane(); }

  // Leaves the texts of the axes and legends in `texts`, and the lines of the traces and annotations in `curves`.
  void Draw(PixelSize size = {900, 600}) {
    RecordingCanvas canvas(size);
    PlotRenderer renderer(*stack);
    renderer.Begin(canvas, canvas.Bounds(), 2);
    texts = canvas.texts;
    // Begin has drawn the frame and axes, so dropping its lines leaves only those of Finish. The
    // rectangle count isn't reset and covers both passes.
    canvas.lines.clear();
    renderer.Finish(canvas);
    curves = canvas.lines;
    markers = canvas.filledRects;
  }

  std::vector<std::string> TextsEndingIn(std::string_view end) const {
    std::vector<std::string> found;
    for (const auto& text : texts) {
      if (text.text.ends_with(end)) found.push_back(text.text);
    }
    return found;
  }

  // Every vertex lies within a pixel of the function's graph.
  void ExpectOnGraph(const RecordingCanvas::Line& line, int axis, const std::function<double(double)>& function) const {
    const PaneLayout& layout = Pane().layout;
    for (const CanvasPoint point : line.points) {
      const auto yAt = [&](double x) { return layout.y[axis].ToPosition(function(layout.x.ToValue(x))); };
      // Half a pixel to either side is allowed for, because a steep graph can cross many rows
      // within one column. The smallest position is the top, as y grows downwards.
      const auto [top, bottom] = std::minmax({yAt(point.x - 0.5), yAt(point.x), yAt(point.x + 0.5)});
      ASSERT_TRUE(point.y >= top - 1 && point.y <= bottom + 1) << point.x << "," << point.y << " not near " << top;
    }
  }

  void ExpectCurvesWithinPlot() const {
    const PixelRect& plot = Pane().layout.plot;
    for (const auto& line : curves) {
      for (const CanvasPoint p : line.points) {
        ASSERT_TRUE(p.x >= plot.left && p.x <= plot.right && p.y >= plot.top && p.y <= plot.bottom)
            << p.x << "," << p.y;
      }
    }
  }

  // Declared before the stack, so it is destroyed after the stack whose data file it holds.
  ScratchFolder folder;
  std::unique_ptr<PaneStack> stack;
  std::vector<RecordingCanvas::Text> texts;
  std::vector<RecordingCanvas::Line> curves;
  // Counts filled rectangles, the form in which data point markers are drawn.
  int markers = 0;
};

}  // namespace orvane
