#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/kit/simulate.h"
#include "engine/models/hisimhv/hisimhv_eval.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::Not;

SimResult RunHv(std::string_view instance, std::string_view model, std::string_view bias, std::string_view analysis) {
  return Simulate(Format("%s\nM1 d g 0 b n %s\n.model n nmos level=73 %s\n%s", bias, instance, model, analysis));
}

// A step shows as one change far beyond those beside it: each change of y against the larger of its neighbours.
void ExpectNoStep(const std::vector<double>& x, const std::vector<double>& y, double floor, const std::string& what,
                  double factor = 3) {
  for (size_t i = 2; i + 1 < y.size(); ++i) {
    const double change = std::abs(y[i] - y[i - 1]);
    const double beside = std::max(std::abs(y[i - 1] - y[i - 2]), std::abs(y[i + 1] - y[i]));
    EXPECT_LT(change, factor * beside + floor) << what << " at " << x[i];
  }
}

TEST(HisimHv, ChecksItsCardOnlyWithWarnings) {
  const SimResult plain = RunHv("", "", "Vd d 0 1\nVg g 0 3\nVb b 0 0", ".op");
  ASSERT_TRUE(plain.ok) << plain.errorText;
  EXPECT_THAT(plain.log, Not(HasSubstr("warning")));
  const SimResult fast = RunHv("", "vmax=3e7 version=1.1 cgbo=-1e-12", "Vd d 0 1\nVg g 0 3\nVb b 0 0", ".op");
  EXPECT_TRUE(fast.ok);
  EXPECT_THAT(fast.log, HasSubstr("warning(HiSIMHV): The model/instance parameter VMAX (= 3.000000e+07) must be in "
                                  "the range [1.000000e+06 , 2.000000e+07].\n"));
  EXPECT_THAT(fast.log, HasSubstr("          1.20 is only available for VERSION. \n"));
  EXPECT_THAT(fast.log, HasSubstr("warning(HiSIMHV): CGBO = -1.000000e-12\nwarning(HiSIMHV): The model parameter CGBO "
                                  "must not be less than 0.0.\n"));
  // The size is checked against lmin..lmax; the ends themselves pass.
  EXPECT_THAT(RunHv("l=1", "", "Vd d 0 1\nVg g 0 3\nVb b 0 0", ".op").log, Not(HasSubstr("parameter L ")));
  EXPECT_THAT(RunHv("l=1.5", "", "Vd d 0 1\nVg g 0 3\nVb b 0 0", ".op").log, HasSubstr("parameter L (= 1.5"));
  const SimResult tooShort = RunHv("l=1u", "", "Vd d 0 1\nVg g 0 3\nVb b 0 0", ".op");
  EXPECT_FALSE(tooShort.ok);
  EXPECT_THAT(tooShort.errorText, HasSubstr("effective channel length is negative or 0"));
  const SimResult badCorg = RunHv("corg=2", "", "Vd d 0 1\nVg g 0 3\nVb b 0 0", ".op");
  EXPECT_THAT(badCorg.log, HasSubstr("warning(HiSIMHV): CORG has been set to its default value: 0.\n"));
}

TEST(HisimHv, JunctionsFollowTheirAreas) {
  // js0 = 5e-7 A/m² on 1e-10 m², forward by 0.6 V at 27 °C.
  const SimResult forward = RunHv("ad=1e-10 as=1e-10", "", "Vd d 0 0\nVg g 0 0\nVb b 0 0.6", ".op");
  EXPECT_NEAR(-forward.Op("I(vb)") / 2, 0.594e-6, 0.005e-6);
  // cj = 5e-4 F/m²: the area adds 50 fF without bias, half of it at 3 V reverse (grading 0.5, potential 1 V), to
  // the drain's own overlap.
  for (const auto& [bias, farads] : {std::pair{0.0, 50e-15}, std::pair{3.0, 25e-15}}) {
    const auto drain = [&](const char* area) {
      const std::string source = Format("Vd d 0 dc %g ac 1\nVg g 0 0\nVb b 0 0", bias);
      const SimResult ac = RunHv(area, "", source, ".ac lin 1 1meg 1meg");
      return -ac.Ac("I(vd)").imag() / (2 * std::numbers::pi * 1e6);
    };
    EXPECT_NEAR(drain("ad=1e-10") - drain(""), farads, 0.02 * farads) << bias;
  }
  // The reverse components grow with the reverse bias by cvb (on is2·cisb) and cvbk (on cisbk) and vanish without
  // their slopes; the small-signal conductance is their DC slope.
  const auto reverse = [](std::string_view model, double vd, std::string_view current = "I(vb)") {
    return RunHv("ad=1e-10", model, Format("Vd d 0 %.9g\nVg g 0 0\nVb b 0 0", vd), ".op").Op(current);
  };
  const double plain = reverse("", 5);
  EXPECT_DOUBLE_EQ(reverse("cisb=1", 5), plain);
  for (const std::string_view model : {"cisb=1 cvb=0.1", "cisbk=1e-16 cvbk=0.1"}) {
    EXPECT_GT(reverse(model, 5) / plain, 100) << model;
    const SimResult ac = RunHv("ad=1e-10", model, "Vd d 0 dc 5 ac 1\nVg g 0 0\nVb b 0 0", ".ac lin 1 1 1");
    const double h = 1e-4, slope = (reverse(model, 5 + h, "I(vd)") - reverse(model, 5 - h, "I(vd)")) / (2 * h);
    EXPECT_NEAR(ac.Ac("I(vd)").real(), slope, 1e-3 * std::abs(slope)) << model;
  }
  // ctemp raises cisb's share with the temperature by exp(ctemp·(T/Tnom − 1)).
  const auto hot = [](std::string_view model) {
    return RunHv("ad=1e-10 dtemp=60", model, "Vd d 0 5\nVg g 0 0\nVb b 0 0", ".op").Op("I(vb)");
  };
  EXPECT_NEAR(hot("cisb=1 cvb=0.1 ctemp=1.6") / hot("cisb=1 cvb=0.1"), std::exp(1.6 * 60 / 300.15), 0.01);
}

TEST(HisimHv, GateCapacitanceAndSubthresholdSlope) {
  const SimResult ac = RunHv("w=100u l=100u", "", "Vd d 0 0\nVg g 0 dc 5 ac 1\nVb b 0 0", ".ac lin 1 1meg 1meg");
  EXPECT_NEAR(-ac.Ac("I(vg)").imag() / (2 * std::numbers::pi * 1e6), 11.5e-12, 0.05 * 11.5e-12);
  const SimResult still = RunHv("w=100u l=100u", "", "Vd d 0 0\nVg g 0 5\nVb b 0 0", ".op");
  EXPECT_NEAR(still.Op("I(vd)"), 0, 1e-12);
  const Waveform id = RunHv("", "", "Vd d 0 0.1\nVg g 0 0\nVb b 0 0", ".dc vg 0 1.2 0.01").Trace("I(vd)");
  for (size_t i = 1; i < id.x.size(); ++i) {
    const double a = -id.y[i - 1], b = -id.y[i];
    if (a < 1e-11 || b > 1e-7) continue;  // Above gmin's share, below strong inversion.
    ASSERT_GT(b, a);
    EXPECT_GE((id.x[i] - id.x[i - 1]) / std::log10(b / a), 0.0596) << id.x[i];
  }
}

