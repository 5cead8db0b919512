/*
 * Enciphers small subcircuit libraries, hands them to Simulate as files and checks that circuits
 * can use what is inside without seeing it. Some tests compare the waveforms of controllers placed
 * in such a library with their expected timing. Others plant telltale names in the library and
 * search the log, the saved variables and the error text for them. The .lib line of a circuit has
 * to give the same file name as the entry in the setup's files, since that is how the two meet.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/kit/simulate.h"
#include "foundation/library_cipher.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::Not;

// The controllers of a library of parts: an oscillator on its timing capacitor, and a co-simulation device whose
// terminal 1 is low. The resistor's node name shows whether its text has leaked.
constexpr char kLibrary[] =
    ".subckt osc ct\n A1 ct 0 0 0 0 ph nph 0 oscctl\n .ends\n"
    ".subckt cos o1 o2 o3 o4\n Å1 0 0 0 0 0 0 0 0 0 0 0 o1 o2 o3 o4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 XKR4100\n"
    " Rsecret o1 hiddennode 1meg\n Rback hiddennode 0 1meg\n .ends\n"
    ".subckt cos2 ramp o1\n Å2 0 0 0 0 0 0 0 0 0 0 ramp o1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 xkr4200\n .ends\n";
// The oscillator's capacitor and the output loads lie outside the library, so the tests can read
// the controllers' behaviour at nodes with plain names.
constexpr char kCircuit[] =
    ".lib parts.lib\n X1 ct osc\n C1 ct 0 1m\n X2 o1 o2 o3 o4 cos\n R1 o1 0 1k\n R2 o2 0 1k\n R3 o3 0 1k\n R4 o4 0 1k\n"
    "X3 ramp p1 cos2\n R5 ramp 0 1k\n R6 p1 0 1k\n .tran 0 5m 0 1u\n";

// Takes the library as it is, enciphered or plain, so that the same circuit serves both the runs
// that succeed and those that must be refused.
SimResult RunWithLibrary(const std::string& library) { return Simulate(kCircuit, {.files = {{"parts.lib", library}}}); }

TEST(EncipheredLibraries, ReachTheControllers) {
  const SimResult result = RunWithLibrary(EncipherLibrary(kLibrary, ""));
  ASSERT_TRUE(result.ok) << result.errorText;
  const Waveform ct = result.Trace("V(ct)");
  // Charging 1 mF from 0 V to 1.7 V at 1 A takes 1.7 ms, so from 2 ms on the capacitor only cycles
  // between its two limits.
  EXPECT_NEAR(ct.Min(2e-3, 5e-3), 1.0, 0.03);
  EXPECT_NEAR(ct.Max(2e-3, 5e-3), 1.7, 0.03);
  // Charged at 1 A and discharged at 9 A: a period of 0.7 ms + 0.7/9 ms.
  const std::vector<double> rises = ct.Rises(1.35);
  // Also guards the next line, which reads the last two entries.
  ASSERT_GE(rises.size(), 3u);
  // The last interval is used because it lies furthest from the start: 0.7 ms up and 0.078 ms down
  // make 0.778 ms.
  EXPECT_NEAR(rises.back() - rises[rises.size() - 2], 0.7e-3 * (1 + 1.0 / 9), 0.02e-3);
  for (const char* output : {"V(o1)", "V(o2)", "V(o3)", "V(o4)"}) EXPECT_NEAR(result.At(output, 1e-3), -1, 1e-3);
  // The second controller, off, also drives its ramp terminal.
  EXPECT_NEAR(result.At("V(p1)", 1e-3), -1, 1e-3);
  EXPECT_NEAR(result.At("V(ramp)", 1e-3), 2.228, 1e-3);
}

TEST(EncipheredLibraries, HoldTheTimingControllers) {
  // The timer turns on while its go input is high and nothing trips it; without maxon it stays on. The cycle
  // controller with forceon turns on at each clock edge whatever its comparator says, for its minimum on time.
  constexpr char kControllers[] =
      ".subckt timed go q\n A1 go 0 0 0 0 0 q 0 timer minon=1u minoff=1u\n .ends\n"
      ".subckt cycled clk q\n A1 clk 0 0 0 0 0 q 0 cyclec forceon vt=-1 minon=.5u\n .ends\n";
  // The two controllers share a run but no signal: the timer follows Vg, which rises at 2 µs, and
  // the cycle controller follows the clock.
  const SimResult result = Simulate(
      "Vg go 0 PWL(0 0 2u 0 2.001u 1)\n Vc clk 0 PULSE(0 1 1u 1n 1n 1u 4u)\n .lib parts.lib\n X1 go t timed\n"
      " X2 clk c cycled\n R1 t 0 1meg\n R2 c 0 1meg\n .tran 0 20u 0 10n\n .options method=trap\n",
      {.files = {{"parts.lib", EncipherLibrary(kControllers, "")}}});
  ASSERT_TRUE(result.ok) << result.errorText;
  // Go is still low at 1 µs, so the timer has to be off.
  EXPECT_NEAR(result.At("V(t)", 1e-6), 0, 1e-6);
  for (const double t : {3e-6, 10e-6, 19e-6}) EXPECT_NEAR(result.At("V(t)", t), 1, 1e-6) << t;
  // Clock edges come at 1, 5, 9, 13 and 17 µs, and each must give one pulse.
  EXPECT_EQ(result.Trace("V(c)").Rises(0.5).size(), 5u);
  // The pulse starts at the 1 µs edge and lasts the minimum on time of 0.5 µs: high at 1.3 µs, low
  // again at 1.8 µs.
  EXPECT_NEAR(result.At("V(c)", 1.3e-6), 1, 1e-6);
  EXPECT_NEAR(result.At("V(c)", 1.8e-6), 0, 1e-6);
}

// While its go input stays high, a timer cycles by its own times: its state paces the error amplifier.
TEST(EncipheredLibraries, PaceAnErrorAmplifierByATimer) {
  // The amplifier names the timer as its clock with eaclk=a1, an element of the same subcircuit.
  // With at most 2 µs on and 1 µs off, a cycle takes about 3 µs.
  constexpr char kPaced[] =
      ".subckt paced go fb q\n A1 go 0 0 0 0 0 q 0 timer minon=1u minoff=1u maxon=2u\n"
      " Aea fb 0 0 0 0 0 ea 0 ota g=1u linear eaclk=a1\n Rea ea 0 1k\n .ends\n";
  const SimResult result =
      Simulate("Vg go 0 1\n Vfb fb 0 0\n .lib paced.lib\n X1 go fb q paced\n Rq q 0 1meg\n .tran 0 1m 0 10n steady\n",
               {.files = {{"paced.lib", EncipherLibrary(kPaced, "")}}});
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_GE(result.Trace("V(q)").Rises(0.5).size(), 8u);  // in the stretch that proved the steady state
  const size_t reached = result.log.find("Steady state reached at ");
  // Without this check a missing message would make the next line read from a meaningless
  // position.
  ASSERT_NE(reached, std::string::npos);
  // 24 is the length of the searched phrase, so the number starts right there, and stod stops at
  // the first character after it. The limit is a tenth of the 1 ms run: the search has to end
  // early and not merely run out of time.
  EXPECT_LT(std::stod(result.log.substr(reached + 24)), 100e-6);
}

TEST(EncipheredLibraries, RunTheBridgeController) {
  // Enabled in its first mode: each clock edge turns one pair of switches on after its dead time of 80 ns.
  constexpr char kBridge[] =
      ".subckt act en clk o1 o2 o3 o4\n Å1 en clk 0 0 0 0 0 0 0 0 0 o1 o2 o3 o4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 "
      "xkr4100\n .ends\n";
  const SimResult result = Simulate(
      "Ven en 0 1\n Vc clk 0 PULSE(0 1 1u 1n 1n 2u 4u)\n .lib act.lib\n X1 en clk o1 o2 o3 o4 act\n R1 o1 0 1k\n"
      " R2 o2 0 1k\n R3 o3 0 1k\n R4 o4 0 1k\n .tran 0 10u 0 10n\n .options method=trap\n",
      {.files = {{"act.lib", EncipherLibrary(kBridge, "")}}});
  ASSERT_TRUE(result.ok) << result.errorText;
  // Rounding to whole volts leaves -1 for off and 1 for on, so that the four outputs can be
  // compared as one exact pattern.
  const auto outputs = [&](double t) {
    std::vector<double> levels;
    for (const char* name : {"V(o1)", "V(o2)", "V(o3)", "V(o4)"}) levels.push_back(std::round(result.At(name, t)));
    return levels;
  };
  // The three times lie before the first clock edge, half a microsecond after it and half a
  // microsecond after the falling edge at 3.001 µs, well clear of the dead time.
  EXPECT_EQ(outputs(0.5e-6), std::vector<double>({-1, -1, -1, -1}));
  EXPECT_EQ(outputs(1.5e-6), std::vector<double>({-1, 1, -1, 1}));  // after the rising edge
  EXPECT_EQ(outputs(3.5e-6), std::vector<double>({1, -1, -1, 1}));  // after the falling one
  // The clock passes 0.5 V at 1.0005 µs, half way up its 1 ns edge. The output swings from -1 to
  // 1, so its middle is 0 V.
  EXPECT_NEAR(result.Trace("V(o2)").Rises(0)[0] - 1.0005e-6, 80e-9, 5e-9);
}

TEST(EncipheredLibraries, ShowNoneOfTheirText) {
  const SimResult result = RunWithLibrary(EncipherLibrary(kLibrary, ""));
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_THAT(result.log, Not(HasSubstr("hiddennode")));
  // This is the name the node would have from outside: the instance x2, a colon and the node
  // within it.
  EXPECT_FALSE(result.Has("V(x2:hiddennode)"));
}

TEST(EncipheredLibraries, KeepTheNamesOfTheirElementsOutOfMessages) {
  // The counter lacks its cycles value. The message may say what is missing, but not the name of
  // the element that lacks it.
  const SimResult result = Simulate(
      ".lib bad.lib\n X1 q bad\n R1 q 0 1\n .tran 1u\n",
      {.files = {{"bad.lib", EncipherLibrary(".subckt bad q\n Asecret 0 0 0 0 0 0 q 0 counter\n .ends\n", "")}}});
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.errorText, HasSubstr("Missing value of cycles"));
  EXPECT_THAT(result.errorText, Not(HasSubstr("secret")));
}

TEST(EncipheredLibraries, SimulateAsThePlainOnesWould) {
  constexpr char kPlain[] = ".subckt half in out\n R1 in out 1k\n R2 out 0 1k\n .ends\n";
  const std::string circuit = "V1 a 0 2\n .lib half.lib\n X1 a b half\n .op\n";
  const SimResult plain = Simulate(circuit, {.files = {{"half.lib", kPlain}}});
  const SimResult hidden = Simulate(circuit, {.files = {{"half.lib", EncipherLibrary(kPlain, "")}}});
  // Checks the plain run against the divider's 1 V first, so that the equality below cannot hold
  // between two wrong results.
  EXPECT_NEAR(plain.Op("V(b)"), 1, 1e-9);
  // Exact equality is meant: the same cards in the same order must lead to the same arithmetic,
  // down to the last bit.
  EXPECT_EQ(hidden.Op("V(b)"), plain.Op("V(b)"));
}

TEST(EncipheredLibraries, AreTheOnlyWayToTheHiddenSpecialFunctions) {
  // The very text that runs when enciphered is given in plain form here, and its first controller
  // must be refused.
  const SimResult result = RunWithLibrary(kLibrary);
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.errorText, HasSubstr("Unknown special function name: \"oscctl\""));
}

// Every name inside this library has "secret" in it.
constexpr char kHiddenParts[] =
    ".subckt amp in out\n Rsecret in secretmid 1k\n Dsecretd secretmid 0 dsecret\n Qsecretq out secretmid 0 qsecret\n"
    " .model dsecret d(is=1e-14 fc=0.99)\n .model qsecret npn(bf=123 fc=1.5)\n .ends\n"
    ".subckt badamp in out\n Qsecretq out in 0 qsecretbad\n .model qsecretbad npn(bf=-1)\n .ends\n"
    ".subckt unknownctl a\n Åsecretc a 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 xkrsecret\n .ends\n";

TEST(EncipheredLibraries, NameNoneOfTheirPartsAnywhere) {
  const SimSetup setup = {.files = {{"parts.lib", EncipherLibrary(kHiddenParts, "")}}};
  const std::string circuit = ".lib parts.lib\n V1 in 0 1\n X1 in out amp\n Rl out 0 1k\n D1 out 0 dplain\n .model dplain d\n";
  const SimResult op = Simulate(circuit + ".op\n", setup);
  ASSERT_TRUE(op.ok) << op.errorText;
  // Hidden elements still appear in the log, but under the name of their outer instance and a
  // placeholder. The plain diode's model keeps its name, so the hiding must not spread to the
  // user's own parts.
  EXPECT_THAT(op.log, HasSubstr("Name:   X1:<enciphered>"));
  EXPECT_THAT(op.log, HasSubstr("Model:   <enciphered>"));
  EXPECT_THAT(op.log, HasSubstr("dplain"));
  EXPECT_THAT(op.log, Not(HasSubstr("secret")));
  // Saving everything is the hardest case, as inner nodes and element currents would otherwise be
  // among the variables.
  const SimResult tran = Simulate(circuit + ".tran 1u\n .save all\n", setup);
  ASSERT_TRUE(tran.ok) << tran.errorText;
  EXPECT_THAT(tran.log, Not(HasSubstr("secret")));
  for (const RawVariable& variable : tran.Raw().Variables()) EXPECT_THAT(variable.name, Not(HasSubstr("secret")));

  const SimResult bad = Simulate(".lib parts.lib\n V1 in 0 1\n X2 in out badamp\n Rl out 0 1k\n .op\n", setup);
  // The whole text is compared, not a part, so nothing can be added to the message unnoticed.
  // Element and model are both replaced by general words.
  EXPECT_EQ(bad.errorText, "BJT A model of an enciphered library: BF must be positive definate.\n");
  const SimResult controller = Simulate(".lib parts.lib\n V1 a 0 1\n X3 a unknownctl\n .tran 1u\n", setup);
  // X3 is the user's own card, so naming it gives nothing away and tells where to look.
  EXPECT_EQ(controller.errorText,
            "An element of an enciphered library in X3: Unknown model of a co-simulation device");
}

TEST(EncipheredLibraries, ThatAreDamagedEndTheRun) {
  std::string damaged = EncipherLibrary(kLibrary, "");
  // Changes one bit and leaves the length alone, so only a check of the content can notice it.
  damaged[damaged.size() / 2] ^= 0x20;
  const SimResult result = RunWithLibrary(damaged);
  EXPECT_FALSE(result.ok);
  EXPECT_THAT(result.errorText, HasSubstr("\"parts.lib\" is damaged"));
  // The error must not quote any of the deciphered text either.
  EXPECT_THAT(result.errorText, Not(HasSubstr("oscctl")));
  // A key that does not fit gets a message of its own, apart from the one for damage.
  const SimResult otherKey = RunWithLibrary(EncipherLibrary(kLibrary, "another key"));
  EXPECT_THAT(otherKey.errorText, HasSubstr("enciphered with another key"));
}

}  // namespace
}  // namespace orvane
