/*
 * Maps the shapes of a sheet to a canvas and gathers their strokes by pen, so that many go out in
 * one call. UseInk selects the batch for a pen, the line functions add segments to it, and Flush
 * draws the batches in the order in which their pens first came up. Fills go through GetCanvas,
 * which flushes first, so they cover earlier strokes. Texts and dashed arcs go to the canvas at
 * once, ahead of strokes that are still waiting.
 */
#include "schematic/drawing/sheet_painter.h"

#include <algorithm>
#include <cmath>

#include "foundation/overbar.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kBusWidth = 3;
constexpr int kMonochromeBusWidth = 5;  // Times the width of a wire: colour no longer helps to tell them apart.
constexpr int kPrinterDotsPerPixel = 2;
constexpr double kLeastReadableHeight = 6;     // Physical pixels.
constexpr double kLeastSmoothedScale = 0.25;  // Below this, the strokes of a symbol are a few pixels long.

int PenWidthOf(Stroke stroke, bool monochrome) {
  const int wireWidth = LiveSettings().penWidth;
  // With wires 2 wide, a bus is 4 wide in colour and 10 in monochrome.
  if (stroke == Stroke::kBus) return monochrome ? kMonochromeBusWidth * wireWidth : kBusWidth + wireWidth - 1;
  return stroke == Stroke::kThin ? 1 : wireWidth;
}

PenStyle PenStyleOf(ShapeStyle style) {
  // The cast needs both enums to number their styles alike. A value outside the range, which a
  // cast from a number can produce, is drawn solid.
  const bool isKnown = style >= ShapeStyle::kSolid && style <= ShapeStyle::kDashDotDot;
  return isKnown ? static_cast<PenStyle>(style) : PenStyle::kSolid;
}

// The part of a text's width that lies before its anchor, and the part of its height that lies above it.
CanvasPoint AnchorShare(Justification justification) {
  using enum Justification;
  // The shares apply along and across the text before it is turned, which is why the vertical
  // cases can join the horizontal ones.
  switch (justification) {
    case kRight:
    case kVRight: return {1.0, 0.5};
    case kTop:
    case kVTop: return {0.5, 0.0};
    case kNone:
    case kBottom:
    case kVBottom: return {0.5, 1.0};
    case kLeftBottom: return {0.0, 1.0};
    case kCenter:
    case kVCenter: return {0.5, 0.5};
    default: return {0.0, 0.5};
  }
}

}  // namespace

SheetPainter::SheetPainter(Canvas& canvas, const SheetMapping& mapping)
    : canvas_(canvas),
      mapping_(mapping),
      visible_(mapping.ToSheet(canvas.Bounds().Inflated(kMonochromeBusWidth)).Grown(1)),
      pixelRatio_(canvas.PixelRatio()),
      pixelSize_(1 / pixelRatio_),
      monochrome_(canvas.IsMonochrome()) {
  // Lines and texts look up the pen in `batches_[batch_]`, so one batch must exist before anything
  // is drawn.
  UseInk(SchematicColor::kComponentBody);
}

Canvas& SheetPainter::GetCanvas() {
  // Whatever the caller draws directly must land on top of the strokes that came before it.
  Flush();
  return canvas_;
}

// Bounds hold estimates of texts, which a wide font can exceed.
bool SheetPainter::MayShow(const SheetBox& bounds) const {
  // A box of 100 by 20 is grown by 50, half its longer side.
  return !bounds.IsEmpty() && visible_.Intersects(bounds.Grown(std::max(bounds.Width(), bounds.Height()) / 2));
}

bool SheetPainter::IsSmallerThan(double units, double pixels) const {
  // Off the screen nothing counts as too small, so printed sheets keep their detail.
  return canvas_.IsScreen() && units * mapping_.scale * pixelRatio_ < pixels;
}

Color SheetPainter::ColorOf(SchematicColor role) const {
  // Areas keep their own colour in a highlighted element, so that its strokes and texts stand out
  // against them. In monochrome the highlight does not show at all.
  const bool isArea = role == SchematicColor::kBackground || role == SchematicColor::kComponentFill;
  if (monochrome_) return isArea ? kWhite : kBlack;
  return SchematicColorOf(highlighted_ && !isArea ? SchematicColor::kHighlight : role);
}

