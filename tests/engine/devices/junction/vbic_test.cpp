/*
 * Simulates one VBIC transistor at a time and compares it with closed formulas built from the
 * model's default card, with its mirrored polarity, or with a second run under other options.
 * RunVbic covers bias points with a grounded emitter; the tests that need ac, sweeps, noise or
 * waveforms write their own decks. The expected currents start from kIc, the collector current of
 * the default card at Vbe = 0.6 V, and each law then scales or extends it.
 */
#include <gmock/gmock.h>

#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;

// The model's own constants.
constexpr double kVtPerKelvin = 1.380662e-23 / 1.602189e-19;
constexpr double kVt = kVtPerKelvin * 300.15;
// With is = 1e-16 and Vt = 25.865 mV this is about 1.19 µA.
const double kIc = 1e-16 * std::expm1(0.6 / kVt);

// The emitter is grounded and vse is the substrate's voltage. The text in rest comes last in the
// deck, so it can hold further cards, such as a .save, besides the analysis.
SimResult RunVbic(const std::string& model, double vbe, double vce, const std::string& rest = ".op", double vse = 0) {
  return Simulate(Format("Vb b 0 %g\nVc c 0 %g\nVs s 0 %g\nQ1 c b 0 s q\n.model q %s\n.options reltol=1e-7\n%s", vbe,
                         vce, vse, model, rest));
}

// The normalised depletion charge below fc·p.
double DepletionCharge(double v, double p, double m) { return p * (1 - std::pow(1 - v / p, 1 - m)) / (1 - m); }

TEST(Vbic, ADefaultCardAtBothLevelsAndBothPolarities) {
  for (const char* type : {"npn level=9", "npn level=4", "pnp level=9", "lpnp level=9", "lnpn level=4"}) {
    SCOPED_TRACE(type);
    const double sign = std::string_view(type).find("pnp") != std::string_view::npos ? -1 : 1;
    // Equal vbe and vce put 0 V across the base-collector junction, so only the forward current
    // and the base current of a hundredth of it remain.
    const SimResult result = RunVbic(type, sign * 0.6, sign * 0.6);
    EXPECT_NEAR(result.Op("Ic(Q1)") / (sign * kIc), 1, 1e-4);
    EXPECT_NEAR(result.Op("Ib(Q1)") / (sign * kIc / 100), 1, 1e-4);
    EXPECT_NEAR(result.Op("Ic(Q1)") + result.Op("Ib(Q1)") + result.Op("Ie(Q1)") + result.Op("Is(Q1)"), 0, 1e-15);
    // The notice has to appear for level 4 and stay away for level 9, which the last character of
    // the type tells apart.
    EXPECT_EQ(result.log.find("Using VBIC99(level 9) for VBIC95(level 4)") != std::string::npos,
              std::string_view(type).ends_with("4"));
  }
}

TEST(Vbic, APnpMirrorsTheNpnInEveryEffect) {
  const std::string model =
      "level=9 rcx=2 rci=30 rbx=5 rbi=20 re=.5 rs=10 rbp=15 cbeo=.1p cje=.5p cbco=.05p cjc=.3p qco=2f cjep=.2p "
      "cjcp=.4p iben=1e-15 ibcn=1e-15 avc1=2 avc2=15 isp=1e-17 ibeip=1e-19 ibcip=1e-18 vef=30 ver=5 ikf=5m ikp=1m "
      "tf=5p xtf=3 itf=10m tr=50p gamm=1e-9 vo=1 vbbe=3";
  const auto run = [&](const char* type, double sign, const char* analysis) {
    // The dc values take the sign but the ac drive does not. A mirrored device has the same
    // small-signal response, so the operating currents are compared with opposite signs and the ac
    // currents directly.
    return Simulate(Format("Vb b 0 %g ac 1\nVc c 0 %g\nVs s 0 %g\nQ1 c b 0 s q\n.model q %s(%s)\n%s", sign * 0.8,
                           sign * 0.5, sign * -1, type, model, analysis));
  };
  const SimResult npnOp = run("npn", 1, ".op"), pnpOp = run("pnp", -1, ".op");
  const SimResult npnAc = run("npn", 1, ".ac list 100meg"), pnpAc = run("pnp", -1, ".ac list 100meg");
  for (const char* probe : {"Ic(Q1)", "Ib(Q1)", "Ie(Q1)", "Is(Q1)"}) {
    SCOPED_TRACE(probe);
    // The small absolute term keeps the bound meaningful where a terminal carries next to no
    // current.
    EXPECT_NEAR(pnpOp.Op(probe), -npnOp.Op(probe), 1e-9 * std::abs(npnOp.Op(probe)) + 1e-18);
    EXPECT_LT(std::abs(pnpAc.Ac(probe) - npnAc.Ac(probe)), 1e-9 * std::abs(npnAc.Ac(probe)) + 1e-15);
  }
}

