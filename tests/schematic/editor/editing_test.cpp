/*
 * Drives a schematic window through key presses, clicks and dialog answers, and checks the sheet,
 * its netlist and the saved text that result. The fixture adds shortcuts over the open document,
 * so a test acts on the window and then reads the model back. Answers to dialogs, questions and
 * popup menus are queued before the action that raises them, because the action runs into them at
 * once. Questions and errors gather in one message list, which several tests compare in full at
 * their end. The last tests need no window and call the naming, selection, arc and grid functions
 * directly.
 */
#include "foundation/text.h"
#include "platform/line_style.h"
#include "schematic/attributes/justification.h"
#include "schematic/editor/editing/carry.h"
#include "schematic/editor/editing/instance_naming.h"
#include "schematic/editor/editing/selection.h"
#include "schematic/editor/placing_modes.h"
#include "schematic/files/bounds.h"
#include "schematic/files/instance.h"
#include "schematic/files/netlister.h"
#include "schematic/files/sheet_elements.h"
#include "schematic/kit/schematic_test.h"

namespace orvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Tests append element lines to this text, so it has to end with a line break and holds nothing
// that would count in their checks.
const std::string kEmptySheet = "Version 4\nSHEET 1 880 680\n";

class SchematicEditing : public SchematicTest {
 protected:
  // The exact file text of the sheet in memory, without saving, so two states can be compared as
  // strings.
  std::string Saved() const { return FormatAscText(Sheet()); }
  // Names in the order in which the sheet stores its parts. Expectations that use ElementsAre
  // therefore check that order as well as the names.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const SchSymbolInst& instance : Sheet().instances) names.emplace_back(GetInstName(instance));
    return names;
  }
  // Without a netlist this gives "(none)", so a HasSubstr check fails with a readable text instead
  // of reading an empty optional.
  std::string Netlist() { return Doc().MakeNetlist().value_or("(none)"); }
  // By a right click on its text.
  void SetValue(std::size_t part, const std::string& value) {
    // The index is the place in the sheet's list, so it follows the order of placement. An index
    // past the end throws.
    const SchSymbolInst& instance = Sheet().instances.at(part);
    const std::optional<SheetBox> box = AttributeTextBox(instance, *instance.attrs.Find(AttrIds().value));
    // A failed ASSERT leaves just this helper, not the test that called it.
    ASSERT_TRUE(box);
    // The title carries the part's name, so the dialog also proves that the click hit the text of
    // the intended part.
    ExpectDialog(Format("Enter new Value for %s", GetInstName(instance)), [value](DialogDriver& dialog) {
      dialog.SetText("Text", value);
      dialog.Ok();
    });
    RightClickAt(box->Centre());
  }
};