// Below the flat band (near Vg = vfbc = −1 V) the surface accumulates. A slow gate ramp from deep accumulation
// into depletion draws the capacitance curve: the oxide's in accumulation, a dip through the flat band and
// depletion, and no seam where accumulation meets depletion; there and on both sides the small-signal capacitance
// is the slope of the charge that the ramp moves.
TEST(HisimHv, AccumulationJoinsDepletionAtTheFlatBand) {
  const std::string_view size = "w=100u l=100u";
  const SimResult ramp = RunHv(size, "", "Vd d 0 0\nVg g 0 pwl(0 -5 1m 1)\nVb b 0 0", ".tran 2u 1m 0 2u");
  ASSERT_TRUE(ramp.ok) << ramp.errorText;
  EXPECT_THAT(ramp.log, Not(HasSubstr("Iteration Maximum")));
  const Waveform ig = ramp.Trace("I(vg)");
  std::vector<double> vg, cg;
  for (size_t i = 0; i < ig.x.size(); ++i) {
    if (ig.x[i] < 0.05e-3) continue;  // Past the start of the ramp.
    vg.push_back(-5 + 6e3 * ig.x[i]);
    cg.push_back(-ig.y[i] / 6e3);
  }
  const auto at = [&](double v) {
    const size_t i = std::lower_bound(vg.begin(), vg.end(), v) - vg.begin();
    return cg.at(i);
  };
  EXPECT_NEAR(at(-4.5), 11.5e-12, 0.05 * 11.5e-12);
  EXPECT_LT(at(-1), 0.9 * at(-4.5));
  EXPECT_LT(at(0), at(-1));
  ExpectNoStep(vg, cg, 1e-16, "gate capacitance by vg");
  for (const double v : {-3.0, -1.02, -1.0, -0.98, -0.5}) {
    const double fromAc =
        -RunHv(size, "", Format("Vd d 0 0\nVg g 0 dc %g ac 1\nVb b 0 0", v), ".ac lin 1 1 1").Ac("I(vg)").imag() /
        (2 * std::numbers::pi);
    const double h = 1e-4;
    const SimResult step =
        RunHv(size, "", Format("Vd d 0 0\nVg g 0 pwl(0 %.9g 1m %.9g)\nVb b 0 0", v - h, v + h), ".tran 1u 1m 0 1u");
    const double fromCharge = -step.At("I(vg)", 0.5e-3) / (2 * h / 1e-3);
    EXPECT_NEAR(fromAc, fromCharge, 1e-3 * fromCharge) << v;
  }
}

// A body above the source floods the surface with electrons already at the flat band. Counted without their own
// share of the neutral charge, they made the charge under the gate negative on one side of the flat band, and the
// gate's charge stepped there (a gate ramp with the body at 0.7 V). Where a drain falls below the source and body,
// the same step left a gate behind its resistance without a solution: "Time step too small".
TEST(HisimHv, ForwardBodyBiasLeavesTheFlatBandSmooth) {
  const std::string_view size = "w=2000u l=2u";
  const SimResult ramp =
      RunHv(size, "", "Vd d 0 0\nVb b 0 0.7\nVg g 0 pwl(0 -2 1m 0)", ".options plotwinsize=0\n.tran 1u 1m 0 1u");
  ASSERT_TRUE(ramp.ok) << ramp.errorText;
  const Waveform ig = ramp.Trace("I(vg)");
  std::vector<double> vg, cg;
  for (size_t i = 0; i < ig.x.size(); ++i) {
    if (ig.x[i] < 0.05e-3) continue;
    vg.push_back(-2 + 2e3 * ig.x[i]);
    cg.push_back(-ig.y[i] / 2e3);
  }
  ExpectNoStep(vg, cg, 1e-14, "gate capacitance by vg");
  const SimResult fall =
      RunHv(size, "corg=1 rshg=5", "Vd d 0 pwl(0 3 1n 3 7n -17)\nVb b 0 0\nVg gl 0 0\nRg gl g 10", ".tran 0.1n 20n");
  EXPECT_TRUE(fall.ok) << fall.errorText;
}

// A gate ramp at a high drain voltage through depletion, the onset of the channel and inversion: the shortening of
// the channel beyond pinch-off sets in with the channel, so the gate's charge, which the ramp's current draws, joins
// without a seam where the channel begins (it stepped by half a per cent there). Under a strong reverse body bias
// the electrons of weak inversion are too few to weigh the bulk charge by, and the charges stay finite (their
// slopes were some 1e250 there, and the ramp stopped on a time step too small).
TEST(HisimHv, ChannelJoinsDepletionWithoutASeam) {
  for (const double vb : {0.0, -2.0, -20.0}) {
    const SimResult ramp =
        RunHv("", "", Format("Vd d 0 20\nVg g 0 pwl(0 -1.5 1m 1.5)\nVb b 0 %g", vb), ".tran 2u 1m 0 2u");
    ASSERT_TRUE(ramp.ok) << vb << ramp.errorText;
    const Waveform ig = ramp.Trace("I(vg)");
    std::vector<double> vg(ig.x.size());
    for (size_t i = 0; i < vg.size(); ++i) vg[i] = -1.5 + 3e3 * ig.x[i];
    ExpectNoStep(vg, ig.y, 1e-15, Format("vb %g, gate current by vg", vb));
  }
}

// A card that turns on every term of the threshold, the quantum correction, the STI edge, the drift region's gate
// and body terms, the lower limit of the body bias and the widened drop of the lateral field.
constexpr std::string_view kEveryTerm =
    "lp=1e-7 nsubp=5e17 pgd1=0.01 pgd4=1 sc3=1e-5 sc4=0.01 scp22=0.01 scp21=1 wfc=1e-13 wvth0=0.01 qme1=1e-10 "
    "qme3=1e-10 coisti=1 wsti=1e-7 vthsti=-0.2 rd20=1 rd24=0.05 pthrou=0.01 bs1=0.05 rd22d=0.5 clm1=0.5 ninvd=0.1 "
    "xqy=1e-8 xqy1=1e-12 wl1=1e-7 wl2=0.01 pzadd0=0.02 vbsmin=-0.5";

TEST(HisimHv, SolvesEverywhereOnAWideSweepWithoutSteps) {
  for (const auto& [instance, model] : {std::pair<std::string_view, std::string_view>{"w=10u l=4u", ""},
                                        {"w=10u l=1.5u", kEveryTerm},
                                        {"w=10u l=4u", "coiigs=1 tox=10n cogidl=1 gidl2=1e6 conqs=1"}}) {
    const SimResult sweep = RunHv(instance, model, "Vd d 0 0\nVg g 0 0\nVb b 0 0", ".dc vd -1 60 0.25 vg -5 20 1");
    ASSERT_TRUE(sweep.ok) << sweep.errorText;
    EXPECT_THAT(sweep.log, Not(HasSubstr("Iteration Maximum")));
    EXPECT_THAT(sweep.log, Not(HasSubstr("too small")));
    for (size_t step = 0; step < 26; ++step) {
      const Waveform id = sweep.Trace("I(vd)", step);
      ExpectNoStep(id.x, id.y, 1e-10, Format("%s vg step %d, drain current by vd", model, int(step)));
    }
  }
}

