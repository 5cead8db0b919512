// Drawing, placing, moving and dragging the annotations of a waveform window with the mouse. What is in hand follows
// the pointer on the view's overlay and goes into the pane under it when it is put down.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/input.h"
#include "plot/annotations.h"
#include "viewer/dialogs/annotation_line_dialog.h"

namespace orvane {

class CRawView;

enum class AnnotationMode { kNone, kLine, kArrow, kRectangle, kCircle, kText, kMove, kDrag };

class AnnotationTool {
 public:
  explicit AnnotationTool(CRawView& view) : view_(view) {}

  bool IsActive() const { return mode_ != AnnotationMode::kNone; }
  AnnotationMode Mode() const { return mode_; }
  void Start(AnnotationMode mode);
  // A text that follows the pointer until a click puts it down.
  void StartText(PlotText text, int pane);
  // Drops what is in hand. A line that was started leaves the line tool armed when `keepLine`.
  void Cancel(bool keepLine = false);

  void MouseDown(const MouseEvent& event);
  void MouseMove(const MouseEvent& event);
  void MouseUp(const MouseEvent& event);
  void DrawOverlay(Canvas& canvas) const;

  // The look of new annotations.
  AnnotationLook look{.units = std::string(kDefaultAxisName)};

 private:
  // One annotation in hand, in pixels.
  struct Held {
    bool isText = false;
    PlotShape shape;
    PlotText text;
    PixelPoint first;
    PixelPoint second;
    bool firstFollows = true;
    bool secondFollows = true;
  };

  void Begin(ShapeKind kind, PixelPoint point);
  void Drop();
  void PickUp(PixelPoint point);
  PixelPoint Offset() const { return {current_.x - anchor_.x, current_.y - anchor_.y}; }

  CRawView& view_;
  AnnotationMode mode_ = AnnotationMode::kNone;
  std::vector<Held> held_;
  PixelPoint anchor_;
  PixelPoint current_;
  std::optional<PixelPoint> bandStart_;
  bool selectionDone_ = false;  // The press put moved annotations down; its release selects nothing.
};

}  // namespace orvane
