/*
 * Drives the dialogs that edit a part's attributes and checks the instance-name rules behind them.
 * A test queues its script with ExpectDialog and its replies with AnswerNextQuestion before it
 * calls the function that opens the dialog. EditComponentAttributes writes accepted changes into
 * the part it is handed, so those tests give it a copy of R1, while EditAttributeText returns the
 * new text and justification. The messages shown on the way gather in the fixture and are compared
 * in order.
 */
#include <QComboBox>
#include <QHeaderView>

#include "foundation/paths.h"
#include "platform/clipboard.h"
#include "platform/list_edit.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/editor/dialogs/attribute_text_dialog.h"
#include "schematic/editor/dialogs/component_attribute_editor.h"
#include "schematic/editor/dialogs/instance_names.h"
#include "schematic/files/instance.h"
#include "schematic/kit/sheets.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

TEST(InstanceNames, AreRefusedWithTheirReason) {
  // The wording depends on the dialog as well as the name. "a{b}" holds both braces, yet the
  // attribute text dialog objects to the closing one and the block dialog to the opening one.
  const struct {
    const char* name;
    const char* objection;  // Empty for none.
    // Rows that leave this out are checked as the attribute text dialog would check them.
    NameDialog dialog = NameDialog::kAttributeText;
  } cases[] = {
      {"R 1", "The space character, ' ', is not\nallowed in an instance name."},
      {"R(1)", "Parenthesis characters are not\nallowed in an instance name."},
      {"a:b", "The colon character, ':', is not allowed in an\ninstance name unless it is a BUS'ed instance."},
      {"", "An instance name can not be blank!\n"},
      {"", "The instance name can not be an empty string.", NameDialog::kBlock},
      {"R§1", "The chapter character, '§', is not\nallowed in an instance name."},
      {"a{b}",
       "The closing curly brace character, '}', is not allowed\nin an instance name unless it is a BUS'ed instance."},
      {"a{b}",
       "The opening curly brace character, '{', is not allowed\nin an instance name unless it is a BUS'ed instance.",
       NameDialog::kBlock},
      {"R 1", "Problem with InstName: R 1\n\nThe space character, ' ', is not\nallowed in an instance name.",
       NameDialog::kComponentAttributes},
      {"X{1:2}", ""},
      {"U[1:4]", ""},
      {"R1", ""},
  };
  // value_or turns the absence of an objection into an empty string, so the same comparison serves
  // both refused and accepted names.
  for (const auto& [name, objection, dialog] : cases) {
    EXPECT_EQ(InstanceNameObjection(name, dialog).value_or(""), objection) << name;
  }
  // With the last argument false a space is allowed, as in "1 k", but the chapter character is
  // still refused.
  EXPECT_EQ(InstanceNameObjection("1 k", NameDialog::kAttributeText, false), std::nullopt);
  EXPECT_TRUE(InstanceNameObjection("1§", NameDialog::kAttributeText, false));
}

TEST(InstanceNames, ConfirmationsListTheMembersUpToALimit) {
  EXPECT_EQ(MemberConfirmation("B:", {"a", "b", "c"}), "B: a, b, and c\n\n Is this what you want?");
  EXPECT_EQ(MemberConfirmation("B:", {"a", "b"}), "B: a and b\n\n Is this what you want?");
  EXPECT_EQ(MemberConfirmation("B:", {"a"}), "B: a\n\n Is this what you want?");
  // Written out in full, a thousand names would take several thousand characters. The list must
  // break off with an ellipsis and still end with the question.
  const std::string many = MemberConfirmation("B:", ExpandNameMembers("D[0:999]").names);
  EXPECT_THAT(many, HasSubstr(", D[3],"));
  EXPECT_THAT(many, HasSubstr("  ...\n\n Is this what you want?"));
  EXPECT_LT(many.size(), 1100u);
  // A range this large gives an objection in place of its names.
  EXPECT_EQ(ExpandNameMembers("D[0:2000000000]").objection, "\"D[0:2000000000]\" has more than 100000 members.");
}

