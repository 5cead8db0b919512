/*
 * Drives the block dialog in two ways: EditBlock works on bare fields and returns the edit, while
 * EditBlockInstance applies it to a part of an open document and opens the schematic asked for.
 * Scripts and answers are queued before the step that needs them.
 */
#include "schematic/editor/dialogs/block_dialog.h"

#include <QComboBox>

#include "schematic/files/instance.h"
#include "schematic/kit/schematic_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class BlockDialogTest : public SchematicTest {
 protected:
  // The block's symbol and schematic, with the same ports a and b, are written beside the top
  // sheet before that is opened.
  void OpenParent() {
    folder.Write("block.asy", BlockSymbolText({"a", "b"}));
    folder.Write("block.asc", "Version 4\nSHEET 1 880 680\nFLAG 0 0 a\nIOPIN 0 0 In\nFLAG 0 64 b\nIOPIN 0 64 Out\n");
    OpenSheet("Version 4\nSHEET 1 880 680\n" + PartText("block", 0, 0, "X1"), "top.asc");
  }
};

TEST_F(BlockDialogTest, AnOpenButtonStillCountsAfterTheNameIsMended) {
  ExpectDialog("Navigate/Edit Schematic Block", [](DialogDriver& dialog) {
    // EditBlock gets no schematic path below, so this button is missing and looking it up throws.
    EXPECT_THROW(dialog.Control("Open Schematic:"), std::runtime_error);
    dialog.SetText("Instance Name:", "X 1");
    // The bad name stops the press, but the choice is remembered: the later OK leaves with
    // kOpenSymbol.
    dialog.Press("Open Symbol:");
    ASSERT_TRUE(dialog.IsOpen());
    dialog.SetText("Instance Name:", " X2 ");
    dialog.Ok();
  });
  const std::optional<BlockEdit> edit = EditBlock({.symbolPath = "/x/block.asy", .instanceName = "X1"});
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->exit, BlockExit::kOpenSymbol);
  EXPECT_EQ(edit->fields.instanceName, "X2");
  EXPECT_THAT(messages, ElementsAre("The space character, ' ', is not\nallowed in an instance name."));
}

TEST_F(BlockDialogTest, ANewArrayIsConfirmedAndOpensTheChosenMember) {
  OpenParent();
  ExpectDialog("Navigate/Edit Schematic Block", [this](DialogDriver& dialog) {
    dialog.SetText("Instance Name:", "X[1:4]");
    dialog.SetText("PARAMS:", "gain=2");
    AnswerNextQuestion(Answer::kYes);
    ExpectDialog("Select Instance", [](DialogDriver& choice) {
      // Index 2 of X[1:4] is X[3].
      choice.Find<QComboBox>().setCurrentIndex(2);
      choice.Ok();
    });
    dialog.Press("Open Schematic:");
  });
  EditBlockInstance(Doc(), 0);
  EXPECT_THAT(messages, ElementsAre("\"X[1:4]\" is an array of 4 parts:\n\n   X[1], X[2], X[3], and X[4]\n\n Is this "
                                    "what you want?"));
  const std::vector<CAscDoc*> sheets = TheWorkspace().DocumentsOfType<CAscDoc>();
  ASSERT_EQ(sheets.size(), 2u);
  // The opened sheet knows the single member it stands for, while the parent's part keeps the
  // whole array.
  EXPECT_EQ(sheets[1]->Block()->instanceName, "X[3]");
  EXPECT_EQ(GetInstName(sheets[0]->Sheet().instances[0]), "X[1:4]");
  EXPECT_EQ(sheets[0]->Sheet().instances[0].attrs.Value(AttrIds().spiceLine), "gain=2");
  EXPECT_TRUE(sheets[0]->CanUndo());
}

}  // namespace
}  // namespace orvane