TEST(Vbic, EachEffectHasItsLaw) {
  const double rT = 400.15 / 300.15;
  const double hotVt = kVtPerKelvin * 400.15;
  // The saturation current follows the cube of the temperature ratio and the 1.12 V gap. The cold
  // pair below is for tnom=127: there the card is given at 400.15 K and the device sits at 300.15
  // K, so the ratio is inverted.
  const double hotIs = 1e-16 * std::pow(rT, 3) * std::exp(-1.12 * (1 - rT) / hotVt);
  const double coldVt = kVt;
  const double coldIs = 1e-16 * std::pow(1 / rT, 3) * std::exp(-1.12 * (1 - 1 / rT) / coldVt);
  // At vbe = 0.6 V and vce = 5.6 V the base-collector junction has -5 V, and the charge is about
  // -3.26. With vef=20 the divisor becomes 1 - 0.163, which raises the current by some 19 %.
  const double earlyCharge = DepletionCharge(-5, 0.75, 0.33);
  const double fromPc = 0.75 + 5;
  // A smooth form of max(x, 0): for x = 5.75 it gives 5.7504. The 2 and the 10 in the next line
  // are the avc1 and avc2 of the avalanche case and must change with them. The product is about
  // 0.52, so there the base current turns negative, near -0.51·kIc.
  const double depth = 0.5 * (std::sqrt(fromPc * fromPc + 0.01) + fromPc);
  const double multiplication = 2 * depth * std::exp(-10 * std::pow(depth, 0.33 - 1));
  const double q1 = 1 + DepletionCharge(0.6, 0.75, 0.33) / 4;
  const double veryHotVt = kVtPerKelvin * 600.15;
  const double reverse = 1e-16 * std::expm1(0.6 / kVt);
  // Each row switches on an effect or two and gives the current that follows. For ikf=1u, kIc/ikf
  // is 1.187, the divisor is (1 + √5.749)/2 = 1.699, and Ic falls to about 0.70 µA. For isrr=2 the
  // -3 is made of two parts of reverse transport and one of the base-collector junction's own
  // current. Rows without a last number have the substrate at 0 V.
  const struct {
    const char* model;
    double vbe;
    double vce;
    const char* probe;
    double current;
    double vse = 0;
  } cases[] = {
      {"rth=1k cth=1n td=1p", 0.6, 0.6, "Ic", kIc},  // An isothermal model, without excess phase.
      {"vef=20", 0.6, 5.6, "Ic", kIc / (1 + earlyCharge / 20)},
      {"ver=4", 0.6, 0.6, "Ic", kIc / q1},
      {"ikf=1u", 0.6, 0.6, "Ic", kIc / (0.5 * (1 + std::sqrt(1 + 4 * kIc / 1e-6)))},
      {"ikf=1u nkf=.7", 0.6, 0.6, "Ic", kIc / (0.5 * (1 + std::pow(1 + 4 * kIc / 1e-6, 0.7)))},
      {"ikf=1u ver=4", 0.6, 0.6, "Ic", kIc / (0.5 * (q1 + std::sqrt(q1 * q1 + 4 * kIc / 1e-6)))},
      {"ikf=1u ver=4 qbm=1", 0.6, 0.6, "Ic", kIc / (0.5 * q1 * (1 + std::sqrt(1 + 4 * kIc / 1e-6)))},
      {"isrr=2", 0, -0.6, "Ic", -3 * reverse},
      {"iben=1e-15 nen=2", 0.6, 0.6, "Ib", kIc / 100 + 1e-15 * std::expm1(0.3 / kVt)},
      {"avc1=2 avc2=10", 0.6, 5.6, "Ib", kIc / 100 - kIc * multiplication},
      {"vbbe=5 ibbe=1u", -5, 0, "Ib", -1e-6},
      {"isp=1e-15", 0, -0.6, "Is", -1e-15 * std::exp(0.6 / kVt), -5},
      {"isp=1e-15 ikp=1n", 0, -0.6, "Is",
       -2e-15 * std::exp(0.6 / kVt) / (1 + std::sqrt(1 + 4e-6 * std::exp(0.6 / kVt))), -5},
      {"dtemp=100", 0.4, 0.4, "Ic", hotIs * std::expm1(0.4 / hotVt)},
      {"tnom=127", 0.6, 0.6, "Ic", coldIs * std::expm1(0.6 / coldVt), 0.6},
      // Resistances that the temperature takes to nothing are all but shorts.
      {"is=1e-12 xis=0 ea=0 xrcx=-2000 xrci=-2000 xrbx=-2000 xrbi=-2000 xre=-2000 xrs=-2000 xrbp=-2000 dtemp=300", 0.6,
       0.6, "Ic", 1e-12 * std::expm1(0.6 / veryHotVt)},
      {"dtemp=100 tnf=1m", 0.4, 0.4, "Ic", hotIs * std::expm1(0.4 / (1.1 * hotVt))},
  };
  for (const auto& [model, vbe, vce, probe, current, vse] : cases) {
    // The ratio makes the tolerance relative, since the currents in the table lie orders of
    // magnitude apart.
    EXPECT_NEAR(RunVbic(Format("npn(level=9 %s)", model), vbe, vce, ".op", vse).Op(Format("%s(Q1)", probe)) / current,
                1, 1e-4)
        << model;
  }
}

