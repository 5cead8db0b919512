#include <gmock/gmock.h>

#include <QListWidget>

#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "platform/list_edit.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/editor/asc_doc.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/files/binary_symbol.h"
#include "symbol/pin_dialogs.h"
#include "symbol/symbol_test.h"

namespace orvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

const std::string kPinIn1 = kEmptySymbol + "PIN 0 0 LEFT 8\nPINATTR PinName IN1\nPINATTR SpiceOrder 1\n";

TEST_F(SymbolTest, ANewSymbolIsSavedAsItsTwoLines) {
  ASSERT_TRUE(TheWorkspace().New(DocumentKind::kSymbol));
  ProcessEvents();
  ExpectFileDialog(folder.PathOf("new.asy"));
  Execute(cmd::kSaveAs);
  EXPECT_EQ(folder.Read("new.asy"), "Version 4\r\nSymbolType BLOCK\r\n");
  EXPECT_TRUE(messages.empty());
}

TEST_F(SymbolTest, ASymbolOfEveryKindOfElementIsSavedAsItWasRead) {
  const std::string text = ReplaceAll(
      "Version 4\nSymbolType CELL\nLINE Normal 0 0 16 0 1\nRECTANGLE Normal 0 0 32 32\nCIRCLE Normal 0 0 32 32 3\n"
      "ARC Normal 0 0 32 32 32 16 16 0\nTEXT 3 5 VCenter 2 some words\nWINDOW 0 1 2 Top 2\nWINDOW 3 0 40 Left 2\n"
      "SYMATTR Value 1k\nSYMATTR Prefix R\nPIN 0 0 VLEFT 8\nPINATTR PinName a\nPINATTR SpiceOrder 1\n"
      "PIN 0 32 NONE 0\nPINATTR SpiceOrder 2\n",
      "\n", "\r\n");
  OpenSymbol(text);
  Doc().SetModified();
  Execute(cmd::kSave);
  EXPECT_EQ(folder.Read("part.asy"), text);
}

TEST_F(SymbolTest, EachClickAfterTheFirstDrawsASegmentAndAnUndoStep) {
  OpenSymbol(kEmptySymbol);
  Execute(sym_cmd::kDrawLine);
  for (const SheetPoint point : {SheetPoint{0, 0}, {32, 0}, {32, 32}}) ClickAt(point);
  RightClickAt({48, 48});
  EXPECT_EQ(Symbol().lines, (std::vector<SchShape>{{{0, 0}, {32, 0}}, {{32, 0}, {32, 32}}}));
  EXPECT_TRUE(Window().CurrentTool());  // The right click dropped only the segment begun.

  Execute(cmd::kSave);
  EXPECT_THAT(folder.Read("part.asy"), HasSubstr("LINE Normal 32 0 32 32\r\n"));
  Execute(cmd::kUndo);
  EXPECT_EQ(Symbol().lines.size(), 1u);
  EXPECT_TRUE(Doc().IsModified());
  Execute(cmd::kUndo);
  EXPECT_TRUE(Symbol().lines.empty());
  EXPECT_FALSE(IsEnabled(cmd::kUndo));
  Execute(cmd::kRedo);
  EXPECT_EQ(Symbol().lines.size(), 1u);

  AnswerNextQuestion(Answer::kCancel);
  EXPECT_FALSE(TheWorkspace().CloseAsking(Doc()));
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Save changes to part.asy")));
}

TEST_F(SymbolTest, ADuplicatedPinTakesTheNextNameAndOrder) {
  OpenSymbol(kPinIn1);
  Execute(sym_cmd::kDuplicate);
  ClickAt({0, 0});
  MouseMove(Window(), PixelOf({37, 5}));
  SaveShot(Frame(), "symbol_duplicate_in_hand");
  ClickAt({37, 5});
  ASSERT_EQ(Symbol().pins.size(), 2u);
  EXPECT_EQ(Symbol().pins[1].pinName, "IN2");
  EXPECT_EQ(Symbol().pins[1].spiceOrder, 2);
  EXPECT_EQ(Symbol().pins[1].point, (SheetPoint{32, 0}));

  ExpectDialog("Pin/Port Properties", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Netlist Order:"), "3");
    dialog.SetText("Label:", "OUT");
    dialog.Ok();
  });
  Execute(sym_cmd::kAddPin);
  ClickAt({0, 0});
  EXPECT_THAT(messages, ElementsAre("There's already a pin at that location!"));
  ClickAt({0, 64});
  ASSERT_EQ(Symbol().pins.size(), 3u);
  EXPECT_EQ(Symbol().pins[2].pinName, "OUT");
  EXPECT_EQ(Symbol().pins[2].point, (SheetPoint{0, 64}));
  EXPECT_FALSE(Window().CurrentTool());
}

