/*
 * Draws the window or a printed page in two phases. OnDraw lays out the panes and starts the
 * renderer, and OnDrawSlice then draws a short piece at a time until nothing is left. The time
 * spent on a full redraw is summed over both in redrawSeconds_ and reported to the live display.
 */
#include <algorithm>

#include "foundation/clock.h"
#include "foundation/format.h"
#include "viewer/cursor_readout.h"
#include "viewer/raw_view.h"

namespace orvane {
namespace {

constexpr int kScreenMargin = 2;
// Seconds given to the renderer for one slice.
constexpr double kSliceSeconds = 0.015;
constexpr double kTitlePoints = 12;
constexpr int kGapAboveTitle = 10;

}  // namespace

void CRawView::OnDraw(Canvas& canvas) {
  const double start = ElapsedSeconds();
  PixelRect area = canvas.Bounds();
  if (canvas.IsScreen()) canvas.FillRect(area, WaveColor(kBackgroundColour));
  if (GetPointer() == Pointer::kCrosshair || GetPointer() == Pointer::kCrosshairLight) SetPointer(DefaultPointer());
  // While values are read the panes must be left alone, so only the background is painted.
  if (document_.IsLoading()) return;
  if (canvas.IsPrinting()) return BeginPage(canvas);
  area.bottom -= kScreenMargin;
  renderer_.Begin(canvas, area, kScreenMargin, live_.IsFollowing());
  // The panes have their places now, and the cursors follow them; one that was moved into sight reads anew.
  if (pointer_.RecomputeCursors()) pointer_.UpdateReadout();
  pointer_.ShowHintAfterDrawing();
  redrawSeconds_ = ElapsedSeconds() - start;
}

// A page has the path of the file under the plots, and above it what the cursors read.
void CRawView::BeginPage(Canvas& page) {
  const Font titleFont{.face = "Arial", .size = page.PointsToPixels(kTitlePoints), .bold = true};
  const int titleHeight = MeasureFont(titleFont).Height();
  std::array<std::string, 3> readout = PrintedReadout(stack_);
  const int readoutLines =
      static_cast<int>(std::ranges::count_if(readout, [](const auto& line) { return !line.empty(); }));
  PixelRect area = page.Bounds();
  // Room for the title, the gap and the readout. With a title height of 20 and two readout lines,
  // 20 + 10 + 40 = 70 pixels are taken. The lines start 10 and 30 below the plots, and the title
  // fills the last 20.
  area.bottom -= titleHeight + kGapAboveTitle + readoutLines * titleHeight;
  renderer_.Begin(page, area, titleHeight / 2, live_.IsFollowing());
  for (int line = 0; line < readoutLines; ++line) {
    page.SetFont({.face = "Arial", .size = page.PointsToPixels(kTitlePoints)});
    page.SetTextColor(PlotStyle(page).AxisPen(true).color);
    page.DrawText({renderer_.Layout().plots.left, area.bottom + kGapAboveTitle + line * titleHeight}, readout[line],
                  {TextAlignX::kLeft, TextAlignY::kTop});
  }

  page.SetFont(titleFont);
  page.SetTextColor(PlotStyle(page).AxisPen(true).color);
  page.DrawText({renderer_.Layout().plots.Centre().x, page.Bounds().bottom}, Format(" ---  %s  --- ", document_.Path()),
                {TextAlignX::kCentre, TextAlignY::kBottom});
}

bool CRawView::OnDrawSlice(Canvas& canvas) {
  const double start = ElapsedSeconds();
  // Asked before the slice is drawn, so that the last slice is still counted as part of its
  // redraw.
  const bool isFullRedraw = renderer_.IsFullRedraw();
  const bool more = renderer_.DrawSlice(canvas, kSliceSeconds);
  // Cursors go on the page after the last slice, and so lie over the finished traces.
  if (!more && canvas.IsPrinting()) pointer_.PrintCursors(canvas);
  // The sum grows with each slice: 0.004 s in OnDraw and two slices of 0.015 s report 0.019 and
  // then 0.034.
  if (isFullRedraw && canvas.IsScreen()) live_.NoteRedraw(redrawSeconds_ += ElapsedSeconds() - start);
  return more;
}

}  // namespace orvane
