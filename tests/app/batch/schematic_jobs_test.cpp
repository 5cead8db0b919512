/*
 * Feeds small schematics to the batch jobs and checks the netlists, results, messages and exit
 * codes that come back. Tests of simulated values call RunBatch in this process and read the raw
 * file, while tests of the command line start the program and look at its error output and at the
 * files it leaves. Both ways work in one scratch folder, so a sheet, its blocks and its symbols
 * find each other by name. Many cases put an old or foreign file where the output would go,
 * because what a failed job leaves on the disk matters as much as its exit code.
 */
#include "app/batch/schematic_jobs.h"

#include <cstdlib>
#include <gmock/gmock.h>

#include <filesystem>

#include "app/batch/batch_run.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "schematic/files/instance.h"
#include "schematic/files/schematic_file.h"
#include "schematic/files/symbol_library.h"
#include "schematic/kit/sheets.h"
#include "support/full_disk.h"
#include "support/interrupted_writes.h"
#include "support/recorded_messages.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::AllOf;
using testing::HasSubstr;

// Googletest builds a new fixture for each test, so no test sees the files of another. Within one
// test the files stay, and loops over several cases must remove or rewrite them.
class SchematicJobs : public testing::Test {
 protected:
  // Each call rewrites top.asc, so a later simulation in the same test replaces the sheet of the
  // one before.
  Status Simulate(const std::string& text) { return RunBatch(folder_.Write("top.asc", text), "", {}); }

  // Gives the first point of V(out), which is the whole result for an operating point. A failed
  // run is reported but doesn't stop the function. The variable has to be marked before
  // LoadRawTraces, which comes between the marking and the reading of its column.
  double OutputOf(const std::string& text) {
    const Status status = Simulate(text);
    EXPECT_TRUE(status) << status.Message();
    const std::unique_ptr<CRawData> data = CRawData::Open(folder_.PathOf("top.raw"));
    const std::size_t variable = data->FindVariable("V(out)").value();
    data->MarkNeeded(variable);
    data->LoadRawTraces();
    return data->Column(variable)[0];
  }

  // The settings come from test.ini in the scratch folder. A test that writes no such file gets
  // the defaults; one that writes it between two runs changes the options of the second.
  ProgramResult Run(const char* word, const char* file) {
    return RunProgram(folder_.Path(), {"zorb3", "-ini", "test.ini", word, file});
  }

  ScratchFolder folder_;
};

TEST_F(SchematicJobs, TheCommandLineWritesTheNetlistOrSaysWhyNot) {
  // Write returns the full path, and the netlist's first line is expected to hold that path
  // although the command names the file without a folder.
  const std::string path = folder_.Write("DIV.asc", kDivider);
  EXPECT_EQ(Run("-netlist", "DIV.asc").exitCode, 0);
  EXPECT_EQ(folder_.Read("DIV.net"),
            "* " + path + "\nV1 N001 0 10\nR1 N001 OUT 1k\nR2 OUT 0 3k\n.op\n.backanno\n.end\n");

  folder_.Write("hollow.asy", BlockSymbolText({"a"}));
  // The first symbol exists but has no hollow.asc behind it; the second has no symbol file at all.
  // The two must be told apart in the message.
  for (const auto& [symbol, problem] :
       {std::pair{"hollow", "Missing schematic(s)"}, {"gone", "Couldn't find symbol(s)"}}) {
    folder_.Write("bad.asc", PartText(symbol, 0, 0, "X1"));
    // A stale netlist is planted so that the check below proves its removal. Left in place, it
    // could pass for the result of the failed job.
    folder_.Write("bad.net", "* the netlist of an earlier drawing\n");
    const ProgramResult result = Run("-netlist", "bad.asc");
    EXPECT_EQ(result.exitCode, 255);  // -1: the schematic gave no netlist.
    EXPECT_THAT(result.errors, HasSubstr(problem));
    EXPECT_THAT(result.errors, testing::Not(HasSubstr("Trouble creating")));
    EXPECT_FALSE(FileExists(folder_.PathOf("bad.net")));
  }
  // A sheet that can't be read gives 1, unlike the 255 of a sheet that was read but yields no
  // netlist.
  const ProgramResult missing = Run("-netlist", "nothere.asc");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.errors, HasSubstr("Trouble reading file \"nothere.asc\""));
  EXPECT_EQ(Run("-sub", "DIV.asc").exitCode, 1);
}

