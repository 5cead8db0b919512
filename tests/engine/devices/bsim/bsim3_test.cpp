/*
 * Runs small netlists with BSIM3 transistors through Simulate and holds currents, probes, noise
 * and log text against worked numbers, or against a second netlist that must behave alike. The
 * decks are joined strings: kNmos and kPmos end in a space, so that a test can append parameters
 * to the same .model line, and the next card must then bring its own line break. Biased puts one
 * device between three driven nodes and ground and mirrors the bias for the p-channel card. The
 * tests share constants but no changing state, so their order does not matter.
 */
#include <gmock/gmock.h>

#include <cmath>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::Not;

// A 0.5 µm process, of the kind that a foundry's cards describe.
const std::string kNmos =
    ".model n nmos level=8 tox=1.41e-8 nch=1.7e17 vth0=0.63 k1=0.885 k2=-0.0997 k3=22.4 k3b=-8.3 w0=1e-8 nlx=1e-9 "
    "dvt0=3.35 dvt1=0.43 dvt2=-0.1 u0=466 ua=7e-13 ub=1.85e-18 uc=1.15e-12 vsat=1.85e5 a0=0.62 ags=0.126 b0=2.4e-6 "
    "b1=5e-6 keta=-2.5e-3 a1=2e-6 a2=0.32 rdsw=1407 prwg=0.031 prwb=-4e-3 wint=2.3e-7 lint=7.5e-8 voff=-0.027 "
    "nfactor=0.8 eta0=2.9e-3 etab=6.4e-5 dsub=0.078 pclm=2.58 pdiblc1=1 pdiblc2=2.2e-3 pdiblcb=-0.087 drout=0.98 "
    "pscbe1=6.6e8 pscbe2=2.7e-4 rsh=81.6 cgdo=2e-10 cgso=2e-10 cgbo=1e-9 cj=4.3e-4 pb=0.92 mj=0.43 cjsw=3.3e-10 "
    "pbsw=0.8 mjsw=0.19 cjswg=1.6e-10 alpha0=1e-7 beta0=20 ";
// The threshold carries the sign of the device. At vgs=+1.5 this card would stay off, so a bias
// written for the n-channel card has to be mirrored, as Biased does.
const std::string kPmos =
    ".model p pmos level=8 tox=1.41e-8 nch=1.7e17 vth0=-0.94 k1=0.54 k2=7.6e-3 k3=6.4 k3b=-0.64 w0=1.3e-8 "
    "nlx=4.6e-8 dvt0=2 dvt1=0.49 dvt2=-0.116 u0=229 ua=3.3e-9 ub=1.1e-21 uc=-5.3e-11 vsat=1.57e5 a0=0.89 ags=0.145 "
    "b0=6.2e-7 b1=5e-6 keta=-1.6e-3 a2=0.33 rdsw=3000 prwg=-0.041 prwb=-0.021 wint=2.6e-7 lint=1e-7 voff=-0.079 "
    "nfactor=0.79 eta0=0.59 etab=-0.068 dsub=1 pclm=2.1 pdiblc1=0.02 pdiblc2=2.8e-3 pdiblcb=-0.056 drout=0.14 "
    "pscbe1=1.85e10 pscbe2=1.75e-9 pvag=0.011 rsh=104 cgdo=2.3e-10 cgso=2.3e-10 cgbo=1e-9 cj=7.3e-4 pb=0.96 mj=0.5 "
    "cjsw=2.9e-10 pbsw=0.99 mjsw=0.31 cjswg=6.4e-11 ";
// One square of sheet on each side turns the card's rsh into a series resistance, 81.6 Ω for kNmos
// and 104 Ω for kPmos, so tests with this instance also exercise the inner drain and source nodes.
const std::string kDevice = "w=5u l=0.6u ad=5p as=5p pd=12u ps=12u nrd=1 nrs=1";

// Every point as a double, so that differences of currents keep their digits.
const std::string kExact = ".options numdgt=15 reltol=1e-6 abstol=1e-15 vntol=1e-9\n";