// Each term moves the current its own way against the same card without it.
TEST(HisimHv, ThresholdAndChannelTermsActOnTheirOwn) {
  struct Case {
    std::string_view base, term, instance, bias;
    int direction;  // +1: the current rises with the term.
  };
  constexpr std::string_view weak = "Vd d 0 5\nVg g 0 1.2\nVb b 0 0";
  constexpr std::string_view strong = "Vd d 0 5\nVg g 0 5\nVb b 0 0";
  constexpr std::string_view high = "Vd d 0 30\nVg g 0 5\nVb b 0 0";
  const Case cases[] = {
      {"", "sc1=20", "l=1.5u", weak, +1},  // Short channel lowers the threshold.
      {"", "sc2=20", "l=1.5u", weak, +1},  // ... the more with the drain voltage.
      {"", "sc3=1e-4", "l=1.5u", weak, +1},
      {"lp=1e-7 scp1=0 scp2=0", "nsubp=5e17", "l=1.5u", weak, -1},  // Pockets raise the density.
      {"lp=1e-7", "pgd1=0.03", "l=1.5u", weak, -1},  // ... and the threshold.
      {"lp=1e-7 nsubp=5e17", "scp1=50", "l=1.5u", weak, +1},  // Their own short-channel lowering.
      {"", "scp22=0.05 scp21=1", "", weak, +1},  // Drain-induced lowering.
      {"", "pthrou=0.05", "", weak, +1},
      {"", "wfc=1e-12", "w=1u", weak, +1},  // The edge's fringe helps the gate.
      {"", "wvth0=0.1", "w=1u", weak, -1},
      {"", "wl2=0.1", "w=1u", weak, -1},
      {"", "bs1=0.1", "", "Vd d 0 5\nVg g 0 1.2\nVb b 0 0.3", -1},
      {"", "codfm=1", "nsubcdfm=3e17", weak, -1},  // The instance's own channel doping.
      {"", "qme1=1e-8 qme3=1e-9", "", strong, -1},  // A thicker oxide in effect.
      {"wsti=1e-6 vthsti=-0.5", "coisti=1", "", weak, +1},  // The STI edge leaks, with its switch.
      {"", "clm1=0.5", "", "Vd d 0 20\nVg g 0 3\nVb b 0 0", +1},
      {"", "ninvd=2", "", strong, +1},  // A lower field at the drain.
      {"corsrd=2", "rd20=2 rd24=0.05 rd25=8", "", strong, -1},  // The drift region at a low gate voltage.
      {"corsrd=1 rdvd=0", "rdvd=1", "", strong, -1},              // The overlap part of the series resistance,
      {"corsrd=1", "rdvg11=0.5", "", strong, -1},                 // its gate dependence,
      {"corsrd=1", "rdvb=0.5", "", "Vd d 0 5\nVg g 0 5\nVb b 0 -2", -1},  // and its body dependence.
      {"rth0=0.5", "cotemp=2", "coselfheat=1", strong, -1},       // The saturation velocity of the hot device.
      {"coisub=1 sub1=0 subld2=1e4", "subld1=0.01", "", high, +1},  // Ionisation in the drift region,
      {"coisub=1 sub1=0 subld1=0.01 subld2=1e4", "coldrift=1", "", high, +1},  // over a shorter drift length,
      {"coisub=1", "ibpc1=1", "", high, +1},                       // which lifts the body.
      {"coisub=1", "svgs=0.4", "", high, +1},  // Ionisation in the channel: a lower saturation voltage,
      {"coisub=1", "svbs=1", "", "Vd d 0 30\nVg g 0 5\nVb b 0 -3", +1},  // raised more by the body,
      {"coisub=1", "svds=1", "", high, +1},    // more of the drain voltage,
      {"coisub=1", "slg=1e-3", "", high, +1},  // a stronger field,
      {"coisub=1", "sub2l=1e-2", "", high, -1},  // and a larger exponent on a short gate.
  };
  for (const Case& c : cases) {
    const double without = RunHv(c.instance, c.base, c.bias, ".op").Op("I(vd)");
    const SimResult with = RunHv(c.instance, Format("%s %s", c.base, c.term), c.bias, ".op");
    ASSERT_TRUE(with.ok) << c.term << with.errorText;
    const double change = with.Op("I(vd)") / without - 1;
    EXPECT_GT(c.direction * change, 1e-4) << c.base << " + " << c.term << ": " << change;
  }
  // Without its switch the STI edge changes nothing.
  EXPECT_EQ(RunHv("", "wsti=1e-6 vthsti=-0.5", weak, ".op").Op("I(vd)"), RunHv("", "", weak, ".op").Op("I(vd)"));
}

// The small-signal model is the derivative of the DC currents of drain, gate and body, and its capacitances are the
// derivatives of the charges that a slow transient ramp moves.
// Ramping one terminal by 0.1 V in 1 ms, the gate's current in the middle is its capacitance to that terminal
// times the rate, the charge moved over the step; at 1 Hz the AC analysis gives it from the slopes.
void ExpectChargeSlope(const std::string& model, double vg, double vd, bool rampDrain,
                       const std::string& instance = "") {
  const std::string fixed = rampDrain ? Format("Vg g 0 %g", vg) : Format("Vd d 0 %g", vd);
  const std::string ramp = rampDrain ? Format("Vd d 0 pwl(0 %g 1m %g)", vd - 0.05, vd + 0.05)
                                     : Format("Vg g 0 pwl(0 %g 1m %g)", vg - 0.05, vg + 0.05);
  const SimResult tran = RunHv(instance, model, fixed + "\n" + ramp + "\nVb b 0 -1", ".tran 1u 1m 0 1u");
  ASSERT_TRUE(tran.ok) << model << tran.errorText;
  const double fromCharge = tran.At("I(vg)", 0.5e-3) / 100;
  const std::string ac = rampDrain ? Format("Vg g 0 %g\nVd d 0 dc %g ac 1", vg, vd)
                                   : Format("Vd d 0 %g\nVg g 0 dc %g ac 1", vd, vg);
  const double fromSlope =
      RunHv(instance, model, ac + "\nVb b 0 -1", ".ac lin 1 1 1").Ac("I(vg)").imag() / (2 * std::numbers::pi);
  EXPECT_NEAR(fromSlope, fromCharge, 1e-3 * std::abs(fromCharge) + 1e-18)
      << model << " " << instance << " vg " << vg << " vd " << vd << (rampDrain ? " by the drain" : " by the gate");
}

TEST(HisimHv, SmallSignalModelIsTheDerivativeOfTheCurrents) {
  const auto split = [](const std::string& option) {
    const size_t bar = option.find('|');
    return std::pair{option.substr(0, bar), bar == std::string::npos ? std::string() : option.substr(bar + 1)};
  };
  const std::string options[] = {"corsrd=0", "corsrd=1", "corsrd=2", "corsrd=3", "corsrd=3 corbnet=1",
                                 "corsrd=3 rth0=0.5 | coselfheat=1", "corsrd=3 rth0=0.5 rth0r=300 | coselfheat=1",
                                 "corsrd=3 rshg=10 | corg=1", "corsrd=3 vbsmin=-1.5",
                                 "corsrd=3 coisub=1", "corsrd=3 rth0=0.5 cotemp=2 rdtemp1=1e-3 | coselfheat=1",
                                 "corsrd=1 rdvg11=0.5 rdvb=0.5 rsh=10 | nrd=2", "corsrd=3 cosym=1 rs=0.003 rdvg11=0.5",
                                 "corsrd=3 coisub=1 subld1=0.01 subld2=1e3 ibpc1=1",
                                 std::string("corsrd=3 ") + std::string(kEveryTerm) + " | l=1.5u",
                                 "coiigs=1 tox=3n", "coiigs=1 tox=3n glpart1=0.8 | corbnet=1",
                                 "coiigs=1 tox=3n glksd1=0 gleak4=2e3 gleak7=1e-7 glkb2=1e4",
                                 "cogidl=1 gidl2=1e6", "cogidl=1 gidl2=1e6 coiigs=1 tox=3n corsrd=3",
                                 "conqs=1", "conqs=1 rth0=0.5 | coselfheat=1", "conqs=1 dlyov=1e-9 qdftvd=0.3"};
  const std::string currents[] = {"I(vd)", "I(vg)", "I(vb)"};
  // The gate in strong inversion, and, for the leakage that follows the surface, in accumulation.
  std::vector<std::pair<std::string, double>> points;
  for (const std::string& option : options) points.emplace_back(option, 4.0);
  for (const char* option : {"coiigs=1 tox=3n", "cogidl=1 gidl2=1e6 coiigs=1 tox=3n corsrd=3"}) {
    points.emplace_back(option, -3.0);
  }
  for (const auto& [option, vg] : points) {
    const auto [model, instance] = split(option);
    const auto dc = [&](double vd, double v, const std::string& current) {
      return RunHv(instance, model, Format("Vd d 0 %.9g\nVg g 0 %.9g\nVb b 0 -1", vd, v), ".op").Op(current);
    };
    const SimResult byDrain =
        RunHv(instance, model, Format("Vd d 0 dc 5 ac 1\nVg g 0 %g\nVb b 0 -1", vg), ".ac lin 1 1 1");
    const SimResult byGate =
        RunHv(instance, model, Format("Vd d 0 5\nVg g 0 dc %g ac 1\nVb b 0 -1", vg), ".ac lin 1 1 1");
    ASSERT_TRUE(byDrain.ok) << option << byDrain.errorText;
    const double h = 1e-4;
    for (const std::string& current : currents) {
      const double byVd = (dc(5 + h, vg, current) - dc(5 - h, vg, current)) / (2 * h);
      const double byVg = (dc(5, vg + h, current) - dc(5, vg - h, current)) / (2 * h);
      EXPECT_NEAR(byDrain.Ac(current).real(), byVd, 1e-3 * std::abs(byVd) + 1e-12)
          << option << " vg " << vg << " " << current;
      EXPECT_NEAR(byGate.Ac(current).real(), byVg, 1e-3 * std::abs(byVg) + 1e-12)
          << option << " vg " << vg << " " << current;
    }
  }
  // The gate sits where the drain's overlap inverts (1 V), depletes (3.8 V), is at its flat band (4.55 V) and
  // accumulates (6 V).
  const std::string charged[] = {"", "coovlp=0 cgdo=1e-9", "nover=0", "coovlps=1 novers=1e17", "coadov=0",
                                 "conqs=1", "qdftvd=0.3", "conqs=1 dlyov=1e-9", "coovlp=0 cgdo=1e-9 cvdsover=0.5"};
  for (const std::string& option : charged) {
    for (const double vg : {1.0, 3.8, 4.55, 6.0}) {
      for (const bool rampDrain : {false, true}) ExpectChargeSlope(option, vg, 5, rampDrain);
    }
  }
  // A self-heating device's charges follow its temperature too, the overlaps' through their own potentials.
  for (const double vg : {1.0, 4.55, 6.0}) ExpectChargeSlope("rth0=5 coovlps=1 novers=1e17", vg, 5, true, "coselfheat=1");
}