TEST_F(SymbolTest, ATextTurnedWhileItIsPlacedKeepsItsTurn) {
  OpenSymbol(kEmptySymbol);
  ExpectDialog("Edit Text on the Symbol:", [](DialogDriver& dialog) {
    dialog.SetText("Text", "note");
    dialog.Ok();
  });
  Execute(sym_cmd::kAddText);
  MouseMove(Window(), PixelOf({16, 16}));
  Execute(sym_cmd::kRotate);
  ClickAt({16, 16});
  ASSERT_EQ(Symbol().texts.size(), 1u);
  EXPECT_EQ(Symbol().texts[0].justification, Justification::kVRight);
  EXPECT_EQ(Symbol().texts[0].anchor, (SheetPoint{16, 16}));
}

TEST_F(SymbolTest, ABoxRoundOneEndOfALineDragsThatEnd) {
  OpenSymbol(kEmptySymbol + "LINE Normal 0 0 64 0\n");
  Execute(sym_cmd::kMove);
  DragBetween({56, -8}, {80, 8});
  ClickAt({80, 40});
  EXPECT_EQ(Symbol().lines[0], (SchShape{{0, 0}, {64, 0}}));

  Execute(sym_cmd::kDrag);
  DragBetween({56, -8}, {80, 8});
  MouseMove(Window(), PixelOf({80, 40}));
  ClickAt({80, 40});
  EXPECT_EQ(Symbol().lines[0], (SchShape{{0, 0}, {64, 32}}));
  EXPECT_TRUE(Window().CurrentTool());  // Drag goes on picking.
}

TEST_F(SymbolTest, DeleteTakesOnlyWhatIsWhollyBoxed) {
  OpenSymbol(kEmptySymbol + "LINE Normal 0 0 16 0\nLINE Normal 0 32 96 32\n");
  Execute(sym_cmd::kDelete);
  DragBetween({-8, -8}, {40, 40});
  EXPECT_EQ(Symbol().lines, (std::vector<SchShape>{{{0, 32}, {96, 32}}}));
}

TEST_F(SymbolTest, AJustificationAloneStoresNoValue) {
  OpenSymbol(kEmptySymbol + "WINDOW 3 24 0 Left 2\n");
  ExpectDialog("Symbol Attribute", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("String Contents:"), "<Value>");
    dialog.Choose("Justification:", "Right");
    dialog.Ok();
  });
  RightClickAt({24, 0});
  Execute(cmd::kSave);
  const std::string saved = folder.Read("part.asy");
  EXPECT_THAT(saved, HasSubstr("WINDOW 3 24 0 Right 2\r\n"));
  EXPECT_THAT(saved, Not(HasSubstr("SYMATTR")));
}

TEST_F(SymbolTest, ThePinDialogRefusesZeroAndConfirmsABus) {
  OpenSymbol(kEmptySymbol);
  ExpectDialog("Pin/Port Properties", [this](DialogDriver& dialog) {
    dialog.SetText("Label:", "0");
    dialog.Ok();
    ASSERT_TRUE(dialog.IsOpen());
    dialog.SetText("Label:", " D[0:3] ");
    AnswerNextQuestion(Answer::kYes);
    dialog.Ok();
  });
  Execute(sym_cmd::kAddPin);
  ClickAt({16, 16});
  EXPECT_THAT(messages, ElementsAre("A pin can not be called \"0\"", HasSubstr("is an array of 4 parts")));
  ASSERT_EQ(Symbol().pins.size(), 1u);
  EXPECT_EQ(Symbol().pins[0].pinName, "D[0:3]");

  ExpectDialog("Pin/Port Properties", [this](DialogDriver& dialog) {
    dialog.SetText("Label:", "B[0:1]");
    AnswerNextQuestion(Answer::kCancel);
    dialog.Ok();
  });
  Execute(sym_cmd::kAddPin);
  EXPECT_FALSE(Window().CurrentTool());  // Cancel in the question cancels the dialog.
}

