/*
 * Feeds small decks to the netlist reader and compares the elements it hands to a recording
 * builder, or the error it ends with, with expected text. The recorded text shows each element's
 * name, nodes, kind, model and parameters, so one string checks the whole path from card to
 * device. The first tests cover numbers, passives, sources and models; the later ones cover decks
 * that must be refused, with the message and the place it names. Most tests are tables, so a new
 * case is usually one more row.
 */
#include <gtest/gtest.h>

#include "engine/netlist/recording_builder.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// A deck and the elements expected from it, one per line. The views don't own their text, which
// must outlive the check.
struct Case {
  std::string_view cards;
  std::string_view elements;
};

void ExpectElements(std::initializer_list<Case> cases) {
  for (const auto& [cards, elements] : cases) EXPECT_EQ(ReadNetlist(cards).Elements(), elements) << cards;
}

TEST(ElementCards, LinesAndNumbers) {
  // Names are lower-cased and GND becomes node 0. In 3k4 the suffix stands in place of the decimal
  // point, giving 3400, and 2mil is 5.08e-05 m. A continuation line still joins its card across
  // comments and blank lines, a comment that starts with *!Orvane: is read as a card, and nothing
  // after .end is read.
  ExpectElements({
      {"R1 A GND 3k4 ; comment", "r1 a 0 <Resistor R> resistance=3400"},
      {"R1 a b\r\n* comment\r\n\r\n+\t.5MEGohm $ comment", "r1 a b <Resistor R> resistance=500000"},
      {"*!Orvane: C1 (a, b) 10µF\n.end\nnonsense", "c1 a b <Capacitor C> capacitance=1e-05"},
      {"R§X3 d[0] n<1>+ 2mil", "r§x3 d[0] n<1>+ <Resistor R> resistance=5.08e-05"},
      {"V1 a 0 wavefile=\"My; Song.WAV\"", "v1 a 0 <Vsource V> wavefile=My; Song.WAV"},
      {"R1 a b '2 * x'\nR2 a b x\n,param x=3\n..nodealias b=c",
       "r1 a c <Resistor R> resistance=6\nr2 a c <Resistor R> resistance=3"},
  });
}

TEST(ElementCards, PassivesAndSources) {
  // A resistance that depends on a voltage or on time turns the resistor into a behavioral source,
  // and a resistor with both ends on one node is dropped. K1 with three inductors gives a coupling
  // for each pair. In PWL, + makes a time relative to the point before it, and the scale applies
  // to the sum: (1+2)*2 = 6. A repeated block is shifted by the time reached so far, and repeating
  // forever stops once the points have passed the .tran stop time, here at 4 for a stop of 3.
  ExpectElements({
      {"R1 a b rm 1k tc=1m,2m m=2\n.model rm res", "r1 a b <Resistor rm> resistance=1000 tc=0.001,0.002 m=2"},
      // A number that ends the card is the value, also where a model has its name.
      {"R1 a b 1k", "r1 a b <Resistor R> resistance=1000"},
      {"R2 a b 2 ,\n.model 2 res rsh=5", "r2 a b <Resistor R> resistance=2"},
      {"R3 a b 3 rm\n.model rm res", "r3 a b <Resistor rm> resistance=3"},
      {"C1 a b 1p", "c1 a b <Capacitor C> capacitance=1e-12"},
      {"C2 a b 2 cm\n.model cm cap", "c2 a b <Capacitor cm> capacitance=2"},
      {"R1 a b R=2 * temp", "r1 a b <Resistor R> resistance=54"},
      {"R1 a b R=1+V(c)", "r1 a b <ASRC B> r=(1+v(c))"},
      {"R1 a b {time}", "r1 a b <ASRC B> r=time"},
      {"R1 a a 1", ""},
      {"C1 a b 1u x3", "c1 a b <Capacitor C> capacitance=1e-06 m=3"},
      {"C1 a b m=2 Q=2*x\n.param x=5", "c1 a b <NLC !NLC> m=2 q=(2*x)"},
      {"L1 a b 1m Rser=1", "l1 a b <Inductor L> inductance=0.001 rser=1"},
      {"K1 L1 L2 L3 1",
       "k1 <mutual K> inductor1=l1 inductor2=l2 k=1\nk1#2 <mutual K> inductor1=l1 inductor2=l3 k=1\n"
       "k1#3 <mutual K> inductor1=l2 inductor2=l3 k=1"},
      {"V1 a 0 DC AC 1 -90 PULSE(0 {1+1} -1) 5", "v1 a 0 <Vsource V> ac=1,-90 pulse=0,2,-1 dc=5"},
      {"I1 a 0 ac rser 1", "i1 a 0 <Isource I> ac= rser=1"},
      {"V1 a 0 PWL (0,0) (1 1) +2 5 time_scale_factor=2 rser=1", "v1 a 0 <Vsource V> pwl=0,0,2,1,6,5 rser=1"},
      {"V1 a 0 PWL(1 0 repeat for 2 1 1 2 0 endrepeat 9 9)", "v1 a 0 <Vsource V> pwl=1,0,2,1,3,0,4,1,5,0,9,9"},
      {"V1 a 0 PWL repeat forever (1 1 2 0) endrepeat\n.tran 3", "v1 a 0 <Vsource V> pwl=1,1,2,0,3,1,4,0"},
  });
  // The file is found although its name differs in case. Its comment line is skipped, and +2m
  // counts from the time 0 before it.
  EXPECT_EQ(ReadNetlist("V1 a 0 PWL file=Points.txt", {{"points.txt", "* t v\n0,1\n+2m\t3\n"}}).Elements(),
            "v1 a 0 <Vsource V> pwl=0,1,0.002,3");
}