// Builds the whole circuit by hand, then saves, closes and reopens it, so the netlist and the run
// at the end come from the file and not from the edited sheet in memory.
TEST_F(SchematicEditing, DrawsTheDividerByKeysAndClicks) {
  OpenSheet(kEmptySheet);
  ExpectDialog("Select Component Symbol", [](DialogDriver& dialog) {
    dialog.SetText("Name:", "voltage");
    dialog.Ok();
  });
  PressKey("F2");
  ClickAt({0, 48});
  PressKey("R");
  // A resistor has its pins 16 right of its origin, at heights 16 and 96. This click gives the
  // origin (112, 0) and pins at (128, 16) and (128, 96); the next one, 112 lower, gives pins at
  // (128, 128) and (128, 208).
  ClickAt({128, 48});
  ClickAt({128, 160});
  PressKey("G");
  ClickAt({0, 96});
  ClickAt({128, 208});
  PressKey("F3");
  // Four clicks make two separate wires: the second click lands on a pin and ends the first wire,
  // so the third starts another.
  for (const SheetPoint point : {SheetPoint{0, 16}, {128, 16}, {128, 96}, {128, 128}}) ClickAt(point);
  ExpectDialog("Net Name", [](DialogDriver& dialog) {
    dialog.SetText("Net name", "OUT");
    dialog.Ok();
  });
  PressKey("F4");
  ClickAt({128, 128});
  ExpectDialog("Edit Text on the Schematic:", [](DialogDriver& dialog) {
    TypeText(".op");
    dialog.Ok();
  });
  PressKey("S");
  ClickAt({0, 256});
  // The numbers are places in the sheet: the source was put down first, then the upper and the
  // lower resistor.
  for (const auto& [part, value] : {std::pair{0, "10"}, {1, "1k"}, {2, "3k"}}) SetValue(part, value);

  EXPECT_THAT(Names(), ElementsAre("V1", "R1", "R2"));
  Execute(cmd::kSave);
  Execute(cmd::kClose);
  OpenSheet(folder.Read("sheet.asc"));
  EXPECT_THAT(Netlist(), HasSubstr("V1 N001 0 10\nR1 N001 OUT 1k\nR2 OUT 0 3k\n.op\n"));
  RunOperatingPoint();
  // The point lies on the wire between the two resistors. With 10 V over 1k and 3k the node is at
  // 10 * 3 / (1 + 3) = 7.5 V.
  EXPECT_THAT(HintAt({128, 112}), HasSubstr("V(out) = 7.5V"));
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(SchematicEditing, ANameThatTheBrowserDoesNotKnowPlacesNothing) {
  OpenSheet(kEmptySheet);
  ExpectDialog("Select Component Symbol", [](DialogDriver& dialog) {
    dialog.SetText("Name:", "no such symbol");
    dialog.Ok();
  });
  PressKey("F2");
  // With no tool in hand this click must not place anything either, which the empty instance list
  // confirms.
  ClickAt({0, 48});
  EXPECT_EQ(Window().Tool(), nullptr);
  EXPECT_THAT(Sheet().instances, IsEmpty());
}

// Both halves shift the same resistor by 64. After the drag its nodes are unchanged; after the
// move both pins stand alone and get names for unconnected nodes.
TEST_F(SchematicEditing, DragKeepsTheConnectionsAndMoveTearsThemOff) {
  OpenSheet(kDivider);
  PressKey("F8");
  ClickAt({128, 56});
  ClickAt({192, 56});
  EXPECT_THAT(Netlist(), HasSubstr("R1 N001 OUT 1k\nR2 OUT 0 3k\n"));
  // The origin goes from 112 to 112 + 64 = 176, so the part itself has moved and not just its
  // wires.
  EXPECT_EQ(Sheet().instances[1].transform.offset, (SheetPoint{176, 0}));

  PressKey("F7");
  ClickAt({192, 56});
  ClickAt({256, 56});
  EXPECT_THAT(Netlist(), HasSubstr("R1 NC_01 NC_02 1k\n"));
}

// A tool's hint in the status bar: the keys that turn what is in hand, and "Zooming ..." for the zoom box. The tools
// that only take something say nothing until they hold it, and no tool tells what the pointer is on.
TEST_F(SchematicEditing, EachToolHasItsHintInTheStatusBar) {
  OpenSheet(kDivider);
  RunOperatingPoint();
  // Shows that this point does give a node hint while no tool is active. Without it, the empty
  // hints expected at the same point below would prove nothing.
  ASSERT_THAT(HintAt({64, 16}), HasSubstr("This is node N001."));
  // The table below keeps pointers into this string, so it has to outlive the loop and must not be
  // changed after the table is built.
  const std::string turning = "Type Ctrl+R to rotate or Ctrl+E to mirror.";
  const struct {
    const char* key;
    const char* before;
    const char* held;  // After a click on R2, for a tool that then holds it.
  } tools[] = {
      {"F3", "", nullptr},
      {"F5", "", nullptr},
      {"F6", "", turning.c_str()},
      {"F7", "", turning.c_str()},
      {"F8", "", turning.c_str()},
      {"R", turning.c_str(), nullptr},
      {"Ctrl+Z", "Zooming ...", nullptr},
  };
  for (const auto& tool : tools) {
    // Names the key in a failure message, since the same checks run for all rows of the table.
    SCOPED_TRACE(tool.key);
    PressKey(tool.key);
    EXPECT_EQ(HintAt({64, 16}), tool.before);
    if (tool.held) {
      ClickAt({128, 56});
      EXPECT_EQ(HintAt({200, 56}), tool.held);
      SaveShot(*Window().window(), Format("hint_%s", tool.key));
    }
    // Gives up whatever the tool holds, so the next row starts from the unchanged sheet and
    // without a tool.
    PressKey("ESC");
  }
}

// The parts touch without a wire: R1 has its lower pin at (16, 96), where R2, 80 lower, has its
// upper one. Dragging R2 by 64 to the right parts the pins, and a wire has to take over the joint.
TEST_F(SchematicEditing, ADraggedPartThatTouchesAnotherStaysJoinedByANewWire) {
  OpenSheet(kEmptySheet + PartText("res", 0, 0, "R1") + PartText("res", 0, 80, "R2"));
  PressKey("F8");
  ClickAt({16, 136});
  ClickAt({80, 136});
  ASSERT_EQ(Sheet().wires.size(), 1U);
  // Spanning orders the two ends, so the check holds whichever way round the wire was stored.
  EXPECT_EQ(SheetBox::Spanning(Sheet().wires[0].p1, Sheet().wires[0].p2), (SheetBox{16, 96, 80, 96}));
  EXPECT_THAT(Netlist(), HasSubstr("R1 NC_01 N001 1k\nR2 N001 NC_02 1k"));
}

TEST_F(SchematicEditing, ATextOfAPartMovesAloneAndTurnsInPlace) {
  OpenSheet(kDivider);
  // A copy, because the edits below change the instance in the sheet.
  const SchSymbolInst before = Sheet().instances[1];
  PressKey("F7");
  ClickAt({160, 72});
  ClickAt({160, 72});
  // Picking up and putting down at the same point must not leave an undo step that changes
  // nothing.
  EXPECT_FALSE(Doc().CanUndo()) << "put down where it was taken";
  ClickAt({160, 72});
  EXPECT_FALSE(IsEnabled(sch_cmd::kRotate)) << "a text alone turns by the keys alone";
  PressKey("Ctrl+R");
  ClickAt({176, 104});
  const SchSymbolInst& after = Sheet().instances[1];
  EXPECT_EQ(after.transform, before.transform);
  const AttrWindow* window = FindEffectiveAttrWindow(after, AttrIds().value);
  // The text goes from (160, 72) to (176, 104), so its anchor shifts by (16, 32). The turn changes
  // the justification but must not add a shift of its own.
  const SheetPoint moved = FindEffectiveAttrWindow(before, AttrIds().value)->anchor + SheetPoint{16, 32};
  EXPECT_EQ(window->anchor, moved);
  EXPECT_TRUE(IsVertical(window->justification));
}

// The key alone does not show a part yet. The commands become available with the first pointer
// move, and the quarter turn given then has to reach the part that the click puts down.
TEST_F(SchematicEditing, TheMenusTurnAPartOnceItShowsUnderThePointer) {
  OpenSheet(kEmptySheet);
  PressKey("R");
  EXPECT_FALSE(IsEnabled(sch_cmd::kRotate));
  EXPECT_FALSE(IsEnabled(sch_cmd::kMirror));
  MouseMove(Window(), PixelOf({160, 160}));
  EXPECT_TRUE(IsEnabled(sch_cmd::kRotate));
  Execute(sch_cmd::kRotate);
  ClickAt({160, 160});
  EXPECT_TRUE(IsEnabled(sch_cmd::kMirror)) << "the next part is shown at once";
  ASSERT_EQ(Sheet().instances.size(), 1U);
  EXPECT_EQ(Sheet().instances[0].transform.orientation, Orientation::kR90);
}

// The single pin at (-7, 9) is also the middle of the pins. Rounded down to the grid of 16 it
// gives (-16, 0), and a click at (160, 160) puts the origin at (160 + 16, 160 - 0) = (176, 160).
// Rounding to the nearest grid point would give (160, 144).
TEST_F(SchematicEditing, APartIsHeldByTheMiddleOfItsPinsOnTheGrid) {
  // Written before the lookup below, which has to find the symbol by its file name without the
  // extension.
  folder.Write("probe.asy", "Version 4\nSymbolType CELL\nLINE Normal 0 0 32 32\nPIN -7 9 NONE 0\nPINATTR PinName a\n");
  OpenSheet(kEmptySheet);
  const SymbolData* symbol = FindSymbolToPlace(Window(), "probe");
  ASSERT_TRUE(symbol);
  Window().StartTool(std::make_shared<PlaceComponentMode>(Window(), *symbol));
  ClickAt({160, 160});
  ASSERT_EQ(Sheet().instances.size(), 1U);
  EXPECT_EQ(Sheet().instances[0].transform.offset, (SheetPoint{176, 160}));
  EXPECT_EQ(GetInstName(Sheet().instances[0]), "X1");
}

TEST_F(SchematicEditing, APartInHandShowsTheValueThatItWillHaveOnTheSheet) {
  OpenSheet(kEmptySheet);
  PressKey("C");
  MouseMove(Window(), PixelOf({160, 160}));
  const auto* hand = dynamic_cast<const PlaceComponentMode*>(Window().Tool());
  ASSERT_NE(hand, nullptr);
  // Copied into a string before the click, because the click may change what the tool has in hand.
  const std::string held(hand->InHand().attrs.Value(AttrIds().value));
  ClickAt({160, 160});
  ASSERT_EQ(Sheet().instances.size(), 1U);
  EXPECT_EQ(held, Sheet().instances[0].attrs.Value(AttrIds().value));
  EXPECT_EQ(held, "1µ");
}

// The pick at (80, 80) is the middle of the diagonal and no end of it. The wire becomes two, and
// the shared end follows the pointer to (160, 0) while the far ends stay at their flags.
TEST_F(SchematicEditing, ADragCutsAnAngledWireWhereItIsPicked) {
  OpenSheet(kEmptySheet + "WIRE 0 0 160 160\nFLAG 0 0 a\nFLAG 160 160 b\n");
  PressKey("F8");
  ClickAt({80, 80});
  ClickAt({160, 0});
  ASSERT_EQ(Sheet().wires.size(), 2U);
  for (const SchWire& wire : Sheet().wires) EXPECT_TRUE(wire.EndsAt({160, 0}));
}

TEST_F(SchematicEditing, KeysAloneWorkATool) {
  OpenSheet(kEmptySheet + "FLAG 0 0 x\nFLAG 400 400 y\n");
  // The pointer needs a known start, because the arrow key below moves it by a distance and not to
  // a place.
  MouseMove(Window(), PixelOf({0, 0}));
  PressKey("G");
  PressKey("Ctrl+Shift+Right");
  PressKey("Return");
  ASSERT_EQ(Sheet().flags.size(), 3U);
  const SheetMapping& mapping = Window().Mapping();
  // The key step is 100 pixels, and what that is on the sheet depends on the zoom. The expected
  // point is therefore computed through the window's own mapping, with the same grid.
  EXPECT_EQ(Sheet().flags[2].point, mapping.ToSheet(PixelOf({0, 0}) + PixelPoint{100, 0}, kSheetGrid));
  EXPECT_EQ(Sheet().flags[2].name, "0");
}

// Numbers start at 1 for each prefix, so two resistors and a capacitor become R1, R2 and C1, and a
// name without a number gets one too. A single undo must restore all three.
TEST_F(SchematicEditing, ReannotatingIsOneStep) {
  OpenSheet(kEmptySheet + PartText("res", 0, 0, "R7") + PartText("res", 96, 0, "Rx") + PartText("cap", 200, 0, "C9"));
  AnswerNextQuestion(Answer::kYes);
  PressKey("Ctrl+Alt+Shift+R");
  EXPECT_THAT(Names(), ElementsAre("R1", "R2", "C1"));
  Execute(cmd::kUndo);
  EXPECT_THAT(Names(), ElementsAre("R7", "Rx", "C9"));
  // The question itself is logged as a message, and nothing else may have been reported.
  EXPECT_THAT(messages, ElementsAre("Reannotate all reference designators?"));
}

TEST_F(SchematicEditing, ABusTapTurnsInHand) {
  OpenSheet(kEmptySheet);
  Execute(sch_cmd::kPlaceBusTap);
  MouseMove(Window(), PixelOf({32, 32}));
  EXPECT_FALSE(IsEnabled(sch_cmd::kRotate)) << "a tap turns by the keys alone";
  PressKey("Ctrl+R");
  ClickAt({64, 64});
  // The turn made for the first tap is still in hand, so the second one is vertical too, and the
  // mirror sends it the opposite way.
  PressKey("Ctrl+E");
  ClickAt({128, 64});
  ASSERT_EQ(Sheet().busTaps.size(), 2U);
  EXPECT_EQ(Sheet().busTaps[0].p2 - Sheet().busTaps[0].p1, (SheetPoint{0, -16}));
  EXPECT_EQ(Sheet().busTaps[1].p2 - Sheet().busTaps[1].p1, (SheetPoint{0, 16}));
}

TEST_F(SchematicEditing, FindWaitsUntilNothingIsInHand) {
  OpenSheet(kDivider);
  EXPECT_TRUE(IsEnabled(cmd::kFind));
  PressKey("R");
  EXPECT_FALSE(IsEnabled(cmd::kFind));
  PressKey("ESC");
  EXPECT_TRUE(IsEnabled(cmd::kFind));
}

// One key press serves several clicks: R1 and R2 go one after the other. After the escape the same
// kind of click on the source deletes nothing until the tool is started again.
TEST_F(SchematicEditing, CutIsTheDeleteToolAndStaysUntilEscape) {
  OpenSheet(kDivider);
  PressKey("Ctrl+X");
  ClickAt({128, 56});
  ClickAt({128, 168});
  EXPECT_THAT(Names(), ElementsAre("V1"));
  PressKey("ESC");
  ClickAt({0, 48});
  EXPECT_THAT(Names(), ElementsAre("V1"));
  PressKey("Del");
  ClickAt({0, 48});
  EXPECT_THAT(Names(), IsEmpty());
}

// The point is on the wire that joins the source to R1. Once it is gone, the two pins get separate
// names for unconnected nodes, while the wire of the other net stays.
TEST_F(SchematicEditing, DeleteNetTakesItsWires) {
  OpenSheet(kDivider);
  ExpectPopupMenu({"Delete Net"});
  RightClickAt({64, 16});
  EXPECT_EQ(Sheet().wires.size(), 1U);
  EXPECT_THAT(Netlist(), HasSubstr("V1 NC_01 0 10\nR1 NC_02 OUT 1k"));
  Execute(cmd::kUndo);
  EXPECT_EQ(Sheet().wires.size(), 2U);
}

TEST_F(SchematicEditing, ShapesAreDrawnPointByPoint) {
  OpenSheet(kEmptySheet);
  Execute(sch_cmd::kDrawLine);
  // The second and third clicks share a point. The result is two lines that meet at (64, 0), and
  // no line of zero length.
  for (const SheetPoint point : {SheetPoint{0, 0}, {64, 0}, {64, 0}, {64, 64}}) ClickAt(point);
  PressKey("ESC");
  // The cast relies on both enumerations giving the same numbers to the same styles.
  const ShapeStyle style = static_cast<ShapeStyle>(DefaultLineStyle());
  EXPECT_THAT(Sheet().lines, ElementsAre(SchShape{{0, 0}, {64, 0}, style}, SchShape{{64, 0}, {64, 64}, style}));
  Execute(sch_cmd::kDrawRectangle);
  ClickAt({0, 96});
  ClickAt({64, 160});
  // Two clicks complete a rectangle. This third one has no opposite corner, so it must leave
  // nothing on the sheet when the next tool starts.
  ClickAt({200, 200});
  EXPECT_THAT(Sheet().rectangles, ElementsAre(SchShape{{0, 96}, {64, 160}, style}));
  Execute(sch_cmd::kDrawArc);
  // The first two clicks give the box of the ellipse and the last two the start and end of the
  // arc. These are kept as clicked: 63, 33 and 193 are no multiples of the grid.
  for (const SheetPoint point : {SheetPoint{0, 192}, {64, 256}, {63, 224}, {33, 193}}) ClickAt(point);
  EXPECT_THAT(Sheet().arcs, ElementsAre(SchArc{{0, 192}, {64, 256}, {63, 224}, {33, 193}, style}));

  ExpectDialog("Line Style", [](DialogDriver& dialog) { dialog.Press("Delete this Object"); });
  // Hits the upper edge of the rectangle, halfway between its corners.
  RightClickAt({32, 96});
  EXPECT_THAT(Sheet().rectangles, IsEmpty());
}

TEST_F(SchematicEditing, RightClicksOpenTheEditorOfWhatIsHit) {
  folder.Write("half.asy", BlockSymbolText({"top"}));
  folder.Write("half.asc", LabelledResistor(0, "R1", "top", "0"));
  OpenSheet(kDivider + PartText("half", 320, 0, "X1"));
  ExpectDialog("Net Name", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Net name"), "OUT");
    dialog.SetText("Net name", "mid");
    dialog.Ok();
  });
  RightClickAt({128, 128});
  EXPECT_THAT(Netlist(), HasSubstr("R2 mid 0 3k"));
  ExpectDialog("Net Name", [](DialogDriver& dialog) {
    // An empty name removes the label, so the two ground flags are what is left.
    dialog.SetText("Net name", "");
    dialog.Ok();
  });
  RightClickAt({128, 128});
  EXPECT_EQ(Sheet().flags.size(), 2U);

  ExpectDialog("Resistor - R1", [](DialogDriver& dialog) { dialog.Cancel(); });
  RightClickAt({128, 56});
  ExpectDialog("Component Attribute Editor", [](DialogDriver& dialog) { dialog.Cancel(); });
  // The same point as before: the Ctrl key alone decides between the resistor's own dialog and the
  // general attribute editor.
  RightClickAt({128, 56}, kCtrl);
  ExpectDialog("Navigate/Edit Schematic Block", [](DialogDriver& dialog) { dialog.Cancel(); });
  RightClickAt({380, 100});
  EXPECT_THAT(messages, IsEmpty());
}