// A job without windows works from the whole drawing or from none of it: a malformed element line of the schematic or
// of a block's fails it, naming the file and the line, where the windows show the sheet without that element. A
// symbol file that holds nothing of a symbol is a missing symbol, not one without pins whose parts vanish.
TEST_F(SchematicJobs, ADamagedSheetOrSymbolFailsTheJob) {
  // The first line lacks its orientation. The second has one, but puts the part at x = 100000000.
  // Both must be refused as bad syntax, with the damaged line quoted.
  for (const char* damaged : {"SYMBOL res 112 0", "SYMBOL res 100000000 0 R0"}) {
    const std::string path = folder_.Write("DIV.asc", ReplaceAll(kDivider, "SYMBOL res 112 0 R0", damaged));
    for (const char* word : {"-netlist", "-b", "-PCBnetlist"}) {
      const ProgramResult result = Run(word, "DIV.asc");
      EXPECT_EQ(result.exitCode, 1) << word << " " << damaged;
      EXPECT_THAT(result.errors, AllOf(HasSubstr("Problem in schematic:  Symbol syntax"), HasSubstr(path),
                                       HasSubstr("line 11"), HasSubstr(damaged)))
          << word;
    }
    EXPECT_FALSE(FileExists(folder_.PathOf("DIV.net")));
    EXPECT_FALSE(FileExists(folder_.PathOf("DIV.raw")));

    // The same damaged file is now read as the windows read it. The divider has three parts, V1,
    // R1 and R2; the line of one resistor is dropped with a message, and two parts remain.
    const RecordedMessages messages;
    const std::optional<SchematicSheet> shown = ReadSchematic(path);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->instances.size(), 2u);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Problem in schematic:  Symbol syntax"});
  }

  folder_.Write("stage.asy", BlockSymbolText({"a", "y"}));
  const std::string inside =
      folder_.Write("stage.asc", "Version 4\nWIRE 0 0 64\n" + LabelledResistor(0, "R1", "a", "y"));
  folder_.Write("top.asc", PartText("stage", 0, 0, "X1") + "FLAG 0 0 in\nFLAG 0 64 out\n");
  const ProgramResult block = Run("-netlist", "top.asc");
  EXPECT_EQ(block.exitCode, 255);  // As for any block that gives no netlist.
  EXPECT_THAT(block.errors, AllOf(HasSubstr("Wire syntax"), HasSubstr(inside), HasSubstr("line 2")));
  EXPECT_FALSE(FileExists(folder_.PathOf("top.net")));

  // The sheet top.asc is still the one written above; only the symbol changes. An empty file and
  // one with unreadable lines must both count as a symbol that wasn't found.
  for (const char* symbol : {"", "not a symbol\n\x01\x02\n"}) {
    folder_.Write("stage.asy", symbol);
    const ProgramResult result = Run("-netlist", "top.asc");
    EXPECT_EQ(result.exitCode, 255);  // -1: the schematic gave no netlist.
    EXPECT_THAT(result.errors, AllOf(HasSubstr(folder_.PathOf("stage.asy")), HasSubstr("Couldn't find symbol(s)")));
    EXPECT_FALSE(FileExists(folder_.PathOf("top.net")));
  }
}