// The source terminal sits at ground, and type is 1 or -1 and multiplies each bias. The instance
// line picks the card name n or p from type alone, so the model passed in must have the matching
// polarity. acOn names the one source that gets "ac 1"; the empty default matches no name.
std::string Biased(int type, double vgs, double vds, double vbs, const std::string& model,
                   const std::string& instance = kDevice, const char* acOn = "") {
  const auto source = [&](const char* name, const char* node, double volts) {
    // A negative voltage is written as its magnitude with the two nodes swapped: type -1 and vgs
    // 1.5 give "Vg 0 g 1.5". The number on the card is therefore never negative, which lets the
    // derivative test sweep around the absolute bias. Swapping also turns the ac drive and the
    // direction of the measured current.
    const bool positive = volts >= 0;
    return Format("%s %s %s %.12g%s\n", name, positive ? node : "0", positive ? "0" : node, std::abs(volts),
                  std::string_view(acOn) == name ? " ac 1" : "");
  };
  // The model text goes last and ends its line here, so a caller can append an analysis card
  // directly.
  return kExact + source("Vg", "g", type * vgs) + source("Vd", "d", type * vds) + source("Vb", "b", type * vbs) +
         Format("M1 d g 0 b %s %s\n", type > 0 ? "n" : "p", instance) + model + "\n";
}

TEST(Bsim3, JunctionsFollowTheirDiodeLawAndTurnStraightAboveIjth) {
  for (const auto& [bulk, current] : {std::pair{0.6, 237.6e-6}, std::pair{1.0, 1.94598}}) {
    const SimResult result =
        Simulate(Format("Vb b 0 %g\nM1 0 0 0 b n w=10u l=10u\n.model n nmos level=8\n.op", bulk));
    EXPECT_NEAR(result.Op("Ib(m1)"), current, 2e-4 * current) << bulk;
    // A source that delivers current reads negative, hence the minus sign.
    EXPECT_NEAR(-result.Op("I(vb)"), current, 2e-4 * current) << bulk;
  }
}

TEST(Bsim3, LogsItsCapacitances) {
  // The drain junction starts from 100p * 5e-4 = 5e-14 F, and 3 V of reverse bias with a potential
  // of 1 V and a grading of 0.5 divides it by sqrt(1 + 3), giving 2.5e-14 F. In the second deck
  // the gate is far in accumulation and the overlaps are zero, so what remains is the oxide:
  // 3.453e-11 / 1.5e-8 * 10u * 10u = 2.30e-13 F.
  const std::pair<const char*, const char*> cases[] = {
      {"Vd d 0 3\nM1 d 0 0 0 n w=10u l=10u ad=100p\n.model n nmos level=8 cjsw=0", "Cbd: +2.50e-14"},
      {"Vg g 0 -3\nM1 0 g 0 0 n w=10u l=10u\n.model n nmos level=8 capmod=0 cgso=0 cgdo=0 cf=0",
       "dQgdVgb: +2.30e-13"},
  };
  for (const auto& [cards, row] : cases) {
    const SimResult result = Simulate(std::string(cards) + "\n.op");
    EXPECT_THAT(result.log, HasSubstr("--- BSIM3 MOSFETS ---")) << cards;
    // The rows are regular expressions, so " +" means one or more spaces and not a plus sign. This
    // keeps the test independent of the column widths.
    EXPECT_THAT(result.log, testing::ContainsRegex(row)) << cards;
  }
  // The heading must come from the presence of a BSIM3 device, not be printed for each operating
  // point.
  EXPECT_THAT(Simulate("R1 a 0 1\nV1 a 0 1\n.op").log, Not(HasSubstr("BSIM3")));
}