void SheetPainter::UseInk(SchematicColor role, Stroke stroke, ShapeStyle style) {
  // A dashed or dotted line is thin, whatever stroke was asked for.
  const int width = PenWidthOf(style == ShapeStyle::kSolid ? stroke : Stroke::kThin, monochrome_);
  const Pen pen{ColorOf(role), canvas_.IsPrinting() ? width * kPrinterDotsPerPixel : width, PenStyleOf(style)};
  // When no pen is equal, the result is the size of the vector, which is the index of the batch
  // added next. An index stays valid when the vector grows, where a pointer would not.
  batch_ = std::ranges::find(batches_, pen, &Batch::pen) - batches_.begin();
  if (batch_ == batches_.size()) batches_.push_back({pen, {}});
}

void SheetPainter::Flush() {
  if (std::ranges::all_of(batches_, [](const Batch& batch) { return batch.ends.empty(); })) return;
  canvas_.SetSmooth(!canvas_.IsScreen() || mapping_.scale * pixelRatio_ >= kLeastSmoothedScale);
  for (Batch& batch : batches_) {
    if (batch.ends.empty()) continue;
    canvas_.SetPen(batch.pen);
    canvas_.DrawSegments(batch.ends);
    // Only the strokes go. The batches remain, so batch_ still stands for the current pen after a
    // flush.
    batch.ends.clear();
  }
  // Fills and texts that are drawn directly rely on smoothing being on again.
  canvas_.SetSmooth(true);
}

// On whole physical pixels, where horizontal and vertical lines are sharp.
CanvasPoint SheetPainter::Map(double x, double y) const {
  // Adding and taking away this number rounds to a whole one, several times faster than std::round.
  constexpr double kRounder = 0x1.8p52;
  // At a pixel ratio of 2, 10.3 becomes 20.6, rounds to 21 and returns as 10.5. The order of the
  // operations matters: a compiler option that lets floating-point terms be rearranged would
  // cancel the rounding.
  const auto snap = [this](double value) { return (value * pixelRatio_ + kRounder - kRounder) * pixelSize_; };
  const CanvasPoint exact = mapping_.ToCanvas(x, y);
  return {snap(exact.x), snap(exact.y)};
}

void SheetPainter::AddSegment(CanvasPoint from, CanvasPoint to) {
  std::vector<CanvasPoint>& ends = batches_[batch_].ends;
  // From far away, most of a symbol's strokes only repeat the pixel that the one before ended on.
  if (from == to && !ends.empty() && ends.back() == to) return;
  // Each pair of entries is one segment, so a shared corner is stored twice.
  ends.push_back(from);
  ends.push_back(to);
}

void SheetPainter::DrawLine(SheetPoint from, SheetPoint to) { AddSegment(Map(from), Map(to)); }

void SheetPainter::DrawPolyline(std::span<const SheetPoint> points) {
  for (std::size_t i = 1; i < points.size(); ++i) DrawLine(points[i - 1], points[i]);
}

void SheetPainter::DrawRect(const SheetBox& box) {
  const auto [left, top, right, bottom] = box;
  const SheetPoint corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  DrawPolyline(corners);
}

void SheetPainter::DrawAsStroke(const SheetBox& box) {
  const SheetPoint centre = box.Centre();
  if (box.Height() > box.Width()) {
    DrawLine({centre.x, box.top}, {centre.x, box.bottom});
  } else {
    DrawLine({box.left, centre.y}, {box.right, centre.y});
  }
}

void SheetPainter::DrawEllipse(const SheetBox& box) {
  const SheetPoint corner{box.left, box.top};
  // An arc that starts and ends at the same point stands for the whole ellipse.
  DrawArc({corner, {box.right, box.bottom}, corner, corner});
}

void SheetPainter::DrawArc(const SchArc& arc) {
  // So many chords stay within a fraction of a pixel of the curve.
  const SheetBox box = SheetBox::Spanning(arc.p1, arc.p2);
  const double diameter = std::max(box.Width(), box.Height()) * mapping_.scale * pixelRatio_;
  // A circle 100 pixels across gets 40 chords. The upper limit is reached at 32400 pixels.
  const int chords = static_cast<int>(std::clamp(4 * std::sqrt(diameter), 4.0, 720.0));

  std::vector<CanvasPoint> points;
  // Left unsnapped, since moving each point to a whole pixel would make the curve uneven.
  for (const ArcPoint& point : SampleArc(arc, chords)) points.push_back(mapping_.ToCanvas(point.x, point.y));
  const Pen& pen = batches_[batch_].pen;
  if (pen.style == PenStyle::kSolid) {
    for (std::size_t i = 1; i < points.size(); ++i) AddSegment(points[i - 1], points[i]);
  } else {
    canvas_.SetPen(pen);  // The dashes must run on from chord to chord.
    canvas_.DrawPolyline(points);
  }
}

