/*
 * Drives the report commands of a schematic window: showing and copying the bill of materials and
 * the efficiency report, and exporting a netlist for a board. Commands go through Execute, and
 * their effect is read back from the check marks, the clipboard, the report dialog and the files
 * written. ExportAs ties the two dialogs of an export together for the last test.
 */
#include <QPlainTextEdit>

#include "foundation/files.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/qt_bridge.h"
#include "schematic/files/instance_results.h"
#include "schematic/kit/schematic_test.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class SheetReportCommands : public SchematicTest {
 protected:
  // What the export shows, once the user has typed the file's name.
  std::string ExportAs(const std::string& name, const std::string& title) {
    // Both dialogs are announced before the command, which opens them while it executes; the
    // second callback fills shown through its reference, so the text is there when Execute
    // returns.
    std::string shown;
    ExpectFileDialog(folder.PathOf(name));
    ExpectDialog(title, [&](DialogDriver& dialog) { shown = FromQt(dialog.Find<QPlainTextEdit>().toPlainText()); });
    Execute(sch_cmd::kExportNetlist);
    return shown;
  }
};

TEST_F(SheetReportCommands, ShowAndCopyTheBillOfMaterials) {
  OpenSheet(kDivider, "DIV.asc");
  EXPECT_FALSE(IsChecked(sch_cmd::kShowBillOfMaterials));
  Execute(sch_cmd::kShowBillOfMaterials);
  EXPECT_TRUE(IsChecked(sch_cmd::kShowBillOfMaterials));
  EXPECT_TRUE(Window().Reports().IsShown(SheetReports::Kind::kBillOfMaterials));

  Execute(sch_cmd::kCopyBillOfMaterials);
  EXPECT_EQ(GetClipboardText(),
            "--- Bill of Materials ---\r\n\r\nRef.\tMfg.\tPart No.\tDescription\r\nR1\t--\t--\tresistor, 1K\r\n"
            "R2\t--\t--\tresistor, 3K");
  Execute(sch_cmd::kShowBillOfMaterials);
  EXPECT_FALSE(IsChecked(sch_cmd::kShowBillOfMaterials));
  Execute(sch_cmd::kShowBillOfMaterials);
  Execute(cmd::kZoomToFit);
}

TEST_F(SheetReportCommands, ShowTheEfficiencyOnceARunHasPowerResults) {
  OpenSheet(ReplaceAll(kDivider, "InstName R2", "InstName Rload"), "DIV.asc");
  EXPECT_FALSE(IsEnabled(sch_cmd::kShowEfficiencyReport));

  PowerReport report{.timeBase = 1e-3};
  // The figures belong to 10V over 1k and 3k: 2.5mA flows, the source gives 25mW, R1 takes 6.25mW
  // and Rload 18.75mW. The source's power is negative here and positive in the report, and 18.75 /
  // 25 makes the 75.0%.
  report.entries = {{"v1", 0, -25e-3, {{.current = {.rms = 2.5e-3}, .voltage = {.average = 10}}}},
                    {"r1", 0, 6.25e-3, {{.current = {.rms = 2.5e-3, .minimum = 2.5e-3, .maximum = 2.5e-3}}}},
                    {"rload", 0, 18.75e-3, {{.current = {.rms = 2.5e-3}, .voltage = {.average = 7.5}}}}};
  AttachInstanceResultData(Doc().UnrecordedSheet(), report);
  Execute(sch_cmd::kShowEfficiencyReport);
  EXPECT_TRUE(IsChecked(sch_cmd::kShowEfficiencyReport));
  Execute(sch_cmd::kCopyEfficiencyReport);
  EXPECT_THAT(GetClipboardText(), StartsWith("--- Efficiency Report ---\r\n\r\nEfficiency: 75.0%\r\n"));
  EXPECT_THAT(GetClipboardText(), HasSubstr("Input: 25mW @ 10V"));
  Execute(sch_cmd::kShowBillOfMaterials);
  Execute(cmd::kZoomToFit);
}

TEST_F(SheetReportCommands, ExportTheNetlistInTheLastFormatChosen) {
  OpenSheet(kDivider, "DIV.asc");
  LiveSettings().defaultPcbNetlistFormat = 3;
  const std::string allegro =
      "$PACKAGES\nvoltage! 10; V1\nres! 1k; R1\nres! 3k; R2\n$NETS\n"
      "N001;  V1.1 R1.1\n0;  V1.2 R2.2\nOUT;  R1.2 R2.1\n$END\n";
  EXPECT_EQ(ExportAs("board.net", "Allegro Netlist"), allegro);
  EXPECT_EQ(folder.Read("board.net"), allegro);

  LiveSettings().defaultPcbNetlistFormat = 14;
  // The folder's name has a dot and the file's has none. The extension must be added to "mentor",
  // giving v1.2/mentor.net, and must not replace what follows the dot in the folder's name.
  MakeFolders(folder.PathOf("v1.2"));
  const std::string shown = ExportAs("v1.2/mentor", "Mentor BoardStation 6 Netlist");
  // This format makes two files; the dialog shows them in one text, with this line where the
  // second begins.
  EXPECT_THAT(shown, HasSubstr("\n--- START OF .CMP FILE ---\n"));
  EXPECT_EQ(folder.Read("v1.2/mentor.net"), "NET 'N001' V1-1 R1-1\nNET '0' V1-2 R2-2\nNET 'OUT' R1-2 R2-1\n");
  EXPECT_THAT(folder.Read("v1.2/mentor.cmp"), StartsWith("# Orvane Formatted Netlist for MENTOR BoardStation V6\n"));
  EXPECT_EQ(LiveSettings().defaultPcbNetlistFormat, 14);
}

}  // namespace
}  // namespace orvane