// The small-signal model is the derivative of the large-signal one, in every charge and mobility model, in both
// directions, and for both polarities; the probes read what the ammeters read.
TEST(Bsim3, SmallSignalConductancesAreTheDerivativesOfTheCurrents) {
  for (const int type : {1, -1}) {
    // The options are paired rather than fully crossed, which keeps the number of runs down while
    // each capmod from 0 to 3 appears with both polarities and both signs of vds.
    for (const char* options : {"capmod=0", "capmod=1 mobmod=2", "capmod=2 mobmod=3 xpart=1",
                                "capmod=3 xpart=0.5 nqsmod=1", "capmod=3 acnqsmod=1"}) {
      for (const double vds : {1.5, -1.5}) {
        for (const char* source : {"Vg", "Vd", "Vb"}) {
          const std::string model = (type > 0 ? kNmos : kPmos) + options;
          const std::string deck = Biased(type, 1.5, vds, -0.5, model, kDevice, source);
          const SimResult ac = Simulate(deck + ".ac list 1");
          // The sweep has three points around the bias, for example 0.499, 0.5 and 0.501 for Vb at
          // -0.5. It starts from the absolute value because Biased writes magnitudes; a signed
          // start would sweep around the wrong point for swapped sources.
          const double h = 1e-3;
          const double bias = std::string_view(source) == "Vg" ? 1.5 : std::string_view(source) == "Vd" ? vds : -0.5;
          const double from = std::abs(bias) - h;
          const SimResult dc = Simulate(deck + Format(".dc %s %.12g %.12g %g", source, from, from + 2 * h, h));
          for (const auto& [probe, ammeter] : {std::pair{"Id(m1)", "I(vd)"}, std::pair{"Ib(m1)", "I(vb)"}}) {
            const Waveform curve = dc.Trace(ammeter);
            // The ends of the sweep lie at equal distances from the bias, so the second-order term
            // of the curve cancels and the slope belongs to the point where the ac analysis
            // linearises.
            const double slope = (curve.y.back() - curve.y.front()) / (curve.x.back() - curve.x.front());
            SCOPED_TRACE(Format("%d %s vds=%g %s %s", type, options, vds, source, ammeter));
            // The absolute term carries the comparisons whose slope is almost zero, such as a
            // reverse-biased bulk, where a relative bound alone would demand more digits than the
            // solver holds.
            EXPECT_NEAR(ac.Ac(ammeter).real(), slope, 1e-3 * std::abs(slope) + 1e-13);
            // Magnitudes are compared because the sign between probe and ammeter depends on
            // whether Biased swapped the nodes of the source.
            EXPECT_NEAR(std::abs(ac.Ac(probe)), std::abs(ac.Ac(ammeter)), 1e-9 * std::abs(slope) + 1e-18);
          }
        }
      }
    }
  }
}

// The bias sources and the transistor's source return to x, and Vx is the only path to ground. Its
// ac current is therefore whatever the small-signal entries fail to cancel when all terminals move
// together.
TEST(Bsim3, ACommonVoltageDrivesNoCurrent) {
  for (const char* options : {"capmod=0", "capmod=1", "capmod=2", "capmod=3 nqsmod=1", "capmod=3 acnqsmod=1"}) {
    const SimResult result = Simulate(kExact + kNmos + options +
                                      "\nVg g x 1.5\nVd d x 1\nVb b x -0.5\nVx x 0 0 ac 1\nM1 d g x b n " +
                                      kDevice + "\n.ac dec 1 1meg 1g");
    // One point per decade from 1 MHz to 1 GHz gives four points: 1, 10 and 100 MHz and 1 GHz. The
    // high frequencies make an unbalanced capacitance visible, since its current grows with
    // frequency.
    for (size_t point = 0; point < 4; ++point) EXPECT_LT(std::abs(result.Ac("I(vx)", point)), 1e-15) << options;
  }
}

// Over a closed cycle of its voltages the gate gives back all the charge that it took.
TEST(Bsim3, ConservesTheGateCharge) {
  for (const char* options : {"capmod=0", "capmod=1", "capmod=2 xpart=0", "capmod=3 xpart=1", "capmod=3 nqsmod=1"}) {
    // The drain runs 90 degrees ahead of the gate, so the two voltages trace a loop instead of
    // going back and forth on one line. On a line, even a charge that depends on the path would
    // come back to its start. The bulk at -1.5 V stays below the drain's lowest value of -1 V,
    // which keeps the junctions reverse-biased.
    const SimResult result = Simulate(
        kNmos + options +
        "\n.options plotwinsize=0 numdgt=15\nVg g 0 sin(0.5 2 1meg)\nVd d 0 sin(0.5 1.5 1meg 0 0 90)\nVb b 0 -1.5\n"
        "M1 d g 0 b n " + kDevice + "\n.tran 0 2u 0 2n");
    const Waveform gate = result.Trace("I(vg)");
    double peak = 0;
    // Only the second period, from 1 to 2 µs, is integrated, so the start from the operating point
    // does not count. The largest charge moved within that period is the scale for the remainder.
    for (double t = 1e-6; t <= 2e-6; t += 1e-8) peak = std::max(peak, std::abs(gate.Integral(1e-6, t)));
    EXPECT_LT(std::abs(gate.Integral(1e-6, 2e-6)), 1e-3 * peak) << options;
    const Waveform probe = result.Trace("Ig(m1)");
    // Both traces come from one run and share their time points, so equal indices mean equal
    // times. The tolerance is a millionth of the peak charge per nanosecond, which turns a charge
    // into a current.
    for (size_t i = 0; i < gate.y.size(); i += 50) EXPECT_NEAR(probe.y[i], -gate.y[i], 1e-6 * peak / 1e-9);
  }
}

