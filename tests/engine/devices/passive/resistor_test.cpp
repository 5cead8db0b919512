/*
 * Checks resistor values, their error messages and their small-signal behaviour by simulating a
 * single node. The value tests drive that node with a known current, so its voltage reads directly
 * as ohms.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// With 1 A into node a, V(a) in volts equals the resistance in ohms.
SimResult DriveWithOneAmpere(const std::string& cards) { return Simulate("I1 0 a 1\n .op\n" + cards); }

TEST(Resistor, TakesItsValueFromTheCardTheModelAndTheTemperature) {
  // Temperature terms act on the distance from the nominal 27 °C: tc=1m,1u,1n over 100 degrees
  // gives 1 + .1 + .01 + .001 = 1.111. With tnom=17 the default temperature is already 10 degrees
  // above. In the m=0 case the 1 Ω part must drop out, or it would swamp the 250 Ω.
  const std::pair<const char*, double> cases[] = {
      {"R1 a 0 1k tc1=1m temp=127", 1100},
      {"R1 a 0 1k tc=1m,1u,1n\n .temp 127", 1111},
      {"R1 a 0 1k tce=1 temp=37", 1000 * std::pow(1.01, 10)},
      {"R1 a 0 1k m=4\n R2 a 0 1 m=0", 250},
      {"R1 a 0 rm 1k\n .model rm res r=2 tc1=1m tnom=17", 2020},
      {"R1 a 0 rm 1k\n .model rm res r=0 tc2=1m t_abs=30 t_rel_local=7", 1100},
      {"R1 a 0 rm 1k\n .model rm res tc1=1m t_rel_gobal=10", 1010},
      {"R1 a 0 rm l=21u\n .model rm res rsh=90 narrow=1u scale=5", 200},
  };
  for (const auto& [cards, ohms] : cases) EXPECT_NEAR(DriveWithOneAmpere(cards).Op("V(a)"), ohms, 1e-9) << cards;
}

TEST(Resistor, ReportsValuesThatMakeNoSense) {
  const std::pair<const char*, const char*> cases[] = {
      {"R1 a 0 0", "Fatal Error: R1: Resistance must not be zero."},
      {"R1 a 0 1 tc=1m tc1=1m", "Fatal Error: R1: Either specify resistor instance tc as a vector or tc1 and tc2"},
      {"R1 a 0 rm\n .model rm res rsh=1", "Fatal Error: Missing resistance value for \"R1\""},
      {"R1 a 0 1 tc1=-1 temp=30", "WARNING: Resistance changed sign due to its tempco(s).  Resistor:R1\n"},
  };
  for (const auto& [cards, message] : cases) EXPECT_THAT(DriveWithOneAmpere(cards).log, HasSubstr(message));
}

TEST(Resistor, UsesItsAcValueAndItsOwnTemperatureForSmallSignals) {
  const std::string cards = "I1 0 a AC 1\n R1 a 0 1 ac=1k temp=927.45\n";
  EXPECT_NEAR(Simulate(cards + ".ac list 1").Ac("V(a)").real(), 1000, 1e-9);
  // 927.45 °C is 1200.6 K, four times 300.15 K, so the noise is twice that of 1 kΩ at 27 °C; the
  // ac value counts here, not the 1 Ω.
  EXPECT_NEAR(Simulate(cards + ".noise V(a) I1 list 1").Op("V(onoise)"), 2 * 4.0714e-9, 1e-13);
}

}  // namespace
}  // namespace orvane
