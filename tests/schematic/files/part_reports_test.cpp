/*
 * Checks the two reports made from a schematic sheet, the bill of materials and the efficiency
 * report, as tab-separated rows ending in CR LF. Sheet text is put together from part snippets and
 * parsed by SheetOf, and the bill of materials is built from that alone. The efficiency report
 * also needs power figures, so its tests fill a PowerReport by hand and attach it to the sheet
 * before asking for the rows. Its layout depends on LiveSettings as well, which the fixture puts
 * back after a test.
 */
#include "schematic/files/part_reports.h"

#include <gmock/gmock.h>

#include "foundation/text.h"
#include "schematic/files/instance_results.h"
#include "schematic/kit/sheets.h"
#include "settings/settings.h"

namespace orvane {
namespace {

using testing::ElementsAre;

// The attribute line belongs to the part text it follows, so wrap a part before joining others to
// it.
std::string WithLine(std::string part, std::string_view spiceLine) {
  return part + Format("SYMATTR SpiceLine %s\n", spiceLine);
}

std::string Sheet(const std::string& parts) { return "Version 4\nSHEET 1 880 680\n" + parts; }

// An m in the SpiceLine overrides the count in the value: "1n x4" alone gives (×4), but with m=1
// no count is shown, and a fraction stays as m=2.5. A "%" or "W" that is already there is not
// doubled. A mfg attribute replaces the maker "Generic" of the transistor, yet the box part TL081
// stays "(unknown)" in spite of it.
TEST(BillOfMaterials, DescribesEachKindOfPart) {
  const struct {
    std::string part;
    const char* row;
  } cases[] = {
      {WithLine(PartText("res", 0, 0, "R1", "1k"), "tol=1 pwr=0.25"), "R1\t--\t--\tresistor, 1K, 1%, 0.25W\r\n"},
      {WithLine(PartText("res", 0, 0, "R1", "{R}"), "tol=5% pwr=1W"), "R1\t--\t--\tresistor, {R}, 5%, 1W\r\n"},
      {WithLine(PartText("cap", 0, 0, "C1", "10u"), "V=25 mfg=\"Acme\" pn=\"X7R-1\""),
       "C1\tAcme\tX7R-1\tcapacitor, 10\u00b5F, 25V\r\n"},
      {WithLine(PartText("cap", 0, 0, "C1", "1n"), "m=3"), "C1\t--\t--\tcapacitor, 1nF, (\u00d73)\r\n"},
      {WithLine(PartText("cap", 0, 0, "C1", "1n"), "m=2.5"), "C1\t--\t--\tcapacitor, 1nF, (m=2.5)\r\n"},
      {WithLine(PartText("cap", 0, 0, "C1", "1n x4"), "m=1"), "C1\t--\t--\tcapacitor, 1nF\r\n"},
      {PartText("cap", 0, 0, "C1", "1n x4"), "C1\t--\t--\tcapacitor, 1nF, (\u00d74)\r\n"},
      {WithLine(PartText("ind", 0, 0, "L1", "10u"), "Ipk=2"), "L1\t--\t--\tinductor, 10\u00b5H, 2A pk\r\n"},
      {PartText("diode", 0, 0, "D1", "NoSuchDiode"), "D1\t--\tNoSuchDiode\tdiode\r\n"},
      {PartText("diode", 0, 0, "D1", "DSIG_75V"), "D1\tGeneric\tDSIG_75V\tdiode\r\n"},
      {PartText("pnp", 0, 0, "Q1", "PNP_RF_12V"), "Q1\tGeneric\tPNP_RF_12V\tbipolar transistor\r\n"},
      {WithLine(PartText("npn", 0, 0, "Q1", "PNP_RF_12V"), "mfg=\"Acme\""),
       "Q1\tAcme\tPNP_RF_12V\tbipolar transistor\r\n"},
      {PartText("nmos", 0, 0, "M1", "Unknown"), "M1\t--\tUnknown\tMOSFET\r\n"},
      {PartText("Xbox2", 0, 0, "U1", "QD1234"), "U1\tBrennick\tQD1234\tintegrated circuit\r\n"},
      {WithLine(PartText("Xbox2", 0, 0, "U1", "TL081"), "mfg=\"Acme\""),
       "U1\t(unknown)\tTL081\t(unknown 3rd party model)\r\n"},
  };
  // The sheet holds a single part, so the header and one row must be the whole result.
  for (const auto& c : cases) {
    EXPECT_THAT(BuildBillOfMaterials(SheetOf(Sheet(c.part))),
                ElementsAre("Ref.\tMfg.\tPart No.\tDescription\r\n", c.row))
        << c.part;
  }
}

TEST(BillOfMaterials, SortsThreeRowsOrMoreNaturally) {
  // Cuts a row at its first tab; the header passes through the same cut as "Ref.", so its place is
  // checked too.
  const auto references = [](const std::string& parts) {
    std::vector<std::string> names;
    for (const std::string& row : BuildBillOfMaterials(SheetOf(Sheet(parts))))
      names.push_back(row.substr(0, row.find('\t')));
    return names;
  };
  EXPECT_THAT(references(PartText("res", 0, 0, "R10", "1") + PartText("res", 96, 0, "r2", "1")),
              ElementsAre("Ref.", "R10", "r2"));
  // Plain text order would give R1, R10, R2, so this fails unless the digits are compared as
  // numbers.
  EXPECT_THAT(references(PartText("res", 0, 0, "R10", "1") + PartText("res", 96, 0, "R2", "1") +
                         PartText("res", 192, 0, "R1", "1")),
              ElementsAre("Ref.", "R1", "R2", "R10"));
  // A source, a jumper and a resistor of value 0 give no rows, and without rows the header is left
  // out too.
  EXPECT_TRUE(BuildBillOfMaterials(SheetOf(Sheet(PartText("voltage", 0, 0, "V1", "1") + "FLAG 0 0 0\n" +
                                                 PartText("jumper", 96, 0, "J1") + PartText("res", 192, 0, "R1", "0"))))
                  .empty());
}

class EfficiencyReport : public testing::Test {
 protected:
  // Runs even when an ASSERT has ended the test early, so changed settings do not reach later
  // tests.
  ~EfficiencyReport() override { LiveSettings() = saved_; }