// The closed charge forms of capmod 0 meet at threshold, with the body forward-biased too: a step in the gate charge
// there would show as a spike of the gate current along a slow ramp, or as a current of the wrong sign.
TEST(Bsim3, Capmod0ChargesMeetAtThreshold) {
  // The ramp rises 3 V in 1 µs, so the gate current is the gate capacitance times 3e6 V/s: 7 fF
  // would draw 21 nA. A jump in charge between two close time points would stand out far above
  // that.
  for (const char* body : {"0", "0.3", "-1"}) {
    const SimResult result = Simulate(kNmos + "capmod=0\n.options plotwinsize=0\nVg g 0 pwl(0 -0.5 1u 2.5)\nVd d 0 0\n"
                                      "Vb b 0 " + body + "\nM1 d g 0 b n " + kDevice + "\n.tran 0 1u 0 0.5n");
    const Waveform gate = result.Trace("I(vg)");
    const double inversion = -gate.y.back();  // the gate takes Cox·W·L and the overlaps at the end of the ramp
    // Point 0 is left out because it is the operating point, where nothing moves yet and no
    // charging current flows.
    for (size_t i = 1; i < gate.y.size(); ++i) {
      EXPECT_GT(-gate.y[i], 0) << body << " at " << gate.x[i];
      EXPECT_LT(-gate.y[i], 1.01 * inversion) << body << " at " << gate.x[i];
    }
  }
}

TEST(Bsim3, EquivalentCircuitsCarryOneCurrent) {
  const auto current = [](const std::string& cards) { return Simulate(kExact + cards + "\n.op").Op("I(vd)"); };
  const std::string bias = "Vg g 0 2\nVd d 0 2.5\nVb b 0 -1\n";
  // This value is both the reference and the scale of the tolerances below, including those of the
  // binned devices, whose own currents differ.
  const double plain = current(bias + "M1 d g 0 b n w=5u l=0.6u\n" + kNmos);
  // Drain and source exchanged: the device is symmetric.
  EXPECT_NEAR(current("Vg g 0 2\nVd d 0 2.5\nVb b 0 -1\nM1 0 g d b n w=5u l=0.6u\n" + kNmos), plain,
              1e-9 * std::abs(plain));
  // Four in parallel, and four devices.
  const double four = current(bias + "M1 d g 0 b n w=5u l=0.6u m=4\n" + kNmos);
  // The tolerance is scaled by one device, so it is four times tighter relative to the current of
  // four.
  EXPECT_NEAR(four, 4 * plain, 1e-9 * std::abs(plain));
  // A length term of the card is one of the parameter that it scales.
  const auto binned = [&](const char* vth0) {
    // Without lint on the card the effective length is the drawn 1 µm, which makes the length term
    // easy to work out: the coefficient divided by 1 in micrometres, or by 1e-6 in metres.
    return current(bias + "M1 d g 0 b n w=5u l=1u\n.model n nmos level=8 " + vth0);
  };
  // With the default unit the length counts in micrometres: 0.5 + 0.1 / 1 = 0.6.
  EXPECT_NEAR(binned("vth0=0.5 lvth0=0.1"), binned("vth0=0.6"), 1e-9 * std::abs(plain));
  // With binunit=0 it counts in metres: 0.5 + 0.1e-6 / 1e-6 = 0.6.
  EXPECT_NEAR(binned("vth0=0.5 lvth0=0.1e-6 binunit=0"), binned("vth0=0.6"), 1e-9 * std::abs(plain));
}