TEST_F(SchematicEditing, ADataLabelTakesItsExpressionOnceThereAreData) {
  OpenSheet(kDivider + "DATAFLAG 128 112 \"\"\n");
  // Taken while the label is still empty, and used for both clicks.
  const SheetPoint label = DataFlagBounds(Sheet().dataFlags[0]).Centre();
  RightClickAt(label);
  ASSERT_EQ(messages.size(), 1U);
  EXPECT_THAT(messages[0], HasSubstr("No .op data is loaded."));
  RunOperatingPoint();
  ExpectDialog("Displayed Data", [](DialogDriver& dialog) {
    // The first string has to match the caption in the dialog exactly, with its run of spaces. The
    // "$" stands for V(out), so the label shows 7.5 * 2 = 15 V.
    dialog.SetText("Edit expression to display below.        Note: \"$\" aliases to \"V(out)\"", "$*2");
    dialog.Ok();
  });
  RightClickAt(label);
  EXPECT_EQ(ShownTextOf(Sheet().dataFlags[0]), "15V");
}

TEST_F(SchematicEditing, ARightClickEditsATextAsOneStep) {
  OpenSheet(kEmptySheet + "TEXT 0 0 Left 2 ;note\n");
  ExpectDialog("Edit Text on the Schematic:", [](DialogDriver& dialog) {
    // The typed letter is added to the end of the text that is there, which makes "note" into
    // "noted".
    TypeText("d");
    dialog.Ok();
  });
  RightClickAt({16, 0});
  EXPECT_EQ(Sheet().texts[0].text, "noted");
  PressKey("F9");
  EXPECT_EQ(Sheet().texts[0].text, "note");
}