TEST_F(SymbolTest, ThePinTableReordersTheNetlistOfAnOpenSchematic) {
  folder.Write("two.asy", kEmptySymbol +
                              "SYMATTR Prefix X\nSYMATTR Value two\n"
                              "PIN 0 0 LEFT 8\nPINATTR PinName A\nPINATTR SpiceOrder 1\n"
                              "PIN 64 0 RIGHT 8\nPINATTR PinName B\nPINATTR SpiceOrder 2\n");
  ASSERT_TRUE(Open(folder.Write("top.asc",
                                "Version 4\nSHEET 1 880 680\nSYMBOL two 0 0 R0\nSYMATTR InstName X1\n"
                                "FLAG 0 0 left\nFLAG 64 0 right\n")));
  auto& sheet = ActiveView<View>().GetDocument();
  const auto netlistLine = [&] {
    const std::string netlist = static_cast<CAscDoc&>(sheet).MakeNetlist().value_or("");
    for (const std::string_view line : SplitLines(netlist)) {
      if (line.starts_with("XX1 ")) return std::string(line);
    }
    return std::string();
  };
  EXPECT_EQ(netlistLine(), "XX1 left right two");

  ASSERT_TRUE(Open(folder.PathOf("two.asy")));
  ExpectDialog("Pin List/Netlist Order", [](DialogDriver& dialog) {
    auto& list = dialog.Find<ListEditCtrl>();
    EXPECT_EQ(list.CellText(1, 0), "B");
    list.SetCellText(0, 1, "2");
    list.SetCellText(1, 1, "1");
    dialog.Ok();
  });
  Execute(sym_cmd::kPinTable);
  EXPECT_EQ(Symbol().pins[0].spiceOrder, 2);
  Execute(cmd::kSave);
  EXPECT_EQ(netlistLine(), "XX1 right left two");
}

TEST_F(SymbolTest, ABinarySymbolThatCannotBeWrittenKeepsTheOldFile) {
  OpenSymbol(kEmptySymbol + "SYMATTR Value " + std::string(256, 'v') + "\n");
  folder.Write("part.sym", "old");
  AnswerNextQuestion(Answer::kYes);  // To replace the file.
  ExpectFileDialog(folder.PathOf("part.sym"));
  Execute(cmd::kSaveAs);
  EXPECT_THAT(messages, Contains("Trouble writing binary symbol symbol format."));
  EXPECT_EQ(folder.Read("part.sym"), "old");
  EXPECT_EQ(Doc().Path(), folder.PathOf("part.asy"));
}

TEST_F(SymbolTest, ASymbolSavedInTheBinaryFormReadsBack) {
  OpenSymbol(kPinIn1 + "LINE Normal 0 0 32 0 2\nTEXT 8 8 Left 2 note\nSYMATTR Value v\nWINDOW 3 0 24 Left 2\n");
  ExpectFileDialog(folder.PathOf("part.sym"));
  AnswerNextQuestion(Answer::kOk);  // To save it without its dotted line style.
  Execute(cmd::kSaveAs);
  EXPECT_THAT(messages, Contains(HasSubstr("A binary symbol has no room for the line styles of this symbol.")));
  const SymbolData saved = Symbol();
  Execute(cmd::kClose);
  ASSERT_TRUE(Open(folder.PathOf("part.sym")));
  EXPECT_EQ(Symbol().pins, saved.pins);
  EXPECT_EQ(Symbol().texts, saved.texts);
  EXPECT_EQ(Symbol().lines[0].p2, (SheetPoint{32, 0}));
  EXPECT_EQ(Symbol().attrs.Value(AttrIds().value), "v");
}

