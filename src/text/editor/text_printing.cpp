/*
 * Wraps the text's lines to the paper, divides the pieces into pages and draws one page at a time.
 * LayOutPages does the wrapping and paging from the current text and font, and both PageCount and
 * PrintPage call it afresh, so no layout is kept between calls. PrintPage sets up the header and
 * body fonts a second time; they must match those of LayOutPages, or the rows would no longer fit
 * the page.
 */
#include "text/editor/text_view.h"

#include <algorithm>

#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr int kWrapKeeps = 20;  // Characters that a printed piece keeps before it looks for a break.

}  // namespace

bool IsWrapPoint(std::string_view text, size_t position) {
  if (position >= text.size()) return false;
  const char c = text[position];
  if (std::string_view(" \t(),").find(c) != std::string_view::npos) return true;
  if (c != '=') return false;
  // A "=" next to another one is no break: position 1 of "a=b" is a wrap point, positions 1 and 2
  // of "a==b" are not.
  const bool equalsBefore = position > 0 && text[position - 1] == '=';
  const bool equalsAfter = position + 1 < text.size() && text[position + 1] == '=';
  return !equalsBefore && !equalsAfter;
}

std::vector<std::string> WrapForPrinting(std::string_view line, double available,
                                         const std::function<double(std::string_view)>& width) {
  std::string_view rest = TrimRight(line);
  if (width(rest) < available) return {std::string(rest)};
  std::vector<std::string> pieces;
  while (!rest.empty()) {
    std::string piece = pieces.empty() ? "" : "+ ";
    const size_t lead = piece.size();
    size_t taken = 0;
    // Grows the piece until it reaches the width, so it may end one character too long; the next
    // step takes that one off again. The "+ " of later pieces counts towards the width.
    while (taken < rest.size() && (taken == 0 || width(piece) < available)) {
      const size_t length = CharacterLength(rest, taken);
      piece.append(rest.substr(taken, length));
      taken += length;
    }
    // At least one character goes on each piece, however narrow the paper.
    if (width(piece) >= available && taken > CharacterLength(rest, 0)) {
      // Steps back over continuation bytes to the start of the last character, so that a UTF-8
      // character is not split.
      size_t last = taken - 1;
      while (last > 0 && (static_cast<unsigned char>(rest[last]) & 0xC0) == 0x80) --last;
      piece.resize(lead + last);
      taken = last;
    }
    // Searches backwards for a wrap point, and the piece ends before it. The search stops at byte
    // 20 without testing it, hence the test below; if that fails too, the piece keeps its full
    // width.
    if (taken < rest.size() && taken > kWrapKeeps) {
      size_t keep = taken;
      while (keep > kWrapKeeps && !IsWrapPoint(rest, keep)) --keep;
      if (keep > kWrapKeeps || IsWrapPoint(rest, keep)) {
        piece.resize(lead + keep);
        taken = keep;
      }
    }
    pieces.push_back(std::move(piece));
    rest = TrimLeft(rest.substr(taken));
  }
  return pieces;
}

// Printing: the pages are laid out anew for each job, with the text's lines wrapped to the paper.

CSpiceEditView::PrintLayout CSpiceEditView::LayOutPages(Canvas& page) const {
  // The font's size is in screen pixels: it becomes points first, then pixels of the page.
  Font body = font_;
  body.size = page.PointsToPixels(font_.size * 72.0 / Canvas::kScreenDpi);
  const double printerSpace = TextAdvance(body, " ");
  const auto width = [&](std::string_view text) {
    double x = 0;
    for (size_t i = 0; i < text.size();) {
      const size_t length = CharacterLength(text, i);
      x = text[i] == '\t' ? NextTabStop(x, printerSpace) : x + TextAdvance(body, text.substr(i, length));
      i += length;
    }
    return x;
  };
  PrintLayout layout;
  const double available = std::max(page.Bounds().Width(), 1);
  for (int i = 0; i < Lines().GetLineCount(); ++i) {
    for (std::string& piece : WrapForPrinting(Lines().GetLine(i), available, width))
      layout.lines.push_back(std::move(piece));
  }
  // The text usually ends in an empty line, which could otherwise take up a page of its own.
  if (!layout.lines.empty() && layout.lines.back().empty()) layout.lines.pop_back();

  Font header{.face = "Times New Roman", .size = page.PointsToPixels(14), .bold = true};
  const int headerHeight = MeasureText(header, "Z").height;
  const int pitch = std::max(MeasureText(body, "Z").height, 1);
  const int rows = std::max((page.Bounds().Height() - headerHeight - headerHeight / 2) / pitch, 1);
  // With 50 rows and 120 lines the pages start at 0, 50 and 100. An empty text still gets one
  // page, with just its header.
  for (size_t start = 0; start < layout.lines.size() || start == 0; start += rows) {
    layout.pageStarts.push_back(start);
    if (layout.lines.empty()) break;
  }
  return layout;
}

int CSpiceEditView::PageCount(Canvas& page) { return static_cast<int>(LayOutPages(page).pageStarts.size()); }

void CSpiceEditView::PrintPage(Canvas& page, int index) {
  const PrintLayout layout = LayOutPages(page);
  if (index < 0 || index >= static_cast<int>(layout.pageStarts.size())) return;
  const PixelRect bounds = page.Bounds();
  Font header{.face = "Times New Roman", .size = page.PointsToPixels(14), .bold = true};
  const int headerHeight = MeasureText(header, "Z").height;
  page.SetFont(header);
  page.SetTextColor(kBlack);
  page.DrawText({0.0, 0.0}, PrintTitle());
  page.DrawText({static_cast<double>(bounds.right), 0.0}, Format("Page %d", index + 1), {.x = TextAlignX::kRight});
  page.SetPen({kBlack, std::max(page.PointsToPixels(0.5), 1)});
  page.DrawLine({0.0, static_cast<double>(headerHeight)},
                {static_cast<double>(bounds.right), static_cast<double>(headerHeight)});

  Font body = font_;
  body.size = page.PointsToPixels(font_.size * 72.0 / Canvas::kScreenDpi);
  page.SetFont(body);
  const double printerSpace = TextAdvance(body, " ");
  const int pitch = std::max(MeasureText(body, "Z").height, 1);
  const size_t end =
      index + 1 < static_cast<int>(layout.pageStarts.size()) ? layout.pageStarts[index + 1] : layout.lines.size();
  int y = headerHeight + headerHeight / 2;
  for (size_t i = layout.pageStarts[index]; i < end; ++i, y += pitch) {
    // Tabs go to the stops of the screen, in the printer's measure.
    const std::string& line = layout.lines[i];
    double x = 0;
    size_t run = 0;
    // Runs one past the last byte, so that the end closes a run as a tab does. For "R1\t5", "R1"
    // is drawn at k = 2 and "5" at k = 4.
    for (size_t k = 0; k <= line.size(); ++k) {
      if (k < line.size() && line[k] != '\t') continue;
      const std::string_view piece = std::string_view(line).substr(run, k - run);
      page.DrawText({x, static_cast<double>(y)}, piece);
      x += TextAdvance(body, piece);
      if (k < line.size()) x = NextTabStop(x, printerSpace);
      run = k + 1;
    }
  }
}

}  // namespace orvane