TEST(HisimHv, MultiplicityPolarityAndTemperature) {
  const std::string bias = "Vd d 0 5\nVg g 0 4\nVb b 0 0";
  const double one = RunHv("", "", bias, ".op").Op("I(vd)");
  EXPECT_NEAR(RunHv("m=2", "", bias, ".op").Op("I(vd)"), 2 * one, 1e-9 * std::abs(one));
  const SimResult p = Simulate(
      "Vd d 0 -5\nVg g 0 -4\nVb b 0 0\nM1 d g 0 b p\n.model p pmos level=73 mueph1=25000 bb=2\n.op");
  EXPECT_NEAR(p.Op("I(vd)"), -one, 1e-9 * std::abs(one));
  // A sweep that comes back to its first temperature gives its first result again.
  const SimResult sweep = RunHv("", "nsubcw=0.5 nsubcwp=1", bias, ".op\n.temp 27 85 27");
  ASSERT_TRUE(sweep.ok) << sweep.errorText;
  const Waveform warming = sweep.Trace("I(vd)", 0);  // 27 and 85 °C; the second step starts again at 27.
  ASSERT_EQ(warming.y.size(), 2u);
  EXPECT_EQ(sweep.Trace("I(vd)", 1).y.at(0), warming.y[0]);
  EXPECT_NE(warming.y[0], warming.y[1]);
}

// The electrons follow their own quasi-Fermi level: a reverse body bias raises the threshold, a forward one lowers
// it, with no negative conductance on the way; a drain below the source, which biases the body forward against the
// channel's lower end, solves from the analytic start.
TEST(HisimHv, BodyBiasActsThroughTheChannelsFermiLevel) {
  const SimResult sweep = RunHv("", "info=1", "Vd d 0 5\nVg g 0 2\nVb b 0 0", ".dc vb -2 0.3 0.1");
  ASSERT_TRUE(sweep.ok) << sweep.errorText;
  EXPECT_THAT(sweep.log, Not(HasSubstr("Negative Conductance")));
  const Waveform id = sweep.Trace("I(vd)");
  for (size_t i = 1; i < id.y.size(); ++i) EXPECT_LT(id.y[i], id.y[i - 1]) << id.x[i];  // Into the drain: negative.
  EXPECT_LT(std::abs(id.y.front()), 1e-3 * std::abs(id.y.back()));
  const SimResult reverse = RunHv("w=10u l=4u", "copprv=0", "Vd d 0 -0.996\nVg g 0 0\nVb b 0 0", ".op");
  ASSERT_TRUE(reverse.ok) << reverse.errorText;
  EXPECT_THAT(reverse.log, Not(HasSubstr("Iteration Maximum")));
}

// The body bias that the channel sees is held above vbsmin, smoothly over its last volt; above that band it is the
// body's own, and its small-signal part is the DC slope.
TEST(HisimHv, BodyBiasIsHeldAboveVbsmin) {
  const auto id = [](std::string_view model, double vb, std::string_view ac = "") {
    return RunHv("", model, Format("Vd d 0 5\nVg g 0 4\nVb b 0 dc %.9g %s", vb, ac), ac.empty() ? ".op" : ".ac lin 1 1 1");
  };
  EXPECT_EQ(id("vbsmin=-2", -0.5).Op("I(vd)"), id("", -0.5).Op("I(vd)"));
  const double held = id("vbsmin=-2", -8).Op("I(vd)");
  EXPECT_GT(std::abs(held / id("", -8).Op("I(vd)") - 1), 0.05);
  EXPECT_NEAR(held, id("", -2).Op("I(vd)"), 1e-3 * std::abs(held));
  const double h = 1e-4;
  const double slope = (id("vbsmin=-1.5", -1.2 + h).Op("I(vd)") - id("vbsmin=-1.5", -1.2 - h).Op("I(vd)")) / (2 * h);
  EXPECT_NEAR(id("vbsmin=-1.5", -1.2, "ac 1").Ac("I(vd)").real(), slope, 1e-3 * std::abs(slope));
}

// The starts that the previous bias point gives, of the surface potential (copprv) and of its drop along the channel
// (coiprv), change how the solution is reached and not where: over a sweep of small steps, switching either off moves
// points in their last digits (a switch that did nothing would leave every one the same to the bit) and none by more.
TEST(HisimHv, PreviousPointStartsOnlyTheIteration) {
  const auto sweep = [](std::string_view model) {
    return RunHv("", model, "Vd d 0 0\nVg g 0 3\nVb b 0 0", ".dc vd 0 5 0.01").Trace("I(vd)");
  };
  const Waveform reused = sweep("");
  for (const std::string_view model : {"coiprv=0", "copprv=0"}) {
    const Waveform fresh = sweep(model);
    ASSERT_EQ(fresh.y.size(), reused.y.size());
    size_t moved = 0;
    for (size_t i = 0; i < fresh.y.size(); ++i) {
      moved += fresh.y[i] != reused.y[i];
      EXPECT_NEAR(fresh.y[i], reused.y[i], 1e-12 * std::abs(reused.y[i])) << model << " at " << fresh.x[i];
    }
    EXPECT_GT(moved, 0u) << model;
  }
}

// pzadd0 widens the drop that the lateral field sees as vzadd0 widens the drain voltage: it shapes the current at a
// small drain voltage, where velocity saturation of exponent 1 would otherwise follow |Pds|, and next to nothing from
// a few tenths of a volt on; its conductance there is the DC slope.
TEST(HisimHv, PzaddShapesTheLateralFieldNearZeroDrainVoltage) {
  const auto run = [](std::string_view model, double vd, bool ac = false) {
    const std::string bias = Format("Vd d 0 dc %.9g%s\nVg g 0 3\nVb b 0 0", vd, ac ? " ac 1" : "");
    return RunHv("", Format("corsrd=0 bb=1 vzadd0=1e-3 %s", model), bias, ac ? ".ac lin 1 1 1" : ".op");
  };
  const double plain = run("pzadd0=0", 0.01).Op("I(vd)");
  EXPECT_GT(std::abs(run("pzadd0=0.05", 0.01).Op("I(vd)") / plain - 1), 1e-3);
  const double saturated = run("pzadd0=0", 5).Op("I(vd)");
  EXPECT_NEAR(run("pzadd0=0.005", 5).Op("I(vd)"), saturated, 1e-9 * std::abs(saturated));
  const double h = 1e-5;
  const double slope = (run("pzadd0=0.05", 0.01 + h).Op("I(vd)") - run("pzadd0=0.05", 0.01 - h).Op("I(vd)")) / (2 * h);
  EXPECT_NEAR(run("pzadd0=0.05", 0.01, true).Ac("I(vd)").real(), slope, 1e-3 * std::abs(slope));
}

