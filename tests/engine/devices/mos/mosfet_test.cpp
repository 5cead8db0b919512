/*
 * Checks MOSFETs by simulating small netlists and comparing the results with hand-computed values,
 * with an equivalent circuit or with another probe of the same current. Single-bias tests go
 * through MosBench, whose defaults are Vgs = 3 V, Vds = 5 V and Vbs = 0, while the others write
 * their own netlist. The model strings at the top are shared and chosen for round numbers: a
 * threshold of 1 V leaves 2 V of gate drive at the default bias. Many expected values also rest on
 * the default size of 100 µm by 100 µm, so changing a default or a shared string moves them.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "engine/devices/mos/mos_bench.h"
#include "engine/kit/simulate.h"

namespace orvane {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

// In farads: 3.45314e-4 F/m² times the default area of 1e-8 m².
constexpr double kOxide = 3.45314379969e-12;  // Of the default size, 100 nm thick.

// With W/L = 1 and 2 V of gate drive the saturation current is 1m / 2 · 2² = 2 mA, and gm is 2 mS.
std::string Square(const std::string& more) { return "nmos vto=1 kp=1m " + more; }
// Saturates at kc · 2² = 4 mA from Vds = kv · 2 = 2 V on. The trailing space lets callers append
// parameters.
const std::string kPowerLaw = "nmos level=6 vto=1 kc=1m nc=2 kv=1 nv=1 ";
const std::string kEkv = "nmos level=12 ";
constexpr char kEkvSize[] = "l=10u w=10u";

// Each expected current can be worked out by hand. For example, ld=25u and wd=10u leave 80 µm / 50
// µm = 1.6 times 2 mA, rds=1k adds 5 V / 1 kΩ = 5 mA, and 2 kΩ at the source (rsh · nrs) takes 1 V
// of the gate drive, which leaves 0.5 mA. In the level 6 case at 1.003 V, 3 mA through 1 Ω drops
// the extra 3 mV, so the channel sees 1 V.
TEST(Mosfet, DrainCurrentsAtABias) {
  const struct {
    MosBench bench;
    double current;
  } cases[] = {
      {{Square("")}, 2e-3},
      {{Square(""), 3, 1}, 1.5e-3},
      {{Square("lambda=.02")}, 2.2e-3},
      {{Square("gamma=.5"), 3, 5, -2}, 1.24990e-3},
      {{Square("ld=25u wd=10u")}, 3.2e-3},
      {{Square("l=50u"), 3, 5, 0, "w=200u"}, 8e-3},
      {{Square("rds=1k")}, 7e-3},
      {{Square("rsh=500 nrs=4")}, 0.5e-3},
      {{"nmos vto=1 tox=100n u0=500"}, 2 * 0.05 * 3.45314e-4},
      {{Square("level=2")}, 2e-3},
      {{Square("level=2"), 3, 1}, 1.5e-3},
      {{Square("level=2 gamma=.5"), 3, 1}, 1.36760e-3},
      {{Square("level=3")}, 2e-3},
      {{Square("level=3"), 3, 1}, 1.5e-3},
      {{Square("level=3 gamma=.5")}, 1.72210e-3},
      {{kPowerLaw}, 4e-3},
      {{kPowerLaw, 3, 1}, 3e-3},
      {{kPowerLaw + "sigma=.1 gamma1=.25 lambda=.1 lambda1=.05", 3, 5, -2}, 8e-3},
      {{kPowerLaw + "rd=0 rsh=1", 3, 1.003, 0, "nrd=1"}, 3e-3},
      {{kEkv, 2, 3, 0, kEkvSize}, 31.833e-6},
      {{kEkv, 2, 0.1, 0, kEkvSize}, 6.0805e-6},
      {{kEkv, 2, 0, 0, kEkvSize}, 0},
      {{kEkv + "rsh=10", 2, 3, 0, "l=10u w=10u nrd=0 nrs=0"}, 31.833e-6},
  };
  // The absolute 1e-15 A is for the case at Vds = 0, where a relative tolerance would be nothing.
  for (const auto& [bench, current] : cases) {
    EXPECT_NEAR(bench.DrainCurrent(), current, 2e-5 * current + 1e-15) << bench.model << " at " << bench.vds;
  }
}

TEST(Mosfet, EquivalentCircuitsCarryOneCurrent) {
  for (const std::string level : {"1 kp=1m", "2 kp=1m xj=1u", "3 kp=1m xj=1u", "6", "12"}) {
    const auto current = [&](const char* element, int sign, const char* more = "") {
      // For sign −1 the sources, the threshold and the polarity are all mirrored, and the result
      // is multiplied by the sign, so that both channels give the same number.
      return sign * Simulate(Format("Vg g 0 %d\nVd d 0 %d\nVb b 0 %d\n%s\n.op\n.model n %s level=%s vto=%d gamma=.5 %s",
                                    3 * sign, sign, -sign, element, sign > 0 ? "nmos" : "pmos", level, sign, more))
                        .Op("I(vd)");
    };
    SCOPED_TRACE(level);
    const double plain = current("M1 d g 0 b n", 1);
    // Drain and source exchanged: the terminal at ground must then act as the source.
    EXPECT_NEAR(current("M1 0 g d b n", 1) / plain, 1, 1e-6);
    EXPECT_NEAR(current("M1 d g 0 b n", -1) / plain, 1, 1e-4);
    // The level strings may carry parameters, hence the test of the first character; level 12
    // begins with a 1 and is compared whole.
    if (level[0] == '2' || level == "12") continue;
    const double warm = current("M1 d g 0 b n temp=37", 1);
    // Without a visible change, the comparisons below would also pass if the temperature
    // parameters were ignored.
    EXPECT_GT(std::abs(warm / plain - 1), 0.01);
    // 10 degrees above the default 27 °C, and below it 30 + 7, both come to the 37 °C of temp=37.
    EXPECT_NEAR(current("M1 d g 0 b n", 1, "t_rel_gobal=10") / warm, 1, 1e-9);
    EXPECT_NEAR(current("M1 d g 0 b n", 1, "t_abs=30 t_rel_local=7") / warm, 1, 1e-9);
    // Instances of one model at two temperatures, warmed one after the other.
    const SimResult mixed = Simulate(
        Format("Vg g 0 3\nVd d 0 1\nVe e 0 1\nVf f 0 1\nVb b 0 -1\nM1 d g 0 b n\nM2 e g 0 b n temp=37\nM3 f g 0 b n\n.op\n"
               ".model n nmos level=%s vto=1 gamma=.5",
               level));
    EXPECT_NEAR(mixed.Op("I(vd)") / plain, 1, 1e-9);
    EXPECT_NEAR(mixed.Op("I(ve)") / warm, 1, 1e-9);
    // M3 follows the warm M2, so anything M2 left behind in their shared model would show here.
    EXPECT_NEAR(mixed.Op("I(vf)") / plain, 1, 1e-9);
  }
}

// A load of levels 1 to 3 without charges keeps its currents only once something reads them: the first reading takes
// them again from the last voltages, and every one after it must still be that of the last load. The terminals of
// one instance are read together, each into its own column.
TEST(Mosfet, ProbesReadTheCurrentsOfTheLastLoadAtEveryPoint) {
  // The drain goes from 1 to 3 V and then to −0.5 V, crossing 0 at about 1.86 µs, so drain and
  // source change roles during the run. The gate swings between 1 and 3 V meanwhile. For the
  // p-channel device everything is mirrored.
  for (const std::string level : {"1 lambda=.02", "2 xj=1u", "3 xj=1u", "6"}) {
    for (const int sign : {1, -1}) {
      const SimResult result = Simulate(Format(
          "Vd d 0 pwl(0 %d 1u %d 2u %g)\nVg g 0 sin(%d %d 1meg)\nVb b 0 %d\nM1 d g 0 b n\n.tran 10n 2u\n"
          ".model n %s level=%s vto=%d kp=1m gamma=.5",
          sign, 3 * sign, -0.5 * sign, 2 * sign, sign, -sign, sign > 0 ? "nmos" : "pmos", level, sign));
      const Waveform drain = result.Trace("Id(m1)");
      const Waveform source = result.Trace("I(vd)");
      SCOPED_TRACE(level + (sign > 0 ? " n" : " p"));
      ASSERT_EQ(drain.y.size(), source.y.size());
      ASSERT_GT(drain.y.size(), 200u);
      // A flat trace would let a stale current pass the comparison below.
      EXPECT_GT(drain.Max() - drain.Min(), 1e-4);
      for (size_t point = 0; point < drain.y.size(); ++point) {
        // Each supply feeds a single terminal, and its current counts into the supply, hence the
        // minus.
        ASSERT_NEAR(drain.y[point], -source.y[point], 1e-9 * std::abs(source.y[point]) + 1e-15) << drain.x[point];
      }
      for (const auto& [terminal, supply] : {std::pair{"Ig(m1)", "I(vg)"}, std::pair{"Ib(m1)", "I(vb)"}}) {
        const Waveform current = result.Trace(terminal);
        const Waveform through = result.Trace(supply);
        for (size_t point = 0; point < current.y.size(); ++point) {
          ASSERT_NEAR(current.y[point], -through.y[point], 1e-9 * std::abs(through.y[point]) + 1e-15) << terminal;
        }
      }
    }
  }
}

// A small series resistance carries much more current for a change of its inner node than the test of the node
// voltages lets pass, so the transistor's own test holds the iterations until that current has settled. Here the
// supplies carry a hundred times the transistor's current, so the test of their currents does not see it either: the
// same circuit with the resistance outside the transistor takes fewer iterations to about the same currents.
TEST(Mosfet, ItsOwnTestHoldsTheIterationsToTheCurrentOfADrainResistance) {
  const auto run = [](const char* transistor, const char* model) {
    return Simulate(
        Format("Va a 0 100\n Ra a 0 100\n Vb b 0 99\n Rb b 0 100\n Vg g 0 102\n %s\n"
               " .model n nmos vto=1 kp=1m %s\n .dc Vb 99 100 0.25",
               transistor, model));
  };
  // The resistance is the model's rd here, and a separate element at the extra node d below.
  const SimResult inside = run("M1 a g b 0 n", "rd=1m");
  const SimResult outside = run("M1 d g b 0 n\n Rd a d 1m", "");
  ASSERT_TRUE(inside.ok) << inside.errorText;
  ASSERT_TRUE(outside.ok) << outside.errorText;
  EXPECT_GT(inside.Figure("iterations"), outside.Figure("iterations"));
  const Waveform drain = inside.Trace("Id(m1)");
  // Vb takes the values 99, 99.25, 99.5, 99.75 and 100 V.
  ASSERT_EQ(drain.y.size(), 5u);
  // At Vb = 99 V, Vgs is 3 V and Vds 1 V, so the current is 1m · (2 − 0.5) · 1 = 1.5 mA; the 1.5
  // µV across rd hardly matters.
  EXPECT_NEAR(drain.y.front(), 1.5e-3, 1e-8);
  for (size_t point = 0; point < drain.y.size(); ++point) {
    EXPECT_NEAR(drain.y[point], outside.Trace("Id(m1)").y[point], 1e-9) << point;
  }
}

// The patterns pin numbers as well as wording: Gds is 0.02 · 2 mA = 4e-5 S, and a saturated gate
// has 2/3 of the oxide's 3.45 pF, 2.30 pF. In the p-channel case the drain is the higher terminal
// and acts as the source, so that capacitance appears as Cgd and Cgs is 0.
TEST(Mosfet, LogsItsOperatingPoint) {
  const std::pair<MosBench, const char*> cases[] = {
      {{Square("lambda=.02")},
       "--- MOSFET Transistors ---.*Id: +2.20e-03.*Vdsat: +2.00e\\+00.*Gm: +2.20e-03.*Gds: +4.00e-05"},
      {{Square("gamma=.5 tox=100n"), 3, 5, -2}, "Vth: +1.42e\\+00.*Cgs: +2.30e-12.*Cgd: +0.00e"},
      {{"pmos vto=-1 tox=100n", 2, 5, 5}, "Vth: +-1.00e\\+00.*Cgs: +0.00e.*Cgd: +2.30e-12"},
      {{Square("level=2 gamma=.5 vmax=5e4 l=2u")}, "Vdsat: +9.61e-01"},
      {{Square("level=3 gamma=.5")}, "Vdsat: +1.72e\\+00"},
      {{Square(""), 3, 5, 0, "m=0"}, "M1: Setting m to zero removes the MOSFET from the circuit.*Id: +0.00e"},
      {{Square("level=3"), 3, 5, 0, "m=0"}, "M1: m-factor set to zero"},
      {{Square("tox=50n nsub=1e10 l=5u")},
       "thinner than recommended for a level 1.*n: Nsub < Ni.*\"m1\": Length shorter"},
      {{Square("level=2 utra=1 pbsw=.7 w=1u")}, "UTRA.*pbsw is specified different.*Width narrower"},
  };
  for (const auto& [bench, pattern] : cases) EXPECT_THAT(bench.Run().log, ContainsRegex(pattern));
}

// Devices without a size of their own take their model's, or where it gives none the options' defaults, the same for
// each device of the model and never another model's; a device that gives one of its sizes keeps it.
TEST(Mosfet, DevicesWithoutASizeTakeTheirModelsOrTheDefaults) {
  const SimResult result = Simulate(
      ".model a nmos vto=1 kp=1m l=2u w=8u\n.model b nmos vto=1 kp=1m l=4u\n.options defw=6u defl=3u\n"
      "Vg g 0 3\nV1 d1 0 2\nM1 d1 g 0 0 a\nV2 d2 0 2\nM2 d2 g 0 0 a\nV3 d3 0 2\nM3 d3 g 0 0 a l=4u w=6u\n"
      "V4 d4 0 2\nM4 d4 g 0 0 b\nV5 d5 0 2\nM5 d5 g 0 0 b w=12u\nV6 d6 0 2\nM6 d6 g 0 0 a w=8u\n.op");
  ASSERT_TRUE(result.ok) << result.errorText;
  const double a = result.Op("I(V1)");
  // The exact comparisons below would also hold if no device conducted.
  EXPECT_NE(a, 0);
  // Exact, since M1, M2 and M6 end up with the same length and width, whichever way each got them.
  EXPECT_EQ(result.Op("I(V2)"), a);
  EXPECT_EQ(result.Op("I(V6)"), a);
  EXPECT_NEAR(result.Op("I(V3)"), result.Op("I(V4)"), 1e-12 * std::abs(a));     // b's length, the default width
  EXPECT_NEAR(result.Op("I(V5)"), 2 * result.Op("I(V4)"), 1e-9 * std::abs(a));  // but for gmin
  // M4 has 6 µm / 4 µm and M1 has 8 µm / 2 µm, so about 3 mA against 8 mA.
  EXPECT_NEAR(result.Op("I(V4)"), a * (6.0 / 4) / (8.0 / 2), 1e-3 * std::abs(a));
}

// Some of these sit right on a limit: ld=50u takes exactly the default 100 µm from both ends, and
// a length of zero is already refused. Others depend on the level, as m=0 and a low nsub are only
// logged for level 1 in the operating point test above.
TEST(Mosfet, RefusesWhatItCannotCompute) {
  const struct {
    MosBench bench;
    const char* analysis;
    const char* message;
  } cases[] = {
      {{Square("ld=50u")}, ".op", "M1: effective channel length less than zero"},
      {{kEkv + "dw=-100u"}, ".op", "M1: effective channel width less than zero"},
      {{Square("fc=1")}, ".op", "M1: fc must be less than 1"},
      {{Square("level=3 nsub=1.45e10")}, ".op", "N: Nsub < Ni"},
      {{Square("nlev=4")}, ".noise V(d) Vg list 1", "N: nlev=4\nnlev must be either 0, 1, 2 or 3"},
      {{kPowerLaw}, ".AC list 1\n.op", "The level 6 MOS device is not supported in small signal AC analysis."},
      {{kPowerLaw}, ".noise V(d) Vg list 1", "The level 6 MOS device is not supported in noise analysis."},
      {{kEkv, 3, 5, 0, "m=0"}, ".op", "EKV mfactor can not be specified as zero."},
      {{"vdmos l=0"}, ".op", "M1: l must be greater than zero"},
      {{"vdmos vj=-1"}, ".op", "M1: vj must not be negative"},
  };
  for (const auto& [bench, analysis, message] : cases) EXPECT_THAT(bench.Run(analysis).errorText, HasSubstr(message));
}

TEST(Mosfet, WeakInversionIsExponentialAndJoinsTheSquareLaw) {
  for (const char* level : {"level=2", "level=3"}) {
    // is=0 and gmin=0 keep junction and gmin currents from adding to the tiny channel current.
    const Waveform current =
        MosBench{Square(level) + " nfs=1e11 is=0"}.Run(".dc Vg .8 1.2 1m\n.options gmin=0").Trace("Id(m1)");
    // The thermal voltage times 1 + q · nfs / Cox, about 37.9 mV per factor of e. The exponential
    // reaches roughly that far above the 1 V threshold, so 0.9 to 1 V lies within it.
    const double swing = 0.025865 * (1 + 1.602176e-4 / 3.453144e-4);
    EXPECT_NEAR(std::log(current.At(1) / current.At(0.9)), 0.1 / swing, 1e-3) << level;
    // One step of 1 mV may raise the current by 0 to 6 %; the exponential gives 2.7 %. A jump or a
    // dip where the two laws meet falls outside.
    for (size_t i = 1; i < current.y.size(); ++i) EXPECT_NEAR(current.y[i] / current.y[i - 1], 1.03, 0.03) << level;
  }
}

TEST(Mosfet, AmplifiesAndMakesNoise) {
  const auto stage = [](const char* element, const std::string& model, const char* analysis) {
    return Simulate(Format("Vg g 0 3 ac 1\nVp p 0 7\nR1 p d 1k\n%s\n.model n %s\n%s", element, model, analysis));
  };
  // The 2 mA drop 2 V in R1, which leaves 5 V at the drain; the gain is −2 mS · 1 kΩ.
  EXPECT_NEAR(stage("M1 d g 0 0 n", Square(""), ".ac list 1").Ac("V(d)").real(), -2, 1e-6);
  // Uses .tf because level 6 refuses AC analysis; gm is 2 · 1m · 2 = 4 mS.
  EXPECT_NEAR(stage("M1 d g 0 0 n", kPowerLaw, ".tf V(d) Vg").Op("Transfer_function"), -4, 1e-6);

  constexpr double kCox = 3.45314379969e-4;
  const struct {
    const char* element;
    std::string model;
    const char* source;
    double density;  // A²/Hz
  } cases[] = {
      {"M1 d g 0 0 n", Square(""), "sid", std::pow(4.701e-12, 2)},
      {"M1 0 g d 0 n", Square("nlev=3 gdsnoi=4"), "sid", std::pow(2 * 4.701e-12, 2)},
      {"M1 0 g d 0 n", Square("kf=1e-25 nlev=0 af=1.2"), "fid", 1e-25 * std::pow(2e-3, 1.2) / (10 * 1e-8 * kCox)},
      {"M1 d g 0 0 n l=50u w=50u", Square("kf=1e-25 af=2"), "fid", 1e-25 * 4e-6 / (100 * 25e-10 * kCox)},
      {"M1 d g 0 0 n", Square("rg=1k"), "rg", 4 * 1.38065e-23 * 300.15 * 1e3 * 4e-6},
  };
  // The channel noise of 4.701e-12 A/√Hz is the root of 8/3 · kT · 2 mS at 300.15 K, and gdsnoi=4
  // doubles it. The gate resistance's noise voltage, 4kT · 1 kΩ, reaches the drain through gm² =
  // 4e-6. Cases with drain and source exchanged must give the same noise.
  for (const auto& [element, model, source, density] : cases) {
    const double output = stage(element, model, ".noise V(d) Vg list 10").Op(Format("V(m1.%s)", source));
    // No lambda is set, so the whole noise current flows through the 1 kΩ load.
    EXPECT_NEAR(output / (1e3 * std::sqrt(density)), 1, 2e-4) << model;
  }
}

// Every row and column of the small-signal model. Source and bulk held at ground through sources of 0 V take the same
// currents as terminals at ground, which have no elements; driven, the currents of all four terminals sum to 0.
TEST(Mosfet, SmallSignalCurrentsDoNotDependOnWhereTheTerminalsMeetGround) {
  for (const std::string& model : {Square("lambda=.1 gamma=.5"), Square("cgso=1n cgdo=2n cgbo=3n cbd=1f cbs=2f"),
                                   Square("level=3 xj=1u tox=100n cgso=1n")}) {
    const auto run = [&](const char* element, const char* sourceAc) {
      return Simulate(Format("Vg g 0 2 ac 1\nVd d 0 3 ac .5\nVs s 0 0 %s\nVb b 0 0 %s\n%s\n.model n %s\n"
                             ".ac list 1meg", sourceAc, sourceAc, element, model.c_str()));
    };
    const SimResult grounded = run("M1 d g 0 0 n", "");
    const SimResult apart = run("M1 d g s b n", "");
    for (const char* current : {"I(Vd)", "I(Vg)"}) {
      // Relative to the drain current for both traces, as the gate current of a model without
      // capacitances is practically 0.
      EXPECT_LT(std::abs(apart.Ac(current) - grounded.Ac(current)), 1e-9 * std::abs(grounded.Ac("I(Vd)"))) << model;
    }
    const SimResult driven = run("M1 d g s b n", "ac .3");
    const auto sum = driven.Ac("I(Vd)") + driven.Ac("I(Vg)") + driven.Ac("I(Vs)") + driven.Ac("I(Vb)");
    EXPECT_LT(std::abs(sum), 1e-9 * std::abs(driven.Ac("I(Vd)"))) << model;
  }
}

TEST(Mosfet, GateCapacitances) {
  // At Vgs = −3 V the channel is off and the gate sees the whole oxide.
  EXPECT_NEAR((MosBench{Square("tox=100n"), -3}.Capacitance()), kOxide, 1e-16);
  EXPECT_NEAR(MosBench{Square("tox=100n")}.Capacitance(), 2.3967e-12, 1e-16);
  EXPECT_NEAR((MosBench{kEkv, 5, 0, 0, kEkvSize}.Capacitance()), 70e-15, 7e-15);
}

// Gate and drain return to their starting voltages by 4 µs, but the gate rises with the drain at 2
// V and falls with it at −0.3 V. The charge taken up on one path must come back on the other, so a
// charge that depended on the path would leave a remainder.
TEST(Mosfet, AGateCycleLeavesNoCharge) {
  const Waveform current = Simulate(R"(
      Vg g 0 pwl(0 -3 1u 4 2u 4 3u -3)
      Vd d 0 pwl(0 2 1u 2 2u -.3 3u -.3 4u 2)
      Vb b 0 -.5
      M1 d g 0 b n
      .model n nmos vto=1 kp=1m tox=100n
      .tran 0 5u 0 1n)")
                               .Trace("Ig(m1)");
  EXPECT_GT(current.Integral(0, 1e-6), 4 * kOxide);
  EXPECT_NEAR(current.Integral(0, 5e-6), 0, 0.005 * current.Integral(0, 1e-6));
}

// The drain rises by 3e6 V/s with the channel off, so only capacitances carry current. For M1, 1
// µF/m over 100 µm is 0.1 nF and takes 0.3 mA from drain to gate. M2's junction has 1.5 V across
// it at 0.5 µs, so 1 nF / (1 + 1.5 / 0.5) = 0.25 nF takes 0.75 mA, which leaves through the bulk.
TEST(Mosfet, ARampDrivesTheCapacitancesOfEveryLevel) {
  for (const char* level : {"1", "6", "12"}) {
    const SimResult result = Simulate(Format(R"(
        Vd d 0 pwl(0 0 1u 3)
        Vg g 0 -4
        M1 d g 0 0 n
        M2 d g 0 0 junction
        .model n nmos level=%s cgdo=1u
        .model junction nmos level=%s cbd=1n mj=1 pb=.5
        .tran 1u)",
                                             level, level));
    SCOPED_TRACE(level);
    EXPECT_NEAR(result.At("Id(m1)", 0.5e-6), 3e-4, 1e-7);
    EXPECT_NEAR(result.At("Ig(m1)", 0.5e-6), -3e-4, 1e-7);
    EXPECT_NEAR(result.At("Is(m1)", 0.5e-6), 0, 1e-7);
    EXPECT_NEAR(result.At("Ib(m2)", 0.5e-6), -3e-3 / 4, 3e-6);
  }
}

// The gate rises by 1e6 V/s. At 1 µs it is at −2 V and the whole oxide couples it to the bulk; at
// 6 µs it is at 3 V and the saturated channel leaves 2/3. Bypassing must not change either.
TEST(Mosfet, Level6ChargesItsGateAsMeyerHasIt) {
  for (const char* options : {"", ".options bypass=1"}) {
    const SimResult result = Simulate(Format(
        "Vg g 0 pwl(0 -3 8u 5)\nVd d 0 5\nM1 d g 0 0 n\n.model n %s tox=100n\n.tran 8u\n%s", kPowerLaw, options));
    EXPECT_NEAR(result.At("Ib(m1)", 1e-6) / (1e6 * kOxide), -1, 1e-3);
    EXPECT_NEAR(result.At("Ig(m1)", 6e-6) / (1e6 * kOxide), 2.0 / 3, 1e-2);
  }
}

// The ic values are Vds = 0 and Vgs = 2 V, and uic starts the run from them. The gate then
// discharges through 1 kΩ with 10 µF/m · 100 µm = 1 nF, so after one time constant of 1 µs it has
// fallen to 2/e ≈ 0.74 V.
TEST(Mosfet, InitialConditionsChargeTheGate) {
  for (const char* model : {"nmos cgso=10u", "nmos level=6 cgso=10u", "vdmos cgs=10u"}) {
    const SimResult result =
        Simulate(Format("R1 g 0 1k\nR2 d 0 1k\nM1 d g 0 0 n w=100u ic=0,2\n.model n %s\n.tran 2u uic", model));
    EXPECT_NEAR(result.At("V(g)", 1e-6), 2 / std::numbers::e, 2e-3) << model;
  }
}

}  // namespace
}  // namespace orvane