TEST_F(SymbolTest, ABinarySymbolWarnsBeforeItDropsWhatItCannotHold) {
  OpenSymbol(kPinIn1 + "RECTANGLE Normal 0 0 32 32 1\n");
  ExpectFileDialog(folder.PathOf("part.sym"));
  AnswerNextQuestion(Answer::kCancel);
  Execute(cmd::kSaveAs);
  EXPECT_THAT(messages, ElementsAre(HasSubstr("no room for the line styles")));
  EXPECT_FALSE(FileExists(folder.PathOf("part.sym")));
  EXPECT_EQ(Doc().Path(), folder.PathOf("part.asy"));
  EXPECT_EQ(BinarySymbolLosses(SymbolData{}), std::vector<std::string>{});
}

TEST_F(SymbolTest, AFileThatCannotBeReadDoesNotOpen) {
  EXPECT_FALSE(Open(folder.PathOf("missing.asy")));
  EXPECT_FALSE(Open(folder.Write("bad.sym", "not a symbol at all, but long enough")));
  EXPECT_THAT(messages, ElementsAre(HasSubstr("File not found"), "Trouble reading binary symbol symbol format."));
  EXPECT_TRUE(TheWorkspace().Documents().empty());
}

TEST_F(SymbolTest, AnAttributeWindowFollowsThePointerUntilItIsPlaced) {
  OpenSymbol(kEmptySymbol + "SYMATTR Value 10k\n");
  ExpectDialog("Attribute Window to Add", [](DialogDriver& dialog) {
    dialog.Find<QListWidget>().setCurrentRow(3);
    dialog.Ok();
  });
  PressKey("Ctrl+W");
  MouseMove(Window(), PixelOf({40, -24}));
  ClickAt({40, -24});
  EXPECT_EQ(*Symbol().attrs.FindWindow(AttrIds().value), (AttrWindow{{40, -24}, Justification::kCenter}));
  EXPECT_FALSE(Window().CurrentTool());
  Execute(cmd::kUndo);
  EXPECT_FALSE(Symbol().attrs.IsWindowVisible(AttrIds().value));
  EXPECT_EQ(Symbol().attrs.Value(AttrIds().value), "10k");
}

TEST_F(SymbolTest, ARightClickOnNothingOffersTheTools) {
  OpenSymbol(kEmptySymbol);
  ExpectPopupMenu({"Move"});
  RightClickAt({48, 48});
  EXPECT_TRUE(Window().CurrentTool());
  MouseMove(Window(), PixelOf({16, -32}));
  EXPECT_EQ(GetStatusText(), "(16, -32)");
}

TEST_F(SymbolTest, ZoomStaysWithinItsSteps) {
  OpenSymbol(kEmptySymbol);
  const double fitted = Window().Mapping().scale;
  Execute(sym_cmd::kZoomIn);
  EXPECT_NEAR(Window().Mapping().scale, 2 * fitted, fitted * 0.05);
  Execute(cmd::kZoomToFit);
  for (int i = 0; i < 2; ++i) Execute(sym_cmd::kZoomOut);
  EXPECT_EQ(Window().Zoom(), 0.25);
  EXPECT_FALSE(IsEnabled(sym_cmd::kZoomOut));
  EXPECT_NEAR(Window().Mapping().scale, fitted / 4, fitted * 0.05);
}

TEST_F(SymbolTest, AnArcTakesFourClicks) {
  OpenSymbol(kEmptySymbol);
  Execute(sym_cmd::kDrawArc);
  for (const SheetPoint point : {SheetPoint{-32, -32}, {32, 32}, {32, 0}}) ClickAt(point);
  EXPECT_TRUE(Symbol().arcs.empty());
  ClickAt({-32, 0});
  EXPECT_EQ(Symbol().arcs, (std::vector<SchArc>{{{-32, -32}, {32, 32}, {32, 0}, {-32, 0}}}));
  Execute(sym_cmd::kDrawRectangle);
  ClickAt({0, 0});
  RightClickAt({16, 16});  // Drops the rectangle begun, and the tool goes on.
  ClickAt({0, 0});
  ClickAt({48, 16});
  EXPECT_EQ(Symbol().rectangles, (std::vector<SchShape>{{{0, 0}, {48, 16}}}));
}