TEST_F(SchematicEditing, AWireGoesOnUntilItMeetsAnEndAndARightClickGivesUpASegment) {
  OpenSheet(kEmptySheet + "WIRE 0 0 0 160\nWIRE 96 160 200 160\n");
  PressKey("F3");
  // On the middle of a wire it goes on; on the end of one it stops.
  for (const SheetPoint point : {SheetPoint{-96, 80}, {0, 80}, {96, 80}, {96, 160}, {96, 240}}) ClickAt(point);
  // Two wires from the file, three drawn segments up to (96, 160) and one more from cutting the
  // upright wire at (0, 80) make six. The last click has merely started another wire.
  EXPECT_EQ(Sheet().wires.size(), 6U);
  // A segment is in hand, so the right click drops that and keeps the tool. Below, the first of
  // two right clicks does the same again, and the second, with nothing in hand, ends the tool.
  RightClickAt({-32, 240});
  ClickAt({-96, 280});
  ClickAt({-32, 280}, kAlt);
  ClickAt({64, 280});
  RightClickAt({64, 320});
  EXPECT_NE(Window().Tool(), nullptr);
  RightClickAt({64, 320});
  EXPECT_EQ(Window().Tool(), nullptr);
  EXPECT_EQ(std::ranges::count_if(Sheet().wires, [](const SchWire& wire) { return wire.p1.y >= 240; }), 1);
}

