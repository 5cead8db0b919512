/*
 * Checks that raw files read back as written in their various layouts, that damaged ones are
 * refused, and that conversion to Fast Access keeps the contents. Most tests build a file from
 * Ramps, whose values follow from the point and the variable, so ExpectRamp can verify any column
 * without a second copy of the data. Columns come in on demand: a variable is marked as needed,
 * then a load fetches it. The remaining tests cover names, steps, files that grow and loads or
 * conversions that are broken off.
 */
#include "foundation/text.h"
#include "raw_fixture.h"
#include "support/full_disk.h"
#include "waveform/rawdata/fast_access.h"
#include "waveform/rawdata/step_list.h"

namespace orvane {
namespace {

using RawData = RawTest;
using FastAccess = RawTest;

// The value of variable k at point p is p + k/4.
RawSpec Ramps(size_t variables, size_t points, std::string flags = "real forward") {
  // The rows start as the given number of empty vectors and are filled below. Quarters of these
  // sizes are exact even in a float, so values can be compared for equality in single precision
  // too.
  RawSpec spec = {.flags = std::move(flags), .variables = {"time time"}, .rows = {points, std::vector<double>()}};
  for (size_t k = 1; k < variables; ++k) spec.variables.push_back(Format("V(n%d) voltage", k));
  for (size_t point = 0; point < points; ++point) {
    for (size_t k = 0; k < variables; ++k) spec.rows[point].push_back(point + k / 4.0);
  }
  return spec;
}

void ExpectRamp(CRawData& data, size_t variable, size_t points) {
  // Marking has to come before loading, since a load brings in only the marked columns of a binary
  // file. An ASSERT that fails here ends this helper but not the test that called it.
  data.MarkNeeded(variable);
  ASSERT_TRUE(data.LoadRawTraces());
  ASSERT_EQ(data.Abscissa().size(), points);
  for (size_t point = 0; point < points; ++point) {
    ASSERT_EQ(data.Abscissa()[point], point);
    ASSERT_EQ(data.Column(variable)[point], point + variable / 4.0);
  }
}

TEST_F(RawData, EveryLayoutReadsBackEqual) {
  for (const char* flags : {"real forward", "real forward double"}) {
    for (const std::string layout : {"binary", "text", "converted", "crlf"}) {
      SCOPED_TRACE(layout + " " + flags);
      RawSpec spec = Ramps(4, 50, flags);
      spec.text = layout == "text";
      spec.extraLines = "Offset: 1.5e-3\nOutput: out\nBaudrate: 9600\nEye Diagram delay: 2\nBackannotation: u1 1 2\n";
      // Only the end of the "Binary:" line changes for "crlf". The data must start right behind
      // it, so one byte of error there would shift all values.
      const std::string path =
          folder.Write("a.raw", ReplaceAll(spec.Bytes(), "Binary:\n", layout == "crlf" ? "Binary:\r\n" : "Binary:\n"));
      // With no memory to spare, each record is a window of its own.
      ASSERT_EQ(layout == "converted" ? ConvertToFastAccess(path, {.memoryShare = 0}) : "", "");
      const auto data = CRawData::Open(path);
      ASSERT_TRUE(data);
      // A text file is read whole when it is opened, while a binary column stays empty until it is
      // asked for. The same check after loading variable 3 shows that its neighbour 1 was not
      // loaded along with it.
      EXPECT_EQ(data->Column(1).empty(), !spec.text);
      ExpectRamp(*data, 3, 50);
      EXPECT_EQ(data->Column(1).empty(), !spec.text);
      // Forcing the release drops columns, and the next call has to be able to bring them back.
      data->ReleaseUnneededColumns(/*force=*/true);
      ExpectRamp(*data, 1, 50);
      const RawHeader& header = data->Header();
      EXPECT_EQ(Format("%g %s %g %g", header.offset, header.output, header.baudRate, header.eyeDiagramDelay),
                "0.0015 out 9600 2");
      EXPECT_EQ(data->FindBackannotation("U1"), "1 2");
      // With maxPoints the file of 50 points behaves as if it ended after 20.
      ExpectRamp(*CRawData::Open(path, {.maxPoints = 20}), 2, 20);
    }
  }
}

TEST_F(RawData, LoadsAcrossBuffersAndSeeksInWideFiles) {
  // A record here takes 8 + 2 * 4 = 16 bytes, so 70,000 points make more than a megabyte.
  ExpectRamp(Open(Ramps(3, 70'000)), 2, 70'000);
  // A record of 5000 variables takes about 20 kB, of which one trace needs 4 bytes besides the
  // time. The first load has nothing marked and still has to succeed.
  CRawData& wide = Open(Ramps(5000, 7));
  ASSERT_TRUE(wide.LoadRawTraces());
  ExpectRamp(wide, 4321, 7);
}

TEST_F(RawData, RefusesDamagedFiles) {
  RawSpec spec = Ramps(3, 10);
  for (const bool text : {false, true}) {
    spec.text = text;
    const std::string good = spec.Bytes();
    // Counts that the file can't hold are refused at opening, before anything relies on them. The
    // last entry damages a point number in the text form and the "Binary:" line in the binary
    // form, as each replacement finds its text in only one of them.
    for (const std::string& bad : {
             good.substr(0, good.size() - 30),
             good.substr(0, 40),
             ReplaceAll(good, "\t2\tV", "\t3\tV"),
             ReplaceAll(good, "Points: 10", "Points: 2000000000"),
             ReplaceAll(good, "Points: 10", "Points: 0"),
             ReplaceAll(good, "Variables: 3", "Variables: 2000000000"),
             ReplaceAll(good, "Title:", "Title"),
             ReplaceAll(ReplaceAll(good, "\n7\t", "\n8\t"), "Binary:", "Bits:"),
         }) {
      EXPECT_FALSE(CRawData::Open(folder.Write("bad.raw", bad))) << bad.substr(0, 150);
    }
  }
}

TEST_F(RawData, RewritesNames) {
  const std::string longName(300, 'n');
  // The short name is in lower case and drops the frame of V(...) and I(...), but keeps that of
  // other quantities such as Ix(...). A very long name passes through unchanged.
  const std::tuple<std::string, std::string, std::string> cases[] = {
      {"q1#branch", "I(q1)", "q1"},         {"VampMeter_U1", "U1", "u1"}, {"n3#internal2", "Int2(n3)", "int2(n3)"},
      {"Ix(U1:2)", "Ix(U1:2)", "ix(u1:2)"}, {"V(Out)", "V(Out)", "out"},  {longName, longName, longName},
  };
  for (const auto& [stored, name, shortName] : cases) {
    const RawVariable variable = MakeRawVariable(stored, "VOLTAGE");
    EXPECT_EQ(variable.name, name);
    EXPECT_EQ(variable.shortName, shortName);
    EXPECT_EQ(variable.unit, "V");
  }
}

TEST_F(RawData, AnAbortedLoadLeavesTheColumnsAsTheyWere) {
  CRawData& data = Open(Ramps(3, 10));
  data.MarkNeeded(2);
  std::vector<std::string> texts;
  // The callback stops the load by returning false. empty() is false for "Loading V(n2)", which
  // cancels at once; the closing call with an empty text still follows.
  EXPECT_FALSE(data.LoadRawTraces([&](const std::string& text) { return texts.emplace_back(text).empty(); }));
  EXPECT_EQ(texts, (std::vector<std::string>{"Loading V(n2)", ""}));
  EXPECT_TRUE(data.Aborted());
  EXPECT_TRUE(data.Column(2).empty());
  // Loading again after the abort must work, so the aborted state can't be final.
  ExpectRamp(data, 2, 10);
}

TEST_F(RawData, FollowsAFileThatGrows) {
  const RawSpec whole = Ramps(3, 40);
  const std::string path = folder.Write("live.raw", Ramps(3, 10).Bytes());
  const auto live = CRawData::Open(path, {.growing = true});
  const auto other = CRawData::Open(path);
  ExpectRamp(*live, 1, 10);
  ExpectRamp(*other, 1, 10);

  // The file now holds 40 points, but live is handed only the records 10 to 29. It must stay at 30
  // points, both for column 1, already loaded, and for column 2, which it reads for the first
  // time. other gets no records and finds the 40 points by itself.
  folder.Write("live.raw", whole.Bytes());
  const std::string records = whole.Records(10, 30);
  ASSERT_TRUE(live->AppendPoints(std::as_bytes(std::span(records))));
  EXPECT_EQ(live->PreviousPointCount(), 10u);
  ExpectRamp(*live, 1, 30);
  ExpectRamp(*live, 2, 30);
  ExpectRamp(*other, 2, 40);
  ExpectRamp(*other, 1, 40);
}

TEST_F(RawData, FindsStepsInEitherDirection) {
  for (const double sign : {1, -1}) {
    RawSpec spec = {.flags = "real stepped", .variables = {"v1 voltage"}};
    // The steps are 0 1 2, 0 1 1 2 and 0 2. A repeated value doesn't start a step; only a turn
    // against the sweep does. Ranges include both ends, so the second step is 3 to 6. Searching
    // 1.5 there gives 5, the later of the two equal points before it.
    for (const double x : {0, 1, 2, 0, 1, 1, 2, 0, 2}) spec.rows.push_back({sign * x});
    CRawData& data = Open(spec);
    EXPECT_EQ(data.CountSteps(), 3u);
    EXPECT_EQ(data.IsAscending(), sign > 0);
    EXPECT_EQ(data.StepAround(4), (PointRange{3, 6}));
    EXPECT_EQ(data.StepRange(2), (PointRange{7, 8}));
    EXPECT_EQ(data.FindPoint({3, 6}, sign * 1.5), 5u);
  }
}

TEST_F(RawData, NamesStepsFromTheLog) {
  const auto list = ReadStepLines(folder.Write("a.log", "x\n.step temp=27 r1=1000\n .step no=1\n.step temp=50\n"));
  ASSERT_TRUE(list);
  // The line that starts with a blank is no step, and a parameter missing from a later step reads
  // as 0.
  EXPECT_EQ(list->steps, (std::vector<std::vector<double>>{{27, 1000}, {50, 0}}));
  EXPECT_EQ(ReplaceAll(FormatRunLabel(*list, 0), " ", ""), "Temp=27R1=1K(Run:1/2)");
}

TEST_F(FastAccess, AFailureLeavesTheInputAsItWas) {
  const std::string bytes = Ramps(3, 5000).Bytes();
  const std::string path = folder.Write("a.fastRaw", bytes);
  int calls = 0;
  // The third progress call returns false, which cancels the conversion midway.
  EXPECT_EQ(ConvertToFastAccess(path, {.progress = [&](const std::string&) { return ++calls < 3; }}),
            "File Conversion Canceled");
  {
    // The block ends the disk's shortage before the checks below, which read the folder and
    // convert once more.
    const FullDisk full(1000);
    EXPECT_TRUE(ConvertToFastAccess(path).starts_with("Trouble writing data"));
  }
  EXPECT_EQ(folder.Read("a.fastRaw"), bytes);
  // A single file in the folder means that neither failure left a temporary one behind.
  EXPECT_EQ(ListFolder(folder.Path()).size(), 1u);

  const FastAccessThread conversion(path, 0.4);
  while (!conversion.Finished()) std::this_thread::yield();
  EXPECT_EQ(conversion.Message() + conversion.ProgressText(), "done");
  EXPECT_EQ(ConvertToFastAccess(path), Format("File %s is already in Fast Access format.", path));
}

TEST_F(FastAccess, SaysWhatItCannotConvert) {
  RawSpec text = Ramps(3, 5);
  text.text = true;
  const std::string good = Ramps(3, 5).Bytes();
  // Two variables are one trace and its time, where a conversion gains nothing. One missing byte
  // makes the last of the five points incomplete, so one point is reported as unreadable. Only the
  // start of each message is compared.
  const std::pair<std::string, const char*> cases[] = {
      {Ramps(2, 9).Bytes(), "There's no advantage"},
      {text.Bytes(), "Only binary files"},
      {LowPass({1}).Bytes(), "Can't convert complex"},
      {good.substr(0, good.size() - 1), "Trouble reading 1 more points"},
      {ReplaceAll(good, "\t2\tV", "\t3\tV"), "Corrupt format"},
      {"", "empty file"},
  };
  for (const auto& [bytes, message] : cases) {
    EXPECT_TRUE(ConvertToFastAccess(folder.Write("a.raw", bytes)).starts_with(message)) << message;
  }
}

}  // namespace
}  // namespace orvane