// A device that heats itself by hundreds of kelvin, towards the intrinsic density of its doping, still solves.
// Driven symmetrically (drain at +Vx, source at −Vx), the current is odd in Vx and smooth through Vx = 0, where the
// orientation flips: the symmetry offset lets the channel never see a zero drain voltage. Its third derivative by
// Vx stays of one size on both sides of 0; without the offset it jumps there.
TEST(HisimHv, SymmetryOffsetKeepsTheCurrentSmoothThroughZeroDrainVoltage) {
  const auto sweep = [](std::string_view model) {
    const SimResult r = Simulate(Format("Vd d 0 0\nEs s 0 d 0 -1\nVg g 0 3\nVb b 0 -0.5\n"
                                        "M1 d g s b n\n.model n nmos level=73 corsrd=0 %s\n.dc vd -0.04 0.04 0.0025",
                                        model));
    EXPECT_TRUE(r.ok) << r.errorText;
    return r.Trace("I(vd)");
  };
  const auto third = [](const Waveform& id, size_t i) {  // By the points i-1 .. i+2, about i + 1/2.
    const double h = id.x[1] - id.x[0];
    return (id.y[i + 2] - 3 * id.y[i + 1] + 3 * id.y[i] - id.y[i - 1]) / (h * h * h);
  };
  // How far the third derivative moves across Vx = 0 against how far it moved one step before.
  const auto jump = [&](std::string_view model) {
    const Waveform id = sweep(model);
    EXPECT_EQ(id.x.size(), 33u);
    const size_t mid = 16;
    // Only the junctions' gmin currents (1e-12 S) differ between the two sides.
    EXPECT_NEAR(id.y[mid], 0, 1e-11) << model;
    for (size_t k = 1; k <= 16; ++k) EXPECT_NEAR(id.y[mid + k], -id.y[mid - k], 1e-11) << model << " " << k;
    return std::abs(third(id, mid - 1) - third(id, mid - 2)) / std::abs(third(id, mid - 2) - third(id, mid - 3));
  };
  EXPECT_LT(jump(""), 2);
  EXPECT_LT(jump("vzadd0=0.03"), 2);
  EXPECT_GT(jump("vzadd0=0"), 5);
  // Where the offset matters most, at and just above Vds = 0, the small-signal conductance is the DC slope.
  for (const double vd : {0.0, 0.01}) {
    const auto dc = [&](double v) {
      return RunHv("", "corsrd=0", Format("Vd d 0 %.9g\nVg g 0 3\nVb b 0 -0.5", v), ".op").Op("I(vd)");
    };
    const SimResult ac = RunHv("", "corsrd=0", Format("Vd d 0 dc %.9g ac 1\nVg g 0 3\nVb b 0 -0.5", vd), ".ac lin 1 1 1");
    const double h = 1e-5, slope = (dc(vd + h) - dc(vd - h)) / (2 * h);
    EXPECT_NEAR(ac.Ac("I(vd)").real(), slope, 1e-3 * std::abs(slope)) << vd;
  }
  // The drain's bias-dependent series resistance stays with the physical drain when the drain falls below the
  // source, so the conductance does not step at Vds = 0 (it did by 3 % when it went to whichever side was higher).
  for (const char* model : {"", "cosym=1", "corsrd=1", "rdvb=0.1 rdvg11=0.5"}) {
    const auto conductance = [&](double vd) {
      return RunHv("", model, Format("Vd d 0 dc %g ac 1\nVg g 0 3\nVb b 0 -0.5", vd), ".ac lin 1 1 1")
          .Ac("I(vd)")
          .real();
    };
    EXPECT_NEAR(conductance(-1e-4), conductance(1e-4), 2e-3 * std::abs(conductance(1e-4))) << model;
  }
}

TEST(HisimHv, AHotDeviceStaysSolvable) {
  const SimResult hot = RunHv("coselfheat=1", "rth0=5 coisub=1", "Vd d 0 0\nVg g 0 20\nVb b 0 0", ".dc vd 0 60 1");
  ASSERT_TRUE(hot.ok) << hot.errorText;
  const Waveform rise = hot.Trace("V(m1#temp)");
  EXPECT_GT(rise.At(60), 500);
  for (const double v : rise.y) EXPECT_TRUE(std::isfinite(v));
}

TEST(HisimHv, InstanceSwitchesMakeTheirOwnNodes) {
  const std::string bias = "Vd d 0 5\nVg g 0 4\nVb b 0 0";
  // A gate resistance of the instance on a model without one: the gate's admittance at a high frequency shows it.
  const auto gateAdmittance = [&](std::string_view instance) {
    const SimResult ac = RunHv(instance, "rshg=10", "Vd d 0 5\nVg g 0 dc 4 ac 1\nVb b 0 0", ".ac lin 1 10g 10g");
    EXPECT_TRUE(ac.ok) << ac.errorText;
    return ac.Ac("I(vg)");
  };
  EXPECT_GT(std::abs(gateAdmittance("").real() - gateAdmittance("corg=1").real()), 1e-6);
  // The substrate network of the instance: the drain's admittance changes.
  const auto drainAdmittance = [&](std::string_view instance) {
    const SimResult ac = RunHv(instance, "", "Vd d 0 dc 5 ac 1\nVg g 0 4\nVb b 0 0", ".ac lin 1 1g 1g");
    EXPECT_TRUE(ac.ok) << ac.errorText;
    return ac.Ac("I(vd)");
  };
  EXPECT_NE(drainAdmittance("ad=1e-9"), drainAdmittance("ad=1e-9 corbnet=1"));
  // Self-heating: the temperature rise is the power of the channel times the thermal resistance, the width-scaled
  // rth0 and the fixed rth0r (K/W) in series; each of m parallel devices heats as one does.
  const auto ratio = [&](const std::string& instance, const std::string& model) {
    const SimResult heated = RunHv("coselfheat=1 " + instance, model, bias, ".op");
    EXPECT_TRUE(heated.ok) << heated.errorText;
    const double m = instance.empty() ? 1 : 2;
    return heated.Op("V(m1#temp)") / (-heated.Op("I(vd)") / m * 5);
  };
  const double once = ratio("", "rth0=0.1");
  EXPECT_GT(once, 0);
  EXPECT_NEAR(ratio("", "rth0=0.2"), 2 * once, 1e-4 * once);
  EXPECT_NEAR(ratio("m=2", "rth0=0.1"), once, 1e-6 * once);
  const double withRth0r = ratio("", "rth0=0.1 rth0r=200");
  EXPECT_GT(withRth0r, 1.5 * once);
  EXPECT_NEAR(ratio("", "rth0=0.1 rth0r=400") - withRth0r, withRth0r - once, 2e-3 * withRth0r);
}

// The stress of the diffusions moves mobility and doping against the reference layout; a layout with no distances,
// or fingers without a spacing, has none.
TEST(HisimHv, DiffusionLengthStress) {
  const std::string bias = "Vd d 0 5\nVg g 0 4\nVb b 0 0";
  const std::string stressed = "muesti1=1e-4 nsubpsti1=1e-4 saref=1u sbref=1u";
  const double plain = RunHv("", stressed, bias, ".op").Op("I(vd)");
  struct Case {
    const char* instance;
    bool moves;
  };
  for (const Case& c : {Case{"sa=1u sb=1u", false}, Case{"sa=0.3u sb=0.3u", true}, Case{"sa=0.3u sb=3u", true},
                        Case{"nf=2 sa=0.3u sb=0.3u", false}, Case{"nf=2 sa=0.3u sb=0.3u sd=0.5u", true}}) {
    const double nf = std::string(c.instance).starts_with("nf=2") ? 1 : 0;
    const double reference = nf ? RunHv("nf=2", stressed, bias, ".op").Op("I(vd)") : plain;
    const double id = RunHv(c.instance, stressed, bias, ".op").Op("I(vd)");
    if (c.moves) {
      EXPECT_GT(std::abs(id - reference), 1e-3 * std::abs(reference)) << c.instance;
    } else {
      EXPECT_NEAR(id, reference, 1e-12 * std::abs(reference)) << c.instance;
    }
  }
  // Without the stress coefficients the layout changes nothing.
  EXPECT_EQ(RunHv("sa=0.3u sb=0.3u", "", bias, ".op").Op("I(vd)"), RunHv("", "", bias, ".op").Op("I(vd)"));
}

