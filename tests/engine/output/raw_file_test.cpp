/*
 * Drives the engine's output through OutputBench and checks the raw file that comes out: header,
 * records, live copy and failures. A test fills in request, settings and circuit, feeds points
 * with Run, or with Start, BeginPlot, Add and EndPlot where something has to happen midway, and
 * reads the file back through Raw. Plots that follow one Start share a file, which is how stepped
 * runs are built. LiveWindow plays the part of a display and rebuilds the file's data from what
 * the engine reports.
 */
#include <cmath>
#include <thread>

#include "engine/output/output_bench.h"
#include "engine/output/raw_file_writer.h"
#include "support/full_disk.h"

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::StartsWith;

using RawFile = OutputBench;

TEST_F(RawFile, HasTheHeaderAndRecordsOfATransient) {
  request.direction = PlotDirection::kForward;
  request.options = {.plotwinsize = 0, .baudrate = 9600, .delay = 1e-6};
  // Times are stored relative to the first point: 1e-3 goes to the Offset field, and 3e-3 becomes
  // 2e-3 in its record.
  const RawContents raw = Run({{1e-3, 0.5}, {3e-3, 0.25}});
  EXPECT_THAT(raw.header, MatchesRegex("Title: Bench\nDate: [^\n]+\nPlotname: .*"));
  EXPECT_THAT(raw.header, EndsWith("Plotname: Transient Analysis\nFlags: real forward nocompression\nNo. Variables: 2\n"
                                   "No. Points:            2\nOffset:    1.0000000000000000e-03\n"
                                   "Command: Brennick Corporation Orvane IV\nBaudrate: 9600\nEye Diagram delay: 1e-06\n"
                                   "Variables:\n\t0\ttime\ttime\n\t1\tV(out)\tvoltage\nBinary:\n"));
  // A record takes 12 bytes here, a double for the time and a float for the value; 0.5 and 0.25
  // are exact in both types.
  EXPECT_EQ(raw.data.size(), 2 * 12);
  EXPECT_EQ(raw.Records(), (Rows{{0, 0.5}, {2e-3, 0.25}}));

  // No float equals the double 0.1, so the exact match below shows that numdgt = 7 makes the
  // values be stored as doubles.
  request.options.numdgt = 7;
  EXPECT_EQ(Run({{0, 0.1}, {1, 0.2}}).Records(), (Rows{{0, 0.1}, {1, 0.2}}));
}

TEST_F(RawFile, WritesComplexAndAsciiValues) {
  request = {.kind = PlotKind::kAc, .variables = {{"out", 0}, {"Zin(v1)", 1}}};
  const std::complex<double> solution[] = {{1, -2}, {50, 0}};
  const auto run = [&] {
    Start().BeginPlot(circuit, request);
    output->OutputDataPoint(1e3, solution);
    output->EndPlot();
    return Raw();
  };
  // The frequency is stored as a complex number too, with a zero imaginary part, so one record
  // holds three pairs.
  EXPECT_EQ(run().Records(), (Rows{{1e3, 0, 1, -2, 50, 0}}));
  EXPECT_THAT(Raw().header, HasSubstr("\t2\tZin(v1)\timpedance\n"));

  settings.asciiRawFiles = true;
  EXPECT_EQ(run().data,
            "0\t\t1.000000000000000e+03,0.000000000000000e+00\n\t1.000000000000000e+00,-2.000000000000000e+00\n"
            "\t5.000000000000000e+01,0.000000000000000e+00\n");

  settings.icCapMode = true;
  EXPECT_THAT(run().header,
              HasSubstr("Plotname: acan\nFlags: complex\nNo. Variables: 3\nNo. Points: 1       \nCommand:"));
}