TEST(ElementCards, ControlledSourcesAndMacromodelForms) {
  // Words such as value and freq are plain node names unless an expression follows them. The
  // points of a TABLE are sorted by their input. POLY coefficients run through the constant, then
  // x, y, xx, xy, yy, xxx, xxy, xyy: after the controls c and d, the fifth coefficient 7 belongs
  // to c*d and the ninth, 8, to c*d*d.
  ExpectElements({
      {"E1 a b value freq 2", "e1 a b value freq <VCVS E> gain=2"},
      {"G1 a b c d table=(0,0 1,5)", "g1 a b c d <VCCS G> table=0,0,1,5"},
      {"G1 a b c d table=(0,0) (1,5)", "g1 a b c d <VCCS G> table=0,0,1,5"},
      {"E1 a b c d laplace=1/(1+s^2) m=1", "e1 a b c d <VCVS E> laplace=(1/(1+(s*s))) m=1"},
      {"H1 a b V1 5", "h1 a b <CCVS H> control=v1 gain=5"},
      {"B1 a b V = V(c, d) - Ic(Q1) m=2", "b1 a b <ASRC B> v=((v(c)-v(d))-ic(q1)) m=2"},
      {"G1 a b VALUE = { V(c) }", "g1 a b <ASRC B> i=v(c)"},
      {"E1 a b TABLE{V(c)} = (1,5) (0,0)", "e1 a b <ASRC B> v=table(v(c),0,0,1,5)"},
      {"E1 a b LAPLACE {V(c)} {1/s}", "e1 a b <ASRC B> v=v(c) laplace=(1/s)"},
      {"E1 a b FREQ {V(c)} = MAG (1,2,3) (4,5,6)", "e1 a b <ASRC B> v=v(c) mag=1 freq=1,2,3,4,5,6"},
      {"F1 a b POLY(1) V1 5", "f1 a b <ASRC B> i=(5*i(v1))"},
      {"E1 a b POLY(2) (c,0) d 0 0 0 0 0 7 0 0 0 8", "e1 a b <ASRC B> v=((7*(v(c)*v(d)))+(8*((v(c)*v(d))*v(d))))"},
  });
}