TEST(Bsim3, IsNoSquareLaw) {
  // Below threshold, and above the leakage of the drain junction, the current rises by a decade every 60 to 120 mV.
  const SimResult sweep = Simulate(kNmos + "\nVg g 0 0\nVd d 0 1\nM1 d g 0 0 n w=10u l=1u\n.dc Vg 0 0.6 0.01");
  const Waveform id = sweep.Trace("Id(m1)");
  // The gate moves 0.1 V between the two readings, and the logarithm counts the decades gained. A
  // rise by a factor of 20 is 1.3 decades, or 77 mV for each.
  const double decade = 0.1 / std::log10(id.At(0.4) / id.At(0.3));
  EXPECT_GT(decade, 0.06);
  EXPECT_LT(decade, 0.12);
  // Equal steps of 50 mV must gain equal decades, which holds for an exponential. A power law
  // would gain less in the upper half than in the lower.
  EXPECT_NEAR(std::log10(id.At(0.4) / id.At(0.35)), std::log10(id.At(0.35) / id.At(0.3)), 0.03);
}

TEST(Bsim3, ThresholdFollowsDrainBodyAndTemperature) {
  // The value is read from the log: row + 4 skips the label "Vth:", and 14 characters cover the
  // column of the single device. The text in more lands after the .model line, so it starts with
  // its own line break when it is a card.
  const auto threshold = [](const std::string& bias, const char* length, const char* more = "") {
    const SimResult result =
        Simulate(kNmos + more + "\n" + bias + Format("\nM1 d g 0 b n w=10u l=%s\n.op", length));
    const std::string& log = result.log;
    const size_t row = log.find("Vth:");
    return std::stod(log.substr(row + 4, 14));
  };
  // The length is short on purpose. lint=7.5e-8 is taken off at both ends, leaving 0.2 - 0.15 =
  // 0.05 µm of channel, where the drain has a clear hold on the threshold.
  const double base = threshold("Vg g 0 1\nVd d 0 0.1\nVb b 0 0", "0.2u");
  // Each line changes one condition against the base: a higher drain lowers the threshold, reverse
  // body bias raises it, heat lowers it. The margins make sure that the shift is more than
  // rounding in the log.
  EXPECT_LT(threshold("Vg g 0 1\nVd d 0 3\nVb b 0 0", "0.2u"), base - 0.01);
  EXPECT_GT(threshold("Vg g 0 1\nVd d 0 0.1\nVb b 0 -2", "0.2u"), base + 0.05);
  EXPECT_LT(threshold("Vg g 0 1\nVd d 0 0.1\nVb b 0 0", "0.2u", "\n.temp 100"), base - 0.02);
}

TEST(Bsim3, NoiseOfTheDrainResistance) {
  // The thermal noise of 1 kΩ at 27°C is sqrt(4kTR), about 4.071 nV per root hertz. With m=4 the
  // resistance is 250 Ω, and a quarter of the resistance gives half the voltage, 2.036 nV.
  for (const auto& [m, density] : {std::pair{1, 4.071e-9}, std::pair{4, 2.036e-9}}) {
    const SimResult result = Simulate(Format(
        "Vg g 0 3\nId 0 d 0\nM1 d g 0 0 n w=10u l=10u m=%d\n.model n nmos level=8 rd=1k\n.noise V(d) Vg list 1k", m));
    EXPECT_NEAR(result.Op("V(m1.rd)"), density, 1e-3 * density) << m;
  }
}

// m devices in parallel are as noisy as m devices.
TEST(Bsim3, FourInParallelAreFourDevices) {
  const std::string bias = "Vg g 0 1.5\nVd d 0 2\nRl d 0 1k\n";
  for (const char* noise : {"noimod=1 kf=1e-26", "noimod=2", "noimod=4 nlev=1 kf=1e-26", "noimod=6"}) {
    // Each call runs a deck of its own. The analysis card is appended directly, so devices must
    // end in a line break; point 0 is 10 Hz and point 1 is 1 MHz.
    const auto output = [&](const std::string& devices, size_t point) {
      return Simulate(kExact + kNmos + noise + "\n" + bias + devices + ".noise V(d) Vg list 10 1meg")
          .Trace("V(onoise)")
          .y[point];
    };
    std::string four;
    for (int i = 1; i <= 4; ++i) four += Format("M%d d g 0 0 n w=5u l=0.6u\n", i);
    for (const size_t point : {0, 1}) {
      const double parallel = output("M1 d g 0 0 n w=5u l=0.6u m=4\n", point);
      EXPECT_NEAR(parallel, output(four, point), 1e-9 * parallel) << noise;
    }
  }
}

