/*
 * Runs short netlists with independent voltage and current sources through Simulate and compares
 * the results with values worked out by hand. Each test joins source cards, their loads and an
 * analysis line into one text, then reads operating points, waveforms, AC values or the error text
 * from the result. No state passes between tests, and only the sound file test feeds the output of
 * one run into another.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using std::numbers::pi;
using testing::Contains;
using testing::DoubleNear;
using testing::HasSubstr;

TEST(Sources, OperatingPoints) {
  struct Case {
    const char* cards;
    const char* name;
    double value;
  };
  // Worked values: two 3 V sources behind 2 Ω each act as 3 V behind 1 Ω, so 3/(1+2) = 1 A flows,
  // negative because it leaves the plus terminal. The least series resistances of 1 Ω (grounded)
  // and 3 Ω (floating) leave 6 V across 1+3+2 Ω, hence 1 A and 2 V at b. Beyond its last point a
  // table holds its end value, so 7 V still draws 3 mA. In the last case (5-v)/10 = v-1 gives v =
  // 15/11.
  const Case cases[] = {
      {"V1 a 0 3 rser=2 m=2\n R1 a 0 2", "I(V1)", -1},
      {"V1 a 0 3 m=0\n I1 0 a 1\n R1 a 0 2", "V(a)", 2},
      {"V1 a 0 2 PULSE(1 5)\n R1 a 0 1", "V(a)", 2},
      {"V1 a 0 SINE(1 2 1k 0 0 90)\n R1 a 0 1", "V(a)", 3},
      {"V1 a 0 4\n V2 b a 2\n R1 b 0 2\n .options thevlim=1 floatthevlim=3", "V(b)", 2},
      {"I1 0 a 1m\n I2 a 0 r=2k", "V(a)", 2},
      {"V1 a 0 0.5\n I1 a 0 1 load", "I(I1)", 0.5},
      {"V1 a 0 -0.5\n I1 a 0 1 load", "I(I1)", 0},
      {"V1 a 0 -2\n I1 a 0 -1 load", "I(I1)", -1},
      {"V1 a 0 0.5\n I1 a 0 1\n .options flagloads", "I(I1)", 0.5},
      {"V1 a 0 0.5\n I1 a 0 table=(0,0 1,1m 2,1m)", "I(I1)", 0.5e-3},
      {"V1 a 0 7\n I1 a 0 table=(0,0 1,1m 2,3m)", "I(I1)", 3e-3},
      // Plain Newton steps would jump between the two flat ends.
      {"V1 b 0 5\n R1 b a 10\n I1 a 0 table=(1,0 2,1)\n .options gminsteps=0 srcsteps=0 ptrantau=0", "V(a)", 15.0 / 11},
  };
  for (const Case& test : cases) {
    EXPECT_NEAR(Simulate(test.cards + std::string("\n.op")).Op(test.name), test.value, 1e-9) << test.cards;
  }
}

TEST(Sources, UnsoundCardsEndTheRun) {
  const std::pair<const char*, const char*> cases[] = {
      {"V1 a 0 PWL(1 0 0.5 1)", "out of chronological order in source V1\n    1 is not before 0.5"},
      {"V1 a 0 wavefile=none.wav", "V1: Could not open wavefile: none.wav"},
      {"V1 a 0 PULSE(1)", ""},
      {"I1 a 0 SINE(1)", ""},
      {"I1 a 0", "Missing current value for \"I1\""},
      {"I1 a b 1", "Dangling current source: I1"},
      {"I1 a 0 1m r=1k", "Current specified with a resistance for load current I1"},
      {"I1 a 0 table=(0,0 0,1)", "Load I(v) pairs out of voltage order in source I1"},
      {"I1 a 0 table=(0,0 1)", "Missing value for final voltage in I(v) table of I1"},
      {"I1 a 0 step(3 3 3)", "I1: There must be at least two unique step currents"},
  };
  for (const auto& [card, message] : cases) {
    // The added resistor ties node a to ground, so in the dangling case it is node b alone that
    // leads nowhere.
    const SimResult result = Simulate(card + std::string("\n R1 a 0 1\n .op"));
    EXPECT_FALSE(result.ok) << card;
    EXPECT_THAT(result.errorText, HasSubstr(message));
  }
}

TEST(Sources, TransientLandsOnEveryCornerOfExactlyTwoPulses) {
  // The four cards describe the same two trapezoids: one starts at 1 ms, the other a period of 4
  // ms later. In the PWL form a leading + counts from the previous point, so +1u after 1m is 1.001
  // ms. The current source makes the same voltage in its 1 Ω load.
  for (const char* source :
       {"V1 a 0 PULSE(0 1 1m 1u 1u 1m 4m 2)", "I1 0 a PULSE(0 1 1m 1u 1u 1m 4m 2)",
        "V1 a 0 PULSE(0 1 1m 1u 1u 1m 4m 2) nobrkpnts", "V1 a 0 PWL(1m 0 +1u 1 +1m 1 +1u 0 5m 0 +1u 1 +1m 1 +1u 0)"}) {
    SCOPED_TRACE(source);
    const Waveform trace = Simulate(source + std::string("\n R1 a 0 1\n .tran 20m")).Trace("V(a)");
    for (const double corner : {1e-3, 1.001e-3, 2.001e-3, 2.002e-3, 5e-3, 5.001e-3, 6.001e-3, 6.002e-3}) {
      // The tolerance is far below any time step, so a step has to end on the corner itself and
      // not merely close to it.
      EXPECT_THAT(trace.x, Contains(DoubleNear(corner, 1e-14)));
    }
    // The run goes on to 20 ms, and a third pulse would start at 9 ms; the cycle count must
    // suppress it.
    EXPECT_EQ(trace.Rises(0.5).size(), 2u);
    // Each pulse has an area of 1 ms at the top plus two half ramps of 0.5 µs, which is 1.001 ms,
    // or 2.002 ms for both.
    EXPECT_NEAR(trace.Integral(0, 20e-3), 2.002e-3, 1e-6);
  }
}

TEST(Sources, AFastSineShortensTheSteps) {
  const Waveform trace = Simulate("V1 a 0 SINE(0 1 2meg)\n R1 a 0 1\n .tran 1m").Trace("V(a)");
  // 2 MHz for 1 ms makes 2000 periods. The card gives no largest step, so steps chosen without
  // regard to the sine could skip whole periods.
  EXPECT_NEAR(static_cast<double>(trace.Rises(0.5).size()), 2000, 1);
  EXPECT_NEAR(trace.Max(0.9e-3, 0.901e-3), 1, 0.01);
}

TEST(Sources, StartupRampsDcValuesOutsideSubcircuits) {
  const SimResult result = Simulate(R"(
      V1 a 0 4
      I1 0 b 2
      Rb b 0 1
      X1 c supply
      .subckt supply out
      V1 out 0 3
      .ends
      .tran 100u startup)");
  // The ramp takes 20 µs: at 5 µs a quarter of 4 V is reached, and at 10 µs half of 2 A.
  EXPECT_NEAR(result.At("V(a)", 5e-6), 1, 1e-6);
  EXPECT_NEAR(result.At("V(b)", 10e-6), 1, 1e-6);
  EXPECT_NEAR(result.At("V(a)", 20e-6), 4, 1e-6);
  // The source inside the subcircuit has its full value from the first point on.
  EXPECT_NEAR(result.At("V(c)", 0), 3, 1e-9);
}

TEST(Sources, CparLiesAcrossTheTerminals) {
  // F1 reads the current of V1 as its control. The expected numbers are the same for both entries,
  // so reading that current must not change the source.
  for (const std::string branchUser : {"", "F1 0 x V1 1\n Rx x 0 1\n"}) {
    const std::string cards = branchUser + "V1 a 0 PULSE(0 1 0 1n) ac 2 90 rser=2k cpar=0.5u m=2\n R1 a 0 1k\n";
    const SimResult transient = Simulate(cards + ".tran 2m");
    // With m=2 the source has 1 kΩ and 1 µF. R1 halves the 1 V and makes the resistance seen by
    // the capacitor 500 Ω, so the time constant is 0.5 ms and one of them has passed here.
    EXPECT_NEAR(transient.At("V(a)", 0.5e-3), (1 - std::exp(-1)) / 2, 1e-4);
    // The current of the capacitor stays inside the source: what V1 reports is the current at its
    // terminals, which is that of R1.
    EXPECT_NEAR(transient.At("I(V1)", 0.5e-3), -transient.At("I(R1)", 0.5e-3), 1e-9);

    const SimResult ac = Simulate(cards + ".ac list 1k");
    // The phasor 2 at 90° is 2j; the divider makes it j, and the pole lies at the same 0.5 ms as
    // in the transient.
    const std::complex expected = std::complex(0.0, 1.0) / std::complex(1.0, 2 * pi * 1e3 * 0.5e-3);
    EXPECT_LT(std::abs(ac.Ac("V(a)") - expected), 1e-9);
    EXPECT_LT(std::abs(ac.Ac("I(V1)") + expected / 1e3), 1e-12);
  }
}

TEST(Sources, LoadsShowTheirConductanceInAc) {
  // Three ways to write 0.25 S at 0.5 V. The load keyword gets there because below 1 V its current
  // falls in proportion to the voltage.
  for (const char* load : {"r=4", "0.25 load", "table=(0,0 4,1)"}) {
    const SimResult result = Simulate("V1 a 0 0.5 ac 1\n I1 a 0 " + std::string(load) + "\n .ac list 1k");
    EXPECT_NEAR(result.Ac("I(V1)").real(), -0.25, 1e-9) << load;
    EXPECT_NEAR(result.Ac("I(I1)").real(), 0.25, 1e-9) << load;
  }
}

TEST(Sources, RserIsNoisy) {
  // The thermal noise of 1 kΩ at 27 °C is sqrt(4kTR) = 4.07 nV/√Hz. At 1 to 2 Hz the 1 fF
  // capacitor is far too small to shunt any of it.
  EXPECT_NEAR(Simulate("V1 a 0 0 rser=1k\n C1 a 0 1f\n .noise V(a) V1 lin 2 1 2").Op("V(onoise)"), 4.0714e-9, 1e-13);
}

TEST(Sources, PlayBackASoundFileThatARunHasWritten) {
  const SimResult recording = Simulate("V1 out 0 0.5\n .wave o.wav 16 44100 out\n .tran 1m");
  const SimSetup setup{.files = {{"o.wav", recording.folder->Read("o.wav")}}};
  // The tolerance is much finer than one step of a 16-bit sample, so 0.5 has to survive the
  // writing and the reading without a rounding error.
  EXPECT_NEAR(Simulate("V1 a 0 wavefile=o.wav\n .tran 1m", setup).At("V(a)", 0.5e-3), 0.5, 1e-9);
}

}  // namespace
}  // namespace orvane