TEST(ElementCards, ElementsWithModels) {
  // Q2's 100 is the model's name and not a node or an area, so the missing substrate becomes node
  // 0; a three-node VDMOS repeats its source instead. With ako the parent's parameters come first,
  // so the later n=2 overrides n=1. A bin holds its lmin but not its lmax: 1u is the limit of both
  // bins and takes n.2, while 999n takes n.1.
  ExpectElements({
      {"D1 a k 1N4148 2 off\n.model 1N4148 D(Is=1n mfg=Someone Iave=1 dev/gauss 5%)",
       "d1 a k <Diode 1n4148 is=1e-09> area=2 off=1"},
      {"Q1 c b e [s] 100\nQ2 c b e 100 3\n.model 100 PNP",
       "q1 c b e s <BJT 100 pnp=1>\nq2 c b e 0 <BJT 100 pnp=1> area=3"},
      {"M1 d g s p\n.model p vdmos", "m1 d g s s <Vdmos1 p>"},
      {"D1 a k new\n.model new ako:old n=2\n.model old d level=2 is=3 n=1",
       "d1 a k <Fowler-Nordheim Diode new is=3 n=1 n=2>"},
      {"M1 d g s b n l=1u\nM2 d g s b n l=999n\n.model n.1 nmos lmax=1u\n.model n.2 nmos level=3 lmin=1000n",
       "m1 d g s b <Mos3 n.2> l=1e-06\nm2 d g s b <Mos1 n.1> l=9.99e-07"},
      {"W1 a b V1 w off\n.model w csw", "w1 a b <CSwitch w> control=v1 off=1"},
      {"A1 1 2 3 4 5 6 7 0 AND td=1", "a1 1 2 3 4 5 6 7 0 <Special function and> td=1"},
      {"P1 a b 0 c d 0 p length=2\n.model p cpl", "p1 a b 0 c d 0 <CplLines p> length=2"},
  });
}

// The top level's cards keep the last few names that they gave where a model may stand; more names than those, and
// the same names again after them, must each find their own model, and a node that shares its place none.
TEST(ElementCards, EachCardFindsItsOwnModelAmongMany) {
  std::string cards;
  std::string elements;
  int card = 0;
  for (const int model : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 3, 11, 1, 10}) {
    ++card;
    cards += Format("D%d a 0 m%d\nM%d d g s b%d n\n", card, model, card, model);
    elements += Format("d%d a 0 <Diode m%d is=%d>\nm%d d g s b%d <Mos1 n>\n", card, model, model, card, model);
  }
  // Each model's is equals its number, so a card that picked up a wrong model shows in the
  // recorded text.
  for (int model = 1; model <= 11; ++model) cards += Format(".model m%d d is=%d\n", model, model);
  cards += ".model n nmos";
  // Elements() puts line ends between elements but not after the last one.
  elements.pop_back();
  EXPECT_EQ(ReadNetlist(cards).Elements(), elements);
}

TEST(ElementCards, AnUnknownModelParameterIsLoggedAndIgnored) {
  const ReadNetlist read("D1 a k d\n.model d d zork=1 is=2");
  EXPECT_EQ(read.Elements(), "d1 a k <Diode d is=2>");
  EXPECT_TRUE(read.log.starts_with("* Unrecognized parameter \"zork\" -- ignored"));
}

TEST(ElementCards, TheUserMayGoOnWithoutAModel) {
  int questions = 0;
  // The callback returns the new count, which is not zero and so means yes. Q2 names the same
  // model and must go on without a second question.
  const ReadNetlist read("Q1 c b e s nosuch 2\nQ2 c b e nosuch", {},
                         {.parseOnly = true, .acceptMissingModel = [&](const std::string&) { return ++questions; }});
  EXPECT_EQ(read.Elements(), "q1 c b e s <BJT nosuch> area=2\nq2 c b e 0 <BJT nosuch>");
  EXPECT_EQ(questions, 1);
}

TEST(ElementCards, GeneratedCardsJoinTheLastBuild) {
  ReadNetlist read("R1 a 0 1");
  read.reader->AddGeneratedCard(".model nint:z1 vdmos(is=0)");
  EXPECT_EQ(read.reader->AddGeneratedCard("m1:z1 a g:z1 0 0 nint:z1"), 1);
  EXPECT_EQ(read.builder.elements.back(), "m1:z1 a g:z1 0 0 <Vdmos1 nint:z1 is=0>");
}

