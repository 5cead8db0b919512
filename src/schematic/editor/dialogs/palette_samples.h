// The samples of the Color Palette Editor: a plot, a schematic and a netlist drawn in the colours of a tab, with marks
// that tell which item each point of the picture shows.
#pragma once

#include <functional>
#include <vector>

#include "platform/canvas.h"
#include "schematic/drawing/schematic_style.h"
#include "schematic/editor/dialogs/color_palette_dialog.h"

namespace orvane::palette {

// The items of the waveform tab: the traces, then these.
inline constexpr int kTraceCount = 12;
inline constexpr int kAxisItem = 12;
inline constexpr int kInactiveAxisItem = 13;
inline constexpr int kGridItem = 14;
inline constexpr int kWaveBackgroundItem = 15;

// The schematic items are in the order of the colour table.
constexpr int Item(SchematicColor role) { return static_cast<int>(role); }

// A netlist line of each kind, and the list's items.
enum NetlistItem { kNormalText, kNetlistComment, kDotCommand, kContinuation, kNetlistBackground };

// What a click on the sample picks: the first mark that the point lies on, in the order of the marks.
struct SampleMark {
  int item;
  CanvasPoint from;
  CanvasPoint to;
  double slack;
  bool isBox;

  bool Holds(PixelPoint p) const;
};

class SampleMarks {
 public:
  void Clear() { marks_.clear(); }
  void Box(int item, CanvasPoint a, CanvasPoint b, double slack = 0) { marks_.push_back({item, a, b, slack, true}); }
  void Line(int item, CanvasPoint a, CanvasPoint b, double slack) { marks_.push_back({item, a, b, slack, false}); }
  // In the order of `priority`; the last item of it for a point on none.
  int ItemAt(PixelPoint p, const std::vector<int>& priority) const;

 private:
  std::vector<SampleMark> marks_;
};

using ItemColor = std::function<Color(int item)>;

// Draws the sample of the tab in the colours that `colour` gives each item, and marks where each item shows.
void DrawPaletteSample(Canvas& canvas, PaletteTab tab, const ItemColor& colour, SampleMarks& marks);
// The item that a point of the sample shows: the one drawn on top, else the background.
int PaletteSampleItemAt(const SampleMarks& marks, PaletteTab tab, PixelPoint p);

}  // namespace orvane::palette
