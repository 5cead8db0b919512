/*
 * Draws schematic sheets into pictures and checks colours, bounds and hit tests, then tests the
 * viewport and the undo stack on their own. Sheets are built from schematic text, and Draw fits
 * each one to the picture and keeps the mapping, so a test can look up the pixel of a sheet point.
 * Hit tests work on sheet coordinates and need no picture.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>

#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/picture.h"
#include "schematic/drawing/hit_test.h"
#include "schematic/drawing/sheet_drawing.h"
#include "schematic/drawing/undo_stack.h"
#include "schematic/drawing/viewport.h"
#include "schematic/files/instance.h"
#include "schematic/files/symbol_library.h"
#include "schematic/files/window_placement.h"
#include "schematic/kit/sheets.h"
#include "settings/settings.h"
#include "window_kit/user_input.h"

namespace orvane {
namespace {

constexpr Color kBlue{0, 0, 255};
constexpr Color kYellow{255, 255, 0};

class Drawing : public testing::Test {
 protected:
  Drawing() { StartQt(); }
  // Settings are global, so changes made by a test are undone before the next one.
  ~Drawing() override { LiveSettings() = {}; }

  Picture Draw(const SchematicSheet& sheet, const SheetDrawOptions& options = {}, Surface surface = Surface::kScreen) {
    Picture picture(size_);
    // Kept for the caller, so mapping_ describes only the latest picture.
    mapping_ = FitSheetBox(sheet.bounds, {0, 0, size_.width, size_.height}, kMostScreenScale);
    const auto draw = [&](Canvas& canvas) {
      SheetPainter painter(canvas, mapping_);
      painter.FillBackground();
      DrawSheet(painter, sheet, options);
    };
    picture.Draw(draw, surface);
    return picture;
  }

  // With ORVANE_SHOTS set, for a look by eye.
  static void Keep(const Picture& picture, const std::string& name) {
    if (const char* folder = std::getenv("ORVANE_SHOTS")) picture.SavePng(JoinPath(folder, name, ".png"));
  }

  // A test that needs another picture size must set this before calling Draw.
  PixelSize size_{600, 600};
  SheetMapping mapping_;
};

TEST_F(Drawing, TheDividerHasItsColours) {
  const Picture picture = Draw(SheetOf(kDivider));
  EXPECT_EQ(picture.At({1, 1}), (Color{192, 192, 192}));
  EXPECT_EQ(picture.At(mapping_.ToPixel({64, 16})), kBlue);
  // Yellow is the highlight colour, and nothing is highlighted here.
  EXPECT_EQ(picture.Count(kYellow), 0);
}

TEST_F(Drawing, AMonochromePrintHasNoColour) {
  LiveSettings().monochromePrinting = true;
  const SchematicSheet sheet = SheetOf(kDivider + PartText("opamp", 320, 64, "U1") + "TEXT 0 0 Left 2 ;note\n");
  // A highlight is asked for on purpose: the print must stay grey even then.
  const Picture picture = Draw(sheet, {.highlightName = "R1"}, Surface::kPrinter);
  EXPECT_TRUE(picture.Image().allGray());
  EXPECT_EQ(picture.At({1, 1}), kWhite);
  EXPECT_EQ(picture.At(mapping_.ToPixel({64, 16})), kBlack);
}

TEST_F(Drawing, HighlightsTakeWholeWordsAndWholeNets) {
  // The divider brings three instances of its own, so the capacitor is instances[3].
  const SchematicSheet sheet = SheetOf(kDivider + PartText("cap", 320, 0, "C1", "10u ic={start}"));
  // Draw runs before the argument of At is worked out, so mapping_ already belongs to this
  // picture.
  EXPECT_EQ(Draw(sheet, {.isNetHighlighted = [](auto net) { return net == "N001"; }}).At(mapping_.ToPixel({64, 16})),
            kYellow);
  for (const char* word : {"10U", "START", "c1"}) EXPECT_TRUE(InstanceMentions(sheet.instances[3], word)) << word;
  // 10 is only part of the word 10u and star only part of start, so neither matches, and an empty
  // word matches nothing.
  for (const char* word : {"10", "star", ""}) EXPECT_FALSE(InstanceMentions(sheet.instances[3], word)) << word;
}

// Selection, zoom to fit and the skipping of what is out of sight all rely on the bounds.
TEST_F(Drawing, EveryShippedSymbolStaysWithinItsBoundsInEveryOrientation) {
  size_ = {300, 300};
  // The pins here have no wires, so marks on them would be drawn in addition to the symbol itself.
  LiveSettings().markUnconnectedPins = false;
  for (const std::string& name : ListSymbolNames()) {
    for (int turn = 0; turn < kOrientationCount && !name.starts_with('['); ++turn) {
      SchematicSheet sheet =
          SheetOf(Format("SYMBOL %s 0 0 %s\nSYMATTR InstName U12\n", name, OrientationName(Orientation(turn))));
      // Four units of slack are granted around the bounds, and the further 40 leave a margin where
      // stray strokes would show.
      const SheetBox bounds = sheet.instances[0].bounds.Grown(4);
      sheet.bounds = bounds.Grown(40);
      Picture picture = Draw(sheet);
      const Color background = picture.At({0, 0});
      const PixelRect inside = PixelRect::Spanning(mapping_.ToPixel({bounds.left, bounds.top}),
                                                   mapping_.ToPixel({bounds.right, bounds.bottom}));
      // Painting over the bounds with the background leaves a plain picture, unless something was
      // drawn outside them.
      picture.Draw([&](Canvas& canvas) { canvas.FillRect(inside, background); });
      EXPECT_EQ(picture.Count(background), size_.width * size_.height) << name << ' ' << turn;
    }
  }
}

TEST_F(Drawing, ShowsTheLibrary) {
  size_ = {2000, 1500};
  for (const Orientation orientation : {Orientation::kR0, Orientation::kR90, Orientation::kM180, Orientation::kR270}) {
    std::string text;
    int count = 0;
    for (const std::string& file : ListSymbolLibraryFiles()) {
      // Entries that end in a slash are folders, not symbols.
      if (file.ends_with('/')) continue;
      const std::string name = file.substr(0, file.rfind('.'));
      // Ten parts go in a row, 304 units apart, with rows 320 apart: part 23 stands at (912, 640).
      text += Format("SYMBOL %s %d %d %s\nSYMATTR InstName %s\n", name, count % 10 * 304, count / 10 * 320,
                     OrientationName(orientation), FileNameOf(name));
      ++count;
    }
    // Labels and ports on wires, and a text of each direction, below the parts.
    const int below = (count / 10 + 1) * 320;
    // Each pair is a label and its port direction, where an empty direction makes a plain label
    // without an IOPIN line.
    const char* kinds[][2] = {{"0", ""}, {"VDD", ""}, {"in", "In"}, {"out", "Out"}, {"bus[0:3]", "BiDir"}};
    for (int i = 0; i < std::ssize(kinds); ++i) {
      const int x = i * 304;
      text += Format("WIRE %d %d %d %d\nFLAG %d %d %s\n", x, below, x + 96, below, x, below, kinds[i][0]);
      if (*kinds[i][1]) text += Format("IOPIN %d %d %s\n", x, below, kinds[i][1]);
    }
    text += Format("TEXT 1600 %d VLeft 2 ;vertical note\nTEXT 1800 %d VRight 2 !.op\n", below, below);
    SchematicSheet sheet = SheetOf(text);
    PlaceAllInstanceWindows(sheet);
    RebuildSheetConnectivity(sheet);
    const Picture picture = Draw(sheet);
    // Only proves that something was drawn. The layout itself is judged from the kept picture.
    EXPECT_GT(picture.Count(kBlue), 0);
    Keep(picture, Format("library_%s", OrientationName(orientation)));
  }
}

TEST_F(Drawing, EveryKindOfLabelIsFoundWhereItIsDrawn) {
  size_ = {1400, 1100};
  std::string text =
      "TEXT 0 1200 Left 3 ;a _barred note\\nof two lines\nTEXT 600 1300 VLeft 2 !.op _x\nBUSTAP 800 1200 816 1200\n"
      "WIRE 800 1168 800 1264\nFLAG 800 1168 D[0:3]\nARC Normal 900 1200 1000 1260 1000 1230 900 1230 1\n";
  const char* kinds[][2] = {{"0", ""},    {"COM", ""},    {"_RESET", ""},   {"$G_VDD", ""},
                            {"in", "In"}, {"out", "Out"}, {"both", "BiDir"}};
  for (int row = 0; row < std::ssize(kinds); ++row) {
    int x = 0;
    // Each number is a bit mask of the sides on which a wire leaves the label: 0 has none and 15
    // all four.
    for (const unsigned directions : {0, 1, 2, 3, 4, 8, 12, 15}) {
      const int y = row * 160;
      // x moves on before it is used, so the first column is at 208 and the lines below share the
      // new value.
      text += Format("FLAG %d %d %s\n", x += 208, y, kinds[row][0]);
      if (*kinds[row][1]) text += Format("IOPIN %d %d %s\n", x, y, kinds[row][1]);
      for (const SheetPoint step : {SheetPoint{0, -32}, {0, 32}, {32, 0}, {-32, 0}}) {
        if (directions & DirectionOfStep(step)) text += Format("WIRE %d %d %d %d\n", x, y, x + step.x, y + step.y);
      }
    }
  }
  const SchematicSheet sheet = SheetOf(text);
  Keep(Draw(sheet), "labels");
  for (std::size_t i = 0; i < sheet.flags.size(); ++i) {
    const SchFlag& flag = sheet.flags[i];
    int hits = 0;
    // Probes 17 units to each side, the horizontal ones a unit higher. A probe may meet a wire or
    // empty space instead, so one hit on the label is enough.
    for (const SheetPoint step : {SheetPoint{0, -17}, {0, 17}, {17, -1}, {-17, -1}}) {
      const SheetHit hit = HitTestItem(sheet, flag.point + step);
      hits += hit.kind == HitKind::kFlag && hit.index == i;
    }
    EXPECT_GT(hits, 0) << flag.name << ' ' << flag.directions;
  }
}

TEST_F(Drawing, HitsGoByPriorityAndDistance) {
  const SchematicSheet sheet = SheetOf(kDivider + PartText("npn", 320, 0, "Q1") + "TEXT 0 400 Left 2 ;one\\ntwo\n" +
                                       "WIRE 0 320 64 320\nFLAG 64 320 0\nWIRE 0 336 64 336\n");
  // Pins are stored in the symbol's own coordinates, so the transform is applied to find the base
  // on the sheet.
  const SheetPoint base = sheet.instances[3].transform.Apply(sheet.instances[3].symbol->pins[1].point);
  using enum HitKind;
  // The last point lies 8 units from two wires, at y = 320 and y = 336. The later one wins with
  // N002, not the grounded one. For the text, the hit name has a real line break.
  const std::tuple<SheetPoint, HitKind, std::string> cases[] = {
      {{64, 24}, kWire, "N001"},    {{96, 7}, kNothing, ""},        {{128, 20}, kPinNet, "N001"},
      {{128, 56}, kInstance, "R1"}, {{160, 72}, kAttribute, "1k"},  {{0, 110}, kFlag, "0"},
      {base, kInstance, "Q1"},      {{16, 428}, kText, "one\ntwo"}, {{16, 450}, kNothing, ""},
      {{16, 328}, kWire, "N002"}};
  for (const auto& [point, kind, name] : cases) {
    const SheetHit hit = HitTestItem(sheet, point);
    EXPECT_EQ(hit.kind, kind) << point.x << ',' << point.y;
    EXPECT_EQ(hit.name, name);
  }
  EXPECT_EQ(HitTestItem(sheet, base).pin, 1U);
  // The same point gives the part and its pin by default, but the net of that pin when nets are
  // asked for.
  EXPECT_EQ(HitTestItem(sheet, base, PinHits::kNet).name, "NC_02");
}

TEST_F(Drawing, ShapesAreFoundByTheirOutlines) {
  const SchematicSheet sheet =
      SheetOf("LINE Normal 0 0 100 0\nRECTANGLE Normal 0 100 100 200\nARC Normal 200 0 300 100 300 50 250 0\n");
  const auto kindAt = [&](SheetPoint point) {
    const std::optional<GraphicHit> hit = FindShapeNear(sheet, point);
    return hit ? std::optional(hit->kind) : std::nullopt;
  };
  // A line is found from 2 units off and missed from 3, as the misses below show, while the
  // rectangle's edge is still found from 3.
  EXPECT_EQ(kindAt({50, 2}), GraphicKind::kLine);
  EXPECT_EQ(kindAt({103, 150}), GraphicKind::kRectangle);
  EXPECT_EQ(kindAt({285, 15}), GraphicKind::kArc);
  // The middle of the rectangle isn't on its outline. (215, 85) is on the arc's full circle around
  // (250, 50), but outside the quarter that is drawn.
  for (const SheetPoint miss : {SheetPoint{50, 3}, {50, 150}, {215, 85}}) EXPECT_EQ(kindAt(miss), std::nullopt);
}

TEST(SheetViewport, FitsZoomsAndScrolls) {
  SheetViewport viewport;
  viewport.Resize({800, 600});
  viewport.Show({0, 0, 60, 100});
  // Height limits the fit: 600 pixels over 100 units would allow 6 pixels a unit, yet the scale
  // comes out at 5.
  EXPECT_EQ(viewport.Mapping().scale, 5);
  EXPECT_EQ(viewport.VisibleBox().Centre(), (SheetPoint{30, 50}));

  const SheetBox sheet{0, 0, 4000, 1000};
  viewport.SetExtents(sheet);
  viewport.Show(sheet);
  // A height of zero must not upset the fitted view, which still needs no scrolling.
  viewport.Resize({800, 0});
  EXPECT_EQ(viewport.ScrollSize(), PixelSize());
  const SheetPoint under = viewport.Mapping().ToSheet(PixelPoint{200, 300});
  viewport.Zoom(2, {200, 300});
  // Zooming keeps the sheet point under the given pixel in place.
  EXPECT_EQ(viewport.Mapping().ToSheet(PixelPoint{200, 300}), under);
  EXPECT_NEAR(viewport.ScrollSize().width, 1600, 8);
  // Fitted, the sheet was 800 pixels wide, and doubled it is 1600. The point at pixel 200 moves to
  // 400, so the view scrolls by 200 to hold it.
  EXPECT_NEAR(viewport.ScrollPosition().x, 200, 4);
  // At this zoom the sheet is about 400 pixels high, less than the 600 first given to the view.
  EXPECT_EQ(viewport.ScrollSize().height, 0);
}

TEST(UndoSnapshotStack, KeepsItsDepthAndForgetsTheFutureOnAnEdit) {
  // With a depth of 2, pushing 0, 1 and 2 drops the 0, so two undos from state 3 end at 1.
  UndoSnapshotStack<int> history(2);
  int state = 0;
  while (state < 3) history.Push(state++);
  history.Undo(state);
  history.Undo(state);
  EXPECT_EQ(state, 1);
  EXPECT_FALSE(history.CanUndo());
  // Undo also keeps the state it replaces, which is how redo can bring back 2.
  history.Redo(state);
  EXPECT_EQ(state, 2);
  // State 3 could still be redone at this point, and a new edit discards it.
  history.Push(state);
  EXPECT_FALSE(history.CanRedo());
}

}  // namespace
}  // namespace orvane