// As the drain rises, the drain's share of the channel's charge falls from half to 0.4 at pinch-off along the
// charge profile of the channel, with no corner on the way: the drain's capacitance has no step.
TEST(HisimHv, DrainShareOfTheChannelChargeFallsSmoothly) {
  std::vector<double> vd, cd;
  for (int i = 0; i <= 60; ++i) {
    vd.push_back(0.05 * i);
    const SimResult ac = RunHv("w=100u l=100u", "coadov=0 corsrd=0",
                               Format("Vd d 0 dc %g ac 1\nVg g 0 3\nVb b 0 0", vd.back()), ".ac lin 1 1 1");
    ASSERT_TRUE(ac.ok) << ac.errorText;
    cd.push_back(ac.Ac("I(vd)").imag() / (2 * std::numbers::pi));
  }
  ExpectNoStep(vd, cd, 1e-17, "drain capacitance by vd", 2);
  // The share itself, as the drain's part of the channel's charge that the gate moves (the gate's and body's
  // currents together are the channel's).
  for (const auto& [vd, share] : {std::pair{0.0, 0.5}, std::pair{10.0, 0.4}}) {
    const SimResult ac = RunHv("w=100u l=100u", "coadov=0 corsrd=0",
                               Format("Vd d 0 %g\nVg g 0 dc 3 ac 1\nVb b 0 0", vd), ".ac lin 1 1 1");
    const double channel = -ac.Ac("I(vg)").imag() - ac.Ac("I(vb)").imag();
    EXPECT_NEAR(ac.Ac("I(vd)").imag() / channel, share, 1e-3) << vd;
  }
  // Where the drain falls below the source, drain and source exchange: each holds half at Vds = 0 in both
  // orientations, so a short channel's drain driven quickly through it sees no step of charge (the frame of the
  // symmetry offset left the drain 0.498 there, and the ramp stopped on a time step too small).
  const SimResult ramp =
      RunHv("w=3u l=0.6u", "xldld=1e-7", "Vd d 0 pwl(0 -0.01 1u 0.01)\nVg g 0 3\nVb b 0 0", ".tran 1n 1u 0 1n");
  ASSERT_TRUE(ramp.ok) << ramp.errorText;
  const Waveform id = ramp.Trace("I(vd)");
  ExpectNoStep(id.x, id.y, 1e-15, "drain current through vds = 0");
}

TEST(HisimHv, DriftRegionBringsQuasiSaturation) {
  // At a high gate voltage the channel alone would be linear up to a few volts; the drift region bends the curve
  // over well before that.
  const auto curve = [](std::string_view model) {
    return RunHv("w=10u l=4u", model, "Vd d 0 0\nVg g 0 10\nVb b 0 0", ".dc vd 0 4 0.5").Trace("I(vd)");
  };
  const Waveform drift = curve("corsrd=2 rd23=1");
  const Waveform none = curve("corsrd=0");
  const double driftShape = drift.At(2) / (4 * drift.At(0.5));
  const double channelShape = none.At(2) / (4 * none.At(0.5));
  EXPECT_LT(driftShape, channelShape - 0.05);
  EXPECT_LT(std::abs(drift.At(2)), std::abs(none.At(2)));
}

TEST(HisimHv, ImpactIonisationFeedsTheBody) {
  const std::string bias = "Vd d 0 30\nVg g 0 5\nVb b 0 0";
  EXPECT_NEAR(RunHv("", "", bias, ".op").Op("I(vb)"), 0, 1e-9);
  const SimResult on = RunHv("", "coisub=1", bias, ".op");
  const double isub = on.Op("I(vb)");
  EXPECT_GT(isub, 1e-6);
  // What leaves the bulk enters at the drain.
  EXPECT_NEAR(on.Op("I(vd)") + isub, RunHv("", "", bias, ".op").Op("I(vd)"), 0.02 * isub);
}

TEST(HisimHv, NoiseSources) {
  const auto run = [](std::string_view model, double vb = 0) {
    return Simulate(Format("Vd d 0 5\nVg g 0 dc 4 ac 1\nVb b 0 %g\nRl d2 d 1k\nM1 d2 g 0 b n\n"
                           ".model n nmos level=73 %s\n.noise v(d2) vg dec 1 10 1k",
                           vb, model));
  };
  const SimResult noisy = run("cothrml=1 coflick=1");
  ASSERT_TRUE(noisy.ok) << noisy.errorText;
  EXPECT_GT(noisy.At("V(m1.rd)", 10), 0);
  EXPECT_GT(noisy.At("V(m1.id)", 10), 0);
  EXPECT_NEAR(noisy.At("V(m1.1ovf)", 1000) / noisy.At("V(m1.1ovf)", 10), 0.1, 1e-3);  // Square roots of 1/f.
  // The mobility's share of the flicker noise adds to it; interface traps (cit) screen the carriers' share.
  const double flicker = noisy.At("V(m1.1ovf)", 10);
  EXPECT_GT(run("cothrml=1 coflick=1 nfalp=1e-15").At("V(m1.1ovf)", 10), 1.01 * flicker);
  EXPECT_LT(run("cothrml=1 coflick=1 cit=1e-5").At("V(m1.1ovf)", 10), 0.99 * flicker);
  // The pinched-off part of the channel adds its own (fn1..fn3, with channel-length modulation), and the traps
  // follow the body bias (fvbs).
  for (const std::string_view term : {"fn1=500", "fn2=1e6", "fn3=1e3"}) {
    EXPECT_GT(run(Format("cothrml=1 coflick=1 clm1=0.3 %s", term)).At("V(m1.1ovf)", 10),
              1.01 * run("cothrml=1 coflick=1 clm1=0.3").At("V(m1.1ovf)", 10))
        << term;
  }
  EXPECT_GT(run("cothrml=1 coflick=1 fvbs=0.2", -2).At("V(m1.1ovf)", 10),
            1.01 * run("cothrml=1 coflick=1", -2).At("V(m1.1ovf)", 10));
  EXPECT_EQ(noisy.At("V(m1.ign)", 10), 0);
  // The induced gate noise grows as the frequency (the list holds square roots of f²), and only with cothrml.
  const SimResult gate = run("cothrml=1 coign=1");
  EXPECT_GT(gate.At("V(m1.ign)", 10), 0);
  EXPECT_NEAR(gate.At("V(m1.ign)", 1000) / gate.At("V(m1.ign)", 10), 100, 0.1);
  EXPECT_EQ(run("coign=1").At("V(m1.ign)", 10), 0);
  const SimResult plain = run("corsrd=0");
  EXPECT_EQ(plain.At("V(m1.rd)", 10), 0);
  EXPECT_EQ(plain.At("V(m1.id)", 10), 0);
}