// A schematic named like a file of the subcircuit library, as its op-amps, takes that file's place there; the file
// is kept beside it, and the user told.
TEST_F(SchematicJobs, ASubcircuitKeepsTheLibraryFileThatItReplaces) {
  const std::string dataHome = std::getenv("XDG_DATA_HOME");
  // The started program inherits the environment, so its library folder moves into the scratch
  // folder and the user's own library isn't touched. The old value is set again at the end, for
  // the tests that follow in this process.
  setenv("XDG_DATA_HOME", folder_.PathOf("data").c_str(), 1);
  const std::string library = folder_.Write("data/Orvane/lib/sub/opamp.sub", "* The stock op-amps.\n");
  // Draws one resistor between nets labelled 1 and 2, which become the pins in ".subckt opamp 1
  // 2". Only the value differs between calls, so the second export can be told from the first.
  const auto draw = [&](std::string_view value) {
    folder_.Write("opamp.asc", "Version 4\nSHEET 1 880 680\nWIRE 0 16 64 16\nWIRE 0 96 64 96\n" +
                                  LabelledResistor(0, "R1", "1", "2", value));
  };
  draw("1k");
  const ProgramResult first = Run("-sub", "opamp.asc");
  EXPECT_EQ(first.exitCode, 0) << first.errors;
  EXPECT_THAT(first.errors, AllOf(HasSubstr("replaces \"" + library + "\""), HasSubstr(library + ".bak")));
  EXPECT_EQ(folder_.Read("data/Orvane/lib/sub/opamp.sub.bak"), "* The stock op-amps.\n");
  EXPECT_THAT(folder_.Read("data/Orvane/lib/sub/opamp.sub"), HasSubstr(".subckt opamp 1 2\n"));

  // Changed and exported again, it replaces what it wrote itself, and the kept file stays.
  draw("2k");
  const ProgramResult again = Run("-sub", "opamp.asc");
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_THAT(again.errors, testing::Not(HasSubstr("replaces")));
  // Had the second export made a backup too, the .bak file would now hold the 1k version and the
  // stock text would be lost.
  EXPECT_EQ(folder_.Read("data/Orvane/lib/sub/opamp.sub.bak"), "* The stock op-amps.\n");
  EXPECT_THAT(folder_.Read("data/Orvane/lib/sub/opamp.sub"), HasSubstr("R1 1 2 2k\n"));
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
}

TEST_F(SchematicJobs, AWriteThatFailsKeepsTheNetlistBefore) {
  // The directives make the netlist long: ten lines of 12 characters with their line ends, such as
  // ".param p5=5", and ninety of 14 come to 1380, more than the 1000 given to FullDisk below.
  std::string parameters;
  for (int k = 0; k < 100; ++k) parameters += DirectiveText(Format(".param p%d=%d", k, k));
  folder_.Write("DIV.asc", kDivider + parameters);
  folder_.Write("DIV.net", "* the netlist before\n");
  // Made only after the sheet and the old netlist are written, so that it affects the job and not
  // the preparation.
  const FullDisk full(1000);
  const ProgramResult result = Run("-netlist", "DIV.asc");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.errors, HasSubstr("Trouble creating netlist file"));
  EXPECT_EQ(folder_.Read("DIV.net"), "* the netlist before\n");
  // The old netlist must survive, and the unfinished new one must not stay behind under a
  // temporary name.
  EXPECT_EQ(CountTemporaryFiles(folder_.Path()), 0);
}

