/*
 * Covers the helpers that build a datasheet search address and a test fixture path from a part
 * name, and then the dialog that shows a macromodel, for a part that has no fixture.
 */
#include "schematic/editor/dialogs/macromodel_dialog.h"

#include "schematic/files/value_text.h"
#include "window_kit/window_test.h"

namespace orvane {
namespace {

TEST(Macromodel, ThePartNameIsEscapedInTheAddress) {
  EXPECT_EQ(DatasheetSearchUrl("https://maker.example/", "QD1234 A&B"),
            "https://maker.example/search?q=QD1234%20A%26B");
  // The first three characters are dropped, so "QDQ" leaves an empty name. With the flag set just
  // two go, and the "Q" remains.
  EXPECT_TRUE(TestFixturePath("QDC1234", false).ends_with("examples/jigs/1234.asc"));
  EXPECT_TRUE(TestFixturePath("QDQ", false).ends_with("examples/jigs/.asc"));
  EXPECT_TRUE(TestFixturePath("QDQ", true).ends_with("examples/jigs/Q.asc"));
}

class MacromodelDialogTest : public WindowTest {
 protected:
  MacromodelDialogTest() { Start({}); }
};

TEST_F(MacromodelDialogTest, APartWithoutAFixtureOffersOnlyTheDatasheet) {
  ExpectDialog("Orvane IV", [](DialogDriver& dialog) {
    EXPECT_NE(dialog.AllLabels().find("A fast op-amp"), std::string::npos);
    // Asking for a control that does not exist throws, so the exception shows that the button is
    // absent and not merely disabled.
    EXPECT_THROW(dialog.Control("Open this macromodel's test fixture"), std::runtime_error);
    EXPECT_TRUE(dialog.IsEnabled("Go to Brennick website for datasheet"));
    dialog.Cancel();
  });
  ShowMacromodel({"QD9999", "A fast op-amp", folder.PathOf("sheet.asc")});
}

}  // namespace
}  // namespace orvane
