// Draws lines, shapes and texts in sheet units on any canvas. It needs no view and no document.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "schematic/drawing/schematic_style.h"
#include "schematic/drawing/sheet_mapping.h"
#include "schematic/files/bounds.h"

namespace orvane {

enum class Stroke { kThin, kNormal, kBus };

// Lines are gathered for each pen and reach the canvas at Flush, before a fill, or when the painter goes.
class SheetPainter {
 public:
  SheetPainter(Canvas& canvas, const SheetMapping& mapping);
  ~SheetPainter() { Flush(); }
  SheetPainter(const SheetPainter&) = delete;
  SheetPainter& operator=(const SheetPainter&) = delete;

  // For drawing in pixels, over all that the painter has drawn so far.
  Canvas& GetCanvas();
  const SheetMapping& Mapping() const { return mapping_; }
  // The part of the sheet that lies on the canvas.
  const SheetBox& VisibleBox() const { return visible_; }
  // Whether anything of an element with these bounds may be seen.
  bool MayShow(const SheetBox& bounds) const;
  // Whether so many sheet units make fewer physical pixels of a screen than that.
  bool IsSmallerThan(double units, double pixels) const;

  // The colour of the lines and texts that follow. Highlighting overrules it, and monochrome printing overrules both.
  void UseInk(SchematicColor role, Stroke stroke = Stroke::kNormal, ShapeStyle style = ShapeStyle::kSolid);
  void SetHighlighted(bool highlighted) { highlighted_ = highlighted; }
  Color ColorOf(SchematicColor role) const;
  bool IsMonochrome() const { return monochrome_; }

  void DrawLine(SheetPoint from, SheetPoint to);
  void DrawPolyline(std::span<const SheetPoint> points);
  void DrawRect(const SheetBox& box);
  // A line through the length of the box: what stands for a thing that is too small to make out.
  void DrawAsStroke(const SheetBox& box);
  void DrawEllipse(const SheetBox& box);
  void DrawArc(const SchArc& arc);

  void FillBackground();
  void FillRect(const SheetBox& box, Color color);
  void FillEllipse(const SheetBox& box, Color color);
  void FillPolygon(std::span<const SheetPoint> points, Color color);
  // A filled square that stays visible at any zoom.
  void FillDot(SheetPoint centre, int halfSide, Color color);

  // One line of text, with its overbars.
  void DrawSchText(SheetPoint anchor, std::string_view text, Justification justification,
                   int sizeIndex = kNormalTextSize);

  void Flush();

 private:
  struct Batch {
    Pen pen;
    std::vector<CanvasPoint> ends;
  };

  CanvasPoint Map(double x, double y) const;
  CanvasPoint Map(SheetPoint point) const { return Map(point.x, point.y); }
  void AddSegment(CanvasPoint from, CanvasPoint to);
  const Font& FontOfSize(int sizeIndex);

  Canvas& canvas_;
  const SheetMapping mapping_;
  const SheetBox visible_;
  const double pixelRatio_;
  const double pixelSize_;  // Of a physical pixel, in the canvas's units.
  const bool monochrome_;
  bool highlighted_ = false;
  std::vector<Batch> batches_;
  std::size_t batch_ = 0;  // That of the ink in use.
  std::optional<Font> fonts_[kLargestTextSize + 1];
};

}  // namespace orvane
