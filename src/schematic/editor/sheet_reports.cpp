/*
 * Keeps the reports below a sheet and works out where each one goes. Show stores a builder and
 * Refresh runs it to fill the report's lines, so Refresh has to follow Show and each change of the
 * sheet. Extend and Draw both take their places from ForEachPlace, so the room set aside matches
 * what is painted.
 */
#include "schematic/editor/sheet_reports.h"

namespace orvane {

void SheetReports::Show(Kind kind, std::string title, Builder build) {
  shown_.insert_or_assign(kind, Report{std::move(title), std::move(build), TabbedTextBlock(kind)});
}

void SheetReports::Refresh(const SchematicSheet& sheet) {
  for (auto& [kind, report] : shown_) report.block.SetLines(report.title, report.build(sheet));
}

// Centred under the sheet, one below the other.
void SheetReports::ForEachPlace(const SheetBox& sheetBounds,
                                const std::function<void(const TabbedTextBlock&, const SheetBox&)>& visit) const {
  int top = sheetBounds.bottom;
  for (const auto& [kind, report] : shown_) {
    if (report.block.GetLineCount() == 0) continue;
    const PixelSize size = report.block.GetExtent(CreateZoomedFont(SchematicTextHeight(kNormalTextSize)));
    const int left = sheetBounds.Centre().x - size.width / 2;
    visit(report.block, {left, top, left + size.width, top + size.height});
    // Under a sheet that ends at 300, reports 40 and 60 high start at 300 and 340.
    top += size.height;
  }
}

SheetBox SheetReports::Extend(const SheetBox& sheetBounds) const {
  SheetBox box = sheetBounds;
  // Fonts come in whole sizes, so a report may be drawn a little larger than it is measured.
  ForEachPlace(sheetBounds,
               [&](const TabbedTextBlock&, const SheetBox& place) { box.Extend(place.Grown(place.Width() / 20)); });
  return box;
}

void SheetReports::Draw(SheetPainter& painter, const SheetBox& sheetBounds) const {
  ForEachPlace(sheetBounds, [&](const TabbedTextBlock& block, const SheetBox& place) {
    Canvas& canvas = painter.GetCanvas();
    canvas.SetFont(CreateZoomedFont(SchematicTextHeight(kNormalTextSize) * painter.Mapping().scale));
    canvas.SetTextColor(painter.ColorOf(SchematicColor::kCommentText));
    const PixelPoint topCentre = painter.Mapping().ToPixel({place.Centre().x, place.top});
    // Measured again in the scaled font, whose whole sizes make the width differ from that of the
    // scaled place; this keeps the text centred.
    block.Draw(canvas, {topCentre.x - block.GetExtent(canvas.GetFont()).width / 2, topCentre.y});
  });
}

}  // namespace orvane
