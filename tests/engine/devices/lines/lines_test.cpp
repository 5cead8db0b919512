/*
 * Drives ideal, lossy, leaky, diffusive and coupled transmission lines with steps, sines and dc,
 * and compares the ends with line theory, with an uncompacted LTRA run or with a ladder of lumped
 * elements. Most decks come from Drive, which puts a 50 Ω source at node a and a load at node b,
 * and DrivePair adds a second, undriven conductor between c and d. Several tests pick entries of
 * kLosslessLines and kLossyLines by position, so a change of order there changes what they check.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// Each lies between the nodes a and b, has 50 Ω and takes 10 ns.
constexpr std::array kLosslessLines = {
    "T1 a 0 b 0 z0=50 td=10n",
    "T1 a 0 b 0 zo=50 f=50meg nl=.5",
    "O1 a 0 b 0 m\n .model m ltra l=250n c=100p len=2",
    "O1 a 0 b 0 m\n .model m ltra l=250n c=100p len=2 mixedinterp nosteplimit",
    "Y1 a 0 b 0 m length=2\n .model m txl l=250n c=100p",
    "P1 a 0 b 0 m\n .model m cpl r=0 l=250n c=100p length=2",
};

// 50 Ω, 5 ns and 10 Ω of loss.
constexpr std::array kLossyLines = {
    "O1 a 0 b 0 m\n .model m ltra r=10 l=250n c=100p len=1",
    "O1 a 0 b 0 m\n .model m ltra r=10 l=250n c=100p len=1\n .options trytocompact=0",
    "Y1 a 0 b 0 m\n .model m txl r=10 l=250n c=100p length=1",
    "P1 a 0 b 0 m\n .model m cpl r=10 l=250n c=100p length=1",
};

// The pulse lasts a whole second, far longer than the runs here, so it acts as a single step with
// a 10 ps edge.
constexpr const char* kStep = "PULSE(0 1 0 10p 10p 1 2)";

// The source resistance of 50 Ω matches lines of that impedance: a unit step launches 0.5 V, and
// waves that return to a are absorbed. The line's text may hold several cards, its model and
// options included.
SimResult Drive(std::string_view line, std::string_view source, double load, std::string_view analysis) {
  return Simulate(Format("V1 s 0 %s\n Rs s a 50\n Rl b 0 %g\n %s\n %s", source, load, line, analysis));
}

TEST(Lines, AStepIsDelayedAndReflected) {
  for (const char* line : kLosslessLines) {
    SCOPED_TRACE(line);
    const SimResult result = Drive(line, kStep, 150, ".tran 40n");
    EXPECT_NEAR(result.At("V(b)", 9.8e-9), 0, 1e-3);
    EXPECT_NEAR(result.At("V(b)", 10.3e-9), 0.75, 2e-3);
    EXPECT_NEAR(result.At("V(a)", 19.7e-9), 0.5, 2e-3);
    EXPECT_NEAR(result.At("V(a)", 25e-9), 0.75, 2e-3);
  }
}

// The steps meet each front where it arrives, so nothing that stores the waveform smooths the front back into the
// time before it.
TEST(Lines, NothingArrivesBeforeTheDelay) {
  const auto check = [](const char* line, double delay) {
    for (const char* compression : {"", "\n .options plotwinsize=300"}) {
      const Waveform far = Drive(Format("%s%s", line, compression), "PULSE(0 1 0 1n 1n 1 2)", 150, ".tran 40n").Trace("V(b)");
      EXPECT_NEAR(far.Max(0, delay), 0, 1e-12) << line << compression;
      EXPECT_NEAR(far.Min(0, delay), 0, 1e-12) << line << compression;
      // A time point has to fall on the arrival itself; otherwise a straight line between two
      // samples would start the rise too early.
      EXPECT_TRUE(std::ranges::any_of(far.x, [&](double x) { return std::abs(x - delay) < 1e-15; })) << line;
    }
  };
  for (const char* line : kLosslessLines) check(line, 10e-9);
  for (const char* line : kLossyLines) check(line, 5e-9);
}

TEST(Lines, AQuarterWaveLineInvertsItsLoad) {
  for (const char* line : {kLosslessLines[0], kLosslessLines[2]}) {
    // At 25 MHz a delay of 10 ns is a quarter of a period, so the input impedance is 50²/100 = 25
    // Ω. The sign is turned because I(V1) counts current into the source.
    const SimResult result = Drive(line, "AC 1", 100, ".ac list 25meg");
    EXPECT_NEAR(std::abs(result.Ac("V(a)") / -result.Ac("I(V1)") - 25.0), 0, 1e-9) << line;
  }
}

TEST(Lines, LossyLinesAttenuateTheFrontAndSettleAtTheirResistance) {
  // The reference is the LTRA line with trytocompact=0, which keeps its history uncompacted.
  const Waveform exact = Drive(kLossyLines[1], kStep, 50, ".tran 200n").Trace("V(b)");
  for (const char* line : kLossyLines) {
    SCOPED_TRACE(line);
    const Waveform far = Drive(line, kStep, 50, ".tran 200n").Trace("V(b)");
    EXPECT_NEAR(far.At(4.7e-9), 0, 1e-4);
    // Half of the 100 Ω·e^(-R/2Z) law applies per wave: the launched 0.5 V shrinks by e^(-10/100)
    // to 0.452 V. Much later only the resistance counts, and 50/(50 + 10 + 50) = 0.4545 V remains.
    EXPECT_NEAR(far.At(5.6e-9), 0.5 * std::exp(-0.1), 1e-3);
    EXPECT_NEAR(far.At(200e-9), 50.0 / 110, 1e-3);
    for (const double time : {8e-9, 14e-9, 17e-9, 40e-9}) EXPECT_NEAR(far.At(time), exact.At(time), 1e-3);
  }
  const std::complex<double> transfer = Drive(kLossyLines[0], "AC 1", 50, ".ac list 10meg").Ac("V(b)");
  EXPECT_NEAR(std::abs(transfer), 0.45448, 1e-5);
  EXPECT_NEAR(std::arg(transfer) * 180 / std::numbers::pi, -18.05, 0.01);
}

// The history of an LTRA line is compacted, so the stretches between its samples grow far longer than its responses
// take to bend. Those of TXL and CPL lines know the line's resistance at DC only through their slopes there, and keep
// in their slowest terms whatever the steps miss.
TEST(Lines, ALossyLineSettlesAtItsResistanceAfterALongRun) {
  const struct {
    const char* line;
    double r;
    const char* stop;
    double tolerance;  // Relative.
  } lines[] = {
      {"O1 a 0 b 0 m\n .model m ltra r=%g l=250n c=100p len=1", 10, "20u", 1e-3},
      {"O1 a 0 b 0 m\n .model m ltra r=%g l=250n c=100p len=1", 100, "2u", 1e-3},
      {"O1 a 0 b 0 m\n .model m ltra r=%g l=250n c=100p len=1", 300, "2u", 1e-3},
      {"Y1 a 0 b 0 m\n .model m txl r=%g l=250n c=100p length=1", 10, "20u", 1e-3},
      {"Y1 a 0 b 0 m\n .model m txl r=%g l=250n c=100p length=1", 100, "2u", 2e-3},
      {"Y1 a 0 b 0 m\n .model m txl r=%g l=250n c=100p length=1", 1000, "2u", 1e-3},
      {"P1 a 0 b 0 m\n .model m cpl r=%g l=250n c=100p length=1", 100, "2u", 2e-3},
  };
  for (const auto& [form, r, stop, tolerance] : lines) {
    const std::string line = Format(form, r);
    const Waveform far = Drive(line, kStep, 50, Format(".tran %s", stop)).Trace("V(b)");
    // The bound scales with the final value, which runs from 0.4545 V at 10 Ω down to 0.04545 V at
    // 1000 Ω.
    EXPECT_NEAR(far.y.back(), 50 / (100 + r), tolerance * 50 / (100 + r)) << line;
  }
}

// The largest difference from the exact line, relative to its final value, away from the fronts that arrive at 5, 15
// and 25 ns.
double LargestDeviation(const Waveform& fitted, const Waveform& exact, double stop) {
  double largest = 0;
  for (double time = 0; time <= stop; time += stop / 3000) {
    // Gives the distance to the nearest of 5, 15, 25 ns and so on: 15.2 ns leaves 5.2 ns after the
    // remainder, hence 0.2 ns. Up to 30 ns, samples within 0.4 ns of a front are skipped, because
    // there a tiny shift in time looks like a large error.
    const double fromFront = std::abs(std::fmod(time + 10e-9, 10e-9) - 5e-9);
    if (time > 30e-9 || fromFront > 0.4e-9) largest = std::max(largest, std::abs(fitted.At(time) - exact.At(time)));
  }
  return largest / std::abs(exact.y.back());
}

// Without leakage the responses bend as √s down to DC, which a fit follows only with rates over many decades.
TEST(Lines, AHeavilyLossyLineFollowsTheExactOne) {
  constexpr const char* kForms[] = {"Y1 a 0 b 0 m\n .model m txl r=%g l=250n c=100p length=1",
                                    "P1 a 0 b 0 m\n .model m cpl r=%g l=250n c=100p length=1"};
  for (const double r : {1.0, 10.0, 100.0, 300.0, 1000.0}) {
    const Waveform exact =
        Drive(Format("O1 a 0 b 0 m\n .model m ltra r=%g l=250n c=100p len=1", r), kStep, 50, ".tran 0 300n 0 50p")
            .Trace("V(b)");
    const double final = 50 / (100 + r);
    for (const char* form : kForms) {
      const std::string line = Format(form, r);
      SCOPED_TRACE(line);
      const Waveform far = Drive(line, kStep, 50, ".tran 0 300n 0 .1n").Trace("V(b)");
      EXPECT_LT(LargestDeviation(far, exact, 300e-9), 0.005);
      // Besides staying close to the reference, the fit may not overshoot it by more than 0.2 % of
      // the final value, even at the fronts that LargestDeviation passes over.
      EXPECT_LT(far.Max(), exact.Max() + 0.002 * final);
      EXPECT_NEAR(far.y.back(), final, 1e-3 * final);
      // Steps that straddle the fronts as they arrive.
      for (const char* steps : {".tran 0 300n 0 1n", ".tran 0 300n 0 2n"})
        EXPECT_NEAR(Drive(line, kStep, 50, steps).Trace("V(b)").y.back(), final, 3e-3 * final) << steps;
    }
  }
}

// With leakage a line divides the voltage at DC, and a transient from there stays where it is.
TEST(Lines, ALeakyLineSettlesAsItsLeakageDivides) {
  // The last has too little resistance to count, but not too little leakage.
  for (const auto& [r, g] : {std::pair{100.0, 10e-3}, {1000.0, 1e-3}, {10.0, 1e-4}, {0.1, 5e-3}}) {
    // The steady state of a leaky line comes from its hyperbolic functions: a is V(a)/V(b), and
    // the second term of final is the drop over the 50 Ω source. For r = 100 and g = 10 mS, gamma
    // is 1 and the impedance 100 Ω, so final is 1/(3.894 + 2.131) = 0.166 V, against 0.25 V
    // without leakage.
    const double gamma = std::sqrt(r * g);
    const double impedance = std::sqrt(r / g);
    const double a = std::cosh(gamma) + impedance * std::sinh(gamma) / 50;
    const double final = 1 / (a + 50 * (std::sinh(gamma) / impedance + std::cosh(gamma) / 50));
    for (const char* form : {"Y1 a 0 b 0 m\n .model m txl r=%g g=%g l=250n c=100p length=1",
                             "P1 a 0 b 0 m\n .model m cpl r=%g g=%g l=250n c=100p length=1"}) {
      const std::string line = Format(form, r, g);
      EXPECT_NEAR(Drive(line, kStep, 50, ".tran 0 300n 0 .1n").Trace("V(b)").y.back(), final, 1e-3 * final) << line;
      EXPECT_NEAR(Drive(line, "1", 50, ".op").Op("V(b)"), final, 1e-9) << line;
      // With a constant source the transient begins at the operating point, so both extremes of
      // the waveform must equal the dc value.
      const Waveform atRest = Drive(line, "1", 50, ".tran 300n").Trace("V(b)");
      EXPECT_NEAR(atRest.Min(), final, 1e-6) << line;
      EXPECT_NEAR(atRest.Max(), final, 1e-6) << line;
    }
  }
}

// The compaction leaves long straight stretches in the history; a parabola through one and its neighbour would bend
// where the history does not, here at the front of a late step.
TEST(Lines, EveryInterpolationFollowsACompactedHistory) {
  constexpr std::string_view kLine = "O1 a 0 b 0 m\n .model m ltra r=10 l=250n c=100p len=1 %s\n .options trytocompact=%d";
  const auto far = [&](const char* interpolation, int compacts) {
    // The step leaves after 890 ns of rest and reaches b at 895 ns. The load of 200 Ω sends an
    // echo back, so the history holds waves in both directions.
    return Drive(Format(kLine, interpolation, compacts), "PULSE(0 1 890n 100p 100p 1 2)", 200, ".tran 1u").Trace("V(b)");
  };
  const Waveform exact = far("quadinterp", 0);
  for (const char* interpolation : {"lininterp", "quadinterp", "mixedinterp"}) {
    const Waveform compacted = far(interpolation, 1);
    EXPECT_LT(compacted.Max(), exact.Max() + 1e-3) << interpolation;
    for (const double time : {895e-9, 900e-9, 906e-9, 950e-9, 1e-6})
      EXPECT_NEAR(compacted.At(time), exact.At(time), 2e-3) << interpolation << " at " << time;
  }
}

TEST(Lines, ALineThatCarriesCurrentStaysAtItsOperatingPoint) {
  for (const char* line : kLossyLines) {
    // The extremes bound the whole run: a start that did not match the operating point would show
    // as a dip or a peak.
    const Waveform far = Drive(line, "1", 50, ".tran 200n").Trace("V(b)");
    EXPECT_NEAR(far.Min(), 50.0 / 110, 1e-6) << line;
    EXPECT_NEAR(far.Max(), 50.0 / 110, 1e-6) << line;
  }
}

TEST(Lines, ALatePulseArrivesAsAnEarlyOneDoes) {
  for (const char* line :
       {"Y1 a 0 b 0 m\n .model m txl r=10 l=250u c=100n", "P1 a 0 b 0 m\n .model m cpl r=10 l=250u c=100n"}) {
    // These lines take 5 µs per unit of length. The pulse repeats after 3 ms, so 3.015 ms and 15
    // µs are the same moment within it, once after a long idle stretch and once near the start.
    const SimResult result = Drive(line, "PULSE(0 1 0 1u 1u 20u 3m)", 50, ".tran 0 3.05m 0 1u");
    EXPECT_NEAR(result.At("V(b)", 3.015e-3), result.At("V(b)", 15e-6), 1e-3) << line;
    EXPECT_GT(result.At("V(b)", 3.015e-3), 0.45) << line;
  }
}

TEST(Lines, ADelayBoundsTheStep) {
  // The requested 100 ns step is longer than the line's 10 ns delay and has to be cut to it. Two
  // spellings are accepted, since the delay is computed and may round to just below 10 ns.
  EXPECT_THAT(Drive(kLosslessLines[4], kStep, 150, ".tran 0 1u 0 100n").log,
              testing::ContainsRegex("Reducing max time step to (1e-08|9.999e-09) for the TXL line"));
  // Shorter than the picosecond to which the step is bounded, so part of each wave arrives within its own step.
  EXPECT_NEAR(Drive("Y1 a 0 b 0 m length=50u\n .model m txl l=250n c=100p", kStep, 150, ".tran 2n").At("V(b)", 1e-9),
              0.75, 1e-4);
}

// A delay that is negligible against the run does not bound the step, so the wave that arrives left within the step.
// The peak is that of a wire, as far as the steps sample the sine.
TEST(Lines, ADelayFarShorterThanTheStepIsAlmostAWire) {
  // The lossy line's delay is 5 ns per metre.
  for (const auto& [delay, length, stop] : {std::tuple{"50p", 0.01, "100u"}, {"1n", 0.2, "10m"}}) {
    // The doubled percent sign survives this first formatting as a placeholder, which the loop
    // then fills with the line's cards.
    const std::string deck = Format("V1 s 0 SINE(0 1 100k)\n Rs s a 25\n Rl b 0 150\n %%s\n .tran 0 %s", stop);
    for (const std::string& card :
         {Format("T1 a 0 b 0 z0=50 td=%s", delay),
          Format("O1 a 0 b 0 m\n .model m ltra l=250n c=100p len=%g nosteplimit", length)}) {
      const SimResult line = Simulate(Format(deck.c_str(), card));
      // Stops here on a failed run, before the waveform is read.
      ASSERT_TRUE(line.errorText.empty()) << line.errorText;
      EXPECT_NEAR(line.Trace("V(b)").Max(), 150.0 / 175, 4e-3) << card;
    }
  }
}

TEST(Lines, InitialConditionsLaunchAWave) {
  for (const char* line :
       {"T1 a 0 b 0 z0=50 td=10n ic=1,0,1", "O1 a 0 b 0 m v1=1 v2=1\n .model m ltra l=250n c=100p len=2"}) {
    // With uic the line starts charged to 1 V and without current, which is two waves of 0.5 V in
    // opposite directions. Each leaves through a matched end within 10 ns, so b shows 0.5 V at 5
    // ns and nothing at 25 ns.
    const SimResult result = Drive(line, "0", 50, ".tran 30n uic");
    EXPECT_NEAR(result.At("V(b)", 5e-9), 0.5, 1e-3) << line;
    EXPECT_NEAR(result.At("V(b)", 25e-9), 0, 1e-3) << line;
  }
}

TEST(Lines, AnRcLineDiffuses) {
  // The line's total RC is 1 µs, and its far end is practically open. The expected values follow
  // from diffusion, 1 - (4/π)·e^(-π²t/4RC): 0.629 at half of RC and 0.892 at RC. In the last entry
  // a second, heavily loaded line hangs on the same source, which must not disturb the first.
  const std::pair<const char*, double> lines[] = {
      {"O1 a 0 b 0 m\n .model m ltra r=1k c=1n len=1", 2e-3},
      {"U1 a b 0 m l=1\n .model m urc rperl=1k cperl=1n", 0.02},
      {"Y1 a 0 b 0 m\n .model m txl r=1k c=1n\n Y2 a 0 c 0 m\n Rc c 0 1", 0.02}};
  for (const auto& [line, tolerance] : lines) {
    // The source drives a directly, without the 50 Ω that Drive would put in series and that would
    // slow the charging.
    const SimResult result = Simulate(Format("V1 a 0 %s\n Rl b 0 1t\n %s\n .tran 1u", kStep, line));
    EXPECT_NEAR(result.At("V(b)", 0.5e-6), 0.629, tolerance) << line;
    EXPECT_NEAR(result.At("V(b)", 1e-6), 0.892, tolerance) << line;
  }
}

TEST(Lines, DirectCurrent) {
  const std::pair<const char*, double> resistances[] = {{"U1 a b 0 m l=1\n .model m urc rperl=1k cperl=1n", 1000},
                                                        {"U1 a b 0 m l=2 n=1\n .model m urc", 2000},
                                                        {"Y1 a 0 b 0 m length=3\n .model m txl r=2 l=250n c=100p", 6},
                                                        {"P1 a 0 b 0 m length=3\n .model m cpl r=2 l=250n c=100p", 6},
                                                        {kLossyLines[0], 10}};
  for (const auto& [line, ohms] : resistances) {
    // At dc only the series resistance is left. A length of 3 at 2 Ω gives 6 Ω and 50/106 V, and
    // as the circuit is linear, .tf has to report the same number.
    EXPECT_NEAR(Drive(line, "1", 50, ".op").Op("V(b)"), 50 / (100 + ohms), 1e-9) << line;
    EXPECT_NEAR(Drive(line, "1", 50, ".tf V(b) V1").Op("Transfer_function"), 50 / (100 + ohms), 1e-9) << line;
  }
  constexpr std::string_view kLeaky = "V1 a 0 1 AC 1\n O1 a 0 b 0 m\n .model m ltra r=1 g=1 len=1\n %s";
  EXPECT_NEAR(Simulate(Format(kLeaky, ".op")).Op("V(b)"), 1 / std::cosh(1), 1e-9);
  // The line has neither inductance nor capacitance, so its response at 1 kHz equals the dc one,
  // 1/cosh √(r·g) = 0.648.
  EXPECT_NEAR(Simulate(Format(kLeaky, ".ac list 1k")).Ac("V(b)").real(), 1 / std::cosh(1), 1e-9);
}

TEST(Lines, ADistortionlessLineOnlyDelaysAndAttenuates) {
  for (const char* line : {"Y1 a 0 b 0 m\n .model m txl r=25 l=250n g=10m c=100p",
                           "P1 a 0 b 0 m\n .model m cpl r=25 l=250n g=10m c=100p"}) {
    // R/L and G/C are both 1e8 per second, so every frequency is damped alike and the step keeps
    // its shape. The loss is e^(-√(25·0.01)) = e^-0.5. With matched ends there are no echoes, and
    // from 6 ns on the far end is flat at about 0.303 V.
    const Waveform far = Drive(line, kStep, 50, ".tran 100n").Trace("V(b)");
    EXPECT_NEAR(far.Min(6e-9), 0.5 * std::exp(-0.5), 1e-5) << line;
    EXPECT_NEAR(far.Max(6e-9), 0.5 * std::exp(-0.5), 1e-5) << line;
  }
}

// The second conductor runs from c to d with 50 Ω at both ends and no source, so whatever appears
// there comes from coupling.
SimResult DrivePair(std::string_view line, std::string_view source, std::string_view analysis) {
  return Drive(Format("%s\n Rc c 0 50\n Rd d 0 50", line), source, 50, analysis);
}

TEST(CoupledLines, CrosstalkFollowsTheEvenAndOddModes) {
  const SimResult result =
      DrivePair("P1 a c 0 b d 0 m\n .model m cpl r=0 0 0 l=300n 60n 300n c=100p -10p 100p length=1", kStep, ".tran 8n");
  // The step splits equally into an even mode (360 nH, 90 pF, 63.2 Ω, 5.69 ns) and an odd one (240
  // nH, 110 pF, 46.7 Ω, 5.14 ns). Near the source they start as 0.2792 V and 0.2415 V: their sum
  // is on a, their difference on c.
  EXPECT_NEAR(result.At("V(a)", 2e-9), 0.5207, 2e-4);
  EXPECT_NEAR(result.At("V(c)", 2e-9), 0.0377, 2e-4);
  EXPECT_NEAR(result.At("V(d)", 5.1e-9), 0, 1e-4);
  // The odd mode arrives first and drives d to about -0.25 V, until the even mode comes half a
  // nanosecond later and nearly cancels it.
  EXPECT_NEAR(result.At("V(d)", 5.2e-9), -0.25, 1e-3);
  EXPECT_NEAR(result.At("V(d)", 5.65e-9), -0.25, 1e-3);
  EXPECT_NEAR(result.At("V(d)", 5.8e-9), 0, 5e-3);
}

// Values per metre. In l and c the middle number couples the conductors and the outer ones belong
// to one conductor each, so conductor k finds its own at index 2k. The coupling in c is a negative
// matrix entry, and the outer ones already include its magnitude.
struct Pair {
  std::array<double, 2> r;
  std::array<double, 3> l;
  std::array<double, 3> c;
};

// A metre of the pair as short sections of ordinary elements.
std::string Ladder(const Pair& pair, int sections = 60) {
  // The ends take the names a, b, c and d that DrivePair connects to; the nodes between them get
  // numbered names.
  const auto node = [sections](int conductor, int i) {
    return i == 0           ? std::string(1, "ac"[conductor])
           : i == sections ? std::string(1, "bd"[conductor])
                            : Format("n%d_%d", conductor, i);
  };
  std::string cards;
  for (int i = 0; i <= sections; ++i) {
    // The capacitance sits at the nodes, one more than there are sections, so the two end nodes
    // get half a share and the sum stays that of one metre.
    const double share = (i == 0 || i == sections ? 0.5 : 1.0) / sections;
    AppendFormat(cards, "Cm%d %s %s %g\n", i, node(0, i), node(1, i), -pair.c[1] * share);
    for (const int k : {0, 1}) {
      // The part to ground is the matrix diagonal less the coupling: 100 pF - 10 pF = 90 pF. The
      // 10 pF itself is the capacitor Cm between the conductors.
      AppendFormat(cards, "C%d_%d %s 0 %g\n", k, i, node(k, i), (pair.c[2 * k] + pair.c[1]) * share);
      if (i == 0) continue;
      AppendFormat(cards, "L%d_%d %s %s %g rser=%g rpar=0\n", k, i, node(k, i - 1), node(k, i),
                   pair.l[2 * k] / sections, pair.r[k] / sections);
    }
    // The coupling factor is the mutual inductance over the geometric mean of the two own ones,
    // such as 60/300 = 0.2.
    if (i > 0) AppendFormat(cards, "K%d L0_%d L1_%d %g\n", i, i, i, pair.l[1] / std::sqrt(pair.l[0] * pair.l[2]));
  }
  return cards;
}

TEST(CoupledLines, ALossyPairAgreesWithALadder) {
  const Pair pairs[] = {
      {{10, 10}, {300e-9, 60e-9, 300e-9}, {100e-12, -10e-12, 100e-12}},
      {{10, 6}, {300e-9, 60e-9, 400e-9}, {100e-12, -10e-12, 120e-12}},
      {{10, 10}, {300e-9, 30.01e-9, 300e-9}, {100e-12, -10e-12, 100e-12}}};  // Modes of nearly one speed.
  // A section of the ladder delays by roughly 0.09 ns. The 3 ns edge is long beside that, which
  // lumped elements need if they are to behave like a line.
  constexpr std::string_view kSlowStep = "PULSE(0 1 0 3n 3n 1 2)";
  for (const auto& [r, l, c] : pairs) {
    const std::string line = Format("P1 a c 0 b d 0 m\n .model m cpl r=%g 0 %g l=%g %g %g c=%g %g %g", r[0], r[1], l[0],
                                    l[1], l[2], c[0], c[1], c[2]);
    const SimResult fitted = DrivePair(line, kSlowStep, ".tran 150n");
    const SimResult ladder = DrivePair(Ladder({r, l, c}), kSlowStep, ".tran 150n");
    for (const char* name : {"V(a)", "V(b)", "V(c)", "V(d)"}) {
      for (const double time : {4e-9, 7e-9, 10e-9, 20e-9, 50e-9, 150e-9}) {
        EXPECT_NEAR(fitted.At(name, time), ladder.At(name, time), 4e-3) << line << name << " at " << time;
      }
    }
  }
}

// Unequal losses couple the modes of the lossless line along its whole length.
TEST(CoupledLines, UnequalLossesAgreeWithAFineLadder) {
  // These numbers appear again in the card below and must stay equal to it, or the two circuits
  // differ.
  const Pair pair = {{5, 60}, {300e-9, 60e-9, 300e-9}, {100e-12, -10e-12, 100e-12}};
  const std::string line = Format("P1 a c 0 b d 0 m\n .model m cpl r=5 0 60 l=300n 60n 300n c=100p -10p 100p length=1");
  constexpr std::string_view kSlowStep = "PULSE(0 1 0 3n 3n 1 2)";
  const SimResult fitted = DrivePair(line, kSlowStep, ".tran 0 60n 0 10p");
  const SimResult ladder = DrivePair(Ladder(pair, 400), kSlowStep, ".tran 0 60n 0 10p");
  for (const char* name : {"V(a)", "V(b)", "V(c)", "V(d)"}) {
    for (const double time : {4e-9, 7e-9, 8.5e-9, 10e-9, 12e-9, 20e-9, 60e-9}) {
      const double expected = ladder.At(name, time);
      // The bound is relative with a floor of 0.3 mV, as the voltages can pass near zero, where a
      // relative bound alone would be too tight.
      EXPECT_NEAR(fitted.At(name, time), expected, std::max(5e-3 * std::abs(expected), 3e-4)) << name << " at " << time;
    }
  }
}

TEST(CoupledLines, UncoupledConductorsAreSingleLines) {
  const SimResult single = Drive(kLossyLines[3], kStep, 50, ".tran 50n");
  // The driven conductor a-b is the middle one of three, and each matrix is given by its upper
  // triangle with zeros off the diagonal. It has to match the single line, and its neighbour's far
  // end f has to stay at rest.
  const SimResult bundle = DrivePair(
      "P1 c a e 0 d b f 0 m\n Re e 0 50\n Rf f 0 50\n"
      ".model m cpl r=10 0 0 10 0 10 l=250n 0 0 250n 0 250n c=100p 0 0 100p 0 100p",
      kStep, ".tran 50n");
  for (const double time : {7e-9, 20e-9, 50e-9}) {
    EXPECT_NEAR(bundle.At("V(b)", time), single.At("V(b)", time), 1e-4);
    EXPECT_NEAR(bundle.At("V(f)", time), 0, 1e-4);
  }
}

TEST(Lines, BadLinesEndWithAMessage) {
  const std::pair<const char*, const char*> cases[] = {
      {"T1 a 0 b 0 td=1n", "T1: transmission line Z0 must be given"},
      {"T1 a 0 b 0 z0=0", "T1: transmission line Z0 must be positive"},
      {"T1 a 0 b 0 z0=50 td=0", "T1: Td must be positive definite"},
      {"O1 a 0 b 0 m\n .model m ltra r=1 l=1n", "M: RL line not supported yet"},
      {"O1 a 0 b 0 m\n .model m ltra g=1 c=1n", "M: Nonzero G (except RG)"},
      {"O1 a 0 b 0 m\n .model m ltra r=1", "M: At least two of R,L,G,C"},
      {"U1 a b 0 m l=1\n .model m urc k=1", "K must be greater than 1."},
      {"U1 a b 0 m l=1 n=0\n .model m urc", "U1: The number of sections"},
      {"Y1 a 0 b 0 m\n .model m txl r=1 l=1u", "TXL model M: C must be above zero"},
      {"Y1 a 0 b 0 m\n .model m txl g=1 l=1u c=1n", "TXL model M: A lossy line needs R"},
      {"Y1 a 0 b 0 m\n .model m cpl r=1 l=1u c=1n", "incorrect model type"},
      {"P1 a 0 b 0 m\n .model m cpl l=1u c=1n", "Missing resistance per length of coupled transmission line model"},
      {"P1 a 0 b 0 m\n .model m cpl r=0 g=.02 l=250n c=100p", "CPL model M: A lossy line needs R above zero"},
      {"P1 a 0 b 0 m\n .model m cpl r=1 g=-1m l=250n c=100p", "CPL model M: A lossy line needs R above zero"},
      {"P1 a c 0 b d 0 m\n .model m cpl r=1 0 1 l=1u c=1n 0 1n", "needs 3 values of L"},
      {"P1 a c 0 b d 0 m\n .model m cpl r=1 0 1 l=1u 0 1u c=1n 2n 1n", "is not positive definite"},
  };
  // A run that fails reports through errorText, and each case looks for a fragment of the message
  // that names its own cause.
  for (const auto& [line, message] : cases) EXPECT_THAT(Drive(line, "1", 50, ".tran 1u").errorText, HasSubstr(message));
  EXPECT_THAT(Drive(kLossyLines[2], "AC 1", 50, ".ac list 1k").errorText, HasSubstr("Y1: TXL and CPL lines have no"));
}

}  // namespace
}  // namespace orvane