TEST_F(SchematicEditing, CtrlFreesTheAngleOfTheWireInHandAtOnce) {
  OpenSheet(kEmptySheet);
  PressKey("F3");
  ClickAt({0, 0});
  ClickAt({96, 64}, kCtrl);
  // Not in line with (96, 64), so the click puts down the level piece to (192, 64) and keeps the
  // upright rest in hand. The right click gives that up, which leaves two wires.
  ClickAt({192, 96});
  RightClickAt({192, 96});
  ASSERT_EQ(Sheet().wires.size(), 2U);
  EXPECT_TRUE(Sheet().wires[0].EndsAt({96, 64}));
  EXPECT_TRUE(Sheet().wires[0].EndsAt({0, 0}));
  // Without Ctrl the next segment is square again.
  EXPECT_TRUE(Sheet().wires[1].EndsAt({192, 64}));
}

TEST_F(SchematicEditing, AWireStartedOnAPinShowsItConnected) {
  constexpr Color kMarked{0, 200, 0};
  // A colour of its own lets the pixel count stand for the marks of unconnected pins alone.
  LiveSettings().schematicColors[static_cast<int>(SchematicColor::kUnconnectedPin)] = kMarked.Value();
  OpenSheet(kEmptySheet + PartText("res", 0, 0, "R1"));  // Pins at (16,16) and (16,96).
  const int bothMarked = Grab(Window()).Count(kMarked);
  ASSERT_GT(bothMarked, 0);
  PressKey("F3");
  ClickAt({16, 16});
  MouseMove(Window(), PixelOf({160, 16}));
  const int oneMarked = Grab(Window()).Count(kMarked);
  EXPECT_GT(oneMarked, 0);
  // One of two equal marks should be gone, which leaves about half of the pixels. The limit of two
  // thirds leaves room for what the wire covers or uncovers, but still fails when both marks
  // remain.
  EXPECT_LT(oneMarked, bothMarked * 2 / 3);

  Execute(sheet_cmd::kMarkUnconnectedPins);
  EXPECT_EQ(Grab(Window()).Count(kMarked), 0);
}