  // DIV with its lower resistor as the load, and the power that a run would report.
  static SchematicSheet Divider() {
    SchematicSheet sheet = SheetOf(ReplaceAll(kDivider, "InstName R2", "InstName Rload"));
    PowerReport report{.timeBase = 1e-3};
    // The figures balance: 10 V over 4k is 2.5 mA, so V1 delivers 25 mW, negative because it gives
    // power away, while R1 takes 6.25 mW and the load 18.75 mW.
    report.entries.push_back({"v1", 0, -25e-3, {{.current = {.rms = 2.5e-3}, .voltage = {.average = 10}}}});
    // The peak shown is the larger magnitude of the two extremes: -30 mA outweighs 20 mA and
    // appears as 30mA.
    report.entries.push_back(
        {"r1", 0, 6.25e-3, {{.current = {.rms = 12.3e-3, .minimum = -30e-3, .maximum = 20e-3}, .voltage = {}}}});
    report.entries.push_back({"rload", 0, 18.75e-3, {{.current = {.rms = 2.5e-3}, .voltage = {.average = 7.5}}}});
    AttachInstanceResultData(sheet, report);
    return sheet;
  }

  // Copied while the fixture is built, before the test body can change a setting.
  Settings saved_ = LiveSettings();
};

// 18.75 / 25 gives the 75.0%. The load counts as output, which leaves R1 alone in the dissipation
// table.
TEST_F(EfficiencyReport, SumsTheDivider) {
  EXPECT_THAT(
      BuildEfficiencyReport(Divider()),
      ElementsAre("Efficiency: 75.0%\r\n", "\r\n", "         Input: 25mW @ 10V\r\n", "      Output: 19mW @ 7.5V\r\n",
                  "\r\n", "Ref.\t      Irms\t    Ipeak\t Dissipation\r\n", "R1\t    12mA\t    30mA\t      6mW\r\n"));
  // The checksum is 0 because -25 + 6.25 + 18.75 mW cancel out, and dt repeats the report's
  // timeBase of 1e-3.
  LiveSettings().schematicFont = 2;
  LiveSettings().showCheckSum = true;
  EXPECT_THAT(BuildEfficiencyReport(Divider()),
              ElementsAre("Efficiency: 75.0%\r\n", "\r\n", "    Input: 25mW @ 10V   checksum:0 dEdt:0\r\n",
                          "   Output: 19mW @ 7.5V    dt:0.001\r\n", "\r\n", "Ref.\tIrms\tIpeak\tDissipation\r\n",
                          "R1\t  12mA\t  30mA\t   6mW\r\n"));
}

TEST_F(EfficiencyReport, TheInputIsTheSourceThatDeliversThePower) {
  // A gate driver listed after the supply takes no part in the input's voltage, whichever comes first.
  for (const bool driverFirst : {false, true}) {
    SchematicSheet sheet = SheetOf(ReplaceAll(kDivider, "InstName R2", "InstName Rload") +
                                   PartText("voltage", 400, 0, "V2", "PULSE(0 10 0 1n 1n 4u 10u)") + "FLAG 400 96 0\n");
    PowerReport report{.timeBase = 1e-3};
    // Its 1 µW vanishes in the rounding to 25mW, so it is the voltage, 10 against 4, that shows
    // whether the driver was taken for the input.
    const PowerTableEntry driver = {"v2", 0, -1e-6, {{.current = {.rms = 1e-6}, .voltage = {.average = 4}}}};
    if (driverFirst) report.entries.push_back(driver);
    report.entries.push_back({"v1", 0, -25e-3, {{.current = {.rms = 2.5e-3}, .voltage = {.average = 10}}}});
    report.entries.push_back({"r1", 0, 6.25e-3, {{.current = {.rms = 12.3e-3}, .voltage = {}}}});
    report.entries.push_back({"rload", 0, 18.75e-3, {{.current = {.rms = 2.5e-3}, .voltage = {.average = 7.5}}}});
    if (!driverFirst) report.entries.push_back(driver);
    AttachInstanceResultData(sheet, report);
    const std::vector<std::string> rows = BuildEfficiencyReport(sheet);
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[2], "         Input: 25mW @ 10V\r\n") << driverFirst;
  }
}

TEST_F(EfficiencyReport, ShowsSmallPowersInMicrowattsExceptForMosfets) {
  SchematicSheet sheet = SheetOf(Sheet(LabelledResistor(0, "R1", "a", "0") + PartText("nmos", 96, 0, "M1") +
                                       PartText("current", 256, 0, "I1", "1m") + "FLAG 256 16 0\n"));
  PowerReport report{.timeBase = 0};
  // Both parts get the same 0.5 mW, so the different units in the last two rows can come from the
  // kind of part alone.
  for (const char* name : {"r1", "m1"}) report.entries.push_back({name, 0, 0.5e-3, {{}}});
  report.entries.push_back({"i1", 0, 0, {{}}});
  AttachInstanceResultData(sheet, report);
  const std::vector<std::string> rows = BuildEfficiencyReport(sheet);
  // Ends the test here if rows are missing, since rows[7] would then be read past the end.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows[0], "Efficiency: 0.0%\r\n");
  EXPECT_THAT(rows[3], testing::HasSubstr("@-"));
  // M1 comes before R1 although the sheet and the report list it second; in whole milliwatts its
  // 0.5 mW reads 0mW.
  EXPECT_THAT(rows[6], testing::EndsWith("\t      0mW\r\n"));
  EXPECT_THAT(rows[7], testing::EndsWith("\t  500\u00b5W\r\n"));

  LiveSettings().showCheckSum = true;
  EXPECT_THAT(BuildEfficiencyReport(sheet)[2], testing::HasSubstr("checksum:-  dEdt:-"));
  // With 0 W in R1 as the one entry there is no ratio to form, so a dash replaces the percentage.
  report.entries = {{"r1", 0, 0, {{}}}};
  AttachInstanceResultData(sheet, report);
  EXPECT_EQ(BuildEfficiencyReport(sheet)[0], "Efficiency: -\r\n");
  // A sheet that never had results attached gives no rows at all.
  EXPECT_TRUE(BuildEfficiencyReport(SheetOf(kDivider)).empty());
}

}  // namespace
}  // namespace orvane