TEST(Vbic, AGummelPlotRisesSixtyMillivoltsADecade) {
  // gmin would hide the base current below a few picoamperes.
  const SimResult result =
      Simulate("Vb b 0 0\nVc c b 0\nQ1 c b 0 0 q\n.model q npn level=9\n.dc Vb .25 .65 .001\n.options gmin=1e-20");
  const auto decadeOf = [&](const char* probe) {
    const Waveform current = result.Trace(probe);
    // The waveform is captured by value because the returned function outlives the local variable.
    return [current](double vbe) { return std::log10(current.At(vbe)); };
  };
  for (const char* probe : {"Ic(Q1)", "Ib(Q1)"}) {
    SCOPED_TRACE(probe);
    const auto decades = decadeOf(probe);
    // Vt·ln 10 is 59.56 mV, so 0.4 V spans about 6.72 decades. The loop below then holds each
    // stretch of 50 mV to the same slope, which a bend that cancels over the whole range would
    // fail.
    EXPECT_NEAR(decades(0.65) - decades(0.25), 0.4 / (kVt * std::log(10)), 1e-3);
    for (double vbe = 0.25; vbe < 0.6; vbe += 0.05) {
      EXPECT_NEAR(0.05 / (decades(vbe + 0.05) - decades(vbe)), 0.0595, 0.0595 * 0.01) << vbe;
    }
  }
}

TEST(Vbic, TheEpitaxialCollectorIsAResistanceUntilItIsFlooded) {
  const auto resistance = [](const std::string& model, double vce) {
    const SimResult result =
        RunVbic("npn(level=9 " + model + ")", 0.7, vce, ".op\n.save V(q1#collector) V(q1#collCI) Ic(Q1)");
    return (result.Op("V(q1#collector)") - result.Op("V(q1#collCI)")) / result.Op("Ic(Q1)");
  };
  EXPECT_NEAR(resistance("rci=1k", 3), 1000, 1e-3);
  // The resistance grows with the square of the temperature ratio: 1000 Ω·1.3332² is about 1777 Ω.
  EXPECT_NEAR(resistance("rci=1k xrci=2 dtemp=100 is=1e-20", 3), 1000 * std::pow(400.15 / 300.15, 2), 0.1);
  EXPECT_LT(resistance("rci=1k gamm=1e-6", 0.05), 500);
  // The drift velocity saturates: the current stays below vo/rci however large the drop.
  const double saturated = RunVbic("npn(level=9 rci=1k vo=.1 hrcf=1e6 is=1e-12)", 0.8, 5).Op("Ic(Q1)");
  // The limit is 0.1 V/1 kΩ = 100 µA, and the current has to come within 1 % of it from below.
  EXPECT_LT(saturated, 0.1 / 1000);
  EXPECT_GT(saturated, 0.99 * 0.1 / 1000);
}

