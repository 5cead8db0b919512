// The font, pens and colours with which plots are drawn on one kind of surface, as the settings have them.
#pragma once

#include <string_view>

#include "platform/canvas.h"

namespace orvane {

// Whether a light pointer shows better on it than a dark one.
bool IsDarkColor(Color color);
Color WaveColor(int index);
// The ratio of the lighter colour's relative luminance to the darker one's, each plus 0.05: 1 to 21.
double ContrastRatio(Color a, Color b);
// White or black, whichever stands out more on the plot's background: the cursors' lines.
Color CursorLineColor();

class PlotStyle {
 public:
  // For the screen.
  PlotStyle();
  explicit PlotStyle(const Canvas& canvas);

  const Font& GetFont() const { return font_; }
  // With "ohm" as the omega that is drawn in its place.
  PixelSize Measure(std::string_view text) const;

  Color TraceColor(int index) const;
  Pen TracePen(int index) const { return {TraceColor(index), dataWidth_}; }
  // For phase, group delay and imaginary part.
  Pen DottedTracePen(int index) const { return ThinPen(TraceColor(index), PenStyle::kDot); }
  Pen ThinPen(Color color, PenStyle style) const { return {color, thinWidth_, style}; }
  // Also the colour of the axes' labels.
  Pen AxisPen(bool activePane) const;
  Pen GridPen() const;
  // Of the mark on a data point; 0 for a small square.
  int MarkerRadius(int labelHalfHeight) const;

 private:
  Font font_;
  bool onScreen_ = true;
  bool printing_ = false;
  bool monochrome_ = false;
  int thinWidth_ = 1;
  int dataWidth_ = 1;
};

}  // namespace orvane
