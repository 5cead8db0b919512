/*
 * Checks the choice of text justification, the two dialogs that edit text on a schematic and on a
 * symbol, and the layout of a block of tabbed lines. The dialogs change the text object they were
 * given, so a test queues a script, calls Edit and compares the whole object afterwards. The
 * schematic dialog tidies blanks and tabs, while the symbol dialog leaves inner tabs alone.
 */
#include "text/dialogs/text_dialogs.h"

#include "platform/clipboard.h"
#include "text/dialogs/tabbed_text_block.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

class TextDialogs : public WindowTest {
 protected:
  TextDialogs() { Start({}); }
};

TEST_F(TextDialogs, EveryJustificationComesBack) {
  for (const Justification justification : kTextJustifications) {
    EXPECT_EQ(JustificationChoice(justification, true).Value(), justification);
    EXPECT_EQ(JustificationChoice(justification, false).Value(), justification);
  }
  // Invisible survives only where the choice was made with true as its second argument; with false
  // it falls back to left.
  EXPECT_EQ(JustificationChoice(Justification::kInvisible, true).Value(), Justification::kInvisible);
  EXPECT_EQ(JustificationChoice(Justification::kInvisible, false).Value(), Justification::kLeft);
}

// The blank in front goes, and the tab becomes 15 blanks, which puts B at column 16 with µ counted
// as one character. Two breaks in a row leave an empty line, which is stored as a single blank,
// and the blank typed after C is cut off.
TEST_F(TextDialogs, SchematicTextIsTidied) {
  SchText text{.text = " µ\tB"};
  ExpectDialog("Edit Text on the Schematic:", [](DialogDriver& dialog) {
    PressKey("Ctrl+M");
    PressKey("Ctrl+M");
    TypeText("C ");
    dialog.Choose("Justification:", "Right");
    dialog.SetChecked("Vertical Text", true);
    dialog.Choose("Font Size:", "7.0");
    // The double click both picks the directive kind and accepts the dialog, so no Ok follows.
    DoubleClick(dialog.Control("SPICE directive"), {8, 8});
  });
  ASSERT_TRUE(CSchTextDlg(text).Edit());
  EXPECT_EQ(text, (SchText{.justification = Justification::kVRight,
                           .fontSize = kLargestTextSize,
                           .isDirective = true,
                           .text = "µ" + std::string(15, ' ') + "B\n \nC"}));
}

// Clearing the vertical box keeps the alignment and changes just the direction, from kVCenter to
// kCenter. The trailing blank is cut, the tab is not.
TEST_F(TextDialogs, SymbolTextKeepsItsTabs) {
  SchText text{.justification = Justification::kVCenter, .text = "a\tb "};
  ExpectDialog("Edit Text on the Symbol:", [](DialogDriver& dialog) {
    dialog.SetChecked("Vertical Text", false);
    dialog.Ok();
  });
  ASSERT_TRUE(CSymTextDlg(text).Edit());
  EXPECT_EQ(text, (SchText{.justification = Justification::kCenter, .text = "a\tb"}));
}

TEST_F(TextDialogs, TabbedBlockMeasuresByItsStops) {
  TabbedTextBlock block(TabbedTextBlock::Kind::kBillOfMaterials);
  block.SetLines("Parts", {"R1\t\tZ\ncut", ""});
  const Font font{.size = 20};
  EXPECT_EQ(block.GetExtent(font).height, 5 * MeasureText(font, "Z").height);
  // Two tabs put Z at column 26, so the line is 27 characters wide; the factor adds a tenth to
  // that.
  EXPECT_NEAR(block.GetExtent(font).width, 1.1 * 27 * TextAdvance(font, "Z"), 1);
  block.CopyToClipboard();
  // The text after the break inside the first entry is left out, and the empty entry gives no line
  // of its own. The copy uses CR LF whatever the platform.
  EXPECT_EQ(GetClipboardText(), "Parts\r\n\r\nR1\t\tZ\r\n");
}

}  // namespace
}  // namespace orvane