// Neither the netlist nor the results of a run replace a sheet or symbol that they come from, whatever leads there.
TEST_F(SchematicJobs, NoFileOfAJobIsWrittenOverItsSheetsOrSymbols) {
  const std::string symbol = folder_.Write("stage.asy", BlockSymbolText({"a"}));
  const std::string block = folder_.Write("stage.asc", LabelledResistor(0, "R1", "a", "0", "1k"));
  folder_.Write("top.asc", PartText("voltage", 0, -16, "V1", "1") + "FLAG 0 80 0\nWIRE 0 0 160 0\n" +
                               PartText("stage", 160, 0, "X1") + DirectiveText(".op"));
  // Both texts are read before any job runs, to compare with after each case.
  const std::string symbolText = folder_.Read("stage.asy");
  const std::string blockText = folder_.Read("stage.asc");
  // Each case names the job, the output file that it would write, and the source to which a
  // symbolic link of that name leads. The netlist, the raw file and the log are each tried.
  const std::tuple<const char*, const char*, const std::string*> cases[] = {
      {"-b", "top.net", &block},  {"-b", "top.net", &symbol},          {"-b", "top.raw", &block},
      {"-b", "top.log", &symbol}, {"-PCBnetlist", "top.net", &symbol}, {"-netlist", "top.net", &block}};
  for (const auto& [job, output, target] : cases) {
    // Creating a link fails where a file of that name exists, and a link left from the last case
    // would spoil this one. Removing a link takes away the link itself, not the sheet or symbol it
    // points to.
    for (const char* made : {"top.net", "top.raw", "top.op.raw", "top.log"})
      std::filesystem::remove(folder_.PathOf(made));
    std::filesystem::create_symlink(*target, folder_.PathOf(output));
    const ProgramResult result = Run(job, "top.asc");
    EXPECT_EQ(result.exitCode, 1) << output;
    EXPECT_THAT(result.errors, HasSubstr("would overwrite")) << output;
    EXPECT_THAT(result.errors, HasSubstr(*target)) << output;
    EXPECT_EQ(folder_.Read("stage.asy"), symbolText) << output;
    EXPECT_EQ(folder_.Read("stage.asc"), blockText) << output;
  }
}

// A sheet that includes a file named as the netlist, or as its run's results, keeps the file: the job says so.
TEST_F(SchematicJobs, NoFileOfAJobIsWrittenOverAFileThatTheSheetIncludes) {
  const std::string own = "* the user's own file\n";
  const std::tuple<const char*, const char*, const char*> cases[] = {{"-netlist", ".include top.net", "top.net"},
                                                                     {"-b", ".inc \"top.net\"", "top.net"},
                                                                     {"-b", ".inc top.raw", "top.raw"},
                                                                     {"-b", ".include top.log", "top.log"}};
  for (const auto& [job, directive, included] : cases) {
    // The outputs of the last case go first, so that the only file in the way is the one written
    // below for this directive.
    for (const char* made : {"top.net", "top.raw", "top.op.raw", "top.log"})
      std::filesystem::remove(folder_.PathOf(made));
    folder_.Write("top.asc", kDivider + DirectiveText(directive));
    folder_.Write(included, own);
    const ProgramResult result = Run(job, "top.asc");
    EXPECT_EQ(result.exitCode, 1) << directive;
    EXPECT_THAT(result.errors, AllOf(HasSubstr("would overwrite"), HasSubstr(included))) << directive;
    EXPECT_EQ(folder_.Read(included), own) << directive;
  }
}

TEST_F(SchematicJobs, TheCommandLineNeverAsksAboutOverlappingPartsAndKeepsBoth) {
  // R9 stands at 112, 0, exactly where the divider already has R1. The job has nobody to ask, so
  // it reports the pair and goes on with exit code 0.
  folder_.Write("twins.asc", kDivider + PartText("res", 112, 0, "R9"));
  const ProgramResult result = Run("-netlist", "twins.asc");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_THAT(result.errors, AllOf(HasSubstr("Duplicate overlapping components found: R1 and R9"),
                                   HasSubstr("Kept both of them.")));
  // R9 was given no value here, so its line is checked only as far as its nodes.
  EXPECT_THAT(folder_.Read("twins.net"), AllOf(HasSubstr("\nR1 N001 OUT 1k\n"), HasSubstr("\nR9 N001 OUT")));
}

