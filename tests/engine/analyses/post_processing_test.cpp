/*
 * Runs complete netlists through Simulate and checks the figures worked out from a finished
 * analysis: .meas results, .four distortion and power factor, and the errors that stop a run.
 * Figures come back as log text, picked out by NumbersAfter, or as a table of steps and columns
 * built by ParseSteppedMeasLog. Expected values are closed-form results of small circuits, so a
 * failure points at the measuring, not at a stored reference. Point counts of the raw file are
 * checked beside the figures, since thinning the file must not change them.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <complex>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "waveform/meas/stepped_meas.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

// Returns the number behind each occurrence of the label, in log order, and an empty vector when
// there is none. Callers therefore check the size, compare with a whole vector, or use at(0),
// which throws on an empty one.
std::vector<double> NumbersAfter(std::string_view label, std::string_view log) {
  std::vector<double> numbers;
  // The search resumes one character after the last match, so it always advances and ends.
  for (size_t at = log.find(label); at != kNotFound; at = log.find(label, at + 1)) {
    numbers.push_back(ParseDecimal(log.substr(at + label.size())));
  }
  return numbers;
}

// The capacitor charges from 0 towards 1 V, so half is tau*ln 2, about 0.693 ms at 1k. The ratio
// is then 2*ln 2 plus a temperature of 27, about 28.39 at every step, but only if tau is taken
// anew for each r. The ratio also refers to half, which is stated after it.
TEST(PostProcessing, EachStepIsMeasuredWithItsOwnParameters) {
  const SimResult result = Simulate(R"(
      V1 in 0 1
      R1 in out {r}
      C1 out 0 1u ic=0
      .param tau=r*1u
      .func twice(X) {2*X}
      .step param r list 1k 2k 3k
      .tran 10m uic
      .meas ratio PARAM twice(half/{tau})+temp
      .meas half WHEN V(out)=.5)");
  std::string error;
  const auto table = ParseSteppedMeasLog(result.log, error);
  ASSERT_TRUE(table) << error << result.log;
  EXPECT_EQ(table->steps, (std::vector<double>{1e3, 2e3, 3e3}));
  for (size_t step = 0; step < 3; ++step) {
    // Columns follow the order of the .meas statements, so the ratio comes first although it
    // depends on half.
    EXPECT_NEAR(table->columns[0].values[step].real(), 27 + 2 * std::log(2), 5e-3);
    // The resistance is (step + 1) kilohms, so the division brings each step back to the 0.693 ms
    // of the first.
    EXPECT_NEAR(table->columns[1].values[step].real() / (step + 1), 1e-3 * std::log(2), 3e-6);
  }
}

TEST(PostProcessing, AStepOfOnePointIsMeasuredAtItsPoint) {
  struct Case {
    const char* analysis;
    const char* statement;
    double (*value)(double x);
  };
  // Both resistors are 1k, so V(b) is x/2 at DC: .op doubles it back to x, and .tf multiplies the
  // gain of 1/2 by x. In .ac the capacitor sees 500 ohms, which gives x/2 divided by |1 + 0.314i|,
  // about 0.477 for x = 1.
  const Case cases[] = {
      {".op", ".meas op vb PARAM V(b)*2", [](double x) { return x; }},
      {".tf V(b) V1", ".meas tf g PARAM Transfer_function*x", [](double x) { return x / 2; }},
      // The stored abscissa is the stepped quantity: the value is that of the one frequency.
      {".ac list 100", ".meas ac m FIND mag(V(b)) AT=100",
       [](double x) { return x / 2 / std::abs(std::complex(1.0, 2 * std::numbers::pi * 100 * 1e-3 / 2)); }},
  };
  for (const Case& c : cases) {
    // Format fills only the %s places; the braces around x reach the simulator, which replaces
    // them at each step.
    const SimResult result =
        Simulate(Format("V1 a 0 {x} AC {x}\n R1 a b 1k\n R2 b 0 1k\n C1 b 0 1u\n"
                        ".step param x list 1 2 4\n %s\n %s",
                        c.analysis, c.statement));
    std::string error;
    const auto table = ParseSteppedMeasLog(result.log, error);
    ASSERT_TRUE(table) << error << result.log;
    // Must hold before the loop, which indexes the steps up to 2.
    ASSERT_EQ(table->steps, (std::vector<double>{1, 2, 4})) << c.analysis;
    for (size_t step = 0; step < 3; ++step) {
      const double expected = c.value(table->steps[step]);
      const std::complex<double> got = table->columns[0].values[step];
      EXPECT_NEAR(std::abs(got), expected, 1e-4 * expected) << c.analysis << " step " << step;
    }
  }
}

// At the default compression the measurements see what the solver computed, and the file is thinned all the same.
TEST(PostProcessing, MeasuresTheSolutionThatCompressionThins) {
  const std::string compressed = ".options plotwinsize=300 numdgt=6\n";
  // The peak falls on a corner of the PWL source, so exactly 1 is expected. Comparing whole
  // vectors also requires that each label occurs just once.
  const SimResult triangle = Simulate(compressed +
                                      "V1 p 0 PWL(0 0 1m 1 2m 0)\n R1 p 0 1k\n .tran 2m\n"
                                      ".meas tran top MAX V(p)\n .meas tran corner FIND V(p) AT=1m");
  EXPECT_EQ(NumbersAfter("top: MAX(v(p))=", triangle.log), std::vector<double>{1});
  EXPECT_EQ(NumbersAfter("corner: v(p)=", triangle.log), std::vector<double>{1});
  EXPECT_LT(triangle.Raw().PointCount(), 20u);

  // A pure sine has no harmonics. Straight lines between the few points kept would add some, so a
  // distortion this low needs the unthinned solution.
  const SimResult sine = Simulate(compressed + "V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 0 5m\n .four 1k V(a)");
  const std::vector<double> distortion = NumbersAfter("Total Harmonic Distortion: ", sine.log);
  ASSERT_EQ(distortion.size(), 1u) << sine.log;
  EXPECT_LT(distortion[0], 0.001);  // in percent
  EXPECT_LT(sine.Raw().PointCount(), sine.Figure("points") / 4);

  // The level is 1 - 1/e, which the output reaches one RC, 1 ms, after the step.
  const SimResult rc = Simulate(compressed +
                                "V1 in 0 PULSE(0 1 0 1n)\n R1 in out 1k\n C1 out 0 1u\n .tran 10m\n"
                                ".meas tran tau WHEN V(out)=0.6321205588");
  const std::vector<double> tau = NumbersAfter("AT ", rc.log);
  ASSERT_EQ(tau.size(), 1u) << rc.log;
  EXPECT_NEAR(tau[0], 1e-3 + 1e-9, 1e-7);
  EXPECT_LT(rc.Raw().PointCount(), rc.Figure("points") / 10);
}

// Power factor is R/|Z|: 1/sqrt(1 + 1) = 0.707 at 1 kHz and 1/sqrt(1 + 4) = 0.447 at 2 kHz. L/R is
// about 0.16 ms, so the start-up current has died away when recording begins at 2.3 ms.
TEST(PostProcessing, FourierFollowsTheStepsAndKnowsTheSource) {
  // The reactance equals the resistance at 1 kHz, and is twice that at 2 kHz.
  const SimResult result = Simulate(R"(
      V1 in 0 SINE(0 1 {f} 0 0 30)
      R1 in x 1k
      L1 x 0 {1/2/pi}
      .step param f list 1k 2k
      .tran 0 5m 2.3m 2u
      .options fastaccess
      .four {f} I(V1))");
  const std::vector<double> powerFactors = NumbersAfter("PF=", result.log);
  ASSERT_EQ(powerFactors.size(), 2u) << result.log;
  EXPECT_NEAR(powerFactors[0], 1 / std::sqrt(2), 1e-3);
  EXPECT_NEAR(powerFactors[1], 1 / std::sqrt(5), 1e-3);
  // Shows that the option took effect, so the power factors above were obtained with it on.
  EXPECT_TRUE(result.Raw().Flags().fastAccess);
}

TEST(PostProcessing, OnlyANegativeHarmonicCountIsFatal) {
  const std::string circuit = "V1 a 0 1\nR1 a 0 1\n.tran 1m\n";
  // The names t1 and T1 differ only in case and so collide. That and the unknown node zz leave the
  // run successful, with a notice in the log.
  const SimResult twice = Simulate(circuit + ".meas t1 PARAM 1\n.meas T1 PARAM 2\n.four 1k V(zz)");
  EXPECT_TRUE(twice.ok && twice.logHasNotice);
  EXPECT_TRUE(ContainsNoCase(twice.log, "Multiply defined .measure result"));
  EXPECT_TRUE(Simulate(circuit + ".four 1k -3 V(a)").errorText.starts_with("Bad number given"));
}

TEST(PostProcessing, NoRunSucceedsWithAFigureThatIsNoNumber) {
  struct Case {
    const char* cards;
    const char* error;
  };
  // The first case shows the limit: single precision ends near 3.4e38, which exp(time*1e6) passes
  // at about 88.7 us, hence a reported time that starts with 8.9. In the PWL cases 1/V(a) has its
  // pole at the corner at 0.5 ms. The second case is used again by its index below, so it must
  // keep its place.
  const Case cases[] = {
      // A solution that grows without bound fails once the file would hold it as infinite.
      {"B1 out 0 V=exp(time*1e6)\n R1 out 0 1k\n .options numdgt=6\n .tran 1m",
       "^V\\(out\\) is [0-9.e+]+ at time = 8.9[0-9e-]+, more than the raw file can hold\\.$"},
      // A measurement of an infinite figure is listed, and then fails the run.
      {"V1 a 0 1\n R1 a 0 1\n .tran 1m\n .meas tran m PARAM 1/0", "^The measurement m is infinite at time = 0.001\\.$"},
      {"V1 a 0 PWL(0 1 0.5m 0 1m 1)\n R1 a 0 1\n .tran 1m\n .meas tran top MAX 1/V(a) FROM 0.4m TO 0.6m",
       "^The measurement top is infinite from time = 0.0004 to 0.0006: its quantity is infinite at time = 0.0005\\.$"},
      // The largest value stands for an infinite one: whatever a sum or the other extreme makes of it, a quantity
      // that reaches it anywhere gives no figure.
      {"V1 a 0 SIN(0 1 1k)\n R1 a 0 1\n .tran 2m\n .meas tran m AVG V(a)/0",
       "^The measurement m is infinite from time = 0 to 0.002: its quantity is infinite at time = [0-9.e-]+\\.$"},
      {"V1 a 0 SIN(0 1 1k)\n R1 a 0 1\n .tran 2m\n .meas tran m INTEG V(a)*1e300*1e300",
       "^The measurement m is infinite"},
      {"V1 a 0 PWL(0 1 0.5m 0 1m 1)\n R1 a 0 1\n .tran 1m\n .meas tran low MIN 1/V(a)",
       "^The measurement low is infinite"},
      {"V1 a 0 PWL(0 1 0.5m 0 1m 1)\n R1 a 0 1\n .tran 1m\n .meas tran m RMS 1/V(a) FROM 0.2m TO 0.8m",
       "^The measurement m is infinite"},
      // A crossing of such a quantity has no place either: its sign changes without passing the level.
      {"V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 2m\n .meas tran x WHEN V(a)/0=1",
       "^The measurement x is infinite at time = [0-9.e-]+: its quantity is infinite at time = [0-9.e-]+\\.$"},
      {"V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 2m\n .meas tran x FIND V(a) WHEN V(a)/0=1",
       "^The measurement x is infinite"},
      {"V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 2m\n .meas tran x TRIG V(a)/0 VAL=1 RISE=1 TARG V(a) VAL=0.8 RISE=1",
       "^The measurement x is infinite from time = "},
      {"V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 2m\n .meas tran x TRIG V(a) VAL=0.8 TARG V(a)*1e300*1e300 VAL=1 FALL=1",
       "^The measurement x is infinite from time = "},
      {"V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 2m\n .meas tran x DERIV V(a) WHEN V(a)*1e300*1e300=1",
       "^The measurement x is infinite"},
      {"V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 2m\n .meas tran x AVG V(a) TRIG AT=0.1m TARG V(a)/0 VAL=1 RISE=2",
       "^The measurement x is infinite"},
      {"V1 a 0 1\n R1 a 0 1k\n .dc V1 -1 1 0.1\n .meas dc x WHEN V(a)/0=1",
       "^The measurement x is infinite at v1 = [0-9.e-]+: its quantity is infinite at v1 = "},
      {"V1 a 0 SINE(0 {s} 1k)\n R1 a 0 1k\n .step param s list 1 2\n .tran 2m\n .meas tran x WHEN V(a)/0=1",
       "^The measurement x is infinite at time = [0-9.e-]+: its quantity is infinite at time = [0-9.e-]+ in step "
       "1\\.$"},
      {"V1 a 0 PWL(0 -1 1m 1)\n R1 a 0 1k\n .tran 1m\n .meas tran x WHEN sqrt(V(a))=0.5",
       "^The measurement x is not a number at time = [0-9.e-]+: its quantity is not a number at time = "},
      {"V1 in 0 AC 1\n R1 in out 1k\n C1 out 0 1u\n .ac dec 10 1 100k\n .meas ac x FIND V(out) WHEN "
       "V(out)*1e300*1e300=1",
       "^The measurement x is (infinite|not a number) at frequency = "},
  };
  for (const Case& c : cases) {
    const SimResult result = Simulate(c.cards);
    EXPECT_FALSE(result.ok) << c.cards;
    // ContainsRegex accepts a match anywhere, so a pattern is held to the start or end of the text
    // only by its own ^ or $.
    EXPECT_THAT(result.errorText, testing::ContainsRegex(c.error)) << c.cards;
  }
  // The log still lists the failed measurement, with 1e+308 standing for infinity.
  EXPECT_TRUE(ContainsNoCase(Simulate(cases[1].cards).log, "m: 1/0=1e+308"));
}

TEST(PostProcessing, HugeFiguresThatAreFiniteAreMeasured) {
  // The squares of values near 1e200 would be near 1e400, beyond the 1.8e308 a double can hold, so
  // a plain sum of squares would overflow although the RMS itself is finite.
  const SimResult result = Simulate(
      "V1 a 0 SINE(0 1 1k)\n R1 a 0 1k\n .tran 2m\n"
      ".meas tran r RMS V(a)*1e200\n .meas tran one RMS V(a)\n .meas tran i INTEG V(a)*1e300 FROM 0.25m TO 0.5m");
  ASSERT_TRUE(result.ok) << result.errorText << result.log;
  const double rms = NumbersAfter("r: RMS(v(a)*1e200)=", result.log).at(0);
  EXPECT_NEAR(rms / 1e200, 1 / std::sqrt(2), 1e-3);
  // Scaling the quantity may change the RMS by no more than rounding.
  EXPECT_DOUBLE_EQ(rms / 1e200, NumbersAfter("one: RMS(v(a))=", result.log).at(0));
  // From the peak at 0.25 ms to the zero at 0.5 ms a 1 kHz sine integrates to 1/(2*pi*1000), about
  // 1.59e-4.
  EXPECT_NEAR(NumbersAfter("i: INTEG(v(a)*1e300)=", result.log).at(0) / 1e300, 1 / (2 * std::numbers::pi * 1e3), 1e-6);
}

}  // namespace
}  // namespace orvane
