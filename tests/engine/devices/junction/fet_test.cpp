/*
 * Runs small decks with one JFET or MESFET and compares the simulated currents, capacitances,
 * noise and log with values worked out from the device equations. Most tests go through RunFet,
 * which grounds the source, so that vgs and vds are simply the voltages of the nodes g and d; the
 * noise test writes its own deck, with a resistor in the drain.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

SimResult RunFet(char letter, const std::string& model, double vgs, double vds, const std::string& analysis = ".op",
                 const SimSetup& setup = {}) {
  return Simulate(Format("Vg g 0 %g ac 1\nVd d 0 %g\n%c1 d g 0 f\n.model f %s\n%s", vgs, vds, letter, model, analysis),
                  setup);
}

TEST(JunctionFet, CurrentsAtABias) {
  // With vto at its default of -2 V and beta at 1e-4, the first row is 1e-4·(0 + 2)² = 400 µA. The
  // njf row at -6 V and -5 V swaps drain and source: vgd is -1 V, which leaves 1 V above vto and a
  // reversed 100 µA.
  const struct {
    char letter;
    const char* model;
    double vgs;
    double vds;
    const char* probe;
    double current;
  } cases[] = {
      {'j', "njf", 0, 5, "Id", 400e-6},
      {'j', "pjf", 0, -5, "Id", -400e-6},
      {'j', "njf(lambda=.1)", 0, 1, "Id", 330e-6},
      {'j', "njf", -6, -5, "Id", -100e-6},
      {'j', "njf(b=.4)", 0, 5, "Id", 400e-6 * 0.8},
      {'j', "njf(t_abs=37 vtotc=.1 betatce=-.5)", 0, 5, "Id", 100e-6 * std::pow(1.01, -5)},
      {'j', "njf(alpha=.1 vk=3)", 0, 5, "Ig", -400e-6 * 0.3 / std::numbers::e},
      {'j', "njf(isr=1u)", -3, 0, "Ig", -2e-6 * std::pow(16.005, 0.25)},
      {'z', "nmf", 0, 5, "Id", 6.25e-3},
      {'z', "pmf", 0, -0.75, "Id", -6.25e-3 * 7 / 8},
      {'z', "nmf(b=0 lambda=.1)", -6, -5, "Id", -2.5e-3 * 1.5},
  };
  for (const auto& [letter, model, vgs, vds, probe, current] : cases) {
    EXPECT_NEAR(RunFet(letter, model, vgs, vds).Op(Format("%s(%c1)", probe, letter)) / current, 1, 1e-5) << model;
  }
}

TEST(JunctionFet, GateCapacitances) {
  const auto picofarads = [](const SimResult& result, const char* current) {
    return -result.Ac(current).imag() / (2e-12 * std::numbers::pi);
  };
  // Reverse bias divides a junction's capacitance by √(1 - v/pb), with pb at 1 V: vgs = -3 V gives
  // 4 pF/2, and vgd = -8 V gives 3 pF/3.
  const SimResult jfet = RunFet('j', "njf(cgs=4p cgd=3p)", -3, 5, ".ac list 1");
  EXPECT_NEAR(picofarads(jfet, "Is(j1)"), 2, 1e-5);
  EXPECT_NEAR(picofarads(jfet, "Id(j1)"), 1, 1e-5);

  // Far into saturation the source has the depletion capacitance, and the drain cgd.
  const SimResult mesfet = RunFet('z', "nmf(cgs=4p cgd=3p vto=-50)", -3, 50, ".ac list 1");
  EXPECT_NEAR(picofarads(mesfet, "Is(z1)"), 2, 1e-3);
  EXPECT_NEAR(picofarads(mesfet, "Id(z1)"), 3, 1e-3);
}

TEST(JunctionFet, ASettingKeepsIsrFromTheTemperature) {
  const auto leakage = [](const char* model, bool fixed) {
    return RunFet('j', model, -3, 0, ".op", {{.noJfetTempAdjIsr = fixed}}).Op("Ig(j1)");
  };
  EXPECT_GT(leakage("njf(isr=1u m=0 t_abs=77)", false) / -2e-6, 10);
  EXPECT_NEAR(leakage("njf(isr=1u m=0 t_abs=77)", true) / -2e-6, 1, 1e-4);
}

TEST(JunctionFet, ChannelNoise) {
  const auto noiseConductance = [](const char* model, double vds) {
    const SimResult result = Simulate(Format(
        "Vg g 0 0 ac 1\nVd p 0 %g\nR1 p d 1m noiseless\nJ1 d g 0 f\n.model f %s\n.noise V(d) Vg list 1k", vds, model));
    // The 1 mΩ resistor turns the channel's noise current into a voltage; dividing by 1e-3 gives
    // the current back, and its square over 4kT is a conductance.
    return std::pow(result.Op("V(j1.sid)") / 1e-3, 2) / (4 * 1.3806503e-23 * 300.15);
  };
  EXPECT_NEAR(noiseConductance("njf", 5), 400e-6 * 2 / 3, 1e-9);
  EXPECT_NEAR(noiseConductance("njf(nlev=3 gdsnoi=2)", 0), 400e-6, 1e-9);
}

TEST(JunctionFet, AMesfetGateChargeNeedsAPositivePotential) {
  EXPECT_THAT(RunFet('z', "nmf(pb=-.3 cgs=1p)", -0.5, 5, ".tran 1u").errorText,
              testing::HasSubstr("MESFET f: PB must be greater than zero."));
  EXPECT_TRUE(RunFet('z', "nmf(pb=-.3)", -0.5, 5).errorText.empty());
}

TEST(JunctionFet, LogsItsOperatingPoint) {
  // The factor 1 + .1·5 raises both 400 µA and the matching Gm by half.
  EXPECT_THAT(
      RunFet('j', "njf(lambda=.1 cgs=1p)", 0, 5).log,
      testing::ContainsRegex("--- JFET Transistors ---.*Id: +6.00e-04.*Gm: +6.00e-04.*Gds: +4.00e-05.*Cgs: +1.00e-12"));
}

}  // namespace
}  // namespace orvane