TEST_F(SchematicJobs, TheCommandLineWritesAPcbNetlistInTheChosenFormat) {
  folder_.Write("DIV.asc", kDivider);
  // There is no test.ini yet, so this run shows the default format.
  EXPECT_EQ(Run("-PCBnetlist", "DIV.asc").exitCode, 0);
  EXPECT_THAT(folder_.Read("DIV.net"), testing::StartsWith("\"ExpressPCB Netlist\"\n"));

  // This format writes two files: the nets in DIV.net and the parts in DIV.cmp. The first three
  // columns of a part's line are 20 characters wide: "10" and 18 spaces, "voltage" and 13, "V1"
  // and 18.
  folder_.Write("test.ini", "[Options]\nDefaultPCBnetlistFormat=7\n");
  EXPECT_EQ(Run("-PCBnetlist", "DIV.asc").exitCode, 0);
  EXPECT_EQ(folder_.Read("DIV.net"), "/N001     V1(1) R1(1);\n/0        V1(2) R2(2);\n/OUT      R1(2) R2(1);\n");
  EXPECT_THAT(folder_.Read("DIV.cmp"),
              testing::StartsWith("10" + std::string(18, ' ') + "voltage" + std::string(13, ' ') + "V1" +
                                  std::string(18, ' ') + "000     000    0\n"));

  // A part whose symbol can't be found would be left off the board.
  folder_.Write("gone.asc", kDivider + PartText("gone", 112, 96, "U1"));
  const ProgramResult partial = Run("-PCBnetlist", "gone.asc");
  EXPECT_EQ(partial.exitCode, 1);
  EXPECT_THAT(partial.errors, HasSubstr("Couldn't find symbol(s)"));
  EXPECT_FALSE(FileExists(folder_.PathOf("gone.net")));

  const ProgramResult missing = Run("-PCBnetlist", "nothere.asc");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.errors, HasSubstr("Trouble reading file \"nothere.asc\""));
  // A sheet without any parts fails the job and must not leave an empty netlist.
  folder_.Write("empty.asc", "Version 4\nSHEET 1 880 680\n");
  folder_.Write("test.ini", "[Options]\nDefaultPCBnetlistFormat=10\n");
  EXPECT_EQ(Run("-PCBnetlist", "empty.asc").exitCode, 1);
  EXPECT_FALSE(FileExists(folder_.PathOf("empty.net")));
}

TEST_F(SchematicJobs, TheDividerWorksInEveryOrientation) {
  // Parts, wires and flags all have to be turned alike, since a pin joins a net by its position. A
  // part's orientation is replaced, not combined with the one it had, so this suits a divider
  // drawn with its parts at R0.
  for (int turn = 0; turn < kOrientationCount; ++turn) {
    const auto orientation = static_cast<Orientation>(turn);
    SchematicSheet sheet = SheetOf(kDivider);
    for (SchSymbolInst& part : sheet.instances)
      part.transform = {orientation, TransformPoint(orientation, part.transform.offset)};
    for (SchWire& wire : sheet.wires)
      wire = {TransformPoint(orientation, wire.p1), TransformPoint(orientation, wire.p2)};
    for (SchFlag& flag : sheet.flags) flag.point = TransformPoint(orientation, flag.point);
    // 10 V over 1k and 3k gives 10 * 3 / 4 = 7.5 V at the output, whichever way the sheet is
    // turned.
    EXPECT_NEAR(OutputOf(FormatAscText(sheet)), 7.5, 1e-6) << OrientationName(orientation);
  }
}