// With the collector 5 V below the base, the epitaxial collector saturates and leaves its outer end, and the
// parasitic transistor's base with it, volts below the base: both parasitic junctions are then forward by volts.
TEST(Vbic, ACollectorDrivenFarBelowTheBaseAtEveryTemperature) {
  const std::string model =
      "npn(level=9 is=1e-16 ibei=1e-18 iben=5e-15 ibci=2e-17 ibcn=5e-15 vef=50 ver=5 ikf=20m ikr=2m rcx=10 rci=50 "
      "vo=2 gamm=1e-11 hrcf=1 rbx=20 rbi=80 re=2 rs=20 rbp=50 cje=.2p pe=.8 me=.3 cjc=.1p pc=.7 mc=.35 cjep=.05p "
      "cjcp=.2p ps=.7 ms=.4 tf=10p xtf=10 vtf=2 itf=30m tr=1n avc1=2 avc2=15 isp=1e-18)";
  for (const int celsius : {-55, 27, 145, 175}) {
    SCOPED_TRACE(celsius);
    const SimResult result = Simulate(
        Format("Vb b 0 0\nVc c 0 -5\nVe e 0 0\nVs s 0 0\nQ1 c b e s q\n.model q %s\n.temp %d\n.op", model, celsius));
    // What leaves by the collector comes in by the others.
    const double in = result.Op("I(Vb)") + result.Op("I(Ve)") + result.Op("I(Vs)");
    EXPECT_NEAR(result.Op("I(Vc)"), -in, 1e-6);
    // A source's current counts as positive when it enters the positive terminal. A negative I(Vb)
    // therefore feeds the base, and a positive I(Vc) is current that the collector sends into its
    // source.
    EXPECT_LT(result.Op("I(Vb)"), 0);
    EXPECT_GT(result.Op("I(Vc)"), 0.05);
  }
}

TEST(Vbic, TheOuterResistancesOfASmallSignalRun) {
  const auto rbx = [](const std::string& model, const std::string& options) {
    const SimResult result = Simulate(
        "I1 0 b dc 0 ac 1\nVb p 0 .6\nR1 p b 1meg\nQ1 0 b 0 0 q\n.ac list 1k\n.save V(b) V(q1#base) Ib(Q1)\n"
        ".model q npn(level=9 " +
        model + ")\n" + options);
    // Dividing by the measured base current, not by the 1 A that is driven, leaves the share that
    // R1 takes out of the result.
    return std::real((result.Ac("V(b)") - result.Ac("V(q1#base)")) / result.Ac("Ib(Q1)"));
  };
  EXPECT_NEAR(rbx("", ""), 0.001, 1e-6);
  EXPECT_NEAR(rbx("", ".options noachack"), 0.1, 1e-6);
  EXPECT_NEAR(rbx("rbx=.05", ""), 0.1, 1e-6);  // The least that a card may give.
  EXPECT_NEAR(rbx("rbx=7 xrbx=1 tnom=-27", ""), 7 * 300.15 / 246.15, 1e-5);
}

TEST(Vbic, TheOverlapsAndAreaCarryTheAcCurrents) {
  // With rcx left out and no "noachack", the collector current passes a resistance of 1 mΩ in the ac run.
  const SimResult result = Simulate(
      "Vb b 0 0 ac 1\nVc c 0 0\nQ1 c b 0 0 q area=3\n.model q npn(level=9 cbco=1p cbeo=2p)\n.ac list 1meg\n.options "
      "noachack");
  const double omega = 2 * std::numbers::pi * 1e6;
  // With area=3 the overlaps are 3 pF to the collector and 6 pF to the emitter. The base is driven
  // and takes the sum, 9 pF, while the grounded terminals return their parts with a negative sign.
  EXPECT_NEAR(std::imag(result.Ac("Ic(Q1)")), -3e-12 * omega, 1e-9);
  EXPECT_NEAR(std::imag(result.Ac("Ib(Q1)")), 9e-12 * omega, 1e-9);
  EXPECT_NEAR(std::imag(result.Ac("Ie(Q1)")), -6e-12 * omega, 1e-9);
}