// Each leakage and overlap switch moves its own quantity; the leakages vanish without bias across them.
TEST(HisimHv, LeakageAndOverlapSwitches) {
  const auto op = [](const std::string& model, std::string_view bias, const char* current) {
    return RunHv("", model, bias, ".op").Op(current);
  };
  // Gate tunnelling: into the gate only with coiigs, and none at zero gate voltage.
  const std::string_view on = "Vd d 0 1\nVg g 0 3\nVb b 0 0";
  EXPECT_EQ(op("tox=3n", on, "I(vg)"), 0);
  EXPECT_LT(op("tox=3n coiigs=1", on, "I(vg)"), -1e-9);
  EXPECT_NEAR(op("tox=3n coiigs=1", "Vd d 0 0\nVg g 0 0\nVb b 0 0", "I(vg)"), 0, 1e-30);
  // Without the overlaps' share: a short channel's field raises the channel's share (gleak5), less as the channel
  // grows against 1/gleak4; a small gate leaks less than its area (gleak7).
  const std::string channel = "tox=3n coiigs=1 glksd1=0 ";
  const double plain = op(channel, on, "I(vg)");
  EXPECT_LT(plain, op(channel + "gleak5=0", on, "I(vg)"));
  EXPECT_NEAR(op(channel + "gleak4=1e6", on, "I(vg)"), op(channel + "gleak5=0", on, "I(vg)"), 1e-9 * std::abs(plain));
  EXPECT_LT(op(channel + "gleak7=0", on, "I(vg)"), 1.01 * plain);
  // In accumulation the gate's current goes to the body; glkb1 is its density at half the barrier glkb2, so a
  // barrier twice as high (far below the field) gives a quarter of the current.
  const std::string_view accumulated = "Vd d 0 0\nVg g 0 -3\nVb b 0 0";
  const double toBody = op(channel, accumulated, "I(vg)");
  EXPECT_GT(toBody, 1e-15);
  EXPECT_NEAR(op(channel + "glkb2=2", accumulated, "I(vg)"), toBody / 4, 1e-3 * toBody);
  // GIDL: from the drain into the body, the more the gate lies below the drain; none without drain voltage.
  const double gidl =
      op("cogidl=1", "Vd d 0 20\nVg g 0 0\nVb b 0 0", "I(vb)") - op("", "Vd d 0 20\nVg g 0 0\nVb b 0 0", "I(vb)");
  EXPECT_GT(gidl, 1e-12);
  EXPECT_LT(gidl, 1e-6);  // A leakage, not a conduction: the coefficient counts per elementary charge.
  EXPECT_GT(op("cogidl=1", "Vd d 0 20\nVg g 0 -5\nVb b 0 0", "I(vb)"), gidl);
  EXPECT_EQ(op("cogidl=1 gidl2=1e6", "Vd d 0 0\nVg g 0 -5\nVb b 0 0", "I(vb)"), 0);
  // The overlaps, seen as the gate's capacitance to the drain and in all, where the drain's overlap depletes.
  const auto cap = [](const std::string& model, bool toDrain) {
    const char* bias = toDrain ? "Vd d 0 dc 5 ac 1\nVg g 0 1\nVb b 0 0" : "Vd d 0 5\nVg g 0 dc 1 ac 1\nVb b 0 0";
    return RunHv("", model, bias, ".ac lin 1 1 1").Ac("I(vg)").imag();
  };
  EXPECT_NE(cap("coovlp=0", true), cap("", true));
  EXPECT_EQ(cap("coovlps=1 novers=1e17", true), cap("", true));
  EXPECT_NE(cap("coovlps=1 novers=1e17", false), cap("", false));
  EXPECT_NE(cap("coadov=0", true), cap("", true));
  // The drain's overlap over the drift region sees qdftvd of the drain voltage beyond the channel's end; the plain
  // overlap capacitance does not.
  EXPECT_GT(std::abs(cap("qdftvd=0.3", true) / cap("", true) - 1), 1e-2);
  EXPECT_EQ(cap("coovlp=0 qdftvd=0.3", true), cap("coovlp=0", true));
  // The constant overlap capacitance falls with the drain voltage by cvdsover; the bias-dependent one does not.
  EXPECT_GT(std::abs(cap("coovlp=0 cgdo=1e-9 cvdsover=0.5", true) / cap("coovlp=0 cgdo=1e-9", true) - 1), 1e-2);
  EXPECT_EQ(cap("cvdsover=0.5", true), cap("", true));
  // Each overlap keeps its treatment when the drain falls below the source, so the gate's capacitance to the drain
  // (and its charge) is the same on both sides of Vds = 0.
  for (const char* model : {"", "qdftvd=0.3", "coovlp=0 cgdo=1e-9 cvdsover=0.5"}) {
    const auto toDrain = [&](double vd) {
      return RunHv("", model, Format("Vd d 0 dc %g ac 1\nVg g 0 1\nVb b 0 0", vd), ".ac lin 1 1 1").Ac("I(vg)").imag();
    };
    EXPECT_NEAR(toDrain(-1e-4), toDrain(1e-4), 1e-2 * std::abs(toDrain(1e-4))) << model;
  }
  // ovmag·ovslp/Lgate shifts the overlap's flat band, so the drain's depleting overlap (the channel off) gives at
  // Vd = 1.9 V what the unshifted one gives at 2 V: 10 × 2e-8 m / 2 µm = 0.1 V.
  const auto offChannel = [](const std::string& model, double vd) {
    return RunHv("l=2u", model, Format("Vd d 0 dc %g ac 1\nVg g 0 0\nVb b 0 0", vd), ".ac lin 1 1 1").Ac("I(vg)").imag();
  };
  const double unshifted = offChannel("ovmag=0", 2);
  EXPECT_NEAR(offChannel("ovmag=10 ovslp=2e-6", 1.9), unshifted, 1e-3 * std::abs(unshifted));
  EXPECT_GT(std::abs(offChannel("ovmag=10 ovslp=2e-6", 2) / unshifted - 1), 1e-2);
}

// The drain's bias-dependent overlap follows its own surface potential: with the drain and the source grounded, the
// gate's capacitance with it less that without it is the overlap's alone. At its flat band (the gate at vfbover)
// the overlap's Debye capacitance lies in series with the oxide's; in accumulation the capacitance is that of the
// exact potential of the overlap's electrons, which the closed form alone misses by 1.6 % at 1.5 V over the flat
// band; through inversion, depletion, flat band and accumulation the curve has no step.
TEST(HisimHv, OverlapFollowsItsOwnSurfacePotential) {
  const auto overlap = [](const std::string& model, double vg) {
    const auto cgg = [&](const std::string& card) {
      return -RunHv("l=2u w=10u", card, Format("Vd d 0 0\nVg g 0 dc %.9g ac 1\nVb b 0 0", vg), ".ac lin 1 1 1")
                  .Ac("I(vg)")
                  .imag() /
             (2 * std::numbers::pi);
    };
    return cgg("ovmag=0 " + model) - cgg("ovmag=0 coovlp=0 cgdo=0 " + model);
  };
  const double oxide = overlap("nover=0", 0);  // The overlap as a plain oxide capacitor.
  // Over 3e16 cm⁻³ at 27 °C under 30 nm of oxide: the gate voltage v (over the flat band, negative accumulates)
  // against the potential ψ of the electrons, v − ψ = −fac1·√(e^(βψ) − βψ − 1) with ψ > 0 here, solved by halving.
  const double beta = 1.6021918e-19 / (1.3806226e-23 * 300.15);
  const double cox = 3.9 * 8.8541878e-12 / 3e-8;
  const double fac1 = std::sqrt(2 * 1.6021918e-19 * 1.034943e-10 * 3e22 / beta) / cox;
  const auto exact = [&](double v) {  // 1 − dψ/d|v|: the capacitance over the oxide's.
    double low = 0, high = -v;
    for (int i = 0; i < 200; ++i) {
      const double psi = (low + high) / 2;
      (-v - psi - fac1 * std::sqrt(std::expm1(beta * psi) - beta * psi) > 0 ? low : high) = psi;
    }
    const double chi = beta * low, root = std::sqrt(std::expm1(chi) - chi);
    return 1 - 1 / (1 + fac1 * beta * std::expm1(chi) / (2 * root));
  };
  const double debye = fac1 * beta / std::sqrt(2.0);
  EXPECT_NEAR(overlap("", -0.5) / oxide, debye / (1 + debye), 3e-3);
  for (const double vg : {1.0, 8.0}) EXPECT_NEAR(overlap("", vg) / oxide, exact(-0.5 - vg), 1e-3) << vg;
  std::vector<double> vg, c;
  for (double v = -6; v <= 8; v += 0.1) {
    vg.push_back(v);
    c.push_back(overlap("", v));
  }
  ExpectNoStep(vg, c, 1e-18, "the overlap's capacitance by vg");
}

