/*
 * Drives the dialogs that edit a symbol's attributes: the text and justification of one, the grid
 * of them together with the symbol's type, and the choice of an attribute to give a window. Each
 * test queues what the user does in the dialog, calls the function that opens it, and checks the
 * value returned or the fixture's copy of the symbol. What the lists offer depends on the design
 * environment's mode, which one test turns on and off again.
 */
#include "schematic/editor/dialogs/symbol_attribute_dialogs.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>

#include "platform/list_edit.h"
#include "platform/qt_bridge.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_file.h"
#include "window_kit/user_input.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

using testing::ElementsAre;

class SymbolAttributeDialogs : public WindowTest {
 protected:
  SymbolAttributeDialogs() {
    Start({});
    // The lookup must find "res", since its result is dereferenced at once. The tests edit this
    // copy and not what the lookup returned.
    symbol = *Symbols().LookupSymbol("res", {});
  }

  SymbolData symbol;
};

TEST_F(SymbolAttributeDialogs, OneAttributeKeepsItsVerticalJustification) {
  ExpectDialog("Symbol Attribute", [](DialogDriver& dialog) {
    // kVLeft is spread over two controls, the side and the check box, and Ok has to join them
    // again.
    EXPECT_EQ(dialog.Text("Justification:"), "Left");
    EXPECT_TRUE(dialog.IsChecked("Vertical Text"));
    EXPECT_FALSE(dialog.IsEnabled("String Contents:"));
    dialog.Ok();
  });
  EXPECT_EQ(EditSymbolAttribute("InstName", "R1", false, Justification::kVLeft).value().justification,
            Justification::kVLeft);
  ExpectDialog("Symbol Attribute", [](DialogDriver& dialog) {
    // The box for vertical text stays checked, so Bottom comes back as kVBottom. The spaces around
    // "2k" are cut off.
    dialog.Choose("Justification:", "Bottom");
    dialog.SetText("String Contents:", " 2k ");
    dialog.Ok();
  });
  const std::optional<SymbolAttributeText> edit = EditSymbolAttribute("Value", "1k", true, Justification::kVLeft);
  EXPECT_EQ(edit->justification, Justification::kVBottom);
  EXPECT_EQ(edit->contents, "2k");
  ExpectDialog("Symbol Attribute", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Justification:"), "(not visible)");
    // For a text that is not visible the check box makes no difference to the result.
    dialog.SetChecked("Vertical Text", true);
    dialog.Ok();
  });
  EXPECT_EQ(EditSymbolAttribute("Value", "", true, Justification::kFromSymbol).value().justification,
            Justification::kInvisible);
}

TEST_F(SymbolAttributeDialogs, TheGridKeepsAValueThatIsShown) {
  ExpectDialog("Symbol Attribute Editor", [](DialogDriver& dialog) {
    auto& grid = dialog.Find<ListEditCtrl>();
    std::vector<std::string> names;
    for (int row = 0; row < grid.rowCount(); ++row) names.push_back(grid.CellText(row, 0));
    EXPECT_THAT(names, ElementsAre("Prefix", "SpiceModel", "Value", "Value2", "SpiceLine", "SpiceLine2", "Description",
                                   "ModelFile"));
    auto& types = dialog.Find<QComboBox>();
    EXPECT_EQ(types.count(), 2);
    EXPECT_EQ(FromQt(types.currentText()), "Cell");
    // Clearing a row removes the attribute unless the symbol has a window for it: Value stays "1k"
    // and Description goes. The row numbers follow the order of names checked above.
    grid.SetCellText(2, 1, "");  // Value has a window.
    grid.SetCellText(6, 1, "");  // Description has none.
    grid.SetCellText(4, 1, "tc=1");
    dialog.Choose("Symbol Type:", "Block");
    dialog.Ok();
  });
  EXPECT_TRUE(EditSymbolAttributes(symbol));
  EXPECT_EQ(symbol.attrs.Value(AttrIds().value), "1k");
  EXPECT_EQ(symbol.attrs.FindValue(AttrIds().description), nullptr);
  EXPECT_EQ(symbol.attrs.Value(AttrIds().spiceLine), "tc=1");
  EXPECT_EQ(symbol.symbolType, SymbolType::kBlock);

  ExpectDialog("Symbol Attribute Editor", [](DialogDriver& dialog) { dialog.Ok(); });
  // Ok without a change returns false.
  EXPECT_FALSE(EditSymbolAttributes(symbol));
}