TEST(Bsim3, ARingOscillatesAlikeOnOneAndOnFourThreads) {
  std::string ring = kNmos + "\n" + kPmos + "\nVdd vdd 0 3.3\n.ic V(n0)=0\n.tran 0 15n\n.options plotwinsize=0\n";
  // The count must be odd, as an even ring of inverters can settle in a stable state. Together
  // with V(n0)=0 this makes the ring start by itself.
  constexpr int kStages = 51;
  for (int i = 0; i < kStages; ++i) {
    // The modulo closes the ring: stage 50 drives n0 again.
    ring += Format("Mn%d n%d n%d 0 0 n w=3u l=0.6u ad=3p as=3p pd=8u ps=8u\n", i, (i + 1) % kStages, i);
    ring += Format("Mp%d n%d n%d vdd vdd p w=6u l=0.6u ad=6p as=6p pd=14u ps=14u\n", i, (i + 1) % kStages, i);
  }
  const auto period = [&](int threads) {
    SimSetup setup;
    setup.settings.maxThreads = threads;
    // Rising crossings are taken at half of the 3.3 V supply. The last two are used, when the
    // start-up has had the most time to die away.
    const std::vector<double> rises = Simulate(ring, setup).Trace("V(n0)").Rises(1.65);
    EXPECT_GE(rises.size(), 2u);
    // An EXPECT does not leave the lambda, so the size is tested again: with fewer than two
    // crossings the index would wrap around. The 0 returned instead then fails the lower bound on
    // the single-threaded period.
    return rises.size() < 2 ? 0 : rises.back() - rises[rises.size() - 2];
  };
  const double alone = period(1);
  EXPECT_GT(alone, 1e-9);
  EXPECT_NEAR(period(4), alone, 1e-3 * alone);
}

TEST(Bsim3, ReadsItsCardsAsItsEquationsNeedThem) {
  const auto current = [](const std::string& model, const char* instance = "w=5u l=1u") {
    return Simulate(Format("Vg g 0 2\nVd d 0 2\nM1 d g 0 0 n %s\n.model n nmos level=49 %s\n.op", instance, model))
        .Op("Id(m1)");
  };
  const double plain = current("nch=1.7e17 ngate=1e20");
  // Densities per cubic metre are read as per cubic centimetre.
  EXPECT_NEAR(current("nch=1.7e23 ngate=1e26"), plain, 1e-9 * plain);
  // The doping has a second name. Were it ignored, the card would fall back to another way of
  // finding the threshold and the current would move.
  EXPECT_NEAR(current("npeak=1.7e17 ngate=1e20"), plain, 1e-9 * plain);
  // The nominal temperature is given in degrees Celsius.
  EXPECT_NEAR(current("nch=1.7e17 ngate=1e20 tnom=27"), plain, 1e-9 * plain);
  // The counterpart to the line above: a nominal temperature that differs from the default must
  // change the current, which shows that tnom is read at all.
  EXPECT_GT(std::abs(current("nch=1.7e17 ngate=1e20 tnom=50") / plain - 1), 1e-3);
  // Aliases.
  EXPECT_NEAR(current("vtho=0.5"), current("vth0=0.5"), 1e-9 * plain);
  // Any unit but 1 means metres here, so the term shifts the threshold by 0.1 V at 1 µm. That is
  // large enough for an ignored alias to show.
  EXPECT_NEAR(current("lvtho=0.1e-6 binunit=2"), current("lvth0=0.1e-6 binunit=2"), 1e-9 * plain);
}

TEST(Bsim3, MakesInnerNodesWhereItsCardAsksForThem) {
  // Returns one letter for each inner node whose voltage was saved: d, s and q for drain, source
  // and charge. Saving has to be switched on first, because the answer is read from the presence
  // of the traces.
  const auto nodes = [](const std::string& model, const char* instance) {
    SimSetup setup;
    setup.settings.saveInternalDeviceVoltages = true;
    const SimResult result = Simulate(
        Format("Vg g 0 2\nVd d 0 2\nM1 d g 0 0 n w=5u l=1u %s\n.model n nmos level=8 %s\n.op", instance, model), setup);
    return std::string(result.Has("V(m1#drain)") ? "d" : "") + (result.Has("V(m1#source)") ? "s" : "") +
           (result.Has("V(m1#charge)") ? "q" : "");
  };
  // Squares alone make no resistance, since rsh is zero unless given; only rsh=10 with nrd=2,
  // which is 20 Ω, calls for a node. The last case shows that nqsmod on the instance overrides the
  // card.
  EXPECT_EQ(nodes("", "nrd=2"), "");
  EXPECT_EQ(nodes("rsh=10", "nrd=2"), "d");
  EXPECT_EQ(nodes("rd=10 rs=5", ""), "ds");
  EXPECT_EQ(nodes("nqsmod=1", ""), "q");
  EXPECT_EQ(nodes("nqsmod=1", "nqsmod=0"), "");
  // A drain resistance of the card where the sheet gives none.
  const auto current = [](const char* model, const char* instance) {
    return Simulate(Format("Vd d 0 1\nM1 d d 0 0 n w=5u l=1u %s\n.model n nmos level=8 %s\n.op", instance, model))
        .Op("Id(m1)");
  };
  // Both ways come to 20 Ω: directly from the card, or as 10 Ω per square times two squares.
  EXPECT_NEAR(current("rd=20", ""), current("rsh=10", "nrd=2"), 1e-12);
}

