/*
 * Checks reading and writing of plot settings text, from a full round trip to malformed input.
 * Most tests pass text through ReadPlotSettings, which returns nothing on success or else a
 * message, and then look at the settings or write them back.
 */
#include "plot/settings_file.h"

#include <gmock/gmock.h>

#include "foundation/text.h"

namespace orvane {
namespace {

constexpr std::string_view kPlot = "Transient Analysis";

// Must match the writer's output byte for byte, including key order, spacing and CRLF line ends,
// as it is both the input and the expected result.
const std::string kEveryKey = ReplaceAll(R"plt([Transient Analysis]
{
   Npanes: 2
   Active Pane: 1
   {
      traces: 2 {524290,0,"V(out)"} {65539,1,"V(a) * I(R1)"}
      Parametric: "V(in)"
      X: ('µ',1,0,0.001,0.333333333333333)
      Y[0]: ('_',0,-1,0.2,1)
      Y[1]: (' ',0,0,0.1,0.1234567)
      Volts: ('m',0,0,1,-0.5,0.1,1.5)
      Amps: ('K',1,1,2,1000,100,2000)
      Units: "V/Hz½" (' ',0,0,1,0,0.1,1)
      Log: 1 0 1
      LargePixels: 1
      GridStyle: 1
      PltMag: 1
      PltPhi: 1 1
      PltDel: 1
      NeyeDiagPeriods: 3
      EyeDiagram: 1
      DontViewEyeDiag: 1
      EyeDiagPeriod: 1e-09
      EyeDiagDelay: 2e-10
      Line: "V" 1 0 (0,1) (2,3)
      Arrow: "A" 2 1 (0.001,1e-06) (2,-3)
      Circle: "V" 3 2 (0,1) (2,3)
      Rectangle: "" 13 4 (0,1) (2,3)
      Text: "V" 4 (0.5,0.25) ;a; "b": c
   },
   {
      traces: 0
      X: ('_',0,0,0,0)
      Y[0]: ('_',0,0,0,0)
      Y[1]: ('_',0,0,0,0)
      Log: 0 2 0
      PltReal: 1
      PltImag: 1
      Representation: 2
   }
}
)plt",
                                         "\n", "\r\n");

// Wraps one line in an otherwise valid pane, so that a failure can only come from that line.
std::string OnePane(const std::string& line) { return "[Transient Analysis]\n{\nNpanes: 1\n{\n" + line + "\n}\n}\n"; }

TEST(PlotSettingsFile, KeepsEveryKey) {
  ViewSettings settings;
  ASSERT_EQ(ReadPlotSettings(settings, kEveryKey, kPlot), std::nullopt);
  EXPECT_EQ(WritePlotSettings(settings, kPlot), kEveryKey);
  const PaneSettings& pane = settings.panes[0];
  // The µ in the file is held as a plain u.
  EXPECT_EQ(pane.xAxis.prefix, 'u');
  // The tick of 0.1 comes from the Volts line, as Y[0] has 0.2.
  EXPECT_EQ(pane.axisStates[0].tick, 0.1);
  // 65539 is 65536 + 3, which reads as a fixed colour with number 3.
  EXPECT_TRUE(pane.traces[1].style.fixed && pane.traces[1].style.colour == 3);
}

TEST(PlotSettingsFile, ReplacesOnlyItsOwnSection) {
  const ViewSettings settings{.panes = {PaneSettings()}};
  const std::string ac = WritePlotSettings(settings, "AC Analysis");
  // The section name matches in lower case too. The new section goes first, and the other one
  // stays unchanged.
  EXPECT_EQ(WritePlotSettings(settings, "AC Analysis", kEveryKey + "\r\n[ac analysis]\n{\n}\n"), ac + kEveryKey);
}

TEST(PlotSettingsFile, ForgivesWhatDoesNoHarm) {
  ViewSettings settings;
  // Lines end in a bare CR here. Npanes is 1, so the bad Log line in the second pane does no harm.
  const char* text =
      "; note\r[AC Analysis]\r{\r}\r[TRANSIENT ANALYSIS]\r{\r npanes :: 1\r{\r* Log: x\rTRACES: 2 {0,0,\"a\"}\r"
      "Unknown: x\rGridStyle:\rNyquist: 1\rLine: no name\r}\r{\rLog: x\r";
  ASSERT_EQ(ReadPlotSettings(settings, text, kPlot), std::nullopt);
  // Two traces are announced but one is given, and that one is kept.
  EXPECT_EQ(settings.panes[0].traces.size(), 1u);
  EXPECT_EQ(settings.panes[0].display.representation, Representation::kNyquist);
}

TEST(PlotSettingsFile, RefusesWhatIsMalformedOrOutOfRange) {
  ViewSettings settings;
  // A missing section has its own message, while an empty text counts as a syntax error below.
  EXPECT_EQ(ReadPlotSettings(settings, "[AC Analysis]\n{\nNpanes: 1\n}\n", kPlot),
            "No plot setting available for a Transient Analysis");
  std::vector<std::string> texts = {"", "[Transient Analysis]\n{\nNpanes: 2000000000\n}",
                                    "[Transient Analysis]\n{\nNpanes: 0\n}"};
  // Some values are just past a limit: Representation 3 is refused, while 2 is accepted in the
  // full text above.
  for (const char* line :
       {"traces: 1 {2,99,\"a\"}", "traces: 1 {14,0,\"a\"}", "traces: 2000000000", "X: ('m',0,0,1)",
        "X: ('m',900,0,1,2)", "Y[0]: ('m',0,0,nan,1)", "Volts: ( 'm',0,0,1,0,1,2)", "Log: 0 7 0", "Representation: 3",
        "GridStyle: on", "EyeDiagPeriod: -1", "Line: \"V\" 1 9 (0,1) (2,3)", "Text: \"V\" 99 (0,1) ;a"}) {
    texts.push_back(OnePane(line));
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(ReadPlotSettings(settings, text, kPlot), "Plot setup file syntax Error") << text;
  }
}

TEST(PlotSettingsFile, ACutOffAxisStateKeepsWhatWasRead) {
  PlotAxisState state;
  EXPECT_FALSE(ParsePlotAxisState(state, "('k',1,0,2,1e-3"));
  // The values read before the cut are kept despite the false result, and the last two, 0.1 and 1,
  // are the defaults.
  EXPECT_EQ(WritePlotAxisState(state), "('k',1,0,2,0.001,0.1,1)");
}

}  // namespace
}  // namespace orvane
