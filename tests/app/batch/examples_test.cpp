// Runs every shipped example as a user's script would, and checks the figure that its comment promises.
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "foundation/files.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "plot/settings_file.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "waveform/expr/complex_wave_expr.h"
#include "waveform/expr/real_wave_expr.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

constexpr double kPi = std::numbers::pi;

struct Example {
  const char* name;
  const char* measurement;       // A `.meas` of the schematic.
  std::vector<double> expected;  // One value, or one for each step.
  double tolerance;              // Relative.
};

// The figures follow from the values on each sheet by hand, not from a former run.
std::vector<Example> Examples() {
  const double damping = 10 / 2.0 * std::sqrt(10e-6 / 1e-3);
  // Square-law transistors conduct alike where sqrt(Kn)*(Vin-Vtn) = sqrt(Kp)*(Vdd-Vin-|Vtp|).
  const double strength = std::sqrt((50e-6 * 20) / (110e-6 * 10));
  // The 470u discharges through 1k for nearly a period from about 9.2 V, the peak less a diode's drop.
  const double ripple = 9.2 * (1 - std::exp(-0.95 * 20e-3 / 0.47));
  // Q1 carries (VB - VBE)/R4 with the divider's 12*10k/57k at its base.
  const double collectorCurrent = (12 * 10.0 / 57 - 0.65) / (1e3 + 8.25e3 / 221);
  const double gain = collectorCurrent / 0.02585 * (4.7e3 * 10e3 / 14.7e3);
  // The switch conducts for its 4 us and one of its 20 ns edges out of 10 us; D1 drops about 0.4 V.
  const double duty = 4.02 / 10;
  return {
      {"rc_lowpass", "f3db", {1 / (2 * kPi * 1e3 * 100e-9)}, 0.002},
      {"rlc_step", "peak", {1 + std::exp(-kPi * damping / std::sqrt(1 - damping * damping))}, 0.001},
      {"rectifier", "ripple", {ripple}, 0.05},
      {"common_emitter", "gain", {20 * std::log10(gain)}, 0.03},
      {"cmos_inverter", "threshold", {(0.7 + strength * (5 - 0.7)) / (1 + strength)}, 0.02},
      {"sallen_key", "f3db", {1 / (2 * kPi * std::sqrt(2) * 10e3 * 10e-9)}, 0.002},
      // The edge of 1 us adds half its length.
      {"stepped_rc", "tau", {1e-4 + 0.5e-6, 2e-4 + 0.5e-6, 4e-4 + 0.5e-6}, 0.01},
      {"two_sections", "corner", {20 * std::log10(1 / 3.0)}, 0.002},
      {"line_reflection", "echo", {0.5 * (150 - 50) / (150 + 50.0)}, 0.01},
      {"buck", "vout", {duty * 12 - (1 - duty) * 0.4}, 0.03},
  };
}

// The result of a measurement as the log states it: "name: expression=value ...", "name: condition AT value", or a
// table of steps under "Measurement: name".
std::vector<double> MeasuredValues(const std::string& log, const std::string& name) {
  std::vector<double> values;
  const std::vector<std::string_view> lines = SplitLines(log);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line == "Measurement: " + name) {
      for (std::size_t row = i + 2; row < lines.size() && !TrimBlanks(lines[row]).empty(); ++row) {
        const std::string_view text = lines[row];
        values.push_back(ParseDecimal(TrimBlanks(text.substr(text.find('\t') + 1))));
      }
    } else if (line.starts_with(name + ": ")) {
      const std::size_t at = line.find(" AT ");
      std::string_view value = at != std::string_view::npos ? line.substr(at + 4) : line.substr(line.find('=') + 1);
      if (value.starts_with('(')) value.remove_prefix(1);
      values.push_back(ParseDecimal(value));
    }
  }
  return values;
}

class ShippedExamples : public testing::Test {
 protected:
  ShippedExamples() {
    const std::string examples = JoinPath(InstallFolder(), "examples");
    for (const FolderEntry& entry : ListFolder(examples)) {
      EXPECT_TRUE(CopyWholeFile(JoinPath(examples, entry.name), folder.PathOf(entry.name)));
    }
  }

  ScratchFolder folder;
};

TEST_F(ShippedExamples, EachRunsAndShowsWhatItsCommentSays) {
  for (const auto& [name, measurement, expected, tolerance] : Examples()) {
    const std::string schematic = std::string(name) + ".asc";
    const ProgramResult result = RunProgram(folder.Path(), {"zorb3", "-ini", "settings.ini", "-b", schematic});
    ASSERT_EQ(result.exitCode, 0) << name << ": " << result.errors;
    EXPECT_EQ(result.errors, "") << name;
    // Every pin of a tidy sheet is wired.
    EXPECT_THAT(folder.Read(std::string(name) + ".net"), testing::Not(testing::HasSubstr("NC_"))) << name;

    const std::vector<double> values = MeasuredValues(folder.Read(std::string(name) + ".log"), measurement);
    ASSERT_EQ(values.size(), expected.size()) << name << ":\n" << folder.Read(std::string(name) + ".log");
    for (std::size_t i = 0; i < values.size(); ++i) {
      EXPECT_NEAR(values[i], expected[i], std::abs(expected[i]) * tolerance) << name << " " << measurement;
    }
  }
}

TEST_F(ShippedExamples, EachPlotSettingsFileShowsTracesOfItsRun) {
  for (const Example& example : Examples()) {
    const std::string name = example.name;
    ASSERT_EQ(RunProgram(folder.Path(), {"zorb3", "-ini", "settings.ini", "-b", name + ".asc"}).exitCode, 0);
    const std::unique_ptr<CRawData> data = CRawData::Open(folder.PathOf(name + ".raw"));
    ASSERT_TRUE(data) << name;
    const std::optional<DecodedText> file = ReadTextFile(folder.PathOf(name + ".plt"));
    ASSERT_TRUE(file) << name;
    ViewSettings settings;
    EXPECT_EQ(ReadPlotSettings(settings, file->text, data->PlotName()), std::nullopt) << name;
    std::size_t traces = 0;
    for (const PaneSettings& pane : settings.panes) {
      for (const PlotTrace& trace : pane.traces) {
        const std::string trouble = data->IsComplex() ? ComplexWaveExpr().Compile(trace.text, *data)
                                                      : RealWaveExpr().Compile(trace.text, *data);
        EXPECT_EQ(trouble, "") << name << ": " << trace.text;
        ++traces;
      }
    }
    EXPECT_GT(traces, 0u) << name;
  }
}

}  // namespace
}  // namespace orvane
