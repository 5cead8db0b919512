/*
 * Checks the functions that read netlist text and need no window: joining statements, tidying
 * parameters, splitting a .subckt header, drawing a block symbol as text, and working out file
 * names. They build on each other, since a header is parsed from a joined statement and a symbol
 * is made from a parsed header.
 */
#include "text/netlist/netlist_tools.h"

#include <gmock/gmock.h>

namespace orvane {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Comment lines, empty lines and the line starting with $ do not end a statement; the continuation
// after them still belongs to it. The third argument also strips the comments after semicolons,
// which otherwise stay inside the joined text.
TEST(NetlistToolsTest, AStatementJoinsItsContinuationsOverComments) {
  TextLineStore lines;
  lines.Assign({"* t", " .subckt x a ; first", "* note", "", "+ b c ; more", "$ x", "+d", "R1 a b 1", ""});
  EXPECT_EQ(GetStatementAt(lines, 1), ".subckt x a ; first b c ; more d");
  EXPECT_EQ(GetStatementAt(lines, 1, true), ".subckt x a b c d");
  EXPECT_EQ(GetStatementAt(lines, 7), "R1 a b 1");
}

// Blanks around an equals sign go and runs of blanks shrink to one, but text in braces is copied
// as it is. Outside braces "==" becomes a single "=".
TEST(NetlistToolsTest, ParametersLoseTheirBlanksButExpressionsKeepTheirs) {
  EXPECT_EQ(NormalizeParamText("\tgain = 100   rout =  1k "), "gain=100 rout=1k");
  EXPECT_EQ(NormalizeParamText("a==1"), "a=1");
  EXPECT_EQ(NormalizeParamText("x={a == b ? 1 : 2}  y = 2"), "x={a == b ? 1 : 2} y=2");
}

// The word params: ends the ports, in either case, and a repeated one is skipped. Brackets around
// ports are dropped. A header without ports is still valid, while a statement that is not a
// .subckt gives no header.
TEST(NetlistToolsTest, TheHeaderOfASubcktGivesNamePortsAndParameters) {
  const struct {
    const char* statement;
    const char* name;
    std::vector<std::string> ports;
    const char* params;
  } cases[] = {
      {".subckt opamp in+ in- out vcc vee params: gain=100", "opamp", {"in+", "in-", "out", "vcc", "vee"}, "gain=100"},
      {".SUBCKT x (a b) c", "x", {"a", "b", "c"}, ""},
      {".subckt y a b PARAMS: params: r = 1k", "y", {"a", "b"}, "r=1k"},
      {".subckt lone", "lone", {}, ""},
  };
  for (const auto& [statement, name, ports, params] : cases) {
    const std::optional<SubcktHeader> header = ParseSubcktHeader(statement);
    ASSERT_TRUE(header) << statement;
    EXPECT_EQ(header->name, name);
    EXPECT_EQ(header->ports, ports);
    EXPECT_EQ(header->params, params);
  }
  EXPECT_FALSE(ParseSubcktHeader("X1 a b opamp"));
}

// A single pin goes on the left, and no right column is written. With two pins the second goes to
// the right and the half width grows from 16 to 32. The line for WINDOW 39 comes only with
// parameters, here "r=1".
TEST(NetlistToolsTest, PinsSplitIntoTwoColumnsAndTheShorterMovesDown) {
  const std::string one = MakeBlockSymbolText({"s", {"a"}, ""}, "lib.sub");
  EXPECT_THAT(one, HasSubstr("RECTANGLE Normal -16 -24 32 24\n"));
  EXPECT_THAT(one, HasSubstr("PIN -16 0 LEFT 8\nPINATTR PinName a\nPINATTR SpiceOrder 1\n"));
  EXPECT_THAT(one, testing::Not(HasSubstr("RIGHT")));
  EXPECT_THAT(one, testing::Not(HasSubstr("WINDOW 39")));
  const std::string two = MakeBlockSymbolText({"s", {"a", "b"}, "r=1"}, "lib.sub");
  EXPECT_THAT(two, HasSubstr("PIN -32 0 LEFT 8\n"));
  EXPECT_THAT(two, HasSubstr("PIN 32 0 RIGHT 8\nPINATTR PinName b\nPINATTR SpiceOrder 2\n"));
  EXPECT_THAT(
      two, HasSubstr("SYMATTR ModelFile lib.sub\nSYMATTR SpiceLine r=1\nWINDOW 3 0 24 Top 2\nWINDOW 39 0 48 Top 2\n"));
  // Slashes and backslashes in a name would lead to another folder, so they become underscores.
  EXPECT_EQ(BlockSymbolFileName("a/b\\c"), "a_b_c.asy");
}

// A .cir or .net ending is replaced in either case. Other endings get .sp added, so "x.sp" does
// not propose itself. In ".cir" the dot starts the name and is no ending.
TEST(NetlistToolsTest, TheListingIsNamedAfterTheNetlist) {
  EXPECT_EQ(ProposedListingPath("/d/x.cir"), "/d/x.sp");
  EXPECT_EQ(ProposedListingPath("/d/x.NET"), "/d/x.sp");
  EXPECT_EQ(ProposedListingPath("/d/x.sp"), "/d/x.sp.sp");
  EXPECT_EQ(ProposedListingPath(".cir"), ".cir.sp");
}

// Either kind of quote encloses a name with blanks, and words after the closing quote are ignored.
// A quote inside a bare word belongs to it, as in a'b. A doubled dot or a comma is accepted in
// front of the command. A missing name and other statements give an empty string.
TEST(NetlistToolsTest, IncludeStatementsNameTheirFile) {
  EXPECT_EQ(IncludeFileArgument(".inc 'my lib.txt'"), "my lib.txt");
  EXPECT_EQ(IncludeFileArgument(".inc \"inc1.lib\""), "inc1.lib");  // as the simulator reads it
  EXPECT_EQ(IncludeFileArgument(".lib \"my lib.lib\" fast"), "my lib.lib");
  EXPECT_EQ(IncludeFileArgument("..include x.lib"), "x.lib");
  EXPECT_EQ(IncludeFileArgument(",lib a'b"), "a'b");
  EXPECT_EQ(IncludeFileArgument(".lib"), "");
  EXPECT_EQ(IncludeFileArgument(".tran 1m"), "");
  EXPECT_EQ(IncludeFileArgument("R1 a b"), "");
}

}  // namespace
}  // namespace orvane