// A help text longer than the dialog is wide shows whole, also for a row whose value is opened by a double click.
TEST_F(SymbolAttributeDialogs, TheHelpOfAnAttributeShowsWhole) {
  ExpectDialog("Symbol Attribute Editor", [](DialogDriver& dialog) {
    auto& grid = dialog.Find<ListEditCtrl>();
    auto& help = static_cast<QLabel&>(dialog.Control("Description"));
    const QRect value = grid.visualItemRect(grid.item(6, 1));
    // visualItemRect is relative to the viewport, so the double click goes there and not to the
    // grid.
    DoubleClick(*grid.viewport(), {value.center().x(), value.center().y()});
    EXPECT_THAT(FromQt(help.text()), testing::StartsWith("You can give the symbol a description"));
    // The space that the text takes when wrapped to the label's present width; the 1000 just
    // leaves ample height to wrap into.
    const QRect needed = help.fontMetrics().boundingRect(QRect(0, 0, help.width(), 1000),
                                                         Qt::TextWordWrap, help.text());
    EXPECT_TRUE(help.wordWrap() && needed.height() <= help.height() && needed.width() <= help.width())
        << needed.width() << "x" << needed.height() << " in " << help.width() << "x" << help.height();
    dialog.Cancel();
  });
  EXPECT_FALSE(EditSymbolAttributes(symbol));
}

TEST_F(SymbolAttributeDialogs, TheDesignEnvironmentListsItsRegistry) {
  LiveDesignProject().mode = DesignEnvironmentMode::kProject;
  const std::vector<int> listed = SymbolAttributeIds(symbol, false);
  const std::vector<int> all = SymbolAttributeIds(symbol, true);
  EXPECT_LT(listed.size(), all.size());
  EXPECT_THAT(listed, testing::Contains(AttrIds().description));  // The symbol has a value for it.
  EXPECT_THAT(all, testing::Not(testing::Contains(AttrIds().instName)));
  EXPECT_LE(WindowAttributeIds(false).size(), WindowAttributeIds(true).size());
  ExpectDialog("Symbol Attribute Editor", [](DialogDriver& dialog) {
    auto& grid = dialog.Find<ListEditCtrl>();
    auto& types = dialog.Find<QComboBox>();
    EXPECT_EQ(types.count(), 3);
    const int rows = grid.rowCount();
    grid.SetCellText(0, 1, "typed");
    // Remembered by name because the longer list can put the attribute in another row. What was
    // typed has to survive the change of list.
    const std::string name = grid.CellText(0, 0);
    dialog.SetChecked("List all possible Attributes", true);
    EXPECT_GT(grid.rowCount(), rows);
    EXPECT_EQ(types.count(), 8);
    for (int row = 0; row < grid.rowCount(); ++row) {
      if (grid.CellText(row, 0) == name) {
        EXPECT_EQ(grid.CellText(row, 1), "typed");
      }
    }
    // The last of the eight types, an index that the shorter list of three does not have. The
    // checks below also write the symbol out and read it back to see the type kept.
    types.setCurrentIndex(7);
    dialog.Ok();
  });
  EXPECT_TRUE(EditSymbolAttributes(symbol));
  // A ripper stays one in its file.
  EXPECT_EQ(symbol.symbolType, SymbolType::kRipper);
  EXPECT_EQ(ParseAsyText(FormatAsyText(symbol), "x.asy").symbolType, SymbolType::kRipper);
  LiveDesignProject().mode = DesignEnvironmentMode::kOff;
}

TEST_F(SymbolAttributeDialogs, AWindowIsChosenByItsAttribute) {
  ExpectDialog("Attribute Window to Add", [](DialogDriver& dialog) {
    auto& list = dialog.Find<QListWidget>();
    ASSERT_EQ(list.count(), 7);
    EXPECT_EQ(FromQt(list.item(1)->text()), "Type");
    list.setCurrentRow(3);
    EXPECT_NE(dialog.Text("Description"), "");
    dialog.Ok();
  });
  EXPECT_EQ(ChooseAttributeWindow(), AttrIds().value);
  // With no row chosen, Ok gives no attribute.
  ExpectDialog("Attribute Window to Add", [](DialogDriver& dialog) { dialog.Ok(); });
  EXPECT_EQ(ChooseAttributeWindow(), std::nullopt);
}

}  // namespace
}  // namespace orvane