TEST_F(SymbolTest, ARightClickEditsWhatIsUnderIt) {
  OpenSymbol(kPinIn1 + "LINE Normal -48 0 48 0\nTEXT 0 48 Left 2 note\n");
  ExpectDialog("Pin/Port Properties", [](DialogDriver& dialog) {  // The pin before the line through it.
    EXPECT_EQ(dialog.Text("Label:"), "IN1");
    dialog.SetText("Label:", "A");
    dialog.Press("TOP");
    dialog.SetChecked("Vertical Text", true);
    dialog.Ok();
  });
  RightClickAt({0, 0});
  EXPECT_EQ(Symbol().pins[0].pinName, "A");
  EXPECT_EQ(Symbol().pins[0].justification, Justification::kVRight);

  ExpectDialog("Line Style", [](DialogDriver& dialog) { dialog.Press("Delete this Object"); });
  RightClickAt({-32, 0});
  EXPECT_TRUE(Symbol().lines.empty());

  ExpectDialog("Edit Text on the Symbol:", [](DialogDriver& dialog) {
    dialog.SetText("Text", "");
    dialog.Ok();
  });
  RightClickAt({0, 48});
  EXPECT_TRUE(Symbol().texts.empty());
  for (int step = 0; step < 3; ++step) Execute(cmd::kUndo);
  EXPECT_EQ(Symbol().pins[0].pinName, "IN1");
  EXPECT_EQ(Symbol().lines.size(), 1u);
}

TEST_F(SymbolTest, TheAttributeEditorChangesTheSymbol) {
  OpenSymbol(kEmptySymbol);
  ExpectDialog("Symbol Attribute Editor", [](DialogDriver& dialog) {
    auto& grid = dialog.Find<ListEditCtrl>();
    grid.SetCellText(0, 1, "X");
    dialog.Ok();
  });
  Execute(sym_cmd::kEditAttributes);
  EXPECT_EQ(Symbol().attrs.Value(AttrIds().prefix), "X");
  EXPECT_TRUE(Doc().IsModified());
  EXPECT_FALSE(IsEnabled(sym_cmd::kOpenSchematic));  // A part with a prefix stands for no sheet.
}

TEST_F(SymbolTest, ASheetOpensItsSymbolHere) {
  folder.Write("block.asy", kPinIn1 +
                                "RECTANGLE Normal 0 -32 96 32\nARC Normal 16 -16 48 16 48 0 16 0 1\n"
                                "WINDOW 0 48 -40 Bottom 2\nWINDOW 3 48 40 Top 2\nSYMATTR Value block\n"
                                "TEXT 72 0 Center 2 core\n");
  ASSERT_TRUE(Open(folder.Write("block.asc", "Version 4\nSHEET 1 880 680\n")));
  Execute(sch_cmd::kOpenSheetSymbol);
  EXPECT_EQ(Doc().Path(), folder.PathOf("block.asy"));
  EXPECT_EQ(Doc().SearchDirectory(), StripFileName(folder.PathOf("block.asc")));
  EXPECT_TRUE(IsEnabled(sym_cmd::kOpenSchematic));
  SaveShot(Frame(), "symbol_window");
  Execute(sym_cmd::kOpenSchematic);
  EXPECT_EQ(TheWorkspace().ActiveDocument()->Path(), folder.PathOf("block.asc"));
}

TEST_F(SymbolTest, ANewSymbolOfASheetLooksForSheetsBesideIt) {
  ASSERT_TRUE(Open(folder.Write("top.asc", "Version 4\nSHEET 1 880 680\n")));
  Execute(sch_cmd::kCreateSymbol);
  EXPECT_EQ(Doc().Path(), "");
  EXPECT_EQ(Doc().SearchDirectory(), StripFileName(folder.PathOf("top.asc")));
}

}  // namespace
}  // namespace orvane