// A level names a kind of its family only as a whole number that one of the kinds has; none is rounded to a kind.
TEST(ModelLevels, ThatNoKindHasAreRefusedForEveryFamily) {
  // The rejected level is quoted with enough digits to tell 1.0000001 from 1, and a level that is
  // text is quoted as written.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {".model q npn level=1.5\nQ1 c b e q", "Unknown BJT level: 1.5"},
      {".model q npn level=8.6\nQ1 c b e q", "Unknown BJT level: 8.6"},
      {".model n nmos level=48.7\nM1 d g s b n", "Unknown MOS level: 48.7"},
      {".model n nmos level=1.0000001\nM1 d g s b n", "Unknown MOS level: 1.0000001"},
      {".model n vdmos level=0.5\nM1 d g s n", "Unknown VDMOS level: 0.5"},
      {".model d d level=57\nD1 a b d", "Unknown diode level: 57"},
      {".model d d level=2.5\nD1 a b d", "Unknown diode level: 2.5"},
      {".model j njf level=abc\nJ1 d g s j", "Unknown JFET level: abc"},
      {".model j njf level=nan\nJ1 d g s j", "Unknown JFET level: nan"},
      {".model j pjf level=57\nJ1 d g s j", "Unknown JFET level: 57"},
      {".model z nmf level=3\nZ1 d g s z", "Unknown MESFET level: 3"},
      {".model s sw level=3\nS1 a b c 0 s", "Unknown switch level: 3"},
      {".model s sw level=1.9\nS1 a b c 0 s", "Unknown switch level: 1.9"},
      {".model w csw level=2\nW1 a b V1 w\nV1 c 0 1", "Unknown current switch level: 2"},
      {".model r res level=7\nR1 a b r 1k", "Unknown resistor level: 7"},
  };
  for (const auto& [cards, message] : cases) {
    const std::string error = ReadNetlist(cards).error;
    EXPECT_NE(error.find(message), kNotFound) << cards << "\n" << error;
  }
  // What counts is the value and not its spelling: 9.0 and {1+1} are whole numbers and are
  // accepted.
  ExpectElements({
      {".model q npn level=9.0\nQ1 c b e 0 q", "q1 c b e 0 <VBIC q>"},
      {".model d d level={1+1}\nD1 a b d", "d1 a b <Fowler-Nordheim Diode d>"},
      {".model j njf level=1\nJ1 d g s j", "j1 d g s <JFET j>"},
      {".model s sw level=2\nS1 a b c 0 s", "s1 a b c 0 <Switch2 s>"},
  });
}

