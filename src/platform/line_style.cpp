/*
 * Offers choices by picture in a drop-down list, above all the styles of a line. AddPictureChoice
 * gives each item an icon that calls a draw function when painted; AddLineStyleChoice supplies one
 * that draws a sample line, and AskLineStyle puts that list into a dialog.
 */
#include "platform/line_style.h"

#include <QComboBox>
#include <QIconEngine>
#include <QPainter>
#include <algorithm>

namespace orvane {
namespace {

constexpr int kPenStyleCount = 5;
constexpr QSize kPictureSize(120, 16);

class DrawnIcon : public QIconEngine {
 public:
  explicit DrawnIcon(DrawFunction draw) : draw_(std::move(draw)) {}

  QIconEngine* clone() const override { return new DrawnIcon(draw_); }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
    // Drawn at the device's pixel ratio, so that the picture stays sharp on high-DPI screens.
    Picture picture({rect.width(), rect.height()}, painter->device()->devicePixelRatioF());
    picture.Draw(draw_);
    painter->drawImage(rect, picture.Image());
  }

 private:
  DrawFunction draw_;
};

}  // namespace

PenStyle& DefaultLineStyle() {
  static PenStyle style = PenStyle::kDot;
  return style;
}

FormField& AddPictureChoice(Form& form, const std::string& label, int count, int* index,
                            std::function<void(Canvas&, int)> draw) {
  FormField& field = form.Choice(label, std::vector<std::string>(count), index);
  auto* combo = static_cast<QComboBox*>(field.Widget());
  combo->setIconSize(kPictureSize);
  combo->setMaxVisibleItems(count);
  for (int item = 0; item < count; ++item) {
    // Copies `draw`, because the icons are painted long after this call has returned.
    const auto drawFramed = [draw, item](Canvas& canvas) {
      draw(canvas, item);
      canvas.SetPen({kBlack});
      // The right and bottom bounds lie outside the canvas: at a width of 120 the frame ends at
      // 119.
      canvas.DrawRect({0, 0}, {canvas.Bounds().right - 1, canvas.Bounds().bottom - 1});
    };
    combo->setItemIcon(item, QIcon(new DrawnIcon(drawFramed)));
  }
  return field;
}

FormField& AddLineStyleChoice(Form& form, const std::string& label, int* style, std::function<Color()> ink,
                              Color background) {
  return AddPictureChoice(form, label, kPenStyleCount, style, [=](Canvas& canvas, int item) {
    const PixelRect box = canvas.Bounds();
    // Half the height is also the margin at both ends: 120 by 16 gives a line from 8 to 112 at y =
    // 8.
    const int middle = box.Height() / 2;
    canvas.FillRect(box, background);
    canvas.SetPen({ink(), 1, static_cast<PenStyle>(item)});
    canvas.DrawLine({middle, middle}, {box.right - middle, middle});
  });
}

std::optional<LineStyleAnswer> AskLineStyle(PenStyle style, bool offerDelete, Color ink, Color background) {
  // The list index is the number of the style, so a value out of range is brought to 0 to 4 first.
  int index = std::clamp(static_cast<int>(style), 0, kPenStyleCount - 1);
  bool deleteRequested = false;
  FormDialog dialog("Line Style");
  const auto sampleInk = [ink] { return ink; };
  AddLineStyleChoice(dialog, "Line Style:", &index, sampleInk, background).Focus();
  if (offerDelete) {
    dialog.AddButton("Delete this Object", [&] {
      deleteRequested = true;
      dialog.Accept();
    });
  }
  if (!dialog.Run()) return std::nullopt;
  return LineStyleAnswer{static_cast<PenStyle>(index), deleteRequested};
}

}  // namespace orvane
