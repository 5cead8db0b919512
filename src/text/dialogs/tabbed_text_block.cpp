/*
 * Lays out lines of tab-separated text as a table, to be measured, drawn or copied. LayOut()
 * places the columns of one line, and both GetExtent() and Draw() go through it, so they agree as
 * long as they are given the same font. SetLines() replaces the whole content.
 */
#include "text/dialogs/tabbed_text_block.h"

#include <algorithm>
#include <cmath>

#include "foundation/text.h"
#include "foundation/tokens.h"
#include "platform/clipboard.h"

namespace orvane {
namespace {

constexpr int kDefaultTabDistance = 8;  // In characters, beyond the last stop.
constexpr double kLineWidthMargin = 1.1;
constexpr int kRowsAboveLines = 2;

}  // namespace

TabbedTextBlock::TabbedTextBlock(Kind kind) {
  // A plain block has no stops of its own, so its columns fall on every eighth character by the
  // default in LayOut().
  if (kind != Kind::kPlain) tabStops_ = {8, 26, 40};
}

void TabbedTextBlock::SetLines(std::string title, const std::vector<std::string>& lines) {
  title_ = std::move(title);
  lines_.clear();
  for (std::string_view line : lines) lines_.emplace_back(NextLine(line));
}

// Each field starts at the first stop beyond the end of the one before. With stops 8, 26, 40 and a
// "Z" of 10, text ending at 75 is followed by a field at 80, but text ending at 80 by one at 260.
// Past 40 the stops are 48, 56 and so on. The fields hold views, so `line` must outlive them.
std::vector<TabbedTextBlock::Field> TabbedTextBlock::LayOut(std::string_view line, const Font& font) const {
  const double unit = std::max(TextAdvance(font, "Z"), 1.0);
  std::vector<Field> fields;
  double left = 0;
  for (const std::string_view text : Split(line, '\t')) {
    const double right = left + TextAdvance(font, text);
    fields.push_back({text, left, right});
    // The small addition keeps a rounding error from putting text that ends on a column into the
    // one before.
    const int column = static_cast<int>(right / unit + 1e-9);
    const auto stop = std::ranges::upper_bound(tabStops_, column);
    left = unit * (stop != tabStops_.end() ? *stop : (column / kDefaultTabDistance + 1) * kDefaultTabDistance);
  }
  return fields;
}

PixelSize TabbedTextBlock::GetExtent(const Font& font) const {
  const PixelSize letter = MeasureText(font, "Z");
  int width = std::max(letter.width, MeasureText(font, title_).width);
  for (const std::string& line : lines_) {
    // Empty lines are skipped because back() needs a field. The margin applies to the lines but
    // not to the title.
    if (!line.empty()) width = std::max(width, static_cast<int>(LayOut(line, font).back().right * kLineWidthMargin));
  }
  // Two rows are counted above the lines and one more for a title: five titled lines take eight
  // rows.
  return {width, letter.height * (kRowsAboveLines + GetLineCount() + (title_.empty() ? 0 : 1))};
}

void TabbedTextBlock::Draw(Canvas& canvas, PixelPoint topLeft) const {
  const Font& font = canvas.GetFont();
  const int rowHeight = MeasureText(font, "Z").height;
  canvas.DrawText({topLeft.x + GetExtent(font).width / 2, topLeft.y + rowHeight}, title_, {.x = TextAlignX::kCentre});
  int y = topLeft.y + kRowsAboveLines * rowHeight;
  for (const std::string& line : lines_) {
    for (const Field& field : LayOut(line, font)) canvas.DrawText({topLeft.x + field.left, y}, field.text);
    y += rowHeight;
  }
}

void TabbedTextBlock::CopyToClipboard() const {
  // Each line brings its own line end in front, so an empty row separates title and lines. The
  // tabs are kept.
  std::string text = title_.empty() ? "" : title_ + "\r\n";
  for (const std::string& line : lines_) text.append("\r\n").append(line);
  SetClipboardText(text);
}

}  // namespace orvane
