/*
 * Simulates small netlists around controlled sources and compares the results with values worked
 * out by hand or in closed form. The first tests cover gains, tables and refused cards; the rest
 * cover transfer functions given as a Laplace expression or a frequency table. These are checked
 * in both the AC and the transient analysis, since a transient has to turn the transfer function
 * into a response over time. Loads are 1 Ω, so an output's voltage and current have the same
 * number.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using std::numbers::pi;
using testing::HasSubstr;

TEST(ControlledSources, FollowTheirLaws) {
  const struct {
    const char* source;
    // The voltage of V1. Through Ra it also sets V1's current, which is the negative of this
    // number: F1 with gain 3 at 2 V gives 3·(-2) = -6.
    double control;
    double value;
    // The slope at the operating point, not value over control. With vto=1 at 3 V the value is
    // 1m·(3-1)² = 4e-3 and the slope 2·1m·(3-1) = 4e-3; past the table's end the value holds and
    // the slope is 0.
    double gain;
  } cases[] = {
      {"E1 y 0 a 0 4", 2, 8, 4},
      {"E1 y 0 a 0 table=(0,0 1,5)", 0.5, 2.5, 5},
      {"E1 y 0 a 0 table=(0,0 1,5)", 2, 5, 0},
      {"G1 0 y a 0 3", 2, 6, 3},
      {"G1 0 y a 0 1m vto=1 dir=1", 3, 4e-3, 4e-3},
      {"G1 0 y a 0 1m vto=1 dir=1", 0.5, 0, 0},
      {"G1 0 y a 0 1 vto=1 dir=-1", -1, -4, 4},
      {"F1 0 y V1 3", 2, -6, -3},
      {"H1 y 0 H2 2\n H2 z 0 V1 3\n Rz z 0 1", 2, 12, 6},
      {"H1 y 0 L1 2\n L1 a 0 1p rser=1", 2, 4, 2},
  };
  for (const auto& [source, control, value, gain] : cases) {
    const std::string cards = Format("V1 a 0 %g ac 1\n Ra a 0 1\n Ry y 0 1\n %s\n", control, source);
    const std::string current = Format("I(%c1)", source[0]);
    // The current of a voltage source counts as positive into its first node, so E and H sources
    // that feed Ry read negative.
    const double sign = source[0] == 'E' || source[0] == 'H' ? -1 : 1;
    const SimResult op = Simulate(cards + ".op");
    EXPECT_NEAR(op.Op("V(y)"), value, 1e-9) << source;
    EXPECT_NEAR(op.Op(current), sign * value, 1e-9) << source;
    const SimResult ac = Simulate(cards + ".ac list 1");
    EXPECT_NEAR(ac.Ac("V(y)").real(), gain, 1e-9) << source;
    EXPECT_NEAR(ac.Ac(current).real(), sign * gain, 1e-9) << source;
  }
}

TEST(ControlledSources, RefuseBadCards) {
  const std::pair<const char*, const char*> cases[] = {
      {"E1 y 0 a 0", "E1: Missing gain value"},
      {"G1 y 0 a 0 table=1 2", "at least two pairs"},
      {"F1 y 0 R1 1", "F1: Unknown controlling source R1"},
      {"E1 y 0 a 0 laplace=s>1", "Boolean operations are not supported"},
      {"E1 y 0 a 0 laplace=s*s", "E1: The Laplacian rises faster than s"},
      {"E1 y 0 a 0 laplace=1/(1-1m*s)", "E1: The impulse response of the Laplacian can't be represented"},
  };
  for (const auto& [card, message] : cases) {
    EXPECT_THAT(Simulate(Format("R1 a 0 1\n %s\n .tran 1", card)).errorText, HasSubstr(message));
  }
}

TEST(Laplace, StepResponsesEqualTheirClosedForms) {
  const struct {
    const char* transfer;
    std::function<double(double)> step;  // Of the time in ms.
  } cases[] = {
      {"1/(1+1m*s)", [](double t) { return 1 - std::exp(-t); }},
      {"1m*s/(1+1m*s)", [](double t) { return std::exp(-t); }},
      {"1/(1+1n*s)", [](double) { return 1.; }},
      {".5/(1+10n*s)+.5/(1+3m*s)", [](double t) { return 1 - std::exp(-t / 3) / 2; }},
      {"100/s", [](double t) { return t / 10; }},
      {"1/(1+(s/5k)^2)", [](double t) { return 1 - std::cos(5 * t); }},
      {"exp(-2m*s)/(1+1m*s)", [](double t) { return t < 2 ? 0 : 1 - std::exp(2 - t); }},
      {"(1-exp(-2m*s))/(2m*s)", [](double t) { return std::min(t / 2, 1.); }},
      {"exp(-sqrt(1m*s))", [](double t) { return std::erfc(.5 / std::sqrt(t)); }},
  };
  for (const auto& [transfer, step] : cases) {
    // The input rests at 0 for 1 ms, so each response starts from a settled state; the times below
    // count from the step.
    const SimResult result = Simulate(Format("V1 a 0 PULSE(0 1 1m 1n)\n E1 y 0 a 0 laplace=%s\n .tran 10m", transfer));
    for (const double t : {0.3, 1., 2.5, 8.7}) EXPECT_NEAR(result.At("V(y)", (t + 1) / 1e3), step(t), 2e-3) << transfer;
  }
}

TEST(Laplace, StaysOnItsOperatingPointAndMatchesAcInEverySource) {
  // In the last entry the semicolon starts a comment that hides the laplace= appended to the other
  // sources.
  for (const char* source : {"E1 y 0 a 0", "G1 0 y a 0", "B1 y 0 V=V(a)", "G1 0 y LAPLACE {V(a)} = {1/(1+s)} ;"}) {
    // The frequency is 1/(2π) Hz, so ω = 1 and the gain 1/(1+j) = 0.5-0.5j. The sine starts at 5
    // s: at 4 s the output must still be at its bias, and by 45 s the start-up has died away.
    const std::string cards = Format("V1 a 0 SINE(1 1 %.9g 5) ac 1\n R1 y 0 1\n %s laplace=1/(1+s)\n", .5 / pi, source);
    EXPECT_NEAR(std::abs(Simulate(cards + ".ac list .15915494").Ac("V(y)") - std::complex(.5, -.5)), 0, 1e-6) << source;
    const SimResult result = Simulate(cards + ".tran 50");
    EXPECT_NEAR(result.At("V(y)", 4), 1, 1e-9) << source;
    EXPECT_NEAR(result.At("V(y)", 45), 1 + std::sqrt(.5) * std::sin(40 - pi / 4), 1e-3) << source;
    EXPECT_NEAR(std::abs(result.At(Format("I(%c1)", source[0]), 45)), result.At("V(y)", 45), 1e-9) << source;
  }
}

TEST(Laplace, WorksInsideAFeedbackLoopAndAsADerivative) {
  const SimResult follower =
      Simulate("V1 a 0 PULSE(1 2 0 1n)\n E1 y 0 a y laplace=1meg/(1+s)/(1+1n*s)\n .tran 0 5u 0 5n");
  // The loop gain of 1e6 shortens the time constant of 1 s to about 1 µs.
  EXPECT_NEAR(follower.At("V(y)", 1e-6), 2 - std::exp(-1), 2e-3);
  // At 0.5 s the ramp of 3 V/s stands at 1.5 V, so 2·1.5 + 5·3 = 18.
  EXPECT_NEAR(Simulate("V1 a 0 PWL(0 0 1 3)\n E1 y 0 a 0 laplace=2+5*s\n .tran 1").At("V(y)", .5), 18, 1e-3);
}

TEST(Laplace, APoleAtZeroHasNoDcGain) {
  const SimResult result = Simulate("V1 a 0 1\n E1 y 0 a 0 laplace=1/s\n .op");
  EXPECT_EQ(result.Op("V(y)"), 0);
  EXPECT_THAT(result.log, HasSubstr("E1: Trouble evaluating Laplacian at DC."));
}

TEST(FrequencyTable, InterpolatesInAcAndConvolvesInATransient) {
  // The table is in dB and degrees and out of order. Halfway between 100 Hz and 1 kHz on a
  // logarithmic scale the gain is 10 dB, or √10; outside the table the end values hold.
  const SimResult ac = Simulate("V1 a 0 ac 1\n E1 y 0 FREQ {V(a)} = (1k,20,90) (100,0,0)\n .ac list 1 316.227766 1meg");
  EXPECT_NEAR(std::abs(ac.Ac("V(y)", 0) - 1.), 0, 1e-9);
  EXPECT_NEAR(std::abs(ac.Ac("V(y)", 1)), std::sqrt(10), 1e-6);
  EXPECT_NEAR(ac.Ac("V(y)", 2).imag(), 10, 1e-9);
  EXPECT_THAT(ac.log, HasSubstr("sorting..."));

  // The source comes last because the loop appends the table to its line; r_i marks the entries as
  // real and imaginary parts.
  std::string lowPass = "V1 a 0 PULSE(0 1 1m 1n)\n .tran 5m\n B1 y 0 V=V(a) r_i freq=";
  for (double frequency = 0.1; frequency < 1e6; frequency *= 1.1) {
    const std::complex<double> gain = 1. / std::complex(1., 2e-3 * pi * frequency);
    AppendFormat(lowPass, " %g %g %g", frequency, gain.real(), gain.imag());
  }
  const SimResult transient = Simulate(lowPass);
  EXPECT_NEAR(transient.At("V(y)", 2e-3), 1 - std::exp(-1), 3e-3);
  EXPECT_FALSE(transient.logHasNotice) << transient.log;
}

}  // namespace
}  // namespace orvane
