/*
 * Checks drawing by counting coloured pixels in pictures, walking the records of a metafile and
 * printing to a file. The view used here paints in slices over a plain note and keeps its pointer
 * mark in a separate overlay, so the tests can tell a full redraw from an overlay change. Tests
 * that need a window open that view first, and register an expected dialog before the command that
 * raises it.
 */
#include <QPrinter>
#include <cstring>

#include "platform/printing.h"
#include "platform/qt_bridge.h"
#include "window_kit/note_document.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

constexpr Color kRed{255, 0, 0};
constexpr Color kBlue{0, 0, 255};

// Draws one red stripe a slice, and a blue square under the pointer.
class StripedView : public NoteView {
 public:
  static constexpr int kStripes = 5;
  using NoteView::NoteView;

 protected:
  void OnDraw(Canvas& canvas) override {
    NoteView::OnDraw(canvas);
    // A full draw starts the slices again; without the reset a second draw would paint one stripe
    // further down and stop.
    stripes_ = 0;
  }
  bool OnDrawSlice(Canvas& canvas) override {
    // Each stripe is 10 pixels wide and 1 high with a 1-pixel gap, so five of them give 50 red
    // pixels.
    canvas.FillRect({100, 100 + 2 * stripes_, 110, 101 + 2 * stripes_}, kRed);
    // True asks for another slice; the fifth call returns false and ends the drawing.
    return ++stripes_ < kStripes;
  }
  void OnDrawOverlay(Canvas& canvas) override {
    canvas.FillRect(PixelRect::Spanning(PointerPosition(), PointerPosition() + PixelPoint{4, 4}), kBlue);
  }
  void OnMouseMove(const MouseEvent&) override { InvalidateOverlay(); }

 private:
  int stripes_ = 0;
};

class CanvasTest : public WindowTest {
 protected:
  StripedView& OpenView() {
    Start({NoteTemplate<StripedView>(DocumentKind::kNetlist)});
    Open(folder.Write("a.cir", "10Ω"));
    return ActiveView<StripedView>();
  }
};

TEST_F(CanvasTest, LinesCoverWholePixelsAtEveryRatio) {
  for (const int ratio : {1, 2}) {
    for (const bool smooth : {true, false}) {
      Picture picture({20, 20}, ratio);
      picture.Draw([&](Canvas& canvas) {
        canvas.SetSmooth(smooth);
        canvas.SetPen({kRed});
        canvas.DrawLine({2, 5}, {11, 5});
      });
      EXPECT_EQ(picture.At({6, 5}), kRed) << ratio << smooth;
      // Ten pixels long and one thick makes 10 device pixels at ratio 1 and 40 at ratio 2; the
      // tolerance allows one column of the line's thickness.
      EXPECT_NEAR(picture.Count(kRed), 10 * ratio * ratio, ratio) << ratio << smooth;
    }
  }
}

TEST_F(CanvasTest, ArcsRunCounterclockwiseAndTextTurns) {
  Picture picture({100, 100});
  picture.Draw([](Canvas& canvas) {
    canvas.SetPen({kRed, 3});
    // Counterclockwise from the right end to the left passes over the top, since y grows
    // downwards.
    canvas.DrawArc({10, 10}, {90, 90}, {90, 50}, {10, 50});
  });
  EXPECT_EQ(picture.At({50, 10}), kRed);
  EXPECT_EQ(picture.At({50, 90}), kWhite);

  picture.Draw([](Canvas& canvas) {
    canvas.SetFont({"Arial", 20});
    canvas.SetTextColor(kBlue);
    canvas.DrawText({50, 95}, "███", {.y = TextAlignY::kCentre, .angle = 90});
  });
  EXPECT_EQ(picture.At({50, 60}), kBlue);
  EXPECT_EQ(picture.At({75, 90}), kWhite);
}

TEST_F(CanvasTest, TheOverlayMovesWithoutARedraw) {
  StripedView& view = OpenView();
  EXPECT_EQ(Grab(view).Count(kRed), 10 * StripedView::kStripes);
  const int draws = view.drawCount;
  MouseMove(view, {50, 50});
  MouseMove(view, {70, 50});
  const Picture picture = Grab(view);
  EXPECT_EQ(picture.At({71, 51}), kBlue);
  // One 4 by 4 square; a mark left behind at the first position would make 32.
  EXPECT_EQ(picture.Count(kBlue), 16);
  EXPECT_EQ(view.drawCount, draws);
}

TEST_F(CanvasTest, ScrollBarsShowWhenNeededAndBoundThePosition) {
  StripedView& view = OpenView();
  view.SetScrollSize({100, 5000});
  EXPECT_LT(view.ClientRect().Width(), view.width());
  EXPECT_EQ(view.ClientRect().Height(), view.height());
  TurnWheel(view, {5, 5}, -1);
  EXPECT_EQ(view.ScrollPosition(), (PixelPoint{0, 48}));
  view.ScrollTo({9999, 9999});
  EXPECT_EQ(view.ScrollPosition(), (PixelPoint{0, 5000 - view.height()}));
}

TEST_F(CanvasTest, TheMetafileIsAWellFormedChainOfRecords) {
  OpenView();
  ExpectFileDialog(folder.PathOf("picture"));
  Execute(cmd::kWriteMetafile);
  const std::string bytes = folder.Read("picture.wmf");
  std::vector<uint16_t> words(bytes.size() / 2);
  std::memcpy(words.data(), bytes.data(), words.size() * 2);
  ASSERT_GT(words.size(), 9);
  EXPECT_EQ(words[3], words.size());

  std::map<int, int> records;
  size_t at = words[1];
  // A record starts with its size in words, stored in two words, then its function number, so 3 is
  // the least size. Stopping below that keeps a zero size from looping for ever.
  for (; at < words.size() && words[at] >= 3; at += words[at]) ++records[words[at + 2]];
  EXPECT_EQ(at, words.size());
  EXPECT_EQ(records[0x0324], 1 + StripedView::kStripes);  // Polygons.
  EXPECT_EQ(records[0x0521], 2);                          // "10", and the omega in its own font.
  EXPECT_EQ(records[0x0000], 1);
}

TEST_F(CanvasTest, PrintsAndPreviews) {
  StripedView& view = OpenView();
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFileName(ToQt(folder.PathOf("out.pdf")));
  ASSERT_TRUE(PrintPages(view, printer));
  EXPECT_THAT(folder.Read("out.pdf"), testing::StartsWith("%PDF"));

  ExpectDialog("Print Preview: a.cir",
               [](DialogDriver& dialog) { EXPECT_GT(Grab(dialog.Window()).Count(NoteView::kPaper), 0); });
  Execute(cmd::kPrintPreview);
}

}  // namespace
}  // namespace orvane