TEST_F(RawFile, NamesTheResultsOfNoiseAndTransferFunction) {
  request = {.kind = PlotKind::kNoise,
             .variables = {{"gain", 0}, {"onoise", 0}, {"inoise", 0}},
             .noiseOutput = "out",
             .noiseInputIsCurrent = true};
  // With a current as input and a voltage as output the gain is V/A, an impedance, and inoise is a
  // current. \xBD is the one-byte Latin-1 code of ½, not UTF-8.
  const std::string header = Run({{1, 1}}).header;
  EXPECT_THAT(header, HasSubstr("(V/Hz\xBD or A/Hz\xBD)\nOutput: out\nFlags"));
  EXPECT_THAT(header, HasSubstr("\t1\tgain\timpedance\n\t2\tV(onoise)\tvoltage\n\t3\tinoise\tcurrent\n"));

  request = {.kind = PlotKind::kTransferFunction, .variables = {{"Transfer_function", 0}, {"v1#Input_impedance", 0}}};
  EXPECT_THAT(Run({{0, 1}}).header,
              HasSubstr("\t0\tTransfer_function\ttransfer\n\t1\tv1#Input_impedance\timpedance\n"));
}

// A header of many variables is larger than the file's buffer; a name that is not ASCII is encoded with the rest.
TEST_F(RawFile, ListsManyVariablesInTheirEncoding) {
  request.options.plotwinsize = 0;
  for (const std::string_view first : {"n", "\xC2\xB5"}) {
    // The shortest variable line has 17 characters, so 20,000 of them come to at least 340,000
    // bytes, above the 256 KiB checked below.
    constexpr int kNodes = 20'000;
    std::vector<std::string> nodes;
    for (int i = 0; i < kNodes; ++i) nodes.push_back(Format("%s%d", first, i));
    request.variables.clear();
    for (int i = 0; i < kNodes; ++i) request.variables.push_back({nodes[i], i});
    const Rows rows = {std::vector<double>(kNodes + 1, 0.5), std::vector<double>(kNodes + 1, 0.25)};
    const RawContents raw = Run(rows);
    EXPECT_GT(raw.header.size(), 256 * 1024);
    ASSERT_EQ(raw.names.size(), kNodes + 1);
    // The two-byte UTF-8 micro sign comes back as the single byte B5. The literal is split because
    // the hex escape would otherwise take in the 0 that follows.
    EXPECT_EQ(raw.names[1], first == "n" ? "V(n0)" : "V(\xB5" "0)");
    EXPECT_THAT(raw.header, EndsWith(Format("\t%d\tV(%s%d)\tvoltage\nBinary:\n", kNodes,
                                            first == "n" ? "n" : "\xB5", kNodes - 1)));
    EXPECT_EQ(raw.Field("No. Points:"), 2);
    EXPECT_EQ(raw.Records()[1][kNodes], 0.25);
  }
}

TEST_F(RawFile, SteppedOperatingPointsAreListedOverTheSteppedValue) {
  request.kind = PlotKind::kOperatingPoint;
  Start();
  for (const int step : {0, 1}) {
    // The stepped value, 1000 and then 2000, serves as the axis: an operating point becomes one
    // record of a common plot, and its label goes to the log.
    request.step = {step, 2, "r", "param", 1000.0 * (step + 1), Format("r=%d000", step + 1)};
    Plot({{0, 5.0 + step}});
  }
  EXPECT_THAT(Raw().names, ElementsAre("r", "V(out)"));
  EXPECT_THAT(Raw().header, HasSubstr("Flags: real stepped\n"));
  EXPECT_EQ(Raw().Records(), (Rows{{1000, 5}, {2000, 6}}));
  EXPECT_EQ(logText, ".step r=1000\n.step r=2000\n");
}

// Clearing drops what the present step has written and takes its time origin from the next point,
// so 2000 and 2001 are stored as 0 and 1. The header's Offset belongs to the first step and stays
// 0, and the request goes back to kNone once it is served.
TEST_F(RawFile, ClearingInALaterStepKeepsTheEarlierOnes) {
  Start();
  for (const int step : {0, 1}) {
    request.step = {step, 3};
    Plot(Sampled(1000, 1, [&](double) { return step; }));
  }
  // Compression may store fewer than the 1000 points of a step, so the expected records are taken
  // from the file itself.
  const Rows earlier = Raw().Records();

  request.step = {2, 3};
  output->BeginPlot(circuit, request);
  Add(Sampled(2000, 1, [](double t) { return std::sin(t); }));
  gui->clearRequest = ClearRequest::kClearWaveforms;
  Add({{2000, 7}, {2001, 8}});
  output->EndPlot();

  Rows expected = earlier;
  expected.insert(expected.end(), {{0, 7}, {1, 8}});
  EXPECT_EQ(Raw().Records(), expected);
  EXPECT_EQ(Raw().Field("Offset:"), 0);
  EXPECT_EQ(gui->clearRequest, ClearRequest::kNone);
}

