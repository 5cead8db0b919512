/*
 * Drives a Z device through a 50 Ω gate resistor with a 30 Ω load from 300 V, and compares its
 * terminal probes with the currents of those resistors. One helper builds that circuit, and the
 * tests vary its gate source, analysis, instance text and model. The test of the geometry bypasses
 * the simulator and matches the generated cards as text.
 */
#include <gmock/gmock.h>

#include "engine/devices/igbt/igbt_cards.h"
#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;

SimResult Switch(const char* gate, const char* analysis, const char* instance = "", const char* model = "nigbt") {
  return Simulate(Format("Vp p 0 300\nR1 p c 30\nVg in 0 %s\nRg in g 50\nZ1 c g 0 n %s\n.model n %s\n%s", gate,
                         instance, model, analysis));
}

TEST(Igbt, ItsMosfetFollowsFromTheGeometry) {
  EXPECT_THAT(normal::IgbtCards({"z1", "c", "g", "e"}, {}, 300.15),
              testing::Contains(HasSubstr("vto=4.7 kp=0.38 mtriode=1 cgs=6.2e-10 theta=0.02 cjo=2.6475531156144")));
}

TEST(Igbt, BlocksAndConducts) {
  EXPECT_NEAR(Switch("0", ".op").Op("V(c)"), 300, 0.01);
  const SimResult on = Switch("15", ".op");
  EXPECT_NEAR(on.Op("V(c)"), 2.5, 1);
  EXPECT_NEAR(on.Op("Id(z1)"), on.Op("I(r1)"), 1e-2);
  // The elements inside the device must not appear among the results.
  EXPECT_FALSE(on.Has("Id(m1:z1)") || on.Has("V(bb:z1)"));
}

// The gate is fully on from 1.05 to 20.05 µs, so 19 µs shows the load's current, (300 − 2.5) / 30
// ≈ 9.9 A, and 22 µs the tail.
TEST(Igbt, TurnsOffWithATail) {
  const SimResult result = Switch("pulse(0 15 1u 50n 50n 19u)", ".tran 60u");
  const Waveform current = result.Trace("Id(z1)");
  EXPECT_NEAR(current.At(19e-6), 9.9, 0.05);
  EXPECT_GT(current.At(22e-6), 0.5);
  EXPECT_LT(current.At(30e-6), current.At(22e-6) / 3);
  EXPECT_LT(current.At(60e-6), 0.01);
  // On the gate's rising edge, at the end of its falling edge, and in the tail.
  for (const double time : {1.04e-6, 20.1e-6, 22e-6}) {
    EXPECT_NEAR(current.At(time), result.At("I(r1)", time), 0.02);
    EXPECT_NEAR(result.At("Ig(z1)", time), result.At("I(rg)", time), 2e-3);
  }
}

TEST(Igbt, TheMultiplierEqualsDevicesInParallel) {
  const auto run = [](const char* more) { return Switch("8 ac 1", ".ac list 1meg", more); };
  // The newline ends Z1's line, so the instance text adds a second device.
  const SimResult two = run("\nZ2 c g 0 n");
  const SimResult doubled = run("mfactor=2");
  for (const char* trace : {"V(c)", "V(g)"})
    EXPECT_LT(std::abs(doubled.Ac(trace) / two.Ac(trace) - 1.0), 0.01) << trace;
  EXPECT_LT(std::abs(doubled.Ac("Id(z1)") / doubled.Ac("I(r1)") - 1.0), 1e-6);
  EXPECT_LT(std::abs(doubled.Ac("Ig(z1)") / doubled.Ac("I(rg)") - 1.0), 1e-6);
}

TEST(Igbt, RefusesThePType) { EXPECT_THAT(Switch("0", ".op", "", "pigbt").errorText, HasSubstr("Z1: p-type")); }

}  // namespace
}  // namespace orvane
