/*
 * Drives the trace export and the fast access conversion through their commands and dialogs, then
 * checks the files left in the test folder. The fixture's helper registers a dialog handler, runs
 * the command and reads sample.txt back, so a test must open a waveform window first. The last
 * test calls the number formatter directly, without a window.
 */
#include <QTreeWidget>

#include "foundation/numbers.h"
#include "foundation/text.h"
#include "viewer/trace_export.h"
#include "viewer/viewer_test.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// A file of doubles, as a run with "double" precision writes it.
std::string DoubleTransient(const std::vector<std::pair<double, double>>& points) {
  // The point count and the variables must match what the loop appends: 16 bytes a point, the time
  // and then the value, both doubles in the byte order of the host.
  RawHeader header;
  header.plotName = "Transient Analysis";
  header.flags = ParseRawFlags("real forward double");
  header.pointCount = points.size();
  header.variables = {MakeRawVariable("time", "time"), MakeRawVariable("V(x)", "voltage")};
  std::string bytes = FormatRawHeader(header);
  for (const auto& [time, value] : points) {
    bytes.append(reinterpret_cast<const char*>(&time), sizeof time);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  return bytes;
}

class Exporting : public ViewerTest {
 protected:
  // Exports through the dialog, as the user does, and gives the file.
  std::string Export(const std::function<void(DialogDriver&)>& more = {}) {
    // The handler has to be registered before the command that opens the dialog. `more` runs ahead
    // of Ok, so that its choices apply to the file being written.
    ExpectDialog("Select Traces to Export", [&](DialogDriver& dialog) {
      if (more) more(dialog);
      SaveShot(dialog.Window(), "export_dialog");
      dialog.Ok();
    });
    Execute(wave_cmd::kExport);
    // An unreadable file gives an empty text and no failure here, so a caller has to check the
    // content.
    return ReadFileBytes(folder.PathOf("sample.txt")).value_or("");
  }
};

TEST_F(Exporting, WritesParabolasAsSevenIntervals) {
  // The points lie on y = (t/1ms)². The middle time carries a minus sign, yet the rows expected
  // below run from 1 ms to 2 ms: the sign marks the point and is no part of its time.
  ASSERT_TRUE(Open(folder.Write("sample.raw", DoubleTransient({{1e-3, 1}, {-1.5e-3, 2.25}, {2e-3, 4}}))));
  Window().Probe("V(x)", false);
  const std::string text = Export();
  ASSERT_THAT(text, testing::StartsWith("time\tV(x)\r\n1.000000000000000e-003\t1.000000000000000e+000\r\n"));
  const std::vector<std::string_view> rows = SplitLines(text);
  ASSERT_EQ(rows.size(), 9u);  // The header and eight rows.
  for (std::size_t row = 1; row <= 8; ++row) {
    const std::vector<std::string_view> fields = Split(rows[row], '\t');
    const double t = ParseDecimal(fields[0]);
    EXPECT_NEAR(t, 1e-3 + (row - 1) * 1e-3 / 7, 1e-15);
    // Row 4 lies at 1.4286 ms and must read 2.0408; a straight line between the stored points
    // would give 2.0714.
    EXPECT_NEAR(ParseDecimal(fields[1]), (t / 1e-3) * (t / 1e-3), 1e-12);
  }
}

TEST_F(Exporting, WritesTheChosenStepWithItsLabel) {
  folder.Write("sample.log", ".step r=1\n.step r=2\n.step r=3\n");
  Show(SampleRaw::Transient(Ramp(0, 1, 5), 3).Add("V(x)", SampleRaw::Formula([](double t, std::size_t step) {
                                                    return t + step;
                                                  })),
       {"V(x)"});
  const std::string text = Export([&](DialogDriver& dialog) {
    ExpectDialog("Select Displayed Steps", [](DialogDriver& steps) {
      auto& table = steps.Find<QTreeWidget>();
      // Selecting an item adds to the selection, so the old one has to go first.
      table.clearSelection();
      table.topLevelItem(1)->setSelected(true);
      steps.Ok();
    });
    dialog.Press("Select Steps");
  });
  EXPECT_EQ(std::ranges::count_if(SplitLines(text),
                                  [](std::string_view line) { return line.starts_with("Step Information:"); }),
            1);
  EXPECT_THAT(text, HasSubstr("(Run: 2/3)\r\n0.000000000000000e+000\t1.000000e+000\r\n"));
  // Step 2 runs from 1 to 2 and step 3 from 2 to 3, so a 3 could come from the third step alone.
  EXPECT_THAT(text, testing::Not(HasSubstr("\t3.000000e+000")));
}

TEST_F(Exporting, AsksBeforeReplacingATypedFileAndRefusesAnEmptyChoice) {
  Show(RcStepResponse(), {"V(out)"});
  folder.Write("sample.txt", "old");
  AnswerNextQuestion(Answer::kNo);
  ExpectDialog("Select Traces to Export", [](DialogDriver& dialog) {
    // Answering No to the replace question returns to the dialog, which then has to be cancelled.
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    dialog.Cancel();
  });
  Execute(wave_cmd::kExport);
  EXPECT_EQ(ReadFileBytes(folder.PathOf("sample.txt")), "old");
  EXPECT_THAT(messages.back(), HasSubstr("already exists.\nDo you want to replace it?"));
}

TEST_F(Exporting, FastAccessConversionKeepsTheData) {
  Show(RcStepResponse(), {"V(out)", "I(R1)"});
  const std::string before = Export();
  const std::string raw = ReadFileBytes(folder.PathOf("sample.raw")).value_or("");
  ExpectDialog("Convert a .raw file to Fast Access Format", [](DialogDriver& dialog) { dialog.Press("Cancel"); });
  Execute(wave_cmd::kConvertToFastAccess);
  EXPECT_EQ(ReadFileBytes(folder.PathOf("sample.raw")), raw);

  ExpectDialog("Convert a .raw file to Fast Access Format", [](DialogDriver& dialog) {
    SaveShot(dialog.Window(), "fast_access_dialog");
    dialog.Ok();
    // The conversion may outlast the press of Ok, so the end of the dialog is waited for.
    EXPECT_TRUE(WaitFor([&] { return !dialog.IsOpen(); }));
  });
  Execute(wave_cmd::kConvertToFastAccess);
  EXPECT_TRUE(Window().Doc().Data().Flags().fastAccess);
  EXPECT_FALSE(IsEnabled(wave_cmd::kConvertToFastAccess));
  EXPECT_NE(ReadFileBytes(folder.PathOf("sample.raw")), raw);
  // Without the old file gone, the next export would ask whether to replace it.
  std::remove(folder.PathOf("sample.txt").c_str());
  EXPECT_EQ(Export(), before);
}

TEST_F(Exporting, WritesComplexValuesInPolarOrCartesianForm) {
  SampleRaw ac("AC Analysis", "complex forward", "frequency", {1, 2});
  ac.Add("V(x)", [](double) { return std::complex(0.0, 1.0); });
  Show(ac, {"V(x)"});
  // The value i has magnitude 1, which is 0 dB, and a phase of 90 degrees. The degree sign is the
  // single byte B0, not its UTF-8 form.
  EXPECT_THAT(Export(), HasSubstr("Freq.\tV(x)\r\n1.00000000000000e+000\t(0.00000000000000e+000dB,"
                                  "9.00000000000000e+001\xB0)\r\n"));
  std::remove(folder.PathOf("sample.txt").c_str());
  EXPECT_THAT(Export([](DialogDriver& dialog) { dialog.Choose("Format:", "Cartesian: re,im"); }),
              HasSubstr("\t0.00000000000000e+000,1.00000000000000e+000\r\n"));
}

// printf's %e writes at least two exponent digits, as in 1e-03; the export needs three.
TEST(ExportNumbers, HaveThreeDigitExponents) {
  EXPECT_EQ(FormatExportNumber(0.001, 15), "1.000000000000000e-003");
  EXPECT_EQ(FormatExportNumber(-2.5e100, 6), "-2.500000e+100");
  EXPECT_EQ(FormatExportNumber(0, 14), "0.00000000000000e+000");
}

}  // namespace
}  // namespace orvane