TEST(BadInput, IsNamedWithItsFileLineAndWord) {
  // Each message is only a part of the expected error. The fault must lie in a row's first card,
  // because the place is checked for all rows together. Names are mostly quoted as the user
  // spelled them, such as "Q" where the model is q. The deck itself is called deck.cir, which is
  // why including that name is a loop.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"N1 a b 1", "Unknown element letter in \"N1\""},
      {"D1 a b nosuch 2", "Unknown model \"nosuch\""},
      {"Q1 c b e 0 2N2222 off", "Unknown model \"2N2222\""},
      {"RLoad a", "RLoad: Missing node(s)."},
      {"R2 a r=5", "R2: Missing node(s)."},
      {"R3 a {5}", "R3: Missing node(s)."},
      {"D1 a b Q\n.model q npn", "incorrect model type of \"Q\""},
      {"R1 a b nosuch", "\"nosuch\""},
      {"D1 a b q\n.model q npn", "incorrect model type of \"q\""},
      {"D1 a d\n.model d d", "D1: Missing node(s)."},
      {"D1 a b c d\n.model d d", "Too many nodes"},
      {"M1 d g s b x n\n.model n nmos", "Only a level 9 B3SOI can have 5 nodes"},
      {"M1 d g s b n l=2\n.model n.1 nmos lmax=1", "No bin of the model \"n\""},
      {".model n nmos level=54\nM1 d g s b n", "BSIM4 devices are not available in this version of Orvane"},
      {".model n nmos level=99\nM1 d g s b n", "Unknown MOS level: 99"},
      // A level that is no whole number names no kind, rather than the default one.
      {".model n nmos level=nan\nM1 d g s b n", "Unknown MOS level: nan"},
      {".model n nmos level=inf\nM1 d g s b n", "Unknown MOS level: inf"},
      {".model n nmos level=Abc\nM1 d g s b n", "Unknown MOS level: Abc"},
      {".model n nmos level=1e300\nM1 d g s b n", "Unknown MOS level: 1e+300"},
      {".model q npn level=nan\nQ1 c b e q", "Unknown BJT level: nan"},
      {".model q npn level=x\nQ1 c b e q", "Unknown BJT level: x"},
      {".model q ako:p level=x\n.model p npn\nQ1 c b e q", "Unknown BJT level: x"},
      {".model d d level=x\nD1 a b d", "Unknown diode level: x"},
      {".model n nmos level=\nM1 d g s b n", "Missing value of \"level\""},
      {".model d ako:e\n.model e ako:d\nD1 a b d", "inherits from itself"},
      {"C1 a", "C1: Missing node(s)."},
      {"C1 a b", "C1: Missing capacitance value."},
      {"R1 a b 1 zork=2", "Unknown parameter \"zork\""},
      {"R1 a b 1 2", "Unexpected value \"2\""},
      {"R1 a b 1..2", "1..2"},
      {"R1 a b {1/0}", "no finite value"},
      {"X1 a NoSuch", "Unknown subcircuit \"NoSuch\""},
      {"X1 a s\n.subckt s p q\n.ends", "X1 has 1 nodes, but the subcircuit \"s\" has 2 ports"},
      {".subckt s p", "Missing .ends of the subcircuit \"s\""},
      {".ends", "nothing for \".ends\" to end"},
      {"B1 a 0 V=nosuch(1)", "Unknown function \"nosuch\""},
      {"B1 a 0 V=min(1)", "\"min\" takes 2"},
      {"B1 a 0 V=(1+V(a)", "Unbalanced brackets"},
      {"B1 a 0 V=1+V(a))", "Unbalanced brackets"},
      {"V1 a 0 {1+2", "Unbalanced brackets"},
      {"V1 a 0 PULSE(0 1", "Unbalanced brackets"},
      {"V1 a 0 {nosuch}", "Undefined parameter \"nosuch\""},
      {"V1 a 0 {V(a)}", "\"v(a)\" can't be used here"},
      {".param a={b+1} b={a*2}", "\"a\" is defined in terms of itself"},
      {".func f(x) {f(x)}\nV1 a 0 {f(1)}", "\"f\" is defined in terms of itself"},
      {".include Nosuch.inc", "\"Nosuch.inc\""},
      {".include deck.cir", "\"deck.cir\" includes itself"},
      {".dc V1 0 1 0", "can't advance"},
      {".step dec param x 0 1 10", "can't advance"},
      {".tran 1m 0", "Stop time must be positive."},
      {".ac dec 10 1", "Missing stop frequency"},
      {".noise V(a) V1", "Missing lin, oct, dec or list"},
      {".dc D d(N) 1 2 0.5", "can't change the model parameter d(n): .step can"},
      {".dc npn q(bf) 50 100 10", "can't change the model parameter q(bf)"},
      {".dc q(bf) 50 100 10", "can't change the model parameter q(bf)"},
  };
  for (const auto& [cards, message] : cases) {
    const std::string error = ReadNetlist(cards).error;
    EXPECT_NE(error.find(message), kNotFound) << cards << "\n" << error;
    EXPECT_NE(error.find("deck.cir, line 2"), kNotFound) << cards << "\n" << error;
  }
  EXPECT_EQ(ReadNetlist("R1 a 0 1\n\nr1 a 0 2").error,
            "Duplicate element name \"R1\"\n    in deck.cir, line 4: r1 a 0 2");
  // The empty last argument replaces the default options, under which decks without an analysis
  // are read. With it the reader insists on an analysis and, in the next check, on a ground node.
  EXPECT_EQ(ReadNetlist("R1 a 0 1", {}, {}).error, "No analysis command found.");
  EXPECT_NE(ReadNetlist("R1 a b 1\n.op", {}, {}).error.find("no ground"), kNotFound);
}

TEST(BadInput, RunawayDefinitionsEndWithAMessage) {
  // Each function calls the one before it twice, so f60(1) would expand to 2^60 terms. The reader
  // has to stop at a size limit, as it could never finish the expansion.
  std::string doubling = ".func f0(x) {x}\nV1 a 0 {f60(1)}\n";
  for (int level = 1; level <= 60; ++level)
    AppendFormat(doubling, ".func f%d(x) {f%d(x)+f%d(x)}\n", level, level - 1, level - 1);
  EXPECT_TRUE(ReadNetlist(doubling).error.starts_with("The expression is too large"));

  std::string chain;
  // Each parameter needs the next one, 20000 deep. The limit on nesting must be met before the
  // missing p20000 is reached, or the message would be about an undefined parameter.
  for (int link = 0; link < 20000; ++link) AppendFormat(chain, ".param p%d={p%d}\n", link, link + 1);
  EXPECT_TRUE(ReadNetlist(chain).error.starts_with("Definitions are nested too deeply"));

  // Brackets alone are no nesting of definitions, so this depth must be read and not refused. A
  // parser that called itself for each bracket could run out of stack here.
  const std::string brackets = "V1 a 0 {" + std::string(100000, '(') + "1" + std::string(100000, ')') + "}";
  EXPECT_EQ(ReadNetlist(brackets).Elements(), "v1 a 0 <Vsource V> dc=1");
}

}  // namespace
}  // namespace orvane