TEST(Vbic, TheCollectorDepletionLayerReachesThrough) {
  const auto capacitance = [](double vcb, const char* model) {
    const SimResult result =
        Simulate(Format("Vb b 0 0 ac 1\nVc c 0 %g\nQ1 c b 0 0 q\n.model q npn(level=9 cjc=1p %s)\n"
                        ".ac list 1meg\n.options noachack",
                        vcb, model));
    return -std::imag(result.Ac("Ic(Q1)")) / (2 * std::numbers::pi * 1e6);
  };
  // Up to vrt = 2 V the capacitance follows the ordinary depletion law, and beyond it stays where
  // it was, at 1 pF·3.667^-0.33 = 0.651 pF. Without vrt it would go on falling, to about 0.44 pF
  // at 8 V.
  const double atReach = 1e-12 * std::pow(1 + 2 / 0.75, -0.33);
  EXPECT_NEAR(capacitance(1, "vrt=2 art=.01"), 1e-12 * std::pow(1 + 1 / 0.75, -0.33), 1e-16);
  EXPECT_NEAR(capacitance(5, "vrt=2 art=.01"), atReach, 1e-16);
  EXPECT_NEAR(capacitance(8, "vrt=2 art=.01"), atReach, 1e-16);
  EXPECT_LT(capacitance(8, ""), 0.9 * atReach);
}

TEST(Vbic, NoiseBySource) {
  const SimResult result = Simulate(
      "Vb b 0 .6 ac 1\nVc p 0 3\nR1 p c 1k noiseless\nQ1 c b 0 0 q\n.model q npn(level=9 rbx=1k kfn=1e-10)\n"
      ".noise V(c) Vb list 10");
  const char* sources[] = {".rc", ".rci",  ".rb",       ".rbi",       ".re", ".rbp",  ".ic",
                           ".ib", ".ibep", ".1overfbe", ".1overfbep", ".rs", ".iccp", ""};
  for (const char* source : sources) EXPECT_TRUE(result.Has(Format("V(q1%s)", source))) << source;
  // The collector's shot noise √(2q·kIc) flows through the 1 kΩ of R1, which gives about 0.62
  // nV/√Hz. R1 is noiseless and adds none of its own.
  EXPECT_NEAR(result.Op("V(q1.ic)") / (1e3 * std::sqrt(2 * 1.602176462e-19 * kIc)), 1, 1e-3);
  EXPECT_GT(result.Op("V(q1.1overfbe)"), result.Op("V(q1.ib)"));
}

TEST(Vbic, ABypassedEvaluationKeepsTheResult) {
  const auto collector = [](const char* options) {
    return Simulate(Format("Vb b 0 sine(.7 .1 1meg)\nVc p 0 5\nR1 p c 1k\nQ1 c b 0 0 q\n.tran 0 3u 0 1n\n"
                           ".model q npn(level=9 is=1e-15 ibei=1e-17 cje=1p cjc=1p tf=10p vef=20 rbi=50 rci=20 "
                           "gamm=1e-10 vo=1)\n.options %s",
                           options))
        .Trace("V(c)");
  };
  // Both runs share one reltol, so the bypass is the only difference between them.
  const Waveform plain = collector("reltol=1e-5");
  const Waveform bypassed = collector("reltol=1e-5 bypass=1");
  for (const double time : {0.5e-6, 1.3e-6, 2.2e-6, 3e-6}) EXPECT_NEAR(bypassed.At(time), plain.At(time), 1e-3) << time;
}

// Every charge is a function of the voltages, so a closed cycle of them moves none on balance.
TEST(Vbic, AClosedCycleMovesNoCharge) {
  // The currents is, ibei and ibci are zero, so what flows is almost purely charge. The
  // collector's sine leads by 90 degrees, so the two voltages trace a loop rather than run back
  // and forth on one path; a charge that depended on the path would leave a remainder after the 1
  // µs period.
  const SimResult result = Simulate(
      "Vb b 0 sine(0 1 1meg)\nVc c 0 sine(1 2 1meg 0 0 90)\nVs s 0 -1\nQ1 c b 0 s q\n"
      ".model q npn(level=9 is=0 ibei=0 ibci=0 cje=1p cjc=1p cjep=.5p cjcp=1p qco=1f gamm=1e-11 cbeo=.1p cbco=.1p)\n"
      ".tran 0 1u 0 1n\n.options reltol=1e-6");
  for (const char* probe : {"Ic(Q1)", "Ib(Q1)", "Ie(Q1)", "Is(Q1)"}) {
    const Waveform current = result.Trace(probe);
    const double swing = current.Max() - current.Min();
    // The bound is a thousandth of the charge that the current's whole swing would carry over the
    // period.
    EXPECT_LT(std::abs(current.Integral(0, 1e-6)), 1e-3 * swing * 1e-6) << probe;
  }
}

}  // namespace
}  // namespace orvane