class AttributeDialogs : public WindowTest {
 protected:
  AttributeDialogs() {
    Start({});
    sheet = SheetOf(kDivider);
  }
  // Returns a reference into the fixture's sheet, so a change made through it lasts for the rest
  // of the test. Tests that need an untouched original copy it first.
  SchSymbolInst& R1() { return sheet.instances[1]; }

  SchematicSheet sheet;
};

TEST_F(AttributeDialogs, TheValuePromptChecksNamesAndGivesTheJustification) {
  ExpectDialog("Enter new Value for R1", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Text"), "1k");
    // The spaces around the text are dropped on OK, and Top together with the vertical box gives
    // the one code kVTop.
    dialog.SetText("Text", " 2k2 ");
    dialog.Choose("Justification:", "Top");
    dialog.SetChecked("Vertical Text", true);
    dialog.Ok();
  });
  const std::optional<AttributeText> value = EditAttributeText(R1(), AttrIds().value);
  ASSERT_TRUE(value);
  EXPECT_EQ(value->text, "2k2");
  EXPECT_EQ(value->justification, Justification::kVTop);

  // A hidden value ticks the box, as its code -1 has the vertical bit.
  R1().attrs.SetWindow(AttrIds().value, {.justification = Justification::kInvisible});
  ExpectDialog("Enter new Value for R1", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Justification:"), "(not visible)");
    EXPECT_TRUE(dialog.IsChecked("Vertical Text"));
    dialog.Ok();
  });
  // OK without a change must give back the hidden code, although the vertical box was ticked.
  EXPECT_EQ(EditAttributeText(R1(), AttrIds().value)->justification, Justification::kInvisible);

  ExpectDialog("Enter new reference designator for R1", [&](DialogDriver& dialog) {
    // A refused name leaves the dialog open, so the next one can be tried in the same script.
    for (const char* refused : {"R 1", "R(1)", "a:b"}) {
      dialog.SetText("Text", refused);
      dialog.Ok();
      EXPECT_TRUE(dialog.IsOpen()) << refused;
    }
    dialog.SetText("Text", "U[1:3]");
    // No to the array question returns to the dialog with the name still in place. The second OK
    // asks again, which is why the question appears twice among the messages.
    AnswerNextQuestion(Answer::kNo);
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    AnswerNextQuestion(Answer::kYes);
    dialog.Ok();
  });
  const std::optional<AttributeText> name = EditAttributeText(R1(), AttrIds().instName);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->text, "U[1:3]");
  EXPECT_THAT(messages,
              ElementsAre(HasSubstr("' ', is not"), HasSubstr("Parenthesis"), HasSubstr("':', is not"),
                          "\"U[1:3]\" is an array of 3 parts:\n\n   U[1], U[2], and U[3]\n\n Is this what you want?",
                          HasSubstr("array of 3 parts")));
}

