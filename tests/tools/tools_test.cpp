/*
 * Runs the command-line converters as real programs in a scratch folder and checks what they print
 * and the files they write. A test puts small netlists or libraries in the folder, starts a tool
 * by name, and compares its output, errors, exit code or result files with exact text. One test
 * goes round the whole loop: the schematic that Mardle prints is netlisted by zorb3 and must give
 * back the connections it came from.
 */
#include <gmock/gmock.h>

#include <set>

#include "foundation/format.h"
#include "foundation/text.h"
#include "support/run_program.h"
#include "support/scratch_folder.h"

namespace orvane {
namespace {

using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::StartsWith;

class ConsoleTools : public testing::Test {
 protected:
  ProgramResult Run(std::vector<std::string> command) const { return RunProgram(folder.Path(), std::move(command)); }

  // GoogleTest builds a new fixture for each test, so no test sees another's files.
  ScratchFolder folder;
};

TEST_F(ConsoleTools, MardlePlacesElementsBelowTheDirectives) {
  folder.Write("in.cir", "* t\r\n.op\r\nV1 a 0 5\r\nR1 a 0 1k ; x\r\n");
  // The two directive lines move the symbols down from y 0 to 64, and the second symbol stands 128
  // to the right of the first. Flags are offsets from their symbol: the resistor at 128 64 has its
  // nodes at 144 80 and 144 160.
  EXPECT_EQ(Run({"Mardle", "in"}).output,
            "TEXT 0 0 Left 2 !* t\\n.op\n"
            "FLAG 0 80 a\nFLAG 0 160 0\nSYMBOL voltage 0 64 R0\nWINDOW 123 0 0 Left 2\nWINDOW 39 0 0 Left 2\n"
            "SYMATTR InstName V1\nSYMATTR Value 5\n"
            "FLAG 144 80 a\nFLAG 144 160 0\nSYMBOL res 128 64 R0\nSYMATTR InstName R1\nSYMATTR Value 1k\n");
}

TEST_F(ConsoleTools, MardleLosesNothingSilently) {
  folder.Write("in.cir", "X1 a b two gain=2\nX2 a b c d four\nr1 a b 1\n+ more\nVV2 a 0 1\nD a b d\n");
  const ProgramResult result = Run({"Mardle", "in"});
  EXPECT_THAT(result.output,
              AllOf(StartsWith("FLAG 48 0 a\nFLAG 0 48 b\nFLAG 48 96 two\nSYMBOL Xbox2 0 0 R0\n"),
                    HasSubstr("Value two gain=2\n"),
                    HasSubstr("InstName V2\n"), HasSubstr("InstName D1\n")));
  EXPECT_THAT(result.errors, HasSubstr("in.cir:3: skipped \"r1 a b 1 more\""));
}

// A call of four nodes or more is a box of its count, labelled on its first three nodes.
TEST_F(ConsoleTools, MardleShowsALongCallAsABoxOfItsNodeCount) {
  folder.Write("in.cir", "X2 a b c d e five k=1\nVin a 0 1\n");
  EXPECT_EQ(Run({"Mardle", "in"}).output,
            "FLAG 48 0 a\nFLAG 0 48 b\nFLAG 48 96 c\nSYMBOL Xbox5 0 0 R0\nSYMATTR InstName X2\nSYMATTR Value five k=1\n"
            "FLAG 128 16 a\nFLAG 128 96 0\nSYMBOL voltage 128 0 R0\nWINDOW 123 0 0 Left 2\nWINDOW 39 0 0 Left 2\n"
            "SYMATTR InstName Vin\nSYMATTR Value 1\n");
}

// A call is labelled on its first three words, whatever its node count; a label with no word would name nothing.
TEST_F(ConsoleTools, MardleLabelsACallOnItsFirstThreeWords) {
  folder.Write("in.cir", "X2 a b mysub2\nX3 out probe\n");
  EXPECT_EQ(Run({"Mardle", "in"}).output,
            "FLAG 48 0 a\nFLAG 0 48 b\nFLAG 48 96 mysub2\nSYMBOL Xbox2 0 0 R0\nSYMATTR InstName X2\nSYMATTR Value mysub2\n"
            "FLAG 176 0 out\nFLAG 128 48 probe\nSYMBOL Xbox1 128 0 R0\nSYMATTR InstName X3\nSYMATTR Value probe\n");
}

TEST_F(ConsoleTools, MardleJoinsContinuationLinesBeforeItConverts) {
  // The note after ";" must go before the lines are joined, or it would swallow the 1k. A comment
  // line between continuations doesn't end the element: R1 still gets tc=1.
  folder.Write("in.cir", "R1 a b ; load\n+ 1k\n* between\n+ tc=1\n.model D D(Is=1\n+ N=2)\nV1 a 0 PULSE(0 1\n+ 0 1u)\n");
  const ProgramResult result = Run({"Mardle", "in"});
  EXPECT_THAT(result.output, AllOf(HasSubstr("SYMATTR Value 1k tc=1\n"), HasSubstr("!* between\\n.model D D(Is=1 N=2)\n"),
                                   HasSubstr("SYMATTR Value PULSE(0 1 0 1u)\n")));
  EXPECT_EQ(result.errors, "");
}

TEST_F(ConsoleTools, MardleGivesASchematicWithTheConnectionsOfTheNetlist) {
  folder.Write("all.cir",
               "* all\nV1 in 0 5\nX1 in out opa\nX3 out probe\nX2 a b c three\nR1 in a 1k\nC1 a 0 1n\nS1 a b in 0 "
               "sw\nL1 b c 1u\n"
               "D1 c 0 dmod\n");
  // Mardle prints only the schematic's items, so the two header lines are put in front of them
  // here.
  folder.Write("all.asc", "Version 4\nSHEET 1 880 680\n" + Run({"Mardle", "all"}).output);
  ASSERT_EQ(Run({"zorb3", "-ini", "test.ini", "-netlist", "all.asc"}).exitCode, 0);
  const std::string netlist = folder.Read("all.net");
  // The netlist puts another X before a call's name. The patterns for L1 and D1 are left open at
  // one end, so the rest of the inductor's value and the start of the diode's name go unchecked.
  for (const char* line : {"\nV1 in 0 5\n", "\nXX1 in out opa\n", "\nXX2 a b c three\n", "\nXX3 out probe\n",
                           "\nR1 in a 1k\n", "\nC1 a 0 1n\n", "\nS1 a b in 0 sw\n", "\nL1 b c 1", "1 c 0 dmod\n"}) {
    EXPECT_THAT(netlist, HasSubstr(line));
  }
}

TEST_F(ConsoleTools, KestinNumbersEachPolarityWithoutCollisions) {
  std::string library = ".ENDS\n.SUBCKT QA c b e\n.model q NPN\n.ENDS\n.subckt QB c b e\n.model q PNP\n.ends QB\n";
  // Numbers counted up from 1 would reach QB's 101 after a hundred entries, so 120 more
  // subcircuits put the numbering to the test.
  for (int i = 0; i < 120; ++i) AppendFormat(library, ".subckt npn%d c b e\n.ends\n", i);
  folder.Write("darlngtn.lib", library);
  ASSERT_EQ(Run({"Kestin"}).exitCode, 0);

  EXPECT_THAT(folder.Read("Kestin.lib"),
              StartsWith(".ENDS\n.SUBCKT QA c b e\n.model q NPN\n.ENDS\n*\n.SUBCKT 1 1 2 3\nx_1 1 2 3 QA\n.ENDS\n*\n"));
  const std::string list = folder.Read("Kestin.txt");
  EXPECT_THAT(list, StartsWith("NPN X 1 QA\nPNP X 101 QB\n"));
  std::set<std::string_view> numbers;
  // The third word is the number, and the set drops repeats: 122 entries mean that QA, QB and the
  // 120 others all differ. The views point into `list`, which must outlive them.
  for (const std::string_view line : SplitLines(list)) numbers.insert(SplitWords(line)[2]);
  EXPECT_EQ(numbers.size(), 122u);
}

TEST_F(ConsoleTools, PolvarAliasesOnlyModelLines) {
  // The comment holds the word MODEL but gets no alias; a model line without a type does, and its
  // carriage return is dropped.
  folder.Write("standard.dio", "* A MODEL library\n.MODEL 1N4148 D(Is=1n)\n.MODEL last\r\n");
  EXPECT_EQ(Run({"Polvar"}).output, ".model 1 ako:1N4148\n.model 2 ako:last\n");
}

TEST_F(ConsoleTools, TessorCollectsIgbtsUnderCallableAliases) {
  folder.Write("a.spi", "* IGBT\n.SUBCKT G1 c g\n+ e PARAMS: k=1\nR1 c e 1\n.ENDS\n");
  folder.Write("b.spi", ".SUBCKT other a b\n.ENDS\n");
  folder.Write("c.spi", "* an IGBT with no subcircuit\n");
  const ProgramResult result = Run({"Tessor", "40"});
  // Numbering goes on from the argument, so the first alias is 41, and the closing line shows that
  // last number although one subcircuit was collected.
  EXPECT_THAT(result.output,
              AllOf(StartsWith("starting with 40\n"), HasSubstr("\n   41a\n"), EndsWith("\n41 IGBTs\n")));
  EXPECT_THAT(result.errors, HasSubstr("c.spi"));
  EXPECT_EQ(folder.Read("Tessor.txt"), "M  41 G1\n");
  // The subcircuit is copied with its line break kept, while the wrapper's pins are gathered
  // across the continuation and leave out PARAMS.
  EXPECT_EQ(folder.Read("Tessor.lib"),
            ".SUBCKT G1 c g\n+ e PARAMS: k=1\nR1 c e 1\n.ENDS\n*********\n.SUBCKT 41 c g e\nx_41 c g e G1\n.ENDS\n");
}

TEST_F(ConsoleTools, BraulyMergesOnlyRunsOfOneWholeName) {
  folder.Write("stand.dio",
               "* diodes\n.model a D(Is=1n\n+ n=1)\n.model A D(Is=2n\n+ n=2)\n* gone\n.model ab d(Is=3n)\n"
               ".model q NPN\n+ bf=1\n.model a d Is=4n\n+ n=4\n");
  ASSERT_EQ(Run({"Brauly"}).exitCode, 0);
  // The first of a run stays, names compared without case, and a dropped model takes its "+" lines
  // along. AB is a different name from A, and the last A stays because AB stands between.
  EXPECT_EQ(folder.Read("standar.dio"),
            "* diodes\n.MODEL A D(Is=1n\n+ n=1)\n.MODEL AB D(Is=3n)\n.MODEL A D Is=4n\n+ n=4\n");
}

TEST_F(ConsoleTools, MissingInputIsAFailure) {
  for (const char* tool : {"Mardle", "Kestin", "Polvar", "Brauly"}) {
    const ProgramResult result = Run({tool});
    EXPECT_EQ(result.exitCode, 1) << tool;
    EXPECT_THAT(result.errors, HasSubstr("Could not read")) << tool;
  }
  // This must come before Tessor runs, which succeeds without input and leaves an empty library in
  // the folder.
  EXPECT_TRUE(ListFolder(folder.Path()).empty());
  EXPECT_EQ(Run({"Tessor"}).exitCode, 0);
  EXPECT_EQ(folder.Read("Tessor.lib"), "");
}

}  // namespace
}  // namespace orvane