// A steady-state run keeps only the stretch that proved it, in the present step, binary or ASCII alike.
TEST_F(RawFile, KeepsTheFinalStretchOfTheLastStep) {
  request.options.plotwinsize = 0;
  for (const bool ascii : {false, true}) {
    settings.asciiRawFiles = ascii;
    Start();
    request.step = {0, 2};
    Plot({{0, 1}, {1, 2}});
    request.step = {1, 2};
    output->BeginPlot(circuit, request);
    Add(Sampled(10, 1, [](double t) { return 10 * t; }));
    // Of the times 0 to 9, those from 6 on remain and are counted from 6, which gives the values
    // 60 to 90 at times 0 to 3.
    output->KeepWaveformFrom(6);
    output->EndPlot();
    // Point numbers run on from the two points of the first step, so the kept stretch has to be
    // numbered from 2, not from its old place in the step.
    const std::string expected = "2\t\t0.000000000000000e+00\n\t6.000000000000000e+01\n";
    if (ascii) {
      EXPECT_THAT(Raw().data, StartsWith("0\t\t0.000000000000000e+00\n\t1.000000000000000e+00\n"));
      EXPECT_THAT(Raw().data, HasSubstr("\n" + expected));
      EXPECT_THAT(Raw().data, EndsWith("5\t\t3.000000000000000e+00\n\t9.000000000000000e+01\n"));
    } else {
      EXPECT_EQ(Raw().Records(), (Rows{{0, 1}, {1, 2}, {0, 60}, {1, 70}, {2, 80}, {3, 90}}));
    }
    EXPECT_EQ(Raw().Field("No. Points:"), 6);
    EXPECT_EQ(Raw().Field("Offset:"), 0);  // of the first step, which stays as it was
  }

  // In a plot of its own the offset says when the stretch began.
  settings.asciiRawFiles = false;
  request.step.reset();
  Start().BeginPlot(circuit, request);
  Add(Sampled(10, 1, [](double t) { return t + 100; }));
  // 7.5 falls between two samples, so the stretch begins at the next one, 8, whose value is 108.
  output->KeepWaveformFrom(7.5);
  output->EndPlot();
  EXPECT_EQ(Raw().Records(), (Rows{{0, 108}, {1, 109}}));
  EXPECT_EQ(Raw().Field("Offset:"), 8);
}

// The middle of a parabola is stored with a negative time, and goes with the segment that it belongs to.
TEST(FinalStretch, BeginsAtTheFirstRecordFromItsTime) {
  // From 1.2 the first record reached is the middle -1.5, so the answer steps back to index 1,
  // where its segment begins; from 1.6 it is index 3. A time past the end, such as 9, gives the
  // last record.
  const std::vector<double> times = {0, 1, -1.5, 2, 3, -3.5, 4};
  for (const auto& [from, first] : std::vector<std::pair<double, size_t>>{
           {0, 0}, {0.5, 1}, {1, 1}, {1.2, 1}, {1.6, 3}, {2, 3}, {2.5, 4}, {3.2, 4}, {4, 6}, {9, 6}}) {
    EXPECT_EQ(FirstRecordFrom(times, from), first) << from;
  }
}

// The steps share the one variable list in the header, so a plot with a further variable cannot be
// appended.
TEST_F(RawFile, RefusesAStepWithOtherVariables) {
  request.step = {0, 2};
  Run({{0, 1}});
  request.variables.push_back({"more", 0});
  EXPECT_EQ(FailureOf([&] { Plot({{0, 1}}); }), "Invalid .stepped circuit!");
}

