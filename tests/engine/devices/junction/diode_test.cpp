/*
 * Checks the diode through the simulator: its static law in both directions, capacitance,
 * recovery, noise, initial condition and messages. RunDiode puts one diode D1 between node a and
 * ground and leaves the source, the parameters and the analysis to each test, so a table row needs
 * only its parameters and an expected number. The stress remarks are tested apart, by calling
 * DiodeStressCheck directly without a circuit.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "engine/devices/junction/diode_ratings.h"
#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr double kVtPerKelvin = 8.617342301212761e-5;
constexpr double kVt = kVtPerKelvin * 300.15;

// The source text must drive node a, the anode, and may hold several netlist lines. The cathode is
// grounded, so V(a) is the whole diode voltage, series resistance included.
SimResult RunDiode(const std::string& source, const std::string& instance, const std::string& model,
                   const std::string& analysis = ".op") {
  return Simulate(
      Format("%s\nD1 a 0 d %s\n.model d d(%s)\n.options reltol=1e-6\n%s", source, instance, model, analysis));
}

TEST(Diode, VoltageAtACurrent) {
  const double hotVt = kVtPerKelvin * 378.15;
  const double hotIs = 1e-14 * std::pow(378.15 / 300.15, 3) * std::exp(1.11 / kVt - 1.11 / hotVt);
  // The base value is kVt * ln(1e-3 / 1e-14) = 0.65512 V. An area of 10 divides rs=100 to 10 ohms,
  // so 10 mA adds 0.1 V. At 105 °C, trs1=.01 raises 100 ohms to 178 and adds 0.178 V, while
  // trs1=-1 would make the resistance negative and the expected voltage has no drop from it. With
  // ikf equal to the current, the ideal current x solves x^2 = x + 1, hence the golden ratio.
  const struct {
    const char* instance;
    const char* model;
    double current;
    double voltage;
  } cases[] = {
      {"", "", 1e-3, 0.65512},
      {"n=2", "", 1e-3, 2 * 0.65512},
      {"10", "rs=100", 10e-3, 0.65512 + 0.1},
      {"off", "n=.01", 1e-3, 0.0065512},
      {"", "t_abs=100 t_rel_local=5 rs=100 trs1=.01", 1e-3, hotVt * std::log(1e-3 / hotIs) + 0.178},
      {"temp=105", "rs=100 trs1=-1", 1e-3, hotVt * std::log(1e-3 / hotIs)},
      {"", "ikf=1m", 1e-3, kVt * std::log(std::numbers::phi * 1e11)},
      {"perim=3", "is=0 isw=1e-14 ns=2 rsw=30", 3e-3, 2 * 0.65512 + 0.03},
      {"", "bv=5 ibv=1m", -1e-3, -5},
      {"temp=127", "bv=5 ibv=1m tbv1=1m", -1e-3, -5.5},
      {"", "bv=500 ibv=1u nbv=2", -1, -500 - 2 * kVt * std::log(1e6)},
      {"", "bv=5 ibv=1m ibvl=1m nbvl=10", -2e-3, -5},
      {"", "bv=5 ibv=1m leakage=.4m", -1e-3, -5},
      {"", "bv=5 leakage=.4m", -0.2e-3, -2.5},
      {"rpar=1k m=2", "", -1e-3, -0.5},
  };
  for (const auto& [instance, model, current, voltage] : cases) {
    EXPECT_NEAR(RunDiode(Format("I1 0 a %g", current), instance, model).Op("V(a)"), voltage, 2e-5) << instance << model;
  }
}

TEST(Diode, CurrentAtAVoltage) {
  // With m=3 n=2, each diode's 0.7 V and 1 ohm double, so (3.4 - 1.4) / 2 = 1 A flows in each of
  // three, and rs plays no part. Inside the knee the current is 0.2^2 / (2 * 0.4) = 0.05 A; past
  // it the line is shifted by half of epsilon, giving 0.8 A. At 1000 V the exponential has gone
  // over to its tangent with a slope of 1e6 siemens.
  const struct {
    const char* instance;
    const char* model;
    double voltage;
    double current;
  } cases[] = {
      {"", "ron=1 vfwd=.7", 1.7, 1},
      {"m=3 n=2", "ron=1 vfwd=.7 rs=5", 3.4, 3},
      {"", "ron=1 roff=1k", -9, -9e-3},
      {"", "ron=1 vrev=5 rrev=2", -9, -2},
      {"", "ron=1 vfwd=1 epsilon=.4", 1.2, 0.05},
      {"", "ron=1 vfwd=1 epsilon=.4", 2, 0.8},
      {"", "ron=1 vrev=1 revilimit=2", -3, -2 * std::tanh(1.0)},
      {"", "is=0 isr=1u", -3, -1e-6 * std::pow(16.005, 0.25)},
      {"", "", 1000, 1e6 * (1000 + kVt - kVt * std::log(1e20 * kVt))},
      {"w=1u l=1u", "level=2", 10, 4.540e-9},
      {"w=1u l=1u", "level=2 jr=2e-10 xw=1u", -10, -8 * 4.540e-9},
  };
  for (const auto& [instance, model, voltage, current] : cases) {
    EXPECT_NEAR(RunDiode(Format("V1 a 0 %g", voltage), instance, model).Op("I(D1)") / current, 1, 1e-4) << model;
  }
}

TEST(Diode, ARoundedKneeMeetsTheLimitedLineWithoutAKink) {
  const Waveform current =
      RunDiode("V1 a 0 0", "", "ron=.1 roff=100 vfwd=1 epsilon=.5 ilimit=1", ".dc V1 .9 1.6 1m").Trace("I(D1)");
  // The second difference over 1 mV steps shows a jump in slope. A sudden change to the full 10
  // siemens of ron would give 1e-2, a hundred times the bound, while the knee's own curvature
  // gives about 2e-5.
  for (size_t i = 2; i < current.y.size(); ++i) {
    ASSERT_LT(std::abs(current.y[i] - 2 * current.y[i - 1] + current.y[i - 2]), 1e-4) << current.x[i];
  }
}

TEST(Diode, ACurrentLimitDoesNotUpsetNewtonsMethod) {
  for (const int supply : {5, -5}) {
    const SimResult result =
        RunDiode(Format("V1 in 0 %d\nR1 in a 100", supply), "", "vfwd=1 vrev=1 ilimit=.1 revilimit=.1");
    EXPECT_NEAR(result.Op("I(D1)"), supply * 0.008, 1e-6);
    EXPECT_LT(result.Figure("iterations"), 15);
  }
}

TEST(Diode, CapacitanceAtAVoltage) {
  // With fc=.75 the capacitance goes on as a straight line above 0.75 V: there it is 1p /
  // sqrt(0.25) = 2 pF with a slope of 4 pF/V, so 1 V gives 3 pF.
  const struct {
    const char* model;
    double voltage;
    double picofarads;
  } cases[] = {
      {"cjo=8p", -3, 4},
      {"cjo=8p m=1 vj=.5", -1.5, 2},
      {"cjo=1p is=0 fc=.75", 1, 2 + 4 * 0.25},
      {"cjsw=2p perim=4 mjsw=.5", -3, 4},
      {"tt=1n", 0.6, 1e3 * 1e-14 * std::exp(0.6 / kVt) / kVt},
      {"level=2 w=1m l=1m", 0, 3453.133},
  };
  for (const auto& [model, voltage, picofarads] : cases) {
    const SimResult result = RunDiode(Format("V1 a 0 %g ac 1", voltage), "", model, ".ac list 1");
    // At 1 Hz the imaginary current for a 1 V drive is 2π times the capacitance; the 1e-12 turns
    // it into picofarads.
    EXPECT_NEAR(result.Ac("I(D1)").imag() / (2e-12 * std::numbers::pi) / picofarads, 1, 1e-5) << model;
  }
}

TEST(Diode, RecoversAfterItsStorageTime) {
  const auto recovery = [](const std::string& model, const char* method) {
    return RunDiode("V1 in 0 PULSE(100 -100 1u 1n)\nR1 in a 10k", "", model,
                    Format(".tran 3u\n.options reltol=1e-3 method=%s", method))
        .Trace("I(D1)");
  };
  const Waveform abrupt = recovery("tt=1u cjo=.1p", "trap");
  // Forward current is (100 - 0.7) V / 10k and reverse current (100 + 0.7) V / 10k, so the stored
  // charge lasts tt * ln(1 + 99.3 / 100.7), about 0.69 µs after the edge at 1 µs.
  EXPECT_NEAR(abrupt.Rises(-5e-3).at(0), 1e-6 + 1e-6 * std::log(1 + 99.3 / 100.7), 5e-9);

  // With vp the current dies away with the time constant vp·tt.
  for (const char* method : {"trap", "gear"}) {
    const Waveform soft = recovery("tt=1u cjo=.1p vp=.2", method);
    EXPECT_NEAR(soft.Rises(-1e-3).at(0) - soft.Rises(-std::numbers::e * 1e-3).at(0), 0.2e-6, 0.01e-6) << method;
  }
}

TEST(Diode, StartsFromItsInitialCondition) {
  // With m=0 the capacitance stays at 1 nF whatever the voltage, so the decay through 1k has a
  // time constant of exactly 1 µs.
  const SimResult result = RunDiode("R1 a 0 1k", "ic=-2", "cjo=1n m=0", ".tran 2u uic");
  EXPECT_NEAR(result.At("V(a)", 1e-6), -2 / std::numbers::e, 2e-3);
}

TEST(Diode, NoiseBySource) {
  const SimResult result = RunDiode("I1 0 a 1m ac 1", "", "rs=10 kf=1e-16 af=2", ".noise V(a) I1 list 100");
  const double rd = kVt / 1e-3;
  EXPECT_NEAR(result.Op("V(d1.rs)") / std::sqrt(4 * 1.3806503e-23 * 300.15 * 10), 1, 1e-5);
  EXPECT_NEAR(result.Op("V(d1.sid)") / (rd * std::sqrt(2 * 1.602176462e-19 * 1e-3)), 1, 1e-5);
  EXPECT_NEAR(result.Op("V(d1.fid)") / (rd * std::sqrt(1e-16 * 1e-6 / 100)), 1, 1e-5);
}

TEST(Diode, LogsItsOperatingPointAndTheValuesThatItLimits) {
  const std::string log = RunDiode("I1 0 a 1m", "", "tt=1n eg=.01 fc=.99").log;
  EXPECT_THAT(log, ContainsRegex("--- Diodes ---.*Id: +1.00e-03.*Vd: +6.55e-01.*Req: +2.59e\\+01.*CAP: +3.87e-11"));
  EXPECT_THAT(log, HasSubstr("d: Activation energy, Eg=0.01, too small, limited to 0.1\n"));
  EXPECT_THAT(log, HasSubstr("d: coefficient Fc too large, limited to 0.95\n"));
}

TEST(Diode, RefusesANegativeSaturationCurrent) {
  EXPECT_THAT(RunDiode("I1 0 a 1m", "", "is=-1").errorText, HasSubstr("d: is must be zero or greater, not -1"));
  // An ideal diode has no saturation current to look at.
  EXPECT_EQ(RunDiode("I1 0 a 1m", "", "is=-1 ron=1").errorText, "");
}

TEST(Diode, StressRemarksBeginAtFourFifthsOfARating) {
  EXPECT_THAT(normal::DiodeStressCheck({100, 1}, -85, 0.8),
              ElementsAre("Reverse Voltage is 85% of 100V", "Average Current is 80% of 1A"));
  // The third field silences the voltage remark that the same -85 V raised above, and 0.79 A lies
  // just under four fifths of the rating.
  EXPECT_THAT(normal::DiodeStressCheck({100, 1, true}, -85, 0.79), ElementsAre());
}

}  // namespace
}  // namespace orvane