TEST_F(SchematicJobs, ABufferedBlockIsUsedTwice) {
  // The lower pin of X1 meets the upper pin of X2, so the two blocks stand in a chain. The doubled
  // backslash leaves a backslash and an n in the file, which keeps a directive of several lines on
  // one line of the sheet.
  folder_.Write("stage.asy", BlockSymbolText({"a", "y"}));
  // The source reads its net by the name that loses to the jumper.
  folder_.Write("stage.asc",
                LabelledResistor(0, "R1", "a", "loser", "{r}") + LabelledResistor(96, "R2", "mid", "0", "3k") +
                    LabelledResistor(192, "R3", "loser", "mid", "0") + PartText("bv", 320, 0, "B1", "V=V(loser)") +
                    "FLAG 320 16 y\nFLAG 320 96 0\n" + DirectiveText(".param r=1k\\n.tran 1\\n+ uic"));
  // In a block, R1 of 1k and R2 of 3k divide the input, R3 of 0 ohms joins the nets "loser" and
  // "mid", and B1 repeats the voltage without loading it. So 16 V becomes 12 V after X1, and 12 V
  // becomes 9 V after X2.
  EXPECT_NEAR(OutputOf(PartText("voltage", 0, -16, "V1", "16") + "FLAG 0 80 0\nWIRE 0 0 160 0\n" +
                       PartText("stage", 160, 0, "X1") + PartText("stage", 160, 64, "X2") + "FLAG 160 128 out\n" +
                       DirectiveText(".op")),
              9, 1e-6);
}

// The models and subcircuits are those that a user must supply; the others come with the netlist.
TEST_F(SchematicJobs, EveryShippedSymbolSimulatesWithItsDefaults) {
  const std::string definitions = DirectiveText(
      ".op\\nV1 v 0 1\\nR0 v 0 1\\n.model SW SW\\n.model CSW CSW\\n.model NMF NMF\\n.model PMF PMF\\n.model NIGBT "
      "NIGBT\\n"
      ".model URC URC\\n.model LTRA LTRA(R=1 L=1u C=1p len=1)\\n.model TXL TXL(R=1 L=1u G=0 C=1p length=1)\\n"
      ".model CPL CPL(R=1 0 1 L=1u 0.1u 1u G=0 0 0 C=1p -0.1p 1p length=1)");
  for (const std::string& file : ListSymbolLibraryFiles()) {
    // An entry that ends in a slash is a folder. For the others the extension is cut off at the
    // last dot and the folder in front is kept, as in "Special/samplehold".
    if (file.ends_with('/')) continue;
    const std::string name = file.substr(0, file.rfind('.'));
    const RecordedMessages messages;
    std::string text = PartText(name, 0, 0, "N1") + definitions;
    const SchSymbolInst part = SheetOf(text).instances[0];
    std::string nodes;
    // Each pin gets a net of its own and a 1k resistor to the 1 V source, so that none floats. The
    // pin with index 3 adds "FLAG x y n3" and "RL3 n3 v 1k", and n3 joins the node list.
    ForEachPin(part, [&](const SymbolPin&, std::size_t pin, SheetPoint point) {
      EXPECT_TRUE(point.x % kSheetGrid == 0 && point.y % kSheetGrid == 0) << name;
      text += Format("FLAG %d %d n%d\n", point.x, point.y, pin) + DirectiveText(Format("RL%d n%d v 1k", pin, pin));
      nodes += Format(" n%d", pin);
    });
    // The subcircuit is declared only now, since its node count must match the pins of the symbol,
    // which are known after the loop.
    const Status status = Simulate(text + DirectiveText(".subckt subcircuit" + nodes + "\\n.ends"));
    const bool lacksDevice = ContainsNoCase(status.Message(), "devices are not available in this version");
    // A sample-and-hold is either sampled or clocked, so it refuses to have both of those pins wired.
    const bool wiredBoth = name == "Special/samplehold" && ContainsNoCase(status.Message(), "not both");
    // These are expectations, not assertions, so one bad symbol doesn't hide those after it; the
    // name in the message tells which one failed.
    EXPECT_TRUE(status || lacksDevice || wiredBoth) << name << ": " << status.Message();
    EXPECT_THAT(messages.texts, testing::IsEmpty()) << name;
    EXPECT_NE(part.attrs.Value(AttrIds().description), "") << name;
  }
}

}  // namespace
}  // namespace orvane