// The new wire has the same ends as one that is there, and the two cancel out, so the source loses
// its connection.
TEST_F(SchematicEditing, AWireDrawnOverItsTwinRemovesBoth) {
  OpenSheet(kDivider);
  PressKey("F3");
  ClickAt({0, 16});
  ClickAt({128, 16});
  EXPECT_EQ(Sheet().wires.size(), 1U);
  EXPECT_THAT(Netlist(), HasSubstr("V1 NC_01 0 10"));
}

TEST_F(SchematicEditing, EachUndoGivesBackTheEarlierFileAndEachRedoTheLater) {
  OpenSheet(kDivider);
  const auto saved = [&] {
    Execute(cmd::kSave);
    return folder.Read("sheet.asc");
  };
  std::vector<std::string> states{saved()};
  // The escape ends the tool before the state is saved, so a tool that is still holding something
  // cannot get into the next edit.
  const auto edit = [&](const std::function<void()>& work) {
    work();
    PressKey("ESC");
    states.push_back(saved());
  };
  edit([&] {
    PressKey("C");
    ClickAt({320, 48});
  });
  edit([&] {
    PressKey("F3");
    ClickAt({336, 16});
    ClickAt({336, -48});
  });
  edit([&] {
    PressKey("F7");
    DragBetween({-32, -100}, {200, 120});
    ClickAt({32, 32});
  });
  edit([&] {
    PressKey("F5");
    ClickAt({128, 168});
  });
  edit([&] {
    PressKey("G");
    MouseMove(Window(), PixelOf({400, 400}));
  });
  ASSERT_EQ(states.size(), 6U);
  // Checked before the loops, since the last state is then dropped: an edit that changed nothing
  // has no undo step to match it.
  EXPECT_EQ(states[4], states[5]) << "a placement that is given up leaves nothing";
  states.pop_back();
  for (std::size_t i = 1; i < states.size(); ++i) EXPECT_NE(states[i], states[i - 1]);

  for (std::size_t i = states.size() - 1; i > 0; --i) {
    PressKey("F9");
    // Saving between the steps must not clear the history. One key press has to undo a whole edit,
    // the group move included.
    EXPECT_EQ(saved(), states[i - 1]);
  }
  // One press more than there are edits. It reports that nothing is left and must not disturb the
  // redo steps that follow.
  PressKey("F9");
  for (std::size_t i = 1; i < states.size(); ++i) {
    PressKey("Shift+F9");
    EXPECT_EQ(saved(), states[i]);
  }
  PressKey("Shift+F9");
  EXPECT_THAT(messages, ElementsAre("Nothing to Undo", "Nothing to Redo"));
}

