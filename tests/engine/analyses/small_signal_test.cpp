/*
 * Checks the small-signal analyses .ac, .noise, .tf and .net on resistor and RC networks whose
 * answers can be worked out by hand. Each test passes a netlist to Simulate and reads the result
 * by trace name: Ac takes a point index, At an abscissa, and Op just the name. Tolerances are
 * mostly near rounding level, so the expected formulas must be exact.
 */
#include <gmock/gmock.h>

#include <numbers>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using namespace std::complex_literals;

// In joules at 27 degrees Celsius. The noise tolerances are tight enough that a change in the last
// digits of the constant fails them.
constexpr double kBoltzmannTimesT = 1.3806503e-23 * 300.15;

TEST(Ac, GivesVoltagesAndCurrents) {
  const SimResult result = Simulate("V1 in 0 AC 2 90\n R1 in out 1k\n C1 out 0 1u\n .ac dec 2 10 1k");
  // Index 2 is 100 Hz, as two points per decade from 10 Hz give 10, 31.6 and 100. There omega*RC
  // is 0.2*pi, and the phase of 90 degrees makes the stimulus 2i.
  const std::complex<double> expected = 2i / (1.0 + 2i * std::numbers::pi * 0.1);
  EXPECT_LT(std::abs(result.Ac("V(out)", 2) - expected), 1e-12);
  EXPECT_LT(std::abs(result.Ac("I(C1)", 2) - (2i - expected) / 1e3), 1e-15);
  EXPECT_LT(std::abs(result.Ac("I(V1)", 2) + result.Ac("I(R1)", 2)), 1e-15);
  EXPECT_THAT(Simulate("V1 a 0 1\n R1 a 0 1\n .ac list 1").log, testing::HasSubstr("No AC stimulus"));
}

TEST(Noise, OfAnRcAddsUpToKtOverC) {
  const SimResult result = Simulate("V1 in 0 0\n R1 in out 1k\n C1 out 0 1n\n .noise V(out) V1 dec 200 1 100g");
  Waveform power = result.Trace("V(onoise)");
  // The trace is a density per root hertz, so it must be squared before it integrates to a power.
  for (double& value : power.y) value *= value;
  EXPECT_NEAR(power.Integral(1, 100e9) / (kBoltzmannTimesT / 1e-9), 1, 1e-3);
  // The filter weakens noise and signal alike, so the input-referred noise stays that of the bare
  // 1k resistor.
  EXPECT_NEAR(result.At("V(inoise)", 1e6), 4.0714e-9, 1e-13);
}

TEST(Noise, ListsEachSourceAndRefersToACurrentInput) {
  // R1 and R2 in parallel give 500 V/A. R3 is the only path to ground, so its noise moves a and b
  // together and cancels in V(a,b).
  const SimResult result =
      Simulate("I1 b a 0\n R1 a b 1k\n R2 a b 1k noiseless\n R3 b 0 5k\n .noise V(a,b) I1 list 1k");
  EXPECT_NEAR(result.Op("gain"), 500, 1e-9);
  EXPECT_NEAR(result.Op("V(r1)"), std::sqrt(4 * kBoltzmannTimesT * 1e3) / 2, 1e-18);
  EXPECT_NEAR(result.Op("V(r3)"), 0, 1e-18);
  EXPECT_FALSE(result.Has("V(r2)"));
  EXPECT_NEAR(result.Op("inoise"), std::sqrt(4 * kBoltzmannTimesT / 1e3), 1e-20);
}

TEST(TransferFunction, ServesEveryKindOfInputAndOutput) {
  // In the second case Rser counts: the input sees 2k + 1k + 3k = 6k, and the output 1k beside 5k,
  // or 833 ohms. In the third the current source is open, leaving R2 alone.
  const struct {
    const char *cards, *source, *output;
    double gain, inputImpedance, outputImpedance;
  } cases[] = {
      {"V1 in 0 1\n R2 out 0 3k", "v1", "V(out)", 0.75, 4e3, 750},
      {"V1 in 0 1 Rser=2k\n R2 out 0 3k", "v1", "V(in,out)", 1.0 / 6, 6e3, 5e3 / 6},
      {"I1 0 in 1\n R2 out 0 3k", "i1", "V(out)", 3e3, 4e3, 3e3},
      {"V1 in 0 1\n V2 out 0 0 Rser=1k", "v1", "I(v2)", 5e-4, 2e3, 2e3},
  };
  for (const auto& [cards, source, output, gain, inputImpedance, outputImpedance] : cases) {
    const SimResult result = Simulate(Format("%s\n R1 in out 1k\n .tf %s %s", cards, output, source));
    EXPECT_NEAR(result.Op("Transfer_function"), gain, 1e-9) << cards;
    EXPECT_NEAR(result.Op(Format("%s#Input_impedance", source)), inputImpedance, 1e-6) << cards;
    EXPECT_NEAR(result.Op(Format("Output_impedance_at_%s", output)), outputImpedance, 1e-6) << cards;
  }
}

TEST(NetworkParameters, DoNotDependOnHowThePortsAreGiven) {
  const std::pair<const char*, const char*> ports[] = {
      {"v1", "V1 in 0 AC 1 Rser=50\n Rl out 0 75\n .net I(Rl) V1"},
      {"v1", "V1 in 0 AC 1\n .net V(out) V1 Rin=50 Rout=75"},
      {"i1", "I1 0 in AC 1\n Rl 0 out 1k\n .net I(Rl) I1 Rin=50 Rout=75"},
  };
  // A tee of 10, 20 and 100 ohms.
  const double zin = 10 + 100 * 95 / 195.0;
  const double zout = 20 + 100 * 60 / 160.0;
  // From the Z matrix with the ports' 50 and 75 ohms added: 2*100*61.24/21200, about 0.578.
  const double s21 = 2 * 100 * std::sqrt(50 * 75) / (160 * 195 - 100 * 100);
  // The determinant of Z is 110*120 - 100*100 = 3200, which the Y and H entries share.
  const std::pair<const char*, double> parameters[] = {
      {"Z11", 110},          {"Z12", 100},           {"Z22", 120},
      {"Y11", 120 / 3200.0}, {"Y21", -100 / 3200.0}, {"H11", 3200 / 120.0},
      {"H12", 100 / 120.0},  {"H21", -100 / 120.0},  {"H22", 1 / 120.0},
      {"Zin", zin},          {"Yout", 1 / zout},     {"S11", (zin - 50) / (zin + 50)},
      {"S21", s21},          {"S12", s21},           {"S22", (zout - 75) / (zout + 75)},
  };
  for (const auto& [source, cards] : ports) {
    const SimResult result = Simulate(Format("Ra in m 10\n Rb m out 20\n Rc m 0 100\n .ac list 1k\n%s", cards));
    for (const auto& [name, value] : parameters) {
      EXPECT_LT(std::abs(result.Ac(Format("%s(%s)", name, source)) - value), 1e-9) << name << " of " << cards;
    }
  }
  // One port needs no output. At 1 Hz, 1 F beside 1 ohm gives 1 + 2*pi*i, without the 50 ohms of
  // the source.
  const SimResult onePort = Simulate("V1 in 0 AC 1 Rser=50\n C1 in 0 1 Rpar=1\n .ac list 1\n .net V1");
  EXPECT_LT(std::abs(onePort.Ac("Yin(v1)") - (1.0 + 2i * std::numbers::pi)), 1e-9);
}

}  // namespace
}  // namespace orvane