TEST(Bsim3, ChecksEachSizeOnce) {
  // M1 and M2 share a size and M3 differs, so a warning that depends on the size is due twice, not
  // three times. From -27°C to 27°C are 54 degrees, and 1 - 0.1 * 54 = -4.4 would turn the
  // junction capacitance negative, which triggers the clamp.
  const SimResult result = Simulate(
      "V1 d 0 1\nM1 d d 0 0 n w=5u l=1u\nM2 d d 0 0 n w=5u l=1u\nM3 d d 0 0 n w=6u l=1u\n"
      ".model n nmos level=8 tcj=-0.1 tnom=-27\n.op");
  size_t count = 0;
  // Stepping one character past each hit keeps find from returning the same one for ever.
  for (size_t at = 0; (at = result.log.find("Warning: Pd = 0 is less than W.", at)) != std::string::npos; ++at) ++count;
  EXPECT_EQ(count, 2u);
  EXPECT_THAT(result.log, HasSubstr("Temperature effect has caused cj to be negative. Cj is clamped to zero.\n"));
}

TEST(Bsim3, ReportsItsCardsProblems) {
  const auto run = [](const std::string& model, const char* instance = "") {
    return Simulate(Format("V1 d 0 1\nM1 d d 0 0 n %s\n.model n nmos level=8 %s\n.op", instance, model));
  };
  EXPECT_THAT(run("xl=1n").log, HasSubstr("Ignoring BSIM parameter XL\n"));
  EXPECT_THAT(run("version=3.2.4").log, Not(HasSubstr("unrecognized version")));
  // A version that is not known is only warned about, while 3.2.4 above passes silently although
  // it is not the version that the message names.
  EXPECT_THAT(run("version=3.3.1").log,
              HasSubstr("Warning: Orvane supports BSIM3 version 3.3.0. Your model specified an unrecognized version: "
                        "3.3.1\n"));
  EXPECT_EQ(run("", "m=0").errorText, "M1: m=0 mfactor must be positive definite.");
  // The offset is taken off at both ends, so 6u removes 12 µm, more than the length of an instance
  // that gives none.
  EXPECT_EQ(run("lint=6u").errorText, "BSIM3: mosfet M1, model n: Effective channel length <= 0");
  EXPECT_THAT(run("capmod=7").log, HasSubstr("Warning: capMod has been set to its default value: 3.\n"));
  // This limit belongs to the checks that paramchk switches on. The same value without it must
  // leave no trace in the log.
  EXPECT_THAT(run("a2=2 paramchk=1").log, HasSubstr("Warning: A2 = 2 is larger than 1. Setting A2 1 and A1 to 0.\n"));
  EXPECT_THAT(run("a2=2").log, Not(HasSubstr("Warning: A2")));
  // An oxide of no thickness for the charges is repaired whatever the card's checking.
  EXPECT_THAT(run("dtoxcv=2e-8").log, HasSubstr("Error: tox - dtoxcv <= 0.  Setting dtoxcv equal to zero.\n"));
  EXPECT_THAT(run("noimod=7").log, HasSubstr("Warning: noiMod = 7 is not one of 1 to 6"));
  // A fatal value stops the run, unlike the warnings above, and the reason is looked for in the
  // log.
  const SimResult tox = run("tox=0");
  EXPECT_FALSE(tox.ok);
  EXPECT_THAT(tox.log, HasSubstr("Fatal: Tox = 0 is not positive.\n"));
}

}  // namespace
}  // namespace orvane