void SheetPainter::FillBackground() { GetCanvas().FillRect(canvas_.Bounds(), ColorOf(SchematicColor::kBackground)); }

void SheetPainter::FillRect(const SheetBox& box, Color color) {
  const auto pixel = [](CanvasPoint point) { return PixelPoint{RoundToInt(point.x), RoundToInt(point.y)}; };
  // Going through Map first puts the edges of the fill where DrawRect puts the outline of the same
  // box.
  GetCanvas().FillRect(PixelRect::Spanning(pixel(Map(box.left, box.top)), pixel(Map(box.right, box.bottom))), color);
}

void SheetPainter::FillEllipse(const SheetBox& box, Color color) {
  GetCanvas().FillEllipse(mapping_.ToCanvas(box.left, box.top), mapping_.ToCanvas(box.right, box.bottom), color);
}

void SheetPainter::FillPolygon(std::span<const SheetPoint> points, Color color) {
  std::vector<CanvasPoint> corners;
  for (const SheetPoint point : points) corners.push_back(mapping_.ToCanvas(point.x, point.y));
  GetCanvas().FillPolygon(corners, color);
}

void SheetPainter::FillDot(SheetPoint centre, int halfSide, Color color) {
  // The dot never vanishes: a radius of 1 still fills three by three, as the middle is added to
  // both sides.
  const int radius = std::max(RoundToInt(halfSide * mapping_.scale), canvas_.IsPrinting() ? 4 : 1);
  const auto [x, y] = mapping_.ToPixel(centre);
  GetCanvas().FillRect({x - radius, y - radius, x + radius + 1, y + radius + 1}, color);
}

const Font& SheetPainter::FontOfSize(int sizeIndex) {
  // Each font is made at its first use and kept, which holds only while the scale of the mapping
  // stays the same.
  std::optional<Font>& font = fonts_[std::clamp(sizeIndex, 0, kLargestTextSize)];
  if (!font) font = CreateZoomedFont(SchematicTextHeight(sizeIndex) * mapping_.scale);
  return *font;
}

void SheetPainter::DrawSchText(SheetPoint anchor, std::string_view text, Justification justification, int sizeIndex) {
  if (text.empty()) return;
  if (IsSmallerThan(SchematicTextHeight(sizeIndex), kLeastReadableHeight)) {
    // Text too small to read becomes a line through its estimated box, without measuring any font.
    return DrawAsStroke(EstimateTextBox(text, anchor, justification, sizeIndex));
  }
  const double height = SchematicTextHeight(sizeIndex) * mapping_.scale;
  const Font& font = FontOfSize(sizeIndex);
  const OverbarText marked = StripOverbarMarks(text);
  const CanvasPoint share = AnchorShare(justification);
  // Text that begins at its anchor needs no measuring.
  const double start = share.x == 0 ? 0 : -share.x * TextAdvance(font, marked.visible);
  const double top = -share.y * height;
  const CanvasPoint origin = Map(anchor);
  // Takes a place in the text's own directions, along the line and down from its top. For vertical
  // text, along runs up the canvas and down runs to the right.
  const auto at = [&](double along, double down) -> CanvasPoint {
    const double x = std::round(start + along);
    const double y = std::round(top + down);
    return IsVertical(justification) ? CanvasPoint{origin.x + y, origin.y - x}
                                     : CanvasPoint{origin.x + x, origin.y + y};
  };

  canvas_.SetFont(font);
  // Texts take the colour of the current pen, so UseInk must come before them too.
  canvas_.SetTextColor(batches_[batch_].pen.color);
  canvas_.DrawText(at(0, 0), marked.visible, {.angle = IsVertical(justification) ? 90 : 0});

  // The division is whole: a height of 30 gives two rows, or three in bold. The rows stack
  // upwards, away from the letters.
  const int barRows = 1 + static_cast<int>(height) / (font.bold ? 13 : 26);
  for (const OverbarText::Run& run : marked.overbars) {
    // Both ends are measured from the beginning of the text, so that the bar lines up with the
    // letters as drawn.
    const double from = TextAdvance(font, marked.visible.substr(0, run.start));
    const double to = TextAdvance(font, marked.visible.substr(0, run.start + run.length));
    for (int row = 0; row < barRows; ++row) AddSegment(at(from, -row), at(to, -row));
  }
}

}  // namespace orvane
