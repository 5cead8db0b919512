#include "symbol/symbol_edits.h"

#include <gtest/gtest.h>

#include "schematic/attributes/attr_registry.h"
#include "schematic/files/symbol_file.h"
#include "symbol/asy_view.h"
#include "symbol/pin_dialogs.h"
#include "window_kit/user_input.h"

namespace orvane {
namespace {

using enum Justification;

SymbolData Parse(const std::string& text) { return ParseAsyText("Version 4\nSymbolType CELL\n" + text, "x.asy"); }

SymbolPick All(const SymbolData& symbol) { return PickInBox(symbol, SheetBox::Around({}, 1000), false); }

TEST(SymbolEdits, FourTurnsOrTwoMirrorsGiveBackWhatIsInHand) {
  const SymbolData symbol = Parse(
      "ARC Normal -32 -32 32 32 32 0 0 -32\nTEXT 16 8 Left 2 note\n"
      "PIN 48 16 LEFT 8\nPINATTR PinName a\nPINATTR SpiceOrder 1\n");
  const SheetPoint origin{16, 16};
  CarriedSet set = TakeForMove(symbol, All(symbol), origin, {16, 0});
  ASSERT_EQ(set.arcs.size() + set.texts.size() + set.pins.size(), 3u);

  set.carry.Rotate();
  const CarriedSet once = CarriedAt(set, origin);
  EXPECT_EQ(once.texts[0].element.justification, kVRight);
  EXPECT_EQ(once.pins[0].element.justification, kVRight);
  EXPECT_EQ(once.texts[0].element.anchor, (SheetPoint{8, 0}));

  for (int turn = 1; turn < 4; ++turn) set.carry.Rotate();
  SymbolData turned = symbol;
  PutDown(turned, set, origin);
  EXPECT_EQ(turned, symbol);

  set.carry.Mirror();
  PutDown(turned, set, origin);
  EXPECT_EQ(turned.arcs[0].start, (SheetPoint{32, -32}));  // The ends change places, so the same side is drawn.
  EXPECT_EQ(turned.arcs[0].end, (SheetPoint{0, 0}));
  EXPECT_EQ(turned.texts[0].justification, kRight);
  set.carry.Mirror();
  PutDown(turned, set, origin);
  EXPECT_EQ(turned, symbol);
}

TEST(SymbolEdits, OneTurnAgreesWithTheTableOfJustifications) {
  const std::pair<Justification, Justification> quarterTurn[] = {
      {kLeft, kVRight}, {kRight, kVLeft},    {kTop, kVBottom},  {kBottom, kVTop}, {kCenter, kVCenter},
      {kVTop, kTop},    {kVBottom, kBottom}, {kVRight, kRight}, {kVLeft, kLeft},  {kVCenter, kCenter}};
  for (const auto& [from, to] : quarterTurn) EXPECT_EQ(OrientJustification(from, Orientation::kR90), to);
  const std::pair<Justification, Justification> mirror[] = {{kLeft, kRight},    {kVTop, kVBottom},  {kTop, kTop},
                                                            {kCenter, kCenter}, {kVRight, kVRight}, {kNone, kNone}};
  for (const auto& [from, to] : mirror) EXPECT_EQ(OrientJustification(from, Orientation::kM0), to);
}

TEST(SymbolEdits, ABoxRoundOneEndDragsOnlyThatEnd) {
  const SymbolData symbol = Parse("LINE Normal 0 0 64 0\n");
  const SheetBox aroundEnd{56, -8, 80, 8};
  EXPECT_TRUE(PickInBox(symbol, aroundEnd, false).empty());
  const SymbolPick pick = PickInBox(symbol, aroundEnd, true);
  ASSERT_EQ(pick.size(), 1u);
  EXPECT_EQ(pick[0].points, kSecondPointMoves);
  SymbolData dragged = symbol;
  PutDown(dragged, TakeForMove(symbol, pick, {64, 0}, {}), {64, 32});
  EXPECT_EQ(dragged.lines[0], (SchShape{{0, 0}, {64, 32}}));
  EXPECT_FALSE(PickAt(symbol, {68, 0}));
}

TEST(SymbolEdits, PicksWithinTheirReach) {
  StartQt();  // Names are measured in the font.
  const SymbolData symbol = Parse(
      "LINE Normal 0 0 64 0\nRECTANGLE Normal -64 -64 -32 -32\n"
      "PIN 96 96 LEFT 8\nPINATTR PinName in\nPINATTR SpiceOrder 1\nLINE Normal 80 96 112 96\n");
  EXPECT_EQ(PickAt(symbol, {32, 1}), (SymbolElement{SymbolPart::kLine, 0}));
  EXPECT_FALSE(PickAt(symbol, {32, 2}));
  EXPECT_EQ(PickAt(symbol, {-48, -48}), (SymbolElement{SymbolPart::kRectangle, 0}));
  EXPECT_EQ(FindShapeAt(symbol, {-48, -48}), std::nullopt);  // Only its edges.
  EXPECT_EQ(FindShapeAt(symbol, {-33, -48}), (SymbolElement{SymbolPart::kRectangle, 0}));
  EXPECT_EQ(FindPinAt(symbol, {100, 96}), 0u);  // Before the line that passes through it.
}

TEST(SymbolEdits, PinsAreNamedAndNumberedOnward) {
  const std::pair<const char*, const char*> names[] = {
      {"IN1", "IN2"}, {"D9", "D10"}, {"A", "A1"}, {"", ""}, {"7", "8"}};
  for (const auto& [name, next] : names) EXPECT_EQ(NextPinName(name), next) << name;
  EXPECT_EQ(NextPinName(std::string(40, 'x')), std::string(30, 'x') + "1");

  SymbolData symbol = Parse(
      "PIN 0 0 LEFT 8\nPINATTR PinName IN1\nPINATTR SpiceOrder 1\n"
      "PIN 0 16 LEFT 8\nPINATTR PinName in2\nPINATTR SpiceOrder 3\n");
  EXPECT_EQ(NextFreeSpiceOrder(symbol), 2);
  const SymbolPick first = {{{SymbolPart::kPin, 0}}};
  PutDown(symbol, TakeCopies(symbol, first, {0, 0}, {0, 0}), {32, 0});
  ASSERT_EQ(symbol.pins.size(), 3u);
  EXPECT_EQ(symbol.pins[2].pinName, "IN3");  // IN2 is taken, in another case.
  EXPECT_EQ(symbol.pins[2].spiceOrder, 2);
  EXPECT_EQ(symbol.pins[2].point, (SheetPoint{32, 0}));
}

TEST(SymbolEdits, AWindowShowsItsValueOrItsName) {
  SymbolData symbol = Parse("WINDOW 0 0 0 Left 2\nWINDOW 3 0 16 Left 2\n");
  const WellKnownAttrIds& ids = AttrIds();
  EXPECT_EQ(AttrWindowText(symbol, ids.instName), "<InstName>");
  EXPECT_EQ(AttrWindowText(symbol, ids.value), "<Value>");
  for (const auto& [prefix, shown] : {std::pair{"x", "Unnn"}, {"Q", "Qnnn"}}) {
    symbol.attrs.SetValue(ids.prefix, prefix);
    EXPECT_EQ(AttrWindowText(symbol, ids.instName), shown);
  }
  symbol.attrs.SetValue(ids.value, "10k");
  EXPECT_EQ(AttrWindowText(symbol, ids.value), "10k");
}

TEST(SymbolEdits, DeletesOnlyWhatIsWhollyPicked) {
  SymbolData symbol = Parse("LINE Normal 0 0 16 0\nLINE Normal 0 16 64 16\nTEXT 8 8 Left 2 t\n");
  const SymbolPick pick = PickInBox(symbol, {-4, -4, 20, 20}, true);
  DeleteElements(symbol, pick);
  EXPECT_EQ(symbol.lines, (std::vector<SchShape>{{{0, 16}, {64, 16}}}));
  EXPECT_TRUE(symbol.texts.empty());
}

TEST(SymbolZoom, StepsBetweenAQuarterAndEight) {
  const std::pair<double, double> in[] = {{8, 8}, {4, 8}, {2, 4}, {1, 2}, {0.5, 1}, {0.25, 0.5}, {3, 1}};
  for (const auto& [from, to] : in) EXPECT_EQ(ZoomInStep(from), to) << from;
  const std::pair<double, double> out[] = {{8, 4}, {4, 2}, {2, 1}, {1, 0.5}, {0.5, 0.25}, {0.25, 0.25}, {3, 1}};
  for (const auto& [from, to] : out) EXPECT_EQ(ZoomOutStep(from), to) << from;
}

TEST(PinDialogs, CheckTheLabel) {
  EXPECT_EQ(PinNameProblem("0"), "A pin can not be called \"0\"");
  EXPECT_NE(PinNameProblem("a:b"), "");
  EXPECT_NE(PinNameProblem("a{"), "");
  EXPECT_EQ(PinNameProblem("D[0:3]"), "");
  EXPECT_EQ(BusPinQuestion("D[0:3]", {"D0", "D1", "D2", "D3"}),
            "\"D[0:3]\" is an array of 4 parts:\n\n   D0, D1, D2, and D3\n\n Is this what you want?");
  EXPECT_EQ(BusPinQuestion("A,B", {"A", "B"}),
            "\"A,B\" is an array of 2 parts:\n\n   A and B\n\n Is this what you want?");
  const std::vector<SymbolPin> pins = PinsFromRows({{}}, {{std::string(40, 'n'), "x"}});
  EXPECT_EQ(pins[0].pinName, std::string(31, 'n'));
  EXPECT_EQ(pins[0].spiceOrder, 0);
}

}  // namespace
}  // namespace orvane