// The potential of a region's majority carriers under the gate solves its Poisson equation from deep accumulation
// to deep depletion, for oxides of 1 nm to 1 µm over 1e10 to 1e22 cm⁻³: the accumulation cubic alone, 0.8 V too deep
// at 60 V over 1e15 cm⁻³, left the Newton short of the root there.
TEST(HisimHv, MajorityPotentialSolvesFromDeepAccumulationToDeepDepletion) {
  using D = normal::Dual<3>;
  const double beta = 1.6021918e-19 / (1.3806226e-23 * 300.15);
  for (const double tox : {1e-9, 3e-9, 3e-8, 3e-7, 1e-6}) {
    for (const double doping : {1e16, 1e20, 1e21, 1e22, 1e24, 1e26, 1e28}) {
      const double cox = 3.9 * 8.8541878e-12 / tox;
      const double fac1 = std::sqrt(2 * 1.6021918e-19 * 1.034943e-10 * doping / beta) / cox;
      for (double v = -200; v <= 200; v += 0.37) {
        const double psi = normal::hisimhv::MajorityPotential(D::Variable(0, v), D(beta), D(fac1)).value;
        const double chi = beta * psi;
        const double root = std::sqrt(std::max(std::exp(-chi) + chi - 1, 0.0));
        ASSERT_NEAR(v - psi, (chi < 0 ? -1 : 1) * fac1 * root, 1e-8 * (1 + std::abs(v)))
            << "tox " << tox << " doping " << doping << " v " << v;
      }
    }
  }
}

// A substrate node under the drift region depletes it as the substrate falls below the drain: the drain's series
// resistance rises and the current falls; its small-signal part is the derivative of the current by that node.
TEST(HisimHv, SubstrateNodeRaisesTheDriftResistance) {
  SimSetup soi;  // Devices of more than four nodes.
  soi.settings.soiNodes = true;
  const auto run = [&](double vsub, const char* ac, const char* analysis) {
    return Simulate(Format("Vd d 0 dc 2 %s\nVg g 0 5\nVb b 0 0\nVs sub 0 dc %.9g %s\nM1 d g 0 b sub n cosubnode=1\n"
                           ".model n nmos level=73 corsrd=1 rd=0.05 nsubsub=1e16\n%s",
                           ac[0] == 'd' ? "ac 1" : "", vsub, ac[0] == 's' ? "ac 1" : "", analysis),
                    soi);
  };
  const double level = run(0, "", ".op").Op("I(vd)");
  EXPECT_LT(std::abs(run(-30, "", ".op").Op("I(vd)")), 0.99 * std::abs(level));
  // Without its switch the fifth node is the temperature node, and the substrate's voltage changes nothing.
  const std::string plain = "Vd d 0 2\nVg g 0 5\nVb b 0 0\nVs t 0 -30\nM1 d g 0 b t n\n.model n nmos level=73 corsrd=1 rd=0.05\n.op";
  EXPECT_EQ(Simulate(plain, soi).Op("I(vd)"), RunHv("", "corsrd=1 rd=0.05", "Vd d 0 2\nVg g 0 5\nVb b 0 0", ".op").Op("I(vd)"));
  const double h = 1e-3;
  const double bySub = (run(-10 + h, "", ".op").Op("I(vd)") - run(-10 - h, "", ".op").Op("I(vd)")) / (2 * h);
  const SimResult ac = run(-10, "sub", ".ac lin 1 1 1");
  ASSERT_TRUE(ac.ok) << ac.errorText;
  EXPECT_NEAR(ac.Ac("I(vd)").real(), bySub, 1e-3 * std::abs(bySub) + 1e-12);
  EXPECT_NE(bySub, 0);
}

// The delayed charges leave the operating point and slow signals as they are, and take the channel's share of the
// gate capacitance away at frequencies beyond their relaxation.
TEST(HisimHv, DelayedChargesRelaxTowardsTheQuasiStaticOnes) {
  // Without a drain voltage no current flows, and the inversion charge relaxes in dly1.
  const std::string bias = "Vd d 0 0\nVg g 0 dc 4 ac 1\nVb b 0 0";
  const auto cgg = [&](const std::string& model, const char* frequency) {
    const SimResult ac = RunHv("w=100u l=10u", model, bias, Format(".ac lin 1 %s %s", frequency, frequency));
    EXPECT_TRUE(ac.ok) << ac.errorText;
    return -ac.Ac("I(vg)").imag() / (2 * std::numbers::pi * std::stod(frequency));
  };
  const std::string delayed = "conqs=1 dly1=1e-8";
  EXPECT_EQ(RunHv("w=100u l=10u", delayed, "Vd d 0 0.5\nVg g 0 4\nVb b 0 0", ".op").Op("I(vd)"),
            RunHv("w=100u l=10u", "", "Vd d 0 0.5\nVg g 0 4\nVb b 0 0", ".op").Op("I(vd)"));
  EXPECT_NEAR(cgg(delayed, "1"), cgg("", "1"), 1e-6 * cgg("", "1"));
  const double overlap = cgg("coadov=0", "1e9");
  EXPECT_LT(cgg(delayed, "1e11") - overlap, 0.01 * cgg("", "1"));
  // A gate step: the channel's charge follows with the delay, the gate's current decays as exp(−t/dly1).
  const auto gate = [](const std::string& model) {
    const SimResult step = RunHv("w=100u l=10u", model, "Vd d 0 0\nVg g 0 pwl(0 0 0.1n 4)\nVb b 0 0",
                                 ".tran 0.05n 30n 0 0.05n");
    EXPECT_TRUE(step.ok) << step.errorText;
    return std::pair{step.At("I(vg)", 10.1e-9), step.At("I(vg)", 20.1e-9)};
  };
  const auto [early, late] = gate(delayed + " corsrd=0");
  EXPECT_GT(std::abs(early), 1e-5);
  EXPECT_LT(std::abs(gate("corsrd=0").first), 1e-3 * std::abs(early));
  EXPECT_NEAR(late / early, std::exp(-1.0), 0.01 * std::exp(-1.0));
  // With dlyov the drain's overlap charge lags too: after a gate step the drain's current decays as exp(−t/dlyov),
  // while the channel follows at once; without the delayed charges dlyov changes nothing.
  const auto drain = [](const std::string& model) {
    const SimResult step = RunHv("w=100u l=10u", model + " corsrd=0", "Vd d 0 0\nVg g 0 pwl(0 0 0.1n 4)\nVb b 0 0",
                                 ".tran 0.05n 30n 0 0.05n");
    EXPECT_TRUE(step.ok) << step.errorText;
    return std::pair{step.At("I(vd)", 10.1e-9), step.At("I(vd)", 20.1e-9)};
  };
  const auto [overlapEarly, overlapLate] = drain("conqs=1 dly1=1e-13 dlyov=1e-8");
  EXPECT_GT(std::abs(overlapEarly), 1e-6);
  EXPECT_LT(std::abs(drain("conqs=1 dly1=1e-13").first), 1e-3 * std::abs(overlapEarly));
  EXPECT_NEAR(overlapLate / overlapEarly, std::exp(-1.0), 0.01 * std::exp(-1.0));
  EXPECT_EQ(drain("dlyov=1e-8").first, drain("").first);
}

TEST(HisimHv, CurrentsCannotBeNamedByOtherElements) {
  const SimResult named = RunHv("", "", "Vd d 0 1\nVg g 0 3\nVb b 0 0\nB1 x 0 v=id(m1)\nR1 x 0 1", ".op");
  EXPECT_FALSE(named.ok);
  EXPECT_THAT(named.errorText, HasSubstr("Unknown device current, id(m1)"));
  EXPECT_FALSE(RunHv("", "", "Vd d 0 1\nVg g 0 3\nVb b 0 0", ".op").Has("Id(m1)"));
}

// Its load runs before the other kinds' on one thread. A step that its limiting cuts short names the device in a
// failure, not the element that the thread handled before it.
TEST(HisimHv, AFailedOperatingPointNamesTheDeviceThatLimitedItsStep) {
  const SimResult failed = RunHv("", "", "Vd d 0 30\nVg g 0 10\nVb b 0 0",
                                 ".op\n.options itl1=3 gminsteps=0 srcsteps=0 ptrantau=0");
  EXPECT_FALSE(failed.ok);
  EXPECT_THAT(failed.errorText, HasSubstr("trouble with instance \"M1\""));
}

}  // namespace
}  // namespace orvane