TEST_F(AttributeDialogs, TheGridEditsValuesAndVisibility) {
  SchSymbolInst part = R1();
  ExpectDialog("Component Attribute Editor", [&](DialogDriver& dialog) {
    auto& grid = dialog.Find<ListEditCtrl>();
    std::vector<std::string> names;
    for (int row = 0; row < grid.rowCount(); ++row) names.push_back(grid.CellText(row, 0));
    // The row numbers used below rest on this order: 1 is InstName, 2 SpiceModel, 3 Value and 5
    // SpiceLine.
    EXPECT_THAT(names, ElementsAre("Prefix", "InstName", "SpiceModel", "Value", "Value2", "SpiceLine", "SpiceLine2"));
    EXPECT_EQ(grid.CellText(3, 1), "1k");
    EXPECT_EQ(grid.CellText(3, 2), "X");
    grid.SetCellText(3, 1, "3k3");
    // Clearing the X in the third column hides the attribute on the sheet.
    grid.SetCellText(3, 2, "");
    grid.SetCellText(5, 1, "tc=1m");

    // A click on the header of the value column sorts by it: 3k3, R, R1, tc=1m, then the empty
    // ones. Value moves from row 3 to row 0, and InstName ends up in row 2.
    grid.SelectItem(3);
    Click(*grid.horizontalHeader()->viewport(), {grid.columnViewportPosition(1) + 20, 5});
    EXPECT_EQ(grid.CellText(0, 1), "3k3");  // Empty values last; the selection follows its row.
    EXPECT_EQ(grid.GetSelectedItem(), 0);
    // The grid needs the focus for the shortcut to reach it. The copy follows the sorted order and
    // takes in rows beyond the selected one, with tabs between columns and CRLF after a row.
    grid.setFocus();
    PressKey("Ctrl+C");
    EXPECT_THAT(GetClipboardText(), HasSubstr("Value\t3k3\r\nPrefix\tR\r\nInstName\tR1\r\n"));

    // Row 2 is InstName since the sort. The bad name keeps the editor open, and the other edits
    // survive until the second OK.
    grid.SetCellText(2, 1, "R 1");
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    grid.SetCellText(2, 1, "R9");
    dialog.Ok();
  });
  const std::optional<ComponentAttributeResult> result = EditComponentAttributes(part, {});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->modified);
  EXPECT_EQ(result->exit, AttributeEditorExit::kOk);
  EXPECT_EQ(GetInstName(part), "R9");
  EXPECT_EQ(part.attrs.Value(AttrIds().value), "3k3");
  EXPECT_FALSE(part.attrs.IsWindowVisible(AttrIds().value));
  EXPECT_EQ(part.attrs.Value(AttrIds().spiceLine), "tc=1m");
  EXPECT_THAT(messages, ElementsAre(HasSubstr("Problem with InstName: R 1")));
}

TEST_F(AttributeDialogs, ADoubleClickMarksAnAttributeAsShownAndModelsAreChosen) {
  SchSymbolInst part = R1();
  ExpectDialog("Component Attribute Editor", [&](DialogDriver& dialog) {
    auto& grid = dialog.Find<ListEditCtrl>();
    // Gives a point just inside a cell, in the coordinates of the grid's viewport.
    const auto cell = [&](int row, int column) {
      return PixelPoint{grid.columnViewportPosition(column) + 5, grid.rowViewportPosition(row) + 5};
    };
    Click(*grid.viewport(), cell(5, 0));
    DoubleClick(*grid.viewport(), cell(5, 2));
    EXPECT_EQ(grid.CellText(5, 2), "X");
    Click(*grid.viewport(), cell(2, 0));
    DoubleClick(*grid.viewport(), cell(2, 1));
    auto& chooser = dialog.Find<QComboBox>();
    chooser.setCurrentIndex(1);
    // Qt emits activated for a user's choice but not for setCurrentIndex, so the test has to send
    // it.
    emit chooser.activated(1);
    EXPECT_EQ(grid.CellText(2, 1), "tight");
    dialog.Ok();
  });
  const std::optional<ComponentAttributeResult> result =
      EditComponentAttributes(part, {.modelChoices = {"loose", "tight"}, .chosenModel = 0});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->chosenModel, 1);
  EXPECT_EQ(part.attrs.Value(AttrIds().spiceModel), "tight");
  EXPECT_TRUE(part.attrs.IsWindowVisible(AttrIds().spiceLine));
}