TEST_F(RawFile, KeepsThePointsOfARunThatFails) {
  request.smoothRinging = true;
  Start().BeginPlot(circuit, request);
  Add({{0, 0}, {1, 4}});
  // The output is destroyed without EndPlot, as when a run breaks off; points still held back at
  // that moment must reach the file.
  output.reset();
  EXPECT_EQ(Raw().Records(), (Rows{{0, 0}, {1, 4}}));
}

TEST_F(RawFile, ReportsAFullDisk) {
  // Uncompressed, 200 points of 12 bytes make 2400 bytes, well past the limit of 1000; a
  // compressed straight line might fit.
  request.options.plotwinsize = 0;
  const FullDisk full(1000);
  for (const bool ascii : {false, true}) {
    settings.asciiRawFiles = ascii;
    EXPECT_THAT(FailureOf([&] { Run(Sampled(200, 1, [](double t) { return t; })); }), StartsWith("Trouble writing"));
  }
}

// Follows the run as a waveform window does.
struct LiveWindow : EngineListener {
  // The folder is kept by reference and has to outlive the window.
  explicit LiveWindow(const ScratchFolder& folder) : folder(folder) {}

  // Starts over from the file on disk, so the copy is right only if the engine has written out its
  // points before this call.
  LiveReply LoadLiveDisplay() override {
    ++loads;
    data = RawContents(folder.Read("bench.raw")).data;
    return Reply();
  }
  // Leaves out the last lostPoints records of a batch, to act a window that falls behind. The
  // record count in the reply is what tells the engine.
  LiveReply AppendLivePoints(std::span<const std::byte> records, std::int64_t count) override {
    data.append(reinterpret_cast<const char*>(records.data()), (count - lostPoints) * kRecordSize);
    return Reply();
  }
  void EndLiveDisplay(bool, bool) override { data.clear(); }
  LiveReply Reply() const { return {LiveMode::kIncremental, std::ssize(data) / kRecordSize}; }

  // A double for the time and a float for the value, so the window fits plots of one variable.
  static constexpr int kRecordSize = 12;
  const ScratchFolder& folder;
  std::string data;
  int loads = 0;
  int lostPoints = 0;
};

TEST_F(RawFile, TheLiveDisplayEndsUpWithTheRecordsOfTheFile) {
  const Rows rows = Sampled(2000, 0.05, [](double t) { return std::sin(t); });
  for (const int lostPoints : {0, 1}) {
    LiveWindow window(folder);
    window.lostPoints = lostPoints;
    gui.emplace(&window);
    EXPECT_EQ(Run(rows).data, window.data);
    // A reply that falls short of the engine's count must lead to a fresh load of the file;
    // without losses the first load is enough.
    EXPECT_EQ(window.loads > 1, lostPoints > 0);
  }

  LiveWindow window(folder);
  gui.emplace(&window);
  Start().BeginPlot(circuit, request);
  Add(rows);
  // The rows end at 99.95. They are dropped here, and the first point after the call, 100, becomes
  // the offset.
  output->ClearWaveformPast();
  Add({{100, 1}, {101, 2}});
  output->EndPlot();
  EXPECT_EQ(Raw().data, window.data);
  EXPECT_EQ(Raw().Field("Offset:"), 100);

  // A final stretch is read anew.
  Start().BeginPlot(circuit, request);
  Add(rows);
  output->KeepWaveformFrom(90);
  output->EndPlot();
  EXPECT_EQ(Raw().Field("Offset:"), 90);
  EXPECT_EQ(Raw().Records().front().front(), 0);
  EXPECT_EQ(Raw().data, window.data);

  window.loads = 0;
  request.options.nomarch = true;
  Run(rows);
  EXPECT_EQ(window.loads, 0);
}

// Nothing orders the two threads, so Cancel has to work whether it comes before or after the wait
// begins; otherwise join would hang. The paused flag itself stays set.
TEST(EngineGuiFlags, CancellingEndsAPause) {
  EngineGuiFlags gui;
  gui.SetPaused(true);
  std::thread run([&] { gui.WaitWhilePaused(); });
  gui.Cancel();
  run.join();
  EXPECT_TRUE(gui.Paused());
}

}  // namespace
}  // namespace orvane
