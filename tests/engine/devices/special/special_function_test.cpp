/*
 * Drives each kind of A device with a small netlist and compares its outputs with values that
 * follow from its parameters. A card lists eight terminals before the type: five inputs, the
 * complementary output, the output and the common node. Unused terminals are tied to the common
 * node, which leaves them out and does not count as a low level. Most tests measure edges on a
 * trace, so they first assert how many there are before they index into them.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// Two inputs that go through 00, 10, 01 and 11, each for 10 µs.
constexpr char kTwoInputs[] =
    "Va a 0 PULSE(0 1 10u 1n 1n 10u 20u)\n Vb b 0 PULSE(0 1 20u 1n 1n 20u 40u)\n .tran 0 40u 0 100n\n";

// The flip-flop has a memory, so its row depends on the order of the phases: set by 10, reset by
// 01, and still low when both inputs are high.
TEST(SpecialFunctionDevices, GatesHaveTheirTruthTables) {
  const struct {
    const char* type;
    std::array<double, 4> output;  // for 00, 10, 01, 11
  } cases[] = {
      {"and", {0, 0, 0, 1}},
      {"or", {0, 1, 1, 1}},
      {"xor", {0, 1, 1, 0}},
      {"srflop", {0, 1, 0, 0}},
  };
  for (const auto& [type, output] : cases) {
    SCOPED_TRACE(type);
    const SimResult result = Simulate(Format("%s A1 a b 0 0 0 qn q 0 %s\n", kTwoInputs, type));
    for (int phase = 0; phase < 4; ++phase) {
      // The middle of each 10 µs phase: 5, 15, 25 and 35 µs, far from the edges.
      const double t = (phase * 10 + 5) * 1e-6;
      EXPECT_NEAR(result.At("V(q)", t), output[phase], 1e-6) << phase;
      EXPECT_NEAR(result.At("V(qn)", t), 1 - output[phase], 1e-6) << phase;
    }
  }
}

TEST(SpecialFunctionDevices, InputsTiedToCommonAreLeftOut) {
  const SimResult result = Simulate(
      "V1 a 0 1\n A1 a 0 0 0 0 0 and1 0 and\n A2 0 0 0 0 0 0 and0 0 and\n A3 0 0 0 0 0 0 or0 0 or\n"
      " A4 a 0 0 0 0 0 buf 0 buf\n .op");
  // Four of the five inputs are at the common node. If they counted as low, the result would be 0.
  EXPECT_NEAR(result.Op("V(and1)"), 1, 1e-9);
  EXPECT_NEAR(result.Op("V(and0)"), 1, 1e-9);  // every input left out
  // With no input left, an and gives 1 and an or gives 0, the neutral values of the two
  // operations.
  EXPECT_NEAR(result.Op("V(or0)"), 0, 1e-9);
  EXPECT_NEAR(result.Op("V(buf)"), 1, 1e-9);
}

TEST(SpecialFunctionDevices, FlipFlopsLatchOnTheirEdges) {
  // D is high for the first clock edge, low for the second; the toggle takes its own complement.
  const SimResult result = Simulate(
      "Vd d 0 PWL(0 1 15u 1 15.001u 0)\n Vc c 0 PULSE(0 1 5u 1n 1n 5u 10u)\n"
      " A1 d 0 c 0 0 qn q 0 dflop\n A2 tn 0 c 0 0 tn t 0 dflop\n .tran 0 40u 0 100n\n");
  EXPECT_NEAR(result.At("V(q)", 3e-6), 0, 1e-6);
  EXPECT_NEAR(result.At("V(q)", 8e-6), 1, 1e-6);
  // D and the second clock edge pass 0.5 V at the same moment, 15.0005 µs, and the level latched
  // has to be the new one.
  EXPECT_NEAR(result.At("V(q)", 18e-6), 0, 1e-6);
  const std::vector<double> toggles = result.Trace("V(t)").Rises(0.5);
  ASSERT_EQ(toggles.size(), 2u);  // at 5 µs and 25 µs: it divides the clock by two
  EXPECT_NEAR(toggles[1] - toggles[0], 20e-6, 1e-8);
}

TEST(SpecialFunctionDevices, ASchmittTriggerSwitchesAroundItsThreshold) {
  // The input moves by 1 V/ms, so the largest step of 0.1 µs is worth 0.1 mV, well within the 1 mV
  // allowed below.
  const SimResult result = Simulate("V1 in 0 PWL(0 0 1m 1 2m 0)\n A1 in 0 0 0 0 0 out 0 schmitt\n .tran 0 2m 0 .1u\n");
  const Waveform in = result.Trace("V(in)");
  const Waveform out = result.Trace("V(out)");
  ASSERT_EQ(out.Rises(0.5).size(), 1u);
  ASSERT_EQ(out.Falls(0.5).size(), 1u);
  // The card sets no threshold or hysteresis, so these are the defaults: 25 mV above 0.5 V on the
  // way up, 25 mV below on the way down.
  EXPECT_NEAR(in.At(out.Rises(0.5)[0]), 0.525, 1e-3);
  EXPECT_NEAR(in.At(out.Falls(0.5)[0]), 0.475, 1e-3);
}

TEST(SpecialFunctionDevices, ADelaySwallowsShortPulses) {
  const SimResult result = Simulate(
      "V1 p 0 PULSE(0 1 1u 1p 1p 5n 1 1)\n V2 q 0 PULSE(0 1 1u 1p 1p 20n 1 1)\n"
      " A1 p 0 0 0 0 0 short 0 buf td=10n\n A2 q 0 0 0 0 0 long 0 buf td=10n\n .tran 0 2u 0 10n\n");
  // The 5 ns pulse is over before the delay of 10 ns has passed, so nothing of it may reach the
  // output.
  EXPECT_LT(result.Trace("V(short)").Max(), 1e-6);
  const Waveform delayed = result.Trace("V(long)");
  ASSERT_EQ(delayed.Rises(0.5).size(), 1u);
  ASSERT_EQ(delayed.Falls(0.5).size(), 1u);
  // The 20 ns pulse outlasts the delay: it comes 10 ns late, at 1.01 µs, and keeps its width
  // because both edges are delayed alike.
  EXPECT_NEAR(delayed.Rises(0.5)[0], 1.01e-6, 0.2e-9);
  EXPECT_NEAR(delayed.Falls(0.5)[0] - delayed.Rises(0.5)[0], 20e-9, 0.2e-9);
}

TEST(SpecialFunctionDevices, ARiseTimeMakesALinearEdge) {
  const SimResult result = Simulate(
      "V1 in 0 PULSE(0 1 1u 1p 1p 1)\n A1 in 0 0 0 0 0 out 0 buf trise=1u\n .tran 0 4u 0 10n\n"
      " .options method=trap\n");
  const Waveform out = result.Trace("V(out)");
  // At 20, 50 and 80 % of the rise time the output has covered the same share of its swing. The
  // curved edge of a capacitor charged through a resistor would miss these points.
  for (const double share : {0.2, 0.5, 0.8}) EXPECT_NEAR(out.At(1e-6 + share * 1e-6), share, 2e-3) << share;
  EXPECT_NEAR(out.At(4e-6), 1, 1e-3);
}

TEST(SpecialFunctionDevices, ALinearOtaIsATransconductance) {
  constexpr char kOta[] = "V1 a 0 1\n V2 b a 0.1 ac 1\n A1 a b 0 0 0 0 o 0 ota g=1m linear\n R1 o 0 1k\n";
  // The inputs are at 1 V and 1.1 V. Only the difference counts: 0.1 V · 1 mS · 1 kΩ = 0.1 V.
  EXPECT_NEAR(Simulate(std::string(kOta) + ".op").Op("V(o)"), 0.1, 1e-6);
  EXPECT_NEAR(std::abs(Simulate(std::string(kOta) + ".ac list 1k").Ac("V(o)")), 1, 1e-6);
  // A tanh ota with its inputs at 0 V delivers its mid current with a slope of g.
  const SimResult tanh =
      Simulate("V2 b 0 0 ac 1m\n A1 0 b 0 0 0 0 o 0 ota g=1m iout=1m\n R1 o m 1\n Vm m 0 1\n .ac list 1k");
  // 1 mV · 1 mS · 1 Ω = 1 µV.
  EXPECT_NEAR(std::abs(tanh.Ac("V(o)")), 1e-6, 1e-9);
}

TEST(SpecialFunctionDevices, AnOtaAddsTheNoiseOfItsInputs) {
  const SimResult result = Simulate(
      "V1 a 0 0 ac 1\n A1 a 0 0 0 0 0 o 0 ota g=1m linear en=10n in={1p*sqrt(freq/1k)}\n R1 o m 1k\n Vm m 0 1\n"
      " A2 a 0 0 0 0 0 p 0 ota g=1m linear\n R2 p m 1k\n .noise V(o) V1 list 1k\n");
  ASSERT_TRUE(result.ok) << result.errorText;
  // Inside its clamps the voltage noise is amplified by g·R = 1; the current noise flows in the source's 0 Ω.
  EXPECT_NEAR(result.Op("V(a1.en)"), 10e-9, 1e-12);
  EXPECT_NEAR(result.Op("V(a1.in)"), 0, 1e-15);
  EXPECT_FALSE(result.Has("V(a2.en)"));  // without densities, no sources
}

TEST(SpecialFunctionDevices, AnOtaThatIsNotPoweredUpStaysAtItsMidCurrent) {
  // Powered up, the 0.3 V between the inputs would give 0.3 mA and so 0.3 V at the output.
  const SimResult result = Simulate("V2 b 0 0.3\n A1 0 b 0 0 0 0 o 0 ota g=1m linear powerup={0}\n R1 o 0 1k\n .op");
  EXPECT_NEAR(result.Op("V(o)"), 0, 1e-9);
}

TEST(SpecialFunctionDevices, ACounterDividesItsClock) {
  const SimResult result =
      Simulate("Vc c 0 PULSE(0 1 0 1n 1n 0.5u 1u)\n A1 c 0 0 0 0 qn q 0 counter cycles=4\n .tran 0 20u 0 10n\n");
  const Waveform q = result.Trace("V(q)");
  const std::vector<double> rises = q.Rises(0.5);
  const std::vector<double> falls = q.Falls(0.5);
  ASSERT_GE(rises.size(), 3u);
  // Taken from the second rise to the third, so that the start of the run has no part in it.
  const double period = rises[2] - rises[1];
  EXPECT_NEAR(period, 4e-6, 1e-8);
  // Finds the first fall after the second rise. This needs the falls in ascending order, and there
  // is one to find because the signal must fall before its third rise.
  const double high = *std::ranges::upper_bound(falls, rises[1]) - rises[1];
  EXPECT_NEAR(high / period, 0.5, 1e-3);
}

TEST(SpecialFunctionDevices, ADac5PresentsTheResistanceOfItsCode) {
  const auto resistance = [](const char* level) {
    // All five bits hang on one source, so only the lowest and the highest code can be set.
    const SimResult result = Simulate(Format("Vb b 0 %s\n A1 b b b b b 0 o 0 dac5\n Vo o 0 1\n .op", level));
    // Vo holds the output at 1 V, and its current is negative while it delivers, so -1/I is the
    // resistance.
    return -1 / result.Op("I(Vo)");
  };
  EXPECT_NEAR(resistance("0"), 6666.67, 1e-2);
  EXPECT_NEAR(resistance("1"), 80000, 1e-1);
}

TEST(SpecialFunctionDevices, APhaseDetectorPumpsWhileTheReferenceLeads) {
  const SimResult result = Simulate(
      "Vr r 0 PULSE(0 1 1u 1n 1n 5u 10u)\n Vf f 0 PULSE(0 1 3u 1n 1n 5u 10u)\n"
      " A1 r f 0 0 0 0 o 0 phasedet\n Vo o 0 0\n .tran 0 20u 0 10n\n");
  // The reference rises at 1 µs and the feedback at 3 µs, so the pump runs between them and rests
  // at 5 µs. One period later the gap is from 11 to 13 µs, which makes 12 µs active again.
  EXPECT_NEAR(result.At("I(Vo)", 2e-6), 100e-6, 1e-9);
  EXPECT_NEAR(result.At("I(Vo)", 5e-6), 0, 1e-9);
  EXPECT_NEAR(result.At("I(Vo)", 12e-6), 100e-6, 1e-9);
}

TEST(SpecialFunctionDevices, AModulatorMakesASine) {
  // With mark and space equal, the frequency is 1 kHz whatever the control input does.
  const SimResult result =
      Simulate("A1 0 0 0 0 0 c s 0 modulator mark=1k space=1k\n R1 s 0 1meg\n R2 c 0 1meg\n .tran 0 3m 0 1u");
  const Waveform s = result.Trace("V(s)");
  EXPECT_NEAR(s.Max(1e-3, 3e-3), 1, 1e-2);
  EXPECT_NEAR(s.Min(1e-3, 3e-3), -1, 1e-2);
  EXPECT_NEAR(s.At(2.25e-3), 1, 1e-2);            // sin(2π·1k·t)
  EXPECT_NEAR(result.At("V(c)", 2e-3), 1, 1e-2);  // and its cosine
}

TEST(SpecialFunctionDevices, ASampleAndHoldKeepsItsSample) {
  const SimResult result = Simulate(
      "V1 in 0 SINE(0 1 1k)\n Vs s 0 PULSE(0 1 .25m 1n 1n .1m 1)\n A1 in 0 s 0 0 0 o 0 samplehold\n"
      " R1 o 0 1meg\n .tran 0 1m 0 1u");
  // The clock rises at 0.25 ms, at the sine's peak. By its fall at 0.35 ms the input is down to
  // 0.81 V, and at 0.8 ms it is near -0.95 V, so 1 V can only be the value taken at the rising
  // edge.
  EXPECT_NEAR(result.At("V(o)", 0.8e-3), 1, 2e-3);
}

TEST(SpecialFunctionDevices, AnAmplifierFollowsItsOpenLoopGain) {
  const SimResult result =
      Simulate("V1 p 0 SINE(0 1u 100)\n A1 0 p 0 0 0 0 o 0 amp avol=1000\n R1 o 0 1meg\n .tran 0 20m 0 10u");
  // The 1 µV sine times 1000 gives 1 mV. Only the second period of 10 ms is looked at.
  EXPECT_NEAR(result.Trace("V(o)").Max(10e-3, 20e-3), 1e-3, 2e-5);
}

TEST(SpecialFunctionDevices, ASwitchyardSteersEachPulseToTheOtherOutput) {
  const SimResult result = Simulate(
      "V1 in 0 PULSE(0 1 1u 1n 1n 1u 2u)\n A1 in 0 0 0 0 a b 0 switchyard\n R1 a 0 1meg\n R2 b 0 1meg\n"
      " .tran 0 8u 0 10n\n");
  // Exactly one output carries the pulse; the test leaves open which of them is first.
  EXPECT_NEAR(result.At("V(a)", 1.5e-6) + result.At("V(b)", 1.5e-6), 1, 1e-6);
  for (const double t : {1.5e-6, 3.5e-6, 5.5e-6}) {
    // 2 µs later comes the next pulse, and output a must have changed sides.
    EXPECT_NEAR(result.At("V(a)", t), 1 - result.At("V(a)", t + 2e-6), 1e-6) << t;
  }
}

TEST(SpecialFunctionDevices, ASerialDacStepsItsCodeWithTheClock) {
  // Before any chip select, each rising clock edge with data high raises the code by 4 from 128.
  const SimResult result = Simulate(
      "Vcs cs 0 1\n Vd d 0 1\n Vc c 0 PULSE(0 1 10u 1n 1n 1u 2u 5)\n A1 cs c d 0 i 0 o 0 spidac\n Vi i 0 0\n"
      " R1 o 0 1meg\n .tran 0 30u 0 100n\n");
  EXPECT_NEAR(result.At("I(Vi)", 5e-6), 128 * 1.96078431372549e-07, 1e-12);
  // The clock gives five pulses, from 10 to 18 µs, so by 25 µs the code is 128 + 5 · 4 = 148.
  EXPECT_NEAR(result.At("I(Vi)", 25e-6), 148 * 1.96078431372549e-07, 1e-12);
}

TEST(SpecialFunctionDevices, BadCardsEndTheRun) {
  const struct {
    const char* card;
    const char* message;
  } cases[] = {
      {"A1 a 0 0 0 0 0 o 0 nosuch", "Unknown special function name: \"nosuch\""},
      {"A1 a 0 0 0 0 0 o 0 oscctl", "Unknown special function name: \"oscctl\""},
      {"A1 a 0 0 0 0 0 o 0 ota table=(0 0 1 1 2)", "a table needs to be followed by pairs of numbers"},
      {"A1 a 0 0 0 0 0 o 0 ota table=(0 0)", "at least two pairs of numbers"},
      {"A1 a 0 0 0 0 0 o 0 counter", "Missing value of cycles"},
      {"A1 a 0 0 0 0 0 o 0 buf tau=1u cout=1n", "Please specify only one of Cout and Tau"},
      {"A1 a 0 0 0 0 0 o 0 switchyard td=1n", "The switch yard supplies no delay"},
      {"A1 a 0 0 0 0 0 o 0 ota linear table=(0 0 1 1)", "Both Linear and TBL given for OTA"},
      {"A1 a 0 0 0 0 0 o 0 modulator mark=1k", "Missing space frequency"},
      {"A1 a 0 0 0 0 0 o 0 samplehold", "either the S/H or CLK input must be connected"},
  };
  for (const auto& [card, message] : cases) {
    // V1 and R1 complete the circuit around the card, so that the card is the only thing wrong
    // with it.
    const SimResult result = Simulate(Format("V1 a 0 1\n R1 o 0 1\n %s\n .op", card));
    EXPECT_FALSE(result.ok) << card;
    EXPECT_THAT(result.errorText, HasSubstr(message)) << card;
  }
}

// The command-line word -Lenient lets a plain card use a controller; a name that is no type still ends the run.
TEST(SpecialFunctionDevices, TheLenientSwitchOpensTheControllersToPlainCards) {
  // The same timer type is refused without this setting, unless it comes from an enciphered
  // library.
  const SimSetup lenient = {.settings = {.acceptUnknownSpecialFunctions = true}};
  const SimResult timer = Simulate(
      "Vg go 0 PWL(0 0 2u 0 2.001u 1)\n A1 go 0 0 0 0 0 q 0 timer minon=1u minoff=1u\n R1 q 0 1meg\n"
      " .tran 0 10u 0 10n\n",
      lenient);
  ASSERT_TRUE(timer.ok) << timer.errorText;
  EXPECT_NEAR(timer.At("V(q)", 1e-6), 0, 1e-6);
  EXPECT_NEAR(timer.At("V(q)", 5e-6), 1, 1e-6);
  EXPECT_THAT(Simulate("V1 a 0 1\n A1 a 0 0 0 0 0 o 0 nosuch\n R1 o 0 1\n .op", lenient).errorText,
              HasSubstr("Unknown special function name: \"nosuch\""));
}

TEST(SpecialFunctionDevices, ResultsDoNotDependOnTheThreads) {
  std::string cards = "Vc c 0 PULSE(0 1 0 1n 1n 0.5u 1u)\n";
  for (int i = 0; i < 400; ++i) {
    // Counters and buffers alternate, with delays from 0 to 6 ns, so that neighbouring devices
    // have different work to do.
    cards += Format("A%d c 0 0 0 0 0 q%d 0 %s td=%dn\n R%d q%d 0 1k\n", i, i, i % 2 ? "buf" : "counter cycles=3", i % 7,
                    i, i);
  }
  cards += ".tran 0 5u 0 10n\n";
  const SimResult alone = Simulate(cards, {.settings = {.maxThreads = 1}});
  const SimResult shared = Simulate(cards, {.settings = {.maxThreads = 4}});
  for (const char* name : {"V(q0)", "V(q1)", "V(q399)"}) {
    // The samples must be equal bit for bit and equal in number. Sums formed in an order that
    // depends on the threads would differ in their last digits, and that could soon change the
    // steps as well.
    EXPECT_EQ(alone.Trace(name).y, shared.Trace(name).y) << name;
  }
}

}  // namespace
}  // namespace orvane
