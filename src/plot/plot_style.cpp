/*
 * Turns the settings into the font, pens and colours for one surface. A PlotStyle fixes its font
 * and line widths when it is made, but its methods look up colours in the live settings at each
 * call. Screen, paper and monochrome surfaces part ways in the pens: paper gets wider lines, and
 * monochrome replaces the colours with black and grey.
 */
#include "plot/plot_style.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/omega.h"
#include "plot/pane_settings.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// The font setting is an index into this list, so the order must not change.
constexpr std::array<const char*, kWaveformFontCount> kFontFaces = {
    "System", "Arial", "Arial Narrow", "Courier New", "Tahoma", "Times New Roman", "Verdana"};
constexpr Color kGrey{128, 128, 128};

// A line of one dot is too faint on paper.
constexpr int kPrintedLineWidth = 2;

// Green counts in full, red and blue a quarter each: pure green gives 255 and is light, full red
// with full blue gives 127 and is dark.
bool IsDark(Color color) { return color.green + (color.red + color.blue) / 4 < 128; }

Font PlotFont(int dpi) {
  // The size is set in points, 72 to the inch: 12 points at 96 dpi make 16 pixels.
  const Settings& settings = LiveSettings();
  return {.face = kFontFaces[std::clamp(settings.waveformViewerFont, 0, kWaveformFontCount - 1)],
          .size = static_cast<int>(std::lround(settings.waveformViewerFontSize * dpi / 72.0)),
          .bold = settings.waveformViewerBoldFont};
}

}  // namespace

bool IsDarkColor(Color color) { return !LiveSettings().useXorCursor && IsDark(color); }

Color WaveColor(int index) {
  return Color::FromValue(LiveSettings().waveColors[std::clamp(index, 0, kWaveColourCount - 1)]);
}

double ContrastRatio(Color a, Color b) {
  const auto luminance = [](Color color) {
    const auto linear = [](std::uint8_t byte) {
      const double c = byte / 255.0;
      // The sRGB curve is a straight line near black and a power above it: byte 10 (0.039) falls
      // on the line, byte 11 (0.043) on the power.
      return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
  };
  const double first = luminance(a);
  const double second = luminance(b);
  // Taking the larger on top makes the order of the colours irrelevant. White on black gives 1.05
  // / 0.05 = 21.
  return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

Color CursorLineColor() {
  const Color background = WaveColor(kBackgroundColour);
  const Color white{255, 255, 255};
  return ContrastRatio(background, white) >= ContrastRatio(background, kBlack) ? white : kBlack;
}

PlotStyle::PlotStyle() : font_(PlotFont(Canvas::kScreenDpi)), dataWidth_(LiveSettings().dataPenWidth) {}

// The widths build on members initialised before them, so the order of declaration in the class
// matters. A pen width of 2 is printed as 4.
PlotStyle::PlotStyle(const Canvas& canvas)
    : font_(PlotFont(canvas.Dpi())),
      onScreen_(canvas.IsScreen()),
      printing_(canvas.IsPrinting()),
      monochrome_(canvas.IsMonochrome()),
      thinWidth_(printing_ ? kPrintedLineWidth : 1),
      dataWidth_(thinWidth_ * LiveSettings().dataPenWidth) {}

PixelSize PlotStyle::Measure(std::string_view text) const { return MeasureText(font_, WithOmega(text)); }

Color PlotStyle::TraceColor(int index) const { return monochrome_ ? kBlack : WaveColor(index); }

Pen PlotStyle::AxisPen(bool activePane) const {
  if (onScreen_) {
    return {activePane ? WaveColor(kAxisColour) : Color::FromValue(LiveSettings().inactiveAxisColor), dataWidth_};
  }
  // Paper is white, so the colour of the background serves as ink, unless it is light itself.
  const Color background = WaveColor(kBackgroundColour);
  return {monochrome_ || !IsDark(background) ? kBlack : background, dataWidth_};
}

Pen PlotStyle::GridPen() const {
  return ThinPen(monochrome_ ? kGrey : Color::FromValue(LiveSettings().gridColor), PenStyle::kDot);
}

// Thin lines on screen get 0. In print, a half height of 12 gives 3, or 6 with thick lines; a half
// height of 4 would give 1 and is raised to 2.
int PlotStyle::MarkerRadius(int labelHalfHeight) const {
  const bool thick = dataWidth_ > thinWidth_;
  if (!printing_ && !thick) return 0;
  return std::max(2, labelHalfHeight / 4) * (thick ? 2 : 1);
}

}  // namespace orvane