TEST_F(AttributeDialogs, TheDesignEnvironmentShowsDerivedValues) {
  // The mode is global state. It is put back straight after the editor returns and before the
  // first ASSERT in the test body, so that a failure there can't leave it set for later tests.
  LiveDesignProject().mode = DesignEnvironmentMode::kProject;
  SchSymbolInst part = R1();
  ExpectDialog("Component Attribute Editor", [&](DialogDriver& dialog) {
    auto& grid = dialog.Find<ListEditCtrl>();
    ASSERT_EQ(grid.columnCount(), 4);
    // The row is looked up by name, and -1 stops the script before a cell is touched if it isn't
    // there.
    int value = -1;
    for (int row = 0; row < grid.rowCount(); ++row) {
      if (grid.CellText(row, 0) == "Value") value = row;
    }
    ASSERT_GE(value, 0);
    EXPECT_EQ(grid.CellText(value, 2), "1k");
    EXPECT_EQ(grid.CellText(value, 3), "X");
    grid.SetCellText(value, 1, "2k");
    // Listing more attributes after the edit must not lose the 2k already typed.
    dialog.SetChecked("List all possible Attributes", true);
    dialog.Ok();
  });
  const std::optional<ComponentAttributeResult> result = EditComponentAttributes(part, {.derivedMode = true});
  LiveDesignProject().mode = DesignEnvironmentMode::kOff;
  ASSERT_TRUE(result);
  EXPECT_EQ(part.attrs.Value(AttrIds().value), "2k");
  EXPECT_TRUE(part.attrs.IsWindowVisible(AttrIds().value));
}

TEST_F(AttributeDialogs, CancelLeavesThePartAlone) {
  SchSymbolInst part = R1();
  ExpectDialog("Component Attribute Editor", [&](DialogDriver& dialog) {
    dialog.Find<ListEditCtrl>().SetCellText(3, 1, "");
    dialog.Cancel();
  });
  EXPECT_EQ(EditComponentAttributes(part, {}), std::nullopt);
  // The fixture's own R1 was not handed to the editor, so it serves as the unchanged original.
  EXPECT_EQ(part.attrs, R1().attrs);
}

TEST_F(AttributeDialogs, AnOpenButtonLeavesByOk) {
  SchSymbolInst part = R1();
  const std::string block = folder.Write("block.asc", "Version 4\n");
  ExpectDialog("Component Attribute Editor", [&](DialogDriver& dialog) {
    dialog.Find<ListEditCtrl>().SetCellText(1, 1, "X[1:2]");
    AnswerNextQuestion(Answer::kYes);
    // The button brings up a second dialog while the first is open, so its script has to be queued
    // before the press. Index 1 of X[1:2] is X[2].
    ExpectDialog("Select Instance", [](DialogDriver& choice) {
      choice.Find<QComboBox>().setCurrentIndex(1);
      choice.Ok();
    });
    dialog.Press("Open Schematic:");
  });
  const std::optional<ComponentAttributeResult> result = EditComponentAttributes(part, {.schematicPath = block});
  ASSERT_TRUE(result);
  EXPECT_EQ(result->exit, AttributeEditorExit::kOpenSchematic);
  EXPECT_EQ(result->chosenArrayName, "X[2]");
  // The chosen member is just reported in the result; the part keeps the whole array name.
  EXPECT_EQ(GetInstName(part), "X[1:2]");
}

TEST_F(AttributeDialogs, ACtrlClickOnTheSymbolChangesIt) {
  SchSymbolInst part = R1();
  ExpectDialog("Component Attribute Editor", [&](DialogDriver& dialog) {
    AnswerNextQuestion(Answer::kYes);
    Click(dialog.Control("Symbol"), {5, 5}, {.ctrl = true});
    // An unknown file gives a message and leaves the editor open, so a valid path can follow.
    dialog.SetText("Symbol file", folder.PathOf("nothing.asy"));
    dialog.Ok();
    ASSERT_TRUE(dialog.IsOpen());
    dialog.SetText("Symbol file", JoinPath(LibraryFolder(), "sym/cap.asy"));
    dialog.Ok();
  });
  const std::optional<ComponentAttributeResult> result = EditComponentAttributes(part, {});
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->modified);
  // The name is stored without its folder or extension: "sym/cap.asy" becomes "cap".
  EXPECT_EQ(part.symbolName, "cap");
  EXPECT_THAT(messages, ElementsAre("Do you really want change which symbol file is used?",
                                    "Unknown symbol file: \"" + folder.PathOf("nothing.asy") + "\""));
}

}  // namespace
}  // namespace orvane
