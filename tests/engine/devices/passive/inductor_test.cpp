/*
 * Runs small netlists through Simulate and compares inductor currents, impedances, noise and log
 * messages with closed-form results. The InductorForm tests run once for each value of thev_induc,
 * so both internal forms have to meet the same expectations. The remaining tests cover default
 * damping and mutual coupling, including coupling sets that must be refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using std::numbers::pi;
using testing::HasSubstr;

// An inductor with an Rser takes the Norton form unless the option asks for a branch.
class InductorForm : public testing::TestWithParam<bool> {
 protected:
  // The option goes on a line of its own after the cards, so callers need not end them with a
  // newline.
  static SimResult Run(const std::string& cards) {
    return Simulate(cards + (GetParam() ? "\n.options thev_induc=1" : ""));
  }
};
INSTANTIATE_TEST_SUITE_P(NortonAndBranch, InductorForm, testing::Bool());

TEST_P(InductorForm, CurrentRisesWithItsTimeConstant) {
  // Two in parallel halve both L and Rser, so the time constant stays 2 mH/2 Ω = 1 ms while the
  // final current doubles: 1 V gives 1 A at the start, and 2 V leads towards 2 A.
  const SimResult result = Run("V1 a 0 PULSE(1 2 0 1n)\n L1 a 0 2m rser=2 m=2\n .tran 3m");
  EXPECT_NEAR(result.At("I(L1)", 0), 1, 1e-6);
  EXPECT_NEAR(result.At("I(L1)", 1e-3), 2 - std::exp(-1), 1e-4);
}

TEST_P(InductorForm, StartsFromItsInitialCurrent) {
  // The initial current can come from the element or from .ic, with or without uic, and must lead
  // to the same decay: 1 mH over 0.5 + 0.5 Ω gives a time constant of 1 ms.
  for (const char* start : {"ic=2\n .tran 2m uic", "\n .ic I(L1)=2\n .tran 2m", "\n .ic I(L1)=2\n .tran 2m uic"}) {
    const SimResult result = Run("R1 a 0 0.5\n L1 a 0 1m rser=0.5 " + std::string(start));
    EXPECT_NEAR(result.Trace("I(L1)").y.front(), 2, 1e-3) << start;
    EXPECT_NEAR(result.At("I(L1)", 1e-3), 2 * std::exp(-1), 1e-3) << start;
  }
}

TEST(InductorInitialCurrent, OfAMissingInductorIsNamedAsWritten) {
  const SimResult result = Simulate("R1 a 0 1\n Lx a 0 1m\n .ic I(Lq)=1 V(NoSuch)=2\n .tran 1m");
  EXPECT_THAT(result.log, HasSubstr(".ic: Inductor \"Lq\" not found -- ignoring\n"));
  EXPECT_THAT(result.log, HasSubstr(".ic: Node \"NoSuch\" not found -- ignoring\n"));
}

TEST_P(InductorForm, ImpedanceAndNoiseIncludeTheParasitics) {
  const std::string cards = "I1 0 a 0 ac 1\n L1 a 0 1m rser=20 rpar=5k cpar=10n m=2 tc1=1m temp=127\n";
  const std::complex<double> s(0, 2 * pi * 1e4);
  // At 127 °C tc1 acts over 100 degrees and makes 1 mH into 1.1 mH. Rpar and Cpar lie across the
  // series pair of Rser and L, and m=2 halves the whole impedance.
  const std::complex impedance = 0.5 / (1.0 / (20.0 + s * 1.1e-3) + 1 / 5e3 + s * 10e-9);
  const SimResult ac = Run(cards + ".ac list 10k");
  EXPECT_LT(std::abs(ac.Ac("V(a)") - impedance), 1e-9);
  EXPECT_LT(std::abs(ac.Ac("I(L1)") - 1.0), 1e-9);
  // Both resistances are at 127 °C = 400.15 K, so the noise of the network is the thermal noise of
  // the real part of its impedance.
  const double thermal = std::sqrt(4 * 1.3806503e-23 * 400.15 * impedance.real());
  EXPECT_NEAR(Run(cards + ".noise V(a) I1 lin 2 10k 11k").Op("V(onoise)") / thermal, 1, 1e-6);
}

TEST_P(InductorForm, RingsWithItsOwnCpar) {
  const SimResult result = Run("L1 a 0 1m rser=1m cpar=1u ic=1\n R1 a 0 1t\n .tran 1m uic");
  const Waveform voltage = result.Trace("V(a)");
  // All the energy of 1 A in 1 mH passes into 1 µF, so the peak is 1 A·√(L/C) = √1000 ≈ 31.6 V.
  EXPECT_NEAR(voltage.Max(), std::sqrt(1e3), 0.05);
  EXPECT_NEAR(voltage.Rises(0).at(2) - voltage.Rises(0).at(1), 2 * pi * std::sqrt(1e-9), 1e-7);
  // I(L1) is the current at the terminals. The ringing current circulates between the coil and its
  // own Cpar, and the 1 TΩ outside takes next to nothing.
  EXPECT_NEAR(result.At("I(L1)", 0.5e-3), 0, 1e-6);
}

TEST(Inductor, DefaultRserAndDamping) {
  // Without an rser the part has 1 mΩ, so 1 V drives 1000 A; the next check shows that this holds
  // for zero inductance too.
  EXPECT_NEAR(Simulate("V1 a 0 1\n L1 a 0 1m\n .op").Op("I(L1)"), 1000, 1e-6);
  EXPECT_NEAR(Simulate("V1 a 0 1\n L1 a 0 0\n .tran 1m").At("I(L1)", 1e-3), 1000, 1e-6);
  const std::string cards = "V1 a 0 1 ac 1\n L1 a 0 1n rser=1k\n";
  // Default damping adds a parallel path in the transient run, which here carries as much as the 1
  // kΩ itself: 2 mA in place of 1 mA. With dampinductors=0, and in AC, only the 1 mA remains.
  EXPECT_NEAR(Simulate(cards + ".tran 1m").At("I(L1)", 1e-3), 2e-3, 1e-9);
  EXPECT_NEAR(Simulate(cards + ".options dampinductors=0\n .tran 1m").At("I(L1)", 1e-3), 1e-3, 1e-9);
  EXPECT_NEAR(Simulate(cards + ".ac list 1").Ac("I(L1)").real(), 1e-3, 1e-9);
}

TEST(MutualInductance, TransformsByTheRootOfTheInductancesAtTheirTemperature) {
  // Each of these comes to 4 mH: directly, as 8 mH halved by m=2, and as 2 mH doubled by tc1 over
  // 100 degrees. Against 1 mH the voltage ratio is √4 = 2.
  for (const std::string secondary : {"4m", "8m m=2", "2m tc1=10m temp=127"}) {
    SCOPED_TRACE(secondary);
    const std::string cards = "V1 p 0 SINE(0 1 1k) ac 1 rser=1u\n L1 p 0 1m\n L2 s 0 " + secondary + "\n R2 s 0 100\n";
    EXPECT_LT(std::abs(Simulate(cards + "K1 L1 L2 1\n .ac list 1k").Ac("V(s)") - 2.0), 1e-5);
    const SimResult transient = Simulate(cards + "K1 L2 L1 -1.5\n .tran 2m");
    // After 1.25 periods the sine is at its positive peak; a coefficient limited to -1 turns it
    // into -2 V.
    EXPECT_NEAR(transient.At("V(s)", 1.25e-3), -2, 1e-3);
    EXPECT_THAT(transient.log, HasSubstr("Changing mutual coupling coefficient from -1.5 to -1.\n"));
  }
}

TEST(MutualInductance, BothWindingsKeepTheirInitialCurrents) {
  const SimResult result =
      Simulate("L1 a 0 1m ic=1\n R1 a 0 1m\n L2 b 0 1m ic=2\n R2 b 0 1m\n K1 L1 L2 0.5\n .tran 10u uic");
  // Milliohms across millihenries give time constants near a second, so within 5 µs neither
  // current may move noticeably, coupled or not.
  EXPECT_NEAR(result.At("I(L1)", 5e-6), 1, 1e-4);
  EXPECT_NEAR(result.At("I(L2)", 5e-6), 2, 1e-4);
}

TEST(MutualInductance, RefusesWhatNoTransformerCanBe) {
  // For a chain of two couplings the limit is k1² + k2² ≤ 1: .7 twice makes 0.98 and passes, .72
  // twice makes 1.037 and fails. With three couplings of full strength the signs must agree:
  // 1·(-1)·(-1) is positive, so that set is possible.
  const std::pair<const char*, const char*> cases[] = {
      {"K1 L1 L2 L3 1", ""},
      {"K1 L1 L2 1\n K2 L2 L3 -1\n K3 L1 L3 -1", ""},
      {"K1 L1 L2 .7\n K2 L2 L3 .7", ""},
      {"K1 L1 L2 .72\n K2 L2 L3 .72", "non-physical winding"},
      {"K1 L3 L2 .99\n K2 L2 L1 .99\n K3 L1 L3 -.99",
       "The inductors L1, L2 and L3 comprise a transformer with a non-physical"},
      {"K1 L1 L2 .5\n K2 L2 L1 .5", "Inductors \"L2\" and \"L1\" is multiply defined."},
      {"K1 L1 L9 .5", "K1: coupling to non-existent inductor L9."},
      {"L4 a a 1m\n K1 L1 L4 .5", "K1: coupling to shorted-out(ignored) inductor L4."},
      {"L4 a 0 1m m=0\n K1 L1 L4 .5", "K1: Coupled to inductor L4 with zero mfactor."},
  };
  for (const auto& [cards, message] : cases) {
    const SimResult result = Simulate("L1 a 0 1m\n L2 b 0 1m\n L3 c 0 1m\n" + std::string(cards) + "\n .op");
    // An empty message is found in any text, so for the accepted sets this check on ok is the one
    // that decides.
    EXPECT_EQ(result.ok, *message == '\0') << cards << ": " << result.errorText;
    EXPECT_THAT(result.errorText, HasSubstr(message));
  }
}

}  // namespace
}  // namespace orvane
