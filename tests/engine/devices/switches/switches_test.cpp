/*
 * Checks voltage and current controlled switches in DC, AC, transient and noise runs. Bench builds
 * a common circuit in which one number serves as control voltage and as control current, so most
 * tests can run both kinds through the same code. Expected values come from the resistances,
 * thresholds and limits on the model card.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

// The control is V(c), or the current of Vsense, which has the same value.
std::string Bench(std::string_view element, std::string_view model, std::string_view control, std::string_view supply) {
  // The 1 Ω resistor behind Vsense turns the volts of V(c) into as many amperes. The tighter
  // reltol is needed for the comparisons to one part in a million.
  return Format("Vc c 0 %s\n Vsense c d 0\n Rd d 0 1\n V1 a 0 %s\n %s\n .model m %s\n .options reltol=1e-6\n", control,
                supply, element, model);
}

constexpr char kS[] = "S1 a 0 c 0 m";
constexpr char kW[] = "W1 a 0 Vsense m";

TEST(Switches, DrawTheirCurrents) {
  // Half way between off and on, the resistance is the geometric mean: sqrt(1 · 1M) = 1 kΩ, so 1 V
  // draws 1 mA. With vt=1 and vh=.5 a control of 1 lies inside the hysteresis, where the word on
  // decides between ron and roff.
  const struct {
    const char* element;
    const char* model;
    const char* control;
    const char* supply;
    double current;
  } cases[] = {
      {kS, "vswitch(ron=1 roff=1meg)", "0.5", "1", 1e-3},
      {kS, "vswitch(ron=2 roff=1meg von=0 voff=3)", "-1", "1", 0.5},
      {"S1 a 0 c 0 m on", "sw(vt=1 vh=.5 ron=4)", "1", "1", 0.25},
      {kS, "sw(vt=1 vh=.5 roff=1k)", "1", "1", 1e-3},
      {kS, "sw(ilimit=1)", "1", "10", 1},
      {kS, "sw(vh=-.1 vser=.7)", "1", "-2", -1.3},
      {kS, "sw(vh=-.1 vser=.7 roff=1k)", "1", "2", 2.7e-3},
      {kS, "sw(level=2 vh=.1 ron=1 roff=1meg)", "0", "1", 1e-3},
      {kS, "sw(level=2 vh=1m)", "5", "5", 10},
      {kS, "sw(level=2 vh=1m oneway)", "5", "5", 5e-12},
      {kW, "iswitch(ron=1 roff=1meg)", "0.5m", "1", 1e-3},
      {kW, "csw(it=1 ih=.5 ron=2)", "1.6", "1", 0.5},
  };
  for (const auto& [element, model, control, supply, current] : cases) {
    const SimResult result = Simulate(Bench(element, model, control, supply) + ".op");
    EXPECT_NEAR(-result.Op("I(V1)"), current, 1e-6 * std::abs(current)) << model;
    // I(S1) is counted in the opposite direction to I(W1), so its sign is turned.
    EXPECT_NEAR(element[0] == 'W' ? result.Op("I(W1)") : -result.Op("I(S1)"), current, 1e-6 * std::abs(current))
        << model;
  }
}

TEST(Switches, SmallSignalGainsAreTheSlopesOfDc) {
  const std::pair<const char*, double> cases[] = {
      {"vswitch(ron=1 roff=1k)", 0.011},  // Its control gain is damped by 1 %.
      {"sw(level=2 vh=.5 ron=1 roff=1k ilimit=.2)", 1e-5},
      {"sw(level=2 vh=.5 ron=1 roff=1k ilimit=.2 vser=.1 epsilon=.5)", 1e-5},
      {"sw(level=2 vh=.5 ron=1 roff=1k ilimit=.2 vser=.1 epsilon=2)", 1e-5},
  };
  for (const auto& [model, tolerance] : cases) {
    // The init capture gives the lambda a variable of its own, as not every compiler lets it
    // capture a structured binding.
    const auto run = [model = model](const char* control, const char* supply, const char* analysis) {
      return Simulate(Bench(kS, model, control, supply) + analysis);
    };
    // A difference quotient over 0.1 mV to either side of the bias point, which the AC result must
    // match.
    const double byControl = (run(".6001", "-1", ".op").Op("I(S1)") - run(".5999", "-1", ".op").Op("I(S1)")) / 2e-4;
    const double bySupply = (run(".6", "-.9999", ".op").Op("I(S1)") - run(".6", "-1.0001", ".op").Op("I(S1)")) / 2e-4;
    EXPECT_NEAR(run(".6 ac 1", "-1", ".ac list 1").Ac("I(V1)").real() / byControl, 1, tolerance) << model;
    EXPECT_NEAR(run(".6", "-1 ac 1", ".ac list 1").Ac("I(S1)").real() / bySupply, 1, 1e-5) << model;
  }
}

TEST(Switches, ChangeAtTheirThresholdsHoweverLongTheSteps) {
  const Waveform byVoltage =
      Simulate(Bench(kS, "sw(vt=1 vh=.5 vtol=1m)", "PULSE(0 2 0 2 2 1n)", "1") + ".tran 0 4 0 .3").Trace("I(V1)");
  // The control rises by 1 V/s and switches on at 1 + 0.5 = 1.5 V, so at 1.5 s. It turns back at 2
  // s and reaches 0.5 V at 3.5 s. Steps of up to 0.3 s would miss both times by far if the switch
  // did not shorten them.
  EXPECT_NEAR(byVoltage.Falls(-.5).at(0), 1.5, 1e-3);
  EXPECT_NEAR(byVoltage.Rises(-.5).at(0), 3.5, 1e-3);
  const Waveform byCurrent =
      Simulate(Bench(kW, "csw(it=1 ih=.5)", "PULSE(0 2 0 2 2 1n)", "1") + ".tran 4").Trace("I(V1)");
  EXPECT_NEAR(byCurrent.Falls(-.5).at(0), 1.5, 5e-3);
  EXPECT_NEAR(byCurrent.Rises(-.5).at(0), 3.5, 5e-3);
}

TEST(Switches, ARelaxationOscillatorKeepsItsPeriod) {
  const SimResult result =
      Simulate("I1 0 c 1m\n C1 c 0 1u ic=0\n S1 c 0 c 0 m\n .model m sw(vt=2 vh=1 ron=1)\n .tran 20m uic");
  const std::vector<double> rises = result.Trace("V(c)").Rises(2);
  ASSERT_GE(rises.size(), 9u);
  // 1 mA into 1 µF is 1 V/ms, so the climb from 1 V to 3 V takes 2 ms. The discharge through 1 Ω
  // lasts about 1 µs and hardly counts.
  EXPECT_NEAR((rises[8] - rises[0]) / 8, 2e-3, 4e-5);
}

TEST(Switches, FollowAnIdealEdgeOfTheControl) {
  for (const char* model : {"sw(vt=2.5 lser=1m)", "sw(vt=2.5 vh=-1m lser=1m)", "sw(level=2 vt=2.5 vh=1m ron=1)"}) {
    const SimResult result =
        Simulate(Format("B1 c 0 V=5*(time>1m)\n V1 a 0 1\n R1 a b 1\n S1 b 0 c 0 m\n .model m %s\n .tran 3m", model));
    const bool hasInductance = std::string_view(model).ends_with("lser=1m)");
    // The inductance of 1 mH sees R1 and the switch, 2 Ω together, so the time constant is 0.5 ms.
    // Two of them have passed 1 ms after the edge.
    EXPECT_NEAR(result.At("I(R1)", 2e-3), hasInductance ? (1 - std::exp(-2)) / 2 : .5, 2e-3) << model;
  }
}

TEST(Switches, AreAsNoisyAsTheirPresentResistance) {
  for (const auto& [element, model] :
       {std::pair{kS, "vswitch(ron=1 roff=1meg)"}, {kW, "iswitch(ion=1 ron=1 roff=1meg)"}}) {
    // At half control the switch has 1 kΩ, whose thermal noise is expected below. The series
    // resistance of 1 TΩ keeps V1 from shorting it out.
    const SimResult result = Simulate(Bench(element, model, ".5", "0 rser=1T") + ".noise V(a) V1 list 1");
    EXPECT_NEAR(result.Op("V(onoise)"), 4.0714e-9, 1e-13) << model;
  }
}

}  // namespace
}  // namespace orvane
