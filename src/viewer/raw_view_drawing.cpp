#include "foundation/clock.h"
#include "foundation/format.h"
#include "viewer/raw_view.h"

namespace orvane {
namespace {

constexpr int kScreenMargin = 2;
constexpr double kSliceSeconds = 0.015;
constexpr double kTitlePoints = 12;
constexpr int kGapAboveTitle = 10;

}  // namespace

void CRawView::OnDraw(Canvas& canvas) {
  const double start = ElapsedSeconds();
  PixelRect area = canvas.Bounds();
  if (canvas.IsScreen()) canvas.FillRect(area, WaveColor(kBackgroundColour));
  if (GetPointer() == Pointer::kCrosshair || GetPointer() == Pointer::kCrosshairLight) SetPointer(DefaultPointer());
  if (document_.IsLoading()) return;
  if (canvas.IsPrinting()) return BeginPage(canvas);
  area.bottom -= kScreenMargin;
  renderer_.Begin(canvas, area, kScreenMargin, live_.IsFollowing());
  // The panes have their places now, and the cursors follow them.
  pointer_.RecomputeCursors();
  redrawSeconds_ = ElapsedSeconds() - start;
}

// A page has the path of the file under the plots.
void CRawView::BeginPage(Canvas& page) {
  const Font titleFont{.face = "Arial", .size = page.PointsToPixels(kTitlePoints), .bold = true};
  const int titleHeight = MeasureFont(titleFont).Height();
  PixelRect area = page.Bounds();
  area.bottom -= titleHeight + kGapAboveTitle;
  renderer_.Begin(page, area, titleHeight / 2, live_.IsFollowing());

  page.SetFont(titleFont);
  page.SetTextColor(PlotStyle(page).AxisPen(true).color);
  page.DrawText({renderer_.Layout().plots.Centre().x, page.Bounds().bottom}, Format(" ---  %s  --- ", document_.Path()),
                {TextAlignX::kCentre, TextAlignY::kBottom});
}

bool CRawView::OnDrawSlice(Canvas& canvas) {
  const double start = ElapsedSeconds();
  const bool isFullRedraw = renderer_.IsFullRedraw();
  const bool more = renderer_.DrawSlice(canvas, kSliceSeconds);
  if (isFullRedraw && canvas.IsScreen()) live_.NoteRedraw(redrawSeconds_ += ElapsedSeconds() - start);
  return more;
}

}  // namespace orvane