TEST_F(SchematicEditing, DuplicatesTakeTheFirstFreeNamesAndThenGoOn) {
  OpenSheet(kDivider + PartText("res", 400, 0, "R3", "2k"));
  PressKey("F6");
  DragBetween({80, -16}, {260, 224});
  // The drag ends at 260, which snaps to 256, and there the group is held. Putting it down 496
  // further right moves the origin of R1 from 112 to 608.
  ClickAt({256 + 496, 224});
  ASSERT_THAT(Names(), ElementsAre("V1", "R1", "R2", "R3", "R4", "R5"));
  EXPECT_EQ(Sheet().instances[4].transform.offset, (SheetPoint{112 + 496, 0}));
  EXPECT_EQ(Sheet().instances[5].attrs.Value(AttrIds().value), "3k");
}

// Each turn is about the corner of the box that takes the whole sheet, where the group is then put down again.
TEST_F(SchematicEditing, FourTurnsOrTwoMirrorsOfAGroupBringItBack) {
  OpenSheet(kDivider + "TEXT 200 40 Left 2 ;note\nARC Normal 160 0 224 64 224 32 160 32\n");
  const std::string before = Saved();
  constexpr SheetPoint kPivot{-64, -64};
  for (const std::string turn : {"Ctrl+R", "Ctrl+E"}) {
    for (int i = 0; i < (turn == "Ctrl+R" ? 4 : 2); ++i) {
      // A turn about the pivot carries the sheet to another side of it. The far corner is
      // therefore chosen anew each time, 3000 out on the side where the middle of the sheet now
      // lies, so that the box always covers it.
      const SheetPoint middle = Sheet().bounds.Centre();
      const SheetPoint far{middle.x > kPivot.x ? 3000 : -3000, middle.y > kPivot.y ? 3000 : -3000};
      PressKey("F7");
      DragBetween(far, kPivot);
      PressKey(turn);
      ClickAt(kPivot);
      PressKey("ESC");
      // Guards against a turn that does nothing, which would also bring back the same text in the
      // end.
      if (i == 0) {
        EXPECT_NE(Saved(), before);
      }
    }
    EXPECT_EQ(Saved(), before) << turn;
  }
}

TEST_F(SchematicEditing, AtMost511PartsMoveAtOnce) {
  for (const int count : {511, 512}) {
    OpenSheet(ResistorGridText(count), Format("grid%d.asc", count));
    PressKey("F7");
    DragBetween({-1000, -1000}, {20000, 3000});
    // Messages add up over the loop, so this works only with the smaller count first: none after
    // 511, one after 512.
    EXPECT_EQ(messages.empty(), count == 511);
    PressKey("ESC");
  }
  EXPECT_THAT(messages, ElementsAre("Too many items selected!"));
}

TEST_F(SchematicEditing, ACopyPastedIntoAnotherWindowIsNamedForIt) {
  OpenSheet(kEmptySheet + PartText("res", 0, 0, "R7") + PartText("res", 96, 0, "R8"), "from.asc");
  OpenSheet(kEmptySheet + PartText("res", 0, 0, "R1") + PartText("res", 96, 0, "R3"), "to.asc");
  CAscDoc& target = Doc();
  // The first document is the one that holds R7 and R8. Its copies stay in hand while the other
  // window comes to the front.
  TheWorkspace().Activate(*TheWorkspace().Documents()[0]);
  PressKey("F6");
  DragBetween({-32, -32}, {260, 224});
  TheWorkspace().Activate(target);
  // The click that brought the window to the front would not put the copies down.
  (void)WaitFor([] { return false; }, 600);
  ClickAt({0, 320});
  // The names depend on the sheet that receives the copies: R1 and R3 are taken there, so the
  // copies become R2 and R4, whatever they were called before.
  EXPECT_THAT(Names(), ElementsAre("R1", "R3", "R2", "R4"));
}

