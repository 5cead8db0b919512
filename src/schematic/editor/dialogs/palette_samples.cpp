/*
 * Paints a plot, a schematic or a netlist on a canvas and stores marks for its shapes, each with
 * the number of the item shown there; a point is later turned into an item by searching those
 * marks. DrawPaletteSample picks the painter for the tab, and PaletteSampleItemAt picks the search
 * order. The painters only append, so the caller must clear the marks before drawing again, or the
 * old ones would still be hit. Drawing and search need the same tab, because the numbers overlap:
 * 0 is the first trace and also a normal netlist line.
 */
#include "schematic/editor/dialogs/palette_samples.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/format.h"
#include "foundation/joined_lines.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "settings/settings.h"

namespace orvane::palette {
namespace {

const std::vector<std::string>& NetlistSampleLines() {
  // Built once and kept with the micro sign in it. The sign is replaced only when a line is drawn,
  // so a change of the setting shows at the next drawing.
  static const std::vector<std::string> lines = {
      "* netlist", "V1 1 0 PULSE(0 1 0", "+ 1µ 1µ .5m 1m)", "R1 1 2 1K", "C1 2 0 .1µ", ".tran 5m", ".end"};
  return lines;
}

std::string ReplaceMicroSign(std::string_view text) {
  return LiveSettings().noGreekMus ? ReplaceAll(text, kMicroSign, "u") : std::string(text);
}

// The ends may come in either order, and a point on an end is outside: (2, 5, 10) and (10, 5, 2)
// hold, (2, 2, 10) does not.
bool IsStrictlyBetween(double a, double b, double c) { return (a < b && b < c) || (c < b && b < a); }

void DrawWaveformSample(Canvas& canvas, const ItemColor& colour, SampleMarks& marks) {
  const PixelRect box = canvas.Bounds();
  canvas.FillRect(box, colour(kWaveBackgroundItem));
  canvas.SetFont({.size = 11});
  // The margins hold what lies outside the plot: 36 above for two rows of labels at 4 and 18, and
  // 22 below for the axis label, which starts 4 under the frame.
  const double left = 34, top = 36, right = box.right - 10, bottom = box.bottom - 22;

  // The labels above the plot, and that of the axis below it.
  double x = left;
  for (int trace = 0; trace < kTraceCount; ++trace) {
    const std::string label = Format("V(%d)", trace + 1);
    const PixelSize size = canvas.MeasureText(label);
    if (x + size.width > right) x = left;
    // Traces 0 to 5 share the row at 4 and the rest the row at 18. Trace 6 goes back to the left
    // edge, so V(7) starts the second row under V(1).
    const double y = trace < 6 ? 4 : 18;
    if (trace == 6) x = left;
    canvas.SetTextColor(colour(trace));
    canvas.DrawText({x, y}, label);
    marks.Box(trace, {x, y}, {x + size.width, y + size.height});
    x += size.width + 10;
  }
  canvas.SetTextColor(colour(kAxisItem));
  canvas.DrawText({left, bottom + 4}, "Axis");
  const PixelSize axisLabel = canvas.MeasureText("Axis");
  marks.Box(kAxisItem, {left, bottom + 4}, {left + axisLabel.width, bottom + 4 + axisLabel.height});

  for (int trace = 0; trace < kTraceCount; ++trace) {
    std::vector<CanvasPoint> points;
    for (double px = left; px <= right; px += 3) {
      // Each trace runs through one period, shifted by a twelfth of it from the one before. Trace
      // 3 starts at 2π * 3/12, where the sine is 1, so its first point lies 0.4 of the plot height
      // below the middle, as y grows downwards. The factor 0.4 leaves a tenth of the height free
      // above and below.
      const double phase = 2 * std::numbers::pi * ((px - left) / (right - left) + trace / double(kTraceCount));
      points.push_back({px, (top + bottom) / 2 + (bottom - top) * 0.4 * std::sin(phase)});
    }
    canvas.SetPen({colour(trace)});
    canvas.DrawPolyline(points);
    for (size_t i = 1; i < points.size(); ++i) marks.Line(trace, points[i - 1], points[i], 3);
  }
  canvas.SetPen({colour(kGridItem), 1, PenStyle::kDot});
  // The lines stand at one, two and three quarters; the ends at 0 and 4 belong to the frame.
  for (int i = 1; i < 4; ++i) {
    const double gx = left + (right - left) * i / 4;
    const double gy = top + (bottom - top) * i / 4;
    canvas.DrawLine({gx, top}, {gx, bottom});
    canvas.DrawLine({left, gy}, {right, gy});
    marks.Line(kGridItem, {gx, top}, {gx, bottom}, 2);
    marks.Line(kGridItem, {left, gy}, {right, gy}, 2);
  }
  canvas.SetPen({colour(kInactiveAxisItem)});
  canvas.DrawLine({right - 40, bottom + 12}, {right, bottom + 12});
  marks.Line(kInactiveAxisItem, {right - 40, bottom + 12}, {right, bottom + 12}, 2);
  canvas.SetPen({colour(kAxisItem)});
  canvas.DrawRect({left, top}, {right, bottom});
  // The frame is marked by its sides. One box mark would hold the whole plot, and since the axis
  // comes first in the search, no trace or grid line inside could be picked.
  for (const auto& [a, b] : {std::pair<CanvasPoint, CanvasPoint>{{left, top}, {right, top}},
                             {{right, top}, {right, bottom}},
                             {{left, bottom}, {right, bottom}},
                             {{left, top}, {left, bottom}}})
    marks.Line(kAxisItem, a, b, 2);
}

void DrawSchematicSample(Canvas& canvas, const ItemColor& colour, SampleMarks& marks) {
  const PixelRect box = canvas.Bounds();
  canvas.FillRect(box, colour(Item(SchematicColor::kBackground)));
  const int grid = 16;
  std::vector<PixelPoint> dots;
  for (int gx = grid; gx < box.right; gx += grid) {
    for (int gy = grid; gy < box.bottom; gy += grid) dots.push_back({gx, gy});
  }
  canvas.DrawDots(dots, colour(Item(SchematicColor::kGrid)));
  // A box without extent but with slack 1 makes a target of 3 by 3 pixels: the dot at (32, 48)
  // holds x from 31 to 33 and y from 47 to 49. A line mark would not do, as one of zero length
  // holds nothing.
  for (const PixelPoint& dot : dots) marks.Box(Item(SchematicColor::kGrid), {dot.x, dot.y}, {dot.x, dot.y}, 1);
  // Sizes above 14 are cut, because the labels below are placed by fixed pixel offsets.
  canvas.SetFont({.size = std::min(LiveSettings().schFontSize, 14), .bold = LiveSettings().boldSchFont});

  const auto wire = [&](int item, CanvasPoint a, CanvasPoint b) {
    canvas.SetPen({colour(item), item == Item(SchematicColor::kHighlight) ? 3 : 1});
    canvas.DrawLine(a, b);
    marks.Line(item, a, b, 2);
  };
  // Measures the text after the micro sign is replaced, so that the mark has the width of what is
  // drawn.
  const auto text = [&](int item, CanvasPoint at, const std::string& words) {
    const std::string shown = ReplaceMicroSign(words);
    canvas.SetTextColor(colour(item));
    canvas.DrawText(at, shown);
    const PixelSize size = canvas.MeasureText(shown);
    marks.Box(item, at, {at.x + size.width, at.y + size.height});
  };
  const auto flag = [&](CanvasPoint at, const std::string& name) {
    const PixelSize size = canvas.MeasureText(name);
    canvas.SetPen({colour(Item(SchematicColor::kGraphicFlag))});
    canvas.DrawRect({at.x, at.y - size.height / 2 - 2}, {at.x + size.width + 6, at.y + size.height / 2 + 2});
    marks.Line(Item(SchematicColor::kGraphicFlag), {at.x, at.y - size.height / 2 - 2},
               {at.x + size.width + 6, at.y - size.height / 2 - 2}, 2);
    text(Item(SchematicColor::kFlagText), {at.x + 3, at.y - size.height / 2}, name);
  };
  // `top` is the upper end of the symbol, which is 80 high: a lead of 16, a body 16 wide and 48
  // high, and a lead of 16. The fill goes down first, or it would cover the outline.
  const auto resistor = [&](CanvasPoint top, const std::string& name, const std::string& value) {
    const CanvasPoint corner{top.x - 8, top.y + 16};
    const CanvasPoint opposite{top.x + 8, top.y + 64};
    canvas.FillRect(PixelRect::Spanning({RoundToInt(corner.x), RoundToInt(corner.y)},
                                        {RoundToInt(opposite.x), RoundToInt(opposite.y)}),
                    colour(Item(SchematicColor::kComponentFill)));
    marks.Box(Item(SchematicColor::kComponentFill), corner, opposite);
    canvas.SetPen({colour(Item(SchematicColor::kComponentBody))});
    canvas.DrawRect(corner, opposite);
    for (const auto& [a, b] : {std::pair<CanvasPoint, CanvasPoint>{corner, {opposite.x, corner.y}},
                               {{opposite.x, corner.y}, opposite},
                               {corner, {corner.x, opposite.y}},
                               {{corner.x, opposite.y}, opposite}})
      marks.Line(Item(SchematicColor::kComponentBody), a, b, 2);
    canvas.DrawLine(top, {top.x, corner.y});
    canvas.DrawLine({top.x, opposite.y}, {top.x, top.y + 80});
    text(Item(SchematicColor::kComponentText), {top.x + 14, top.y + 22}, name);
    text(Item(SchematicColor::kComponentText), {top.x + 14, top.y + 40}, value);
  };
  const auto capacitor = [&](CanvasPoint top, const std::string& name, const std::string& value) {
    canvas.SetPen({colour(Item(SchematicColor::kComponentBody))});
    canvas.DrawLine(top, {top.x, top.y + 28});
    canvas.DrawLine({top.x, top.y + 36}, {top.x, top.y + 64});
    for (const double y : {top.y + 28, top.y + 36}) {
      canvas.DrawLine({top.x - 14, y}, {top.x + 14, y});
      marks.Line(Item(SchematicColor::kComponentBody), {top.x - 14, y}, {top.x + 14, y}, 2);
    }
    text(Item(SchematicColor::kComponentText), {top.x + 18, top.y + 14}, name);
    text(Item(SchematicColor::kComponentText), {top.x + 18, top.y + 32}, value);
  };

  // Height of the upper wire. R1 runs from 48 to 128 and its wire on to 160; C2 runs from 48 to
  // 112 and its wire on to 160, where the lower wire joins them. These ends are multiples of 16
  // and so fall on grid dots. The symbol heights in the helpers and the offsets here must change
  // together.
  const double y0 = 48;
  flag({16, y0}, "IN");
  wire(Item(SchematicColor::kWires), {48, y0}, {112, y0});
  resistor({112, y0}, "R1", "5K");
  wire(Item(SchematicColor::kWires), {112, y0 + 80}, {112, y0 + 112});
  capacitor({176, y0}, "C1", "100p");
  wire(Item(SchematicColor::kWires), {112, y0}, {176, y0});
  wire(Item(SchematicColor::kHighlight), {176, y0}, {240, y0});
  capacitor({240, y0}, "C2", ".01µ");
  wire(Item(SchematicColor::kWires), {240, y0 + 64}, {240, y0 + 112});
  wire(Item(SchematicColor::kWires), {112, y0 + 112}, {240, y0 + 112});
  flag({250, y0 - 24}, "OUT");
  flag({124, y0 + 112 + 8}, "FB");
  flag({300, y0 + 112}, "EN");
  // The dot goes over the wires that meet at (176, 48), so it is drawn after them.
  const CanvasPoint junction{176, y0};
  canvas.FillEllipse({junction.x - 4, junction.y - 4}, {junction.x + 4, junction.y + 4},
                     colour(Item(SchematicColor::kJunctions)));
  marks.Box(Item(SchematicColor::kJunctions), {junction.x - 4, junction.y - 4}, {junction.x + 4, junction.y + 4}, 1);
  canvas.SetPen({colour(Item(SchematicColor::kUnconnectedPin))});
  canvas.DrawRect({296, y0 + 8}, {304, y0 + 16});
  marks.Box(Item(SchematicColor::kUnconnectedPin), {296, y0 + 8}, {304, y0 + 16}, 1);
  text(Item(SchematicColor::kDirectiveText), {16, box.bottom - 44.0}, ".tran 10m");
  text(Item(SchematicColor::kCommentText), {200, box.bottom - 44.0}, "Comment Text");
}

void DrawNetlistSample(Canvas& canvas, const ItemColor& colour, SampleMarks& marks) {
  const PixelRect box = canvas.Bounds();
  canvas.FillRect(box, colour(kNetlistBackground));
  canvas.SetFont({.face = "Monospace", .size = 14});
  double y = 8;
  for (const std::string& line : NetlistSampleLines()) {
    // The tests run in this order and the first that fits decides, so a line has one kind; what
    // none of them claims is normal text.
    const int item = IsCommentLine(line)        ? kNetlistComment
                     : IsDotCommandLine(line)   ? kDotCommand
                     : IsContinuationLine(line) ? kContinuation
                                                : kNormalText;
    const std::string shown = ReplaceMicroSign(line);
    canvas.SetTextColor(colour(item));
    canvas.DrawText({8, y}, shown);
    const PixelSize size = canvas.MeasureText(shown);
    marks.Box(item, {8, y}, {8.0 + size.width, y + size.height});
    y += size.height + 4;
  }
}

}  // namespace

// A box holds its edges, grown by the slack, whatever the order of its corners. A line needs the
// distance to the endless line through it to be at most the slack, and the point to lie within its
// length. For (0, 0) to (100, 0) with slack 2, (50, 2) is held, since |100 * 2| / 100 = 2, and
// (50, 3) is not.
bool SampleMark::Holds(PixelPoint p) const {
  if (isBox) {
    return p.x >= std::min(from.x, to.x) - slack && p.x <= std::max(from.x, to.x) + slack &&
           p.y >= std::min(from.y, to.y) - slack && p.y <= std::max(from.y, to.y) + slack;
  }
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double length = std::hypot(dx, dy);
  // Without this the distance would be divided by zero.
  if (length == 0) return false;
  const double distance = std::abs(dy * (p.x - from.x) - dx * (p.y - from.y)) / length;
  // The length is checked along the axis on which the line is longer; on a vertical line, x does
  // not tell how far along it a point lies.
  const bool alongX = std::abs(dx) >= std::abs(dy);
  // The slack has to lengthen the line at both ends, and its sign depends on the direction, so one
  // test serves lines that run up the axis and the other those that run down. From 100 to 0 with
  // slack 2, the second test spans 102 to -2.
  const bool within = alongX ? IsStrictlyBetween(from.x - slack, p.x, to.x + slack) ||
                                   IsStrictlyBetween(from.x + slack, p.x, to.x - slack)
                             : IsStrictlyBetween(from.y - slack, p.y, to.y + slack) ||
                                   IsStrictlyBetween(from.y + slack, p.y, to.y - slack);
  return distance <= slack && within;
}

// The priority decides, not the order of drawing. `priority` must not be empty, as its last entry
// is the answer for a miss.
int SampleMarks::ItemAt(PixelPoint p, const std::vector<int>& priority) const {
  for (const int item : priority) {
    for (const SampleMark& mark : marks_) {
      if (mark.item == item && mark.Holds(p)) return item;
    }
  }
  return priority.back();
}

void DrawPaletteSample(Canvas& canvas, PaletteTab tab, const ItemColor& colour, SampleMarks& marks) {
  switch (tab) {
    case PaletteTab::kWaveForm: return DrawWaveformSample(canvas, colour, marks);
    case PaletteTab::kSchematic: return DrawSchematicSample(canvas, colour, marks);
    case PaletteTab::kNetlist: return DrawNetlistSample(canvas, colour, marks);
  }
}

int PaletteSampleItemAt(const SampleMarks& marks, PaletteTab tab, PixelPoint p) {
  switch (tab) {
    case PaletteTab::kWaveForm: {
      // Labels, then traces, then the grid and the frame.
      std::vector<int> order;
      // Where curves cross, the lower trace number is found first. The background has no mark and
      // is reached only as the last entry.
      for (int item = 0; item < kTraceCount; ++item) order.push_back(item);
      order.insert(order.begin(), kAxisItem);
      order.insert(order.end(), {kGridItem, kInactiveAxisItem, kAxisItem, kWaveBackgroundItem});
      return marks.ItemAt(p, order);
    }
    case PaletteTab::kSchematic:
      // On R1, (104, 80) lies on the left side and gives the body, while (112, 90) lies inside and
      // gives the fill, because the outline is searched before the area that it bounds.
      return marks.ItemAt(
          p, {Item(SchematicColor::kJunctions), Item(SchematicColor::kUnconnectedPin), Item(SchematicColor::kWires),
              Item(SchematicColor::kComponentBody), Item(SchematicColor::kGraphicFlag),
              Item(SchematicColor::kComponentText), Item(SchematicColor::kComponentFill),
              Item(SchematicColor::kFlagText), Item(SchematicColor::kDirectiveText), Item(SchematicColor::kCommentText),
              Item(SchematicColor::kHighlight), Item(SchematicColor::kGrid), Item(SchematicColor::kBackground)});
    case PaletteTab::kNetlist:
      // The rows do not overlap, so only the place of the background at the end matters.
      return marks.ItemAt(p, {kNormalText, kNetlistComment, kDotCommand, kContinuation, kNetlistBackground});
  }
  return 0;
}

}  // namespace orvane::palette
