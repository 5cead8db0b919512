/*
 * Reads small decks through ReadNetlist and compares what comes out: the element lines that
 * RecordingBuilder collected, the calls and ports of the Netlist, the error text or the listing.
 * The subcircuit and library tests turn on which definition a name finds, the listing tests on
 * keeping cards as written. Expected element lines follow the order in which the reader builds, so
 * a change of that order shows here too.
 */
#include <gtest/gtest.h>

#include "engine/netlist/recording_builder.h"

namespace orvane {
namespace {

TEST(Subcircuits, HaveLocalNamesParametersAndModels) {
  const ReadNetlist read(R"(
X1 in out stage
X2 out 0 stage params: ratio={par(2,2)}, extra = 5
.global vcc
.subckt stage a y params: ratio=7
Xd a n divider k={ratio}
F1 y $G_rail Vs {extra}
D1 vcc n d
.model d d n={ratio}
.subckt divider p q k=1
B5 p q V=k*top*V(q)*I(Vs)
.ends divider
.ends
.model d d
.param top={2*half} ratio=3 extra=0
.func par(a,b) {a*b/(a+b)}
.param half=1
)");
  // X1 keeps the default ratio=7, which reaches the divider as k=7; with top=2*half=2 the factor
  // folds to 14. X2 passes par(2,2)=4/4=1, so its factor is 2. X1 finds the global extra=0, X2 its
  // own 5. The nodes $G_rail and vcc get no prefix, and the local model d hides the global one.
  EXPECT_EQ(read.Elements(),
            "b:x1:xd:5 in x1:n <ASRC B> v=((14*v(x1:n))*i(v:x1:xd:s))\n"
            "f:x1:1 out $g_rail <CCCS F> control=v:x1:s gain=0\n"
            "d:x1:1 vcc x1:n <Diode x1:d n=7>\n"
            "b:x2:xd:5 out x2:n <ASRC B> v=((2*v(x2:n))*i(v:x2:xd:s))\n"
            "f:x2:1 0 $g_rail <CCCS F> control=v:x2:s gain=5\n"
            "d:x2:1 vcc x2:n <Diode x2:d n=1>");
}

TEST(Subcircuits, KeepPortsApartThatShareANode) {
  const ReadNetlist read(
      "X1 a a outer\n.subckt outer p q\nX2 q inner\nR1 p 0 1\n.ends\n.subckt inner i\nR2 0 i 1\n.ends");
  const Netlist& netlist = read.netlist;
  ASSERT_EQ(netlist.calls.size(), 2u);
  EXPECT_EQ(netlist.calls[1].name, "x1:x2");
  // Port 2 is i of the inner call and hangs on port 1, which is q, although p and q both lie on
  // node a.
  EXPECT_EQ(netlist.ports[2].outerPort, 1);
  std::string terminals;
  for (const auto [port, instance, terminal] : netlist.portTerminals) {
    AppendFormat(terminals, "%s=%d.%d ", netlist.ports[port].name, instance, terminal);
  }
  // Each entry reads port=instance.terminal. R2 within x1:x2 is instance 0 and has its second
  // terminal on i; R1 is instance 1.
  EXPECT_EQ(terminals, "i=0.1 p=1.0 ");
}

TEST(Subcircuits, OfASchematicAreNamedAsOnTheSheet) {
  EXPECT_EQ(ReadNetlist("XU1 s\n.subckt s\nR1 n 0 1\n.ends\n.backanno").Elements(),
            "r:u1:1 u1:n 0 <Resistor R> resistance=1");
}

TEST(Subcircuits, MustNotCallThemselves) {
  const ReadNetlist read("X1 a\n.subckt a\nX1 b\n.ends\n.subckt b\nX1 a\n.ends");
  EXPECT_TRUE(read.error.starts_with("The subcircuit \"a\" calls itself"));
}

TEST(Libraries, GiveTheirDefinitionsAndParseOnlyThoseInUse) {
  const ReadNetlist read(".param own=1\n.lib Corners.lib fast\n.lib .\\MY PARTS.LIB\n.inc 'more.inc'\nX1 a 100",
                         {{"corners.lib", ".lib slow\n.param rv=3\n.endl\n.lib fast\n.param rv=2\n.endl fast"},
                          {"sub/my parts.lib",
                           ".lib deeper/models.lib\nR9 x y 1\n.param own=5 broken={nosuch}\n"
                           ".subckt 100 p\nR1 p 0 {rv*own}\nD1 p 0 d\n.ends\n"
                           ".subckt unused\n.lib nosuch.lib\nQ1 nonsense\n.ends"},
                          {"sub/deeper/models.lib", ".lib ../my parts.lib\n.model d d\n.model bad d is=("},
                          {"more.inc", "R2 a 0 4"}});
  // Section fast gives rv=2, and the deck's own=1 wins over the library's 5, so R1 is 2*1=2. R9 is
  // absent because .lib adds no elements, whereas .inc does. The libraries also name each other in
  // a circle, which must not stop the read.
  EXPECT_EQ(read.Elements(),
            "r2 a 0 <Resistor R> resistance=4\nr:x1:1 a 0 <Resistor R> resistance=2\nd:x1:1 a 0 <Diode d>");
}

TEST(Libraries, ThatAreEncipheredShowNoText) {
  ReaderSettings settings = {.parseOnly = true};
  settings.decipher = [](std::string_view contents) {
    return contents.starts_with("cipher") ? std::optional<std::string>(contents.substr(6)) : std::nullopt;
  };
  const std::map<std::string, std::string> files = {
      {"a.lib", "cipher.subckt good p\nR1 p secret 1\nR2 secret 0 1\n.ends\n.subckt bad p\nR1 p 0 {secret}\n.ends"}};
  const ReadNetlist good(".lib a.lib\nX1 a good", files, settings);
  EXPECT_EQ(good.listing, ".lib a.lib\nX1 a good\n < binary model file >\n");
  EXPECT_EQ(good.netlist.protectedInstances.size(), 2u);
  EXPECT_EQ(ReadNetlist(".lib a.lib\nX1 a bad", files, settings).error,
            "Error in an enciphered library\n    in a.lib, line 6");
}

// As written, with single blanks: letter case, subcircuits and parameters as they are, and notes behind their cards.
TEST(Listing, ShowsTheDeckAsWritten) {
  const ReadNetlist read(
      ".param g=2\nV1  a 0 PULSE( 0 {g} 0 )\nX1 a s\n.subckt s p\nB1 p n I = g*V(n)\nD1 n 0 d\n.model d d "
      "n={g} Zork=1\n+ is=1f\n.ends s\n"
      ".tran {g}\n.end\nR9 a 0 1");
  // The .param card at the top is not listed, and R9 is gone because reading stops at .end.
  EXPECT_EQ(read.listing,
            "V1 a 0 PULSE(0 {g} 0)\nX1 a s\n.subckt s p\nB1 p n I=g*V(n)\nD1 n 0 d\n"
            ".model d d n={g} Zork=1 is=1f;--> * Unrecognized parameter \"zork\" -- ignored\n.ends s\n.tran {g}\n");
}

TEST(Listing, ShowsAStateMachineInItsCall) {
  const ReadNetlist read(
      ".param lo=0.2\nX1 c q m\n.subckt m clk out\n.machine tripdt={lo}\n.state low 0\n.state high 1\n"
      ".rule low high V(clk)>{lo}\n.rule * low V(clk)<0.1\n.output (out) state*1m\n.endmachine\n.ends\n"
      ".tran 1\n.end");
  EXPECT_EQ(read.listing,
            "X1 c q m\n.subckt m clk out\n.machine tripdt={lo}\n.state low 0\n.state high 1\n"
            ".rule low high V(clk)>{lo}\n.rule * low V(clk)<0.1\n.output (out) state*1m\n.endmachine\n.ends\n.tran 1\n");
}

}  // namespace
}  // namespace orvane