TEST_F(SchematicEditing, AMoveThatAnotherWindowOnlyLooksAtStaysWhereItWas) {
  OpenSheet(kDivider, "from.asc");
  CAscDoc& source = Doc();
  const std::string before = FormatAscText(source.Sheet());
  OpenSheet(kEmptySheet, "to.asc");
  CAscDoc& target = Doc();
  TheWorkspace().Activate(source);
  PressKey("F7");
  DragBetween({80, -16}, {260, 224});
  TheWorkspace().Activate(target);
  ProcessEvents();
  // The moved parts have left the sheet while they are in hand, so just the voltage source
  // remains. Returning without putting them down has to restore the text exactly.
  EXPECT_EQ(source.Sheet().instances.size(), 1U);
  TheWorkspace().Activate(source);
  ProcessEvents();
  EXPECT_EQ(FormatAscText(source.Sheet()), before);
  EXPECT_TRUE(IsSheetEmpty(target.Sheet()));
}

TEST(InstanceNaming, CopiesTakeTheFirstFreeNumberAndThenGoOnFromIt) {
  const SchematicSheet sheet =
      SheetOf(kEmptySheet + PartText("res", 0, 0, "R1") + PartText("res", 96, 0, "R3") + PartText("cap", 200, 0, "C1"));
  // Three copies of R1, the second renamed below, and one of C1. Naming changes this list in place
  // and has to avoid the names on the sheet as well as those it has just given.
  std::vector<SchSymbolInst> added = {sheet.instances[0], sheet.instances[0], sheet.instances[2], sheet.instances[0]};
  SetInstanceName(added[1], "Rload");
  NameNewInstances(sheet, added);
  std::vector<std::string> names;
  for (const SchSymbolInst& instance : added) names.emplace_back(GetInstName(instance));
  // R2 is the first free one and R3 is taken, so the last copy gets R4. A name without a number
  // keeps its letters and starts at 1, and the capacitor counts by itself.
  EXPECT_THAT(names, ElementsAre("R2", "Rload1", "C2", "R4"));
}

TEST(SelectionRules, AShapeIsTakenWholeOrByThePointsInTheBox) {
  const SchArc arc{{0, 0}, {64, 64}, {100, 100}, {200, 200}};
  // Holds the first two points of the arc but not those at 100 and 200. Grown by 200 it reaches to
  // 270 and takes in all four, and then the shape counts as whole with either setting.
  const SheetBox box{-10, -10, 70, 70};
  EXPECT_EQ(StretchMask(arc, box, true), unsigned{kFirstPointMoves | kSecondPointMoves});
  EXPECT_EQ(StretchMask(arc, box, false), 0U);
  EXPECT_EQ(StretchMask(arc, box.Grown(200), false), unsigned{kSelected});
  EXPECT_EQ(StretchMask(arc, box.Grown(200), true), unsigned{kSelected});
}

// The middle of the curve shows which side of its chord it bulges to.
TEST(CarryRules, AMirroredArcBulgesToTheMirroredSide) {
  SchematicSheet sheet;
  sheet.arcs.push_back({{0, 0}, {64, 64}, {64, 32}, {0, 32}, ShapeStyle::kSolid, kSelected});
  // Reads the sheet by reference, so the same call gives the point before and after the mirror.
  const auto middle = [&] {
    const std::vector<ArcPoint> points = SampleArc(sheet.arcs[0], 64);
    return points[points.size() / 2];
  };
  const ArcPoint before = middle();
  Carry carry{{0, 0}, {0, 0}};
  carry.Mirror();
  // The shift is zero, so any change comes from the mirror, and the arc takes part because it is
  // marked as selected. Its ends are on a level line through the centre: showing the wrong half of
  // the circle would change the height of the middle point, while a correct mirror changes just
  // the sign of its x.
  MoveMarkedElements(sheet, carry, {0, 0});
  EXPECT_NEAR(middle().x, -before.x, 1);
  EXPECT_NEAR(middle().y, before.y, 1);
}

// A step of 16 has its halfway point at 8, which goes to 16, and -8 goes to -16 rather than to 0.
// A distance of 7 falls back to 0 on both sides.
TEST(SheetMapping, HalfwayPointsSnapAwayFromZero) {
  const SheetMapping mapping;
  EXPECT_EQ(mapping.ToSheet({-8, 8}, kSheetGrid), (SheetPoint{-16, 16}));
  EXPECT_EQ(mapping.ToSheet({-7, 7}, kSheetGrid), (SheetPoint{0, 0}));
}

}  // namespace
}  // namespace orvane
