/*
 * Tests nonlinear inductors, given either by a hysteretic core or by a flux expression, through
 * complete simulations and by moving MagneticCore directly. The simulations compare inductance,
 * remanence and current with values worked out from the core's geometry and loop parameters. The
 * direct tests step a core's current and check the shape of the loops it traces; a core remembers
 * its path, so the order of the moves matters.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/devices/passive/magnetic_core.h"
#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using normal::MagneticCore;
using std::numbers::pi;

// These dimensions give n²·a/lm = 100²·1e-4/.1 = 10, the factor between permeability and
// inductance in the tests below.
constexpr char kCore[] = "hc=10 bs=.5 br=.25 a=1e-4 lm=.1 n=100";

// At 1 Hz and 1 A the imaginary part of V(a) is 2π·L. The DC current sets the point at which the
// slope is taken.
double AcInductance(const std::string& inductor, double current = 0) {
  return Simulate(Format("I1 0 a %g ac 1\n L1 a 0 %s\n .ac list 1", current, inductor)).Ac("V(a)").imag() / (2 * pi);
}

TEST(NonlinearInductor, HasItsIncrementalInductanceInAc) {
  constexpr double kMu0 = 4e-7 * pi;
  // The major loop's slope at zero field is bs·hc/(2·hc)² = .5·10/400 = 0.0125 when br is half of
  // bs; the permeability of free space adds to it.
  constexpr double kMu = 0.0125 + kMu0;
  EXPECT_NEAR(AcInductance(kCore), 10 * kMu, 1e-9);
  EXPECT_NEAR(AcInductance("100 hc=10 bs=.5 br=.25 a=1e-4 lm=.1 lg=1m"), kMu / (.1 + 1e-3 * kMu / kMu0), 1e-9);
  // Over 100 degrees thc doubles hc, which halves the slope of the core but leaves the free-space
  // part alone.
  EXPECT_NEAR(AcInductance(kCore + std::string(" thc=10m temp=127")), 10 * (0.0125 / 2 + kMu0), 1e-9);
  // The 2 A divide between two parallel parts, so each is at x = 1, and the pair has half the
  // slope of one.
  EXPECT_NEAR(AcInductance("flux=1m*tanh(x) m=2", 2), 0.5e-3 / std::pow(std::cosh(1), 2), 1e-12);
}

TEST(NonlinearInductor, KeepsItsRemanenceAfterSaturation) {
  const SimResult result =
      Simulate(Format("I1 0 a PULSE(0 10 0 1m 1m 1m)\n L1 a 0 %s\n B1 flux 0 V=idt(V(a))\n .tran 4m", kCore));
  // The integral of the voltage is the flux linkage, and dividing by n·a gives B. The peak of 10 A
  // means 10000 A/m, far beyond hc, so br is what remains once the current is back at zero after 3
  // ms.
  EXPECT_NEAR(result.At("V(flux)", 4e-3) / (100 * 1e-4), 0.25, 1e-4);
}

TEST(NonlinearInductor, CurrentFollowsTheFluxOfItsVoltage) {
  // 1 V for 3 ms makes 3 mVs, and 1m·asinh(x) reaches that at x = sinh(3).
  EXPECT_NEAR(Simulate("V1 a 0 1\n L1 a 0 flux=1m*asinh(x)\n .tran 3m uic").At("I(L1)", 3e-3), std::sinh(3), 1e-2);
  // 4.5 mVs make 0.45 T, which the anhysteretic curve reaches at 90.89 A/m.
  const Waveform current =
      Simulate(Format("V1 a 0 SINE(0 %.9g 100 0 0 90)\n L1 a 0 %s\n .tran 50m uic", .9 * pi, kCore)).Trace("I(L1)");
  // 90.89 A/m over .1 m and 100 turns is 0.09089 A. The 90° phase keeps the flux centred on zero,
  // and only the last of the five cycles is measured.
  EXPECT_NEAR(current.Max(40e-3), 0.09089, 1e-3);
  EXPECT_NEAR(current.Min(40e-3), -0.09089, 1e-3);
}

TEST(NonlinearInductor, RefusesWhatItCannotBe) {
  // In the second case tbs lowers bs to 1·(1 - 0.006·100) = 0.4 T, below the br of .5 T, so the
  // card is wrong only at that temperature.
  const std::pair<const char*, const char*> cases[] = {
      {"hc=1 bs=1 br=.5 a=1 n=1", "L1: Missing(or zero) length of magnetic of core for non-linear inductor."},
      {"hc=1 bs=1 br=.5 a=1 lm=1 n=1 tbs=-6m temp=127", "L1(Temp=400.15): Remnant flux density(Br=0.5) must be less"},
      {"flux=x\n L2 a 0 1\n K1 L1 L2 1",
       "K1: Mutual inductance statements aren't supported between arbitrary inductors: L1"},
  };
  for (const auto& [cards, message] : cases) {
    EXPECT_THAT(Simulate(Format("L1 a 0 %s\n .op", cards)).errorText, testing::HasSubstr(message));
  }
}

// With one turn on a unit core the current is H and the flux linkage is B.
MagneticCore UnitCore(double gap = 0) { return MagneticCore({1, 1, gap, 1}, {10, .5, .25, 1}); }

TEST(MagneticCore, MinorLoopsAreContinuousMonotonicAndInsideTheMajorLoop) {
  for (const double gap : {0., 1e-5}) {
    MagneticCore core = UnitCore(gap);
    double current = 0;
    for (const double turn :
         {300., -4., 3., -12., -8., -30., 25., 5., 9., 7., 8., -300., 6., -2., 40., 30., 35., -1.}) {
      constexpr int kSteps = 4000;
      const double step = (turn - current) / kSteps;
      for (int k = 0; k < kSteps; ++k) {
        const double before = core.FluxLinkage();
        const double inductanceBefore = core.Inductance();
        core.MoveToCurrent(current += step);
        const double slope = (core.FluxLinkage() - before) / step;
        ASSERT_GT(slope, 0) << "at " << current << " towards " << turn;
        // The flux may not jump, not even where the current turns round: its mean slope over a
        // step stays within 5 % of the larger inductance at the step's two ends.
        ASSERT_LT(slope, 1.05 * std::max(core.Inductance(), inductanceBefore))
            << "at " << current << " towards " << turn;
        // Across a gap part of the ampere-turns is spent outside the core, so the current no
        // longer equals H and the bounds below do not apply.
        if (gap != 0) continue;
        // The branches of the major loop are one curve shifted by ±hc; at zero current the upper
        // one gives .5·10/20 = .25, which is br. The free-space part is taken off the flux before
        // comparing.
        const auto major = [&](double shift) { return .5 * (current + shift) / (std::abs(current + shift) + 10); };
        ASSERT_LE(core.FluxLinkage() - 4e-7 * pi * current, major(10) + 1e-12);
        ASSERT_GE(core.FluxLinkage() - 4e-7 * pi * current, major(-10) - 1e-12);
      }
    }
  }
}

TEST(MagneticCore, ASymmetricMinorLoopClosesAndDissipates) {
  MagneticCore core = UnitCore();
  core.MoveToCurrent(8);
  const double tip = core.FluxLinkage();
  core.MoveToCurrent(0);
  const double remanence = core.FluxLinkage();
  // The path 0, 8, 0, -8, 0 must be symmetric about the origin. Passing zero at +remanence on the
  // way down and at -remanence on the way up means the loop encloses an area, which is the energy
  // lost.
  core.MoveToCurrent(-8);
  EXPECT_NEAR(core.FluxLinkage(), -tip, 1e-12);
  core.MoveToCurrent(0);
  EXPECT_NEAR(core.FluxLinkage(), -remanence, 1e-12);
  EXPECT_GT(remanence, 0.01);
}

}  // namespace
}  // namespace orvane
