#include <gmock/gmock.h>

#include <cmath>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kExact = ".options numdgt=15 reltol=1e-7 abstol=1e-15 vntol=1e-10\n";

// Cards of five to seven nodes need the reader's silicon-on-insulator switch.
SimResult Soi(const std::string& cards) {
  SimSetup setup;
  setup.settings.soiNodes = true;
  return Simulate(cards, setup);
}

TEST(B3soi, ChecksItsCardWithItsOwnMessages) {
  const SimResult defaults = Simulate("Vd d 0 1\nM1 d d 0 0 n1 w=10u l=10u\n.model n1 nmos level=9\n.op");
  EXPECT_TRUE(defaults.ok) << defaults.errorText;
  EXPECT_THAT(defaults.log, HasSubstr("M1: Warning: Pd = 0 is less than W.\n"));
  EXPECT_THAT(defaults.log, HasSubstr("M1: Warning: Ps = 0 is less than W.\n"));

  const std::pair<const char*, const char*> fatal[] = {
      {"pclm=0", "Fatal: Pclm = 0 is not positive.\n"},
      {"toxqm=0", "Fatal: Toxqm = 0 is not positive.\n"},
      {"nsub=0", "Fatal: Nsub = 0 is not a finite, non-zero value.\n"},
      {"ngcon=0", "Fatal: Ngcon = 0 is not positive.\n"},
  };
  for (const auto& [parameter, line] : fatal) {
    const SimResult result =
        Simulate(Format("Vd d 0 1\nM1 d d 0 0 n1 w=10u l=10u\n.model n1 nmos level=9 %s\n.op", parameter));
    EXPECT_FALSE(result.ok) << parameter;
    EXPECT_THAT(result.log, HasSubstr(line));
    EXPECT_THAT(result.errorText,
                HasSubstr("Fatal error(s) detected during B3SOIV3 parameter checking for M1 in model n1"));
  }
  const SimResult segments =
      Simulate("Vd d 0 1\nM1 d d 0 0 n1 w=10u l=10u nseg=0\n.model n1 nmos level=9\n.op");
  EXPECT_THAT(segments.log, HasSubstr("Fatal: Nseg = 0 is not positive.\n"));

  // The width term of xrcrg2 is spelled "Wxrcrg2", so a card's wxrcrg2 is not heard, while its neighbours are;
  // ddmod is refused.
  const SimResult cards =
      Simulate("Vd d 0 1\nM1 d d 0 0 n1 w=10u l=10u\n.model n1 nmos level=9 wxrcrg2=1 lxrcrg2=1 ddmod=1\n.op");
  EXPECT_THAT(cards.log, HasSubstr("* Unrecognized parameter \"wxrcrg2\" -- ignored"));
  EXPECT_THAT(cards.log, Not(HasSubstr("\"lxrcrg2\"")));
  EXPECT_THAT(cards.log, HasSubstr("no such input parameter \"ddmod\""));
}

// The small-signal transconductance and output conductance, against the slopes of the operating point.
TEST(B3soi, SmallSignalConductancesAreTheSlopesOfTheCurrent) {
  constexpr double kStep = 1e-5;
  for (const int soimod : {0, 1, 2}) {
    for (const int rgatemod : {0, 1, 2, 3}) {
      for (const int capmod : {2, 3}) {
        const std::string model =
            Format(".model n1 nmos level=9 soimod=%d rgatemod=%d capmod=%d alpha0=1e-4 beta1=.1 rshg=20 agidl=1e-10 "
                   "bgidl=1e9 igmod=1 igcmod=1 rsh=10\n",
                   soimod, rgatemod, capmod);
        const auto run = [&](double vg, double vd, const char* ac, const char* analysis) {
          return Simulate(kExact + Format("Vg g 0 %.12g%s\nVd d 0 %.12g%s\nM1 d g 0 0 n1 w=10u l=1u\n", vg,
                                          ac[0] == 'g' ? " ac 1" : "", vd, ac[0] == 'd' ? " ac 1" : "") +
                          model + analysis);
        };
        const std::string label = Format("soimod %d rgatemod %d capmod %d", soimod, rgatemod, capmod);
        const double gm = (run(1.2 + kStep, 1.5, "", ".op").Op("I(Vd)") - run(1.2 - kStep, 1.5, "", ".op").Op("I(Vd)")) /
                          (2 * kStep);
        const double gds = (run(1.2, 1.5 + kStep, "", ".op").Op("I(Vd)") - run(1.2, 1.5 - kStep, "", ".op").Op("I(Vd)")) /
                           (2 * kStep);
        EXPECT_NEAR(run(1.2, 1.5, "g", ".ac list 1").Ac("I(Vd)").real(), gm, 1e-3 * std::abs(gm)) << label;
        EXPECT_NEAR(run(1.2, 1.5, "d", ".ac list 1").Ac("I(Vd)").real(), gds, 1e-3 * std::abs(gds)) << label;
      }
    }
  }
}

TEST(B3soi, MirroredDevicesCarryTheOppositeCurrent) {
  const std::string card = "alpha0=1e-4 beta1=.1 agidl=1e-10 bgidl=1e9 soimod=1 u0=.03 vth0=";
  const auto run = [&](const char* element, const char* type, double vth0, double vd, double vg) {
    return Simulate(kExact + Format("Vd d 0 %g\nVg g 0 %g\n%s w=10u l=1u ad=5p as=5p\n.model n1 %s level=9 ", vd, vg,
                                    element, type) +
                    card + Format("%g\n.op", vth0))
        .Op("Id(M1)");
  };
  const double forward = run("M1 d g 0 0 n1", "nmos", 0.7, 1.5, 1.2);
  EXPECT_GT(forward, 1e-6);
  // The gate against the end that is now the source, so the device works as before, the other way round.
  EXPECT_NEAR(run("M1 0 g d 0 n1", "nmos", 0.7, 1.5, 1.2), -forward, 1e-6 * forward);
  EXPECT_NEAR(run("M1 d g 0 0 n1", "pmos", -0.7, -1.5, -1.2), -forward, 1e-6 * forward);
}

TEST(B3soi, SelfHeatingShowsOnTheTemperatureNode) {
  const SimResult result = Simulate(
      "Vd d 0 1.5\nVg g 0 1.5\nM1 d g 0 0 n1 w=10u l=1u\n.model n1 nmos level=9 soimod=2 shmod=1 rth0=0.01\n.op");
  const double power = result.Op("Id(M1)") * 1.5;
  EXPECT_GT(power, 1e-5);
  EXPECT_NEAR(result.Op("V(m1#Temp)"), 1000 * power, 0.01 * 1000 * power);
  // Warmer, it conducts less.
  const double cool =
      Simulate("Vd d 0 1.5\nVg g 0 1.5\nM1 d g 0 0 n1 w=10u l=1u\n.model n1 nmos level=9 soimod=2\n.op").Op("Id(M1)");
  EXPECT_LT(result.Op("Id(M1)"), cool);
}

TEST(B3soi, GateCapacitanceAndChannelNoiseOfAnOpenChannel) {
  constexpr double kBoltzmann = 1.3806503e-23;
  for (const int capmod : {2, 3}) {
    const std::string cards = Format(
        "Vg g 0 3 ac 1\nRd d 0 1e15 noiseless\nM1 d g 0 0 0 n1 w=10u l=10u\n.model n1 nmos level=9 capmod=%d\n",
        capmod);
    const SimResult ac = Soi(cards + ".ac list 1meg");
    const double capacitance = -ac.Ac("I(Vg)").imag() / (2 * M_PI * 1e6);
    EXPECT_NEAR(capacitance, 345e-15, 0.05 * 345e-15) << capmod;
    const SimResult noise = Soi(cards + ".noise V(d) Vg list 1meg");
    const double gds = Soi(cards + "Vt d t 0\nVx t 0 0 ac 1\n.ac list 1meg").Ac("I(Vx)").real();
    const double expected = std::sqrt(4 * kBoltzmann * 300.15 / std::abs(gds));
    EXPECT_NEAR(noise.Op("V(onoise)"), expected, 0.15 * expected) << capmod;
  }
}

// The small-signal gate capacitance is the slope of the gate charge that a slow ramp of the gate carries, with the
// charge-thickness model too, whose effective oxide capacitance varies with the bias.
TEST(B3soi, TheGateCapacitanceIsTheSlopeOfTheGateCharge) {
  for (const int capmod : {2, 3}) {
    for (const double vg : {1.5, 2.5}) {
      const std::string cards = Format(
          "Vd d 0 0\nVp p 0 0\nM1 d g 0 0 p n1 w=10u l=2u\n.model n1 nmos level=9 soimod=0 tox=5n nch=6e17 "
          "vth0=0.5 k1=0.6 k2=0 capmod=%d cgso=0 cgdo=0 cgbo=0 cf=0\n",
          capmod);
      const SimResult ac = Soi(cards + Format("Vg g 0 %g ac 1\n.ac list 1meg", vg));
      const double small = -ac.Ac("I(Vg)").imag() / (2 * M_PI * 1e6);
      const SimResult ramp = Soi(cards + Format("Vg g 0 pwl(0 %g 1u %g)\n.tran 1n 1u 0 0.5n", vg - 0.1, vg + 0.1));
      ASSERT_TRUE(ramp.ok) << ramp.errorText;
      const double carried = -ramp.At("I(Vg)", 0.5e-6) / (0.2 / 1e-6);
      EXPECT_NEAR(small, carried, 1e-3 * carried) << "capmod " << capmod << " vg " << vg;
    }
  }
}

TEST(B3soi, InstancesKeepTheirOwnSizeValues) {
  const std::string model = ".model n1 nmos level=9 soimod=1 csdmin=0 csdesw=1e-11 cjswg=2e-10\n";
  const std::pair<const char*, const char*> pairs[] = {{"nseg=1", "nseg=2"}, {"as=1p", "as=40p"}};
  for (const auto& [first, second] : pairs) {
    const auto element = [](int index, const char* extra) {
      return Format("M%d d%d g 0 0 n1 w=10u l=1u %s\nVd%d d%d 0 pulse(0 1.5 0 1n 1n 1 2)\n", index, index, extra,
                    index, index);
    };
    const auto at = [&](const std::string& cards, const char* probe) {
      return Simulate("Vg g 0 1.2\n" + cards + model + ".tran 0 3n 0 10p").At(probe, 2e-9);
    };
    const double aloneFirst = at(element(1, first), "I(Vd1)");
    const double aloneSecond = at(element(2, second), "I(Vd2)");
    for (const bool firstFirst : {true, false}) {
      const std::string both =
          firstFirst ? element(1, first) + element(2, second) : element(2, second) + element(1, first);
      EXPECT_NEAR(at(both, "I(Vd1)"), aloneFirst, 1e-6 * std::abs(aloneFirst)) << first << firstFirst;
      EXPECT_NEAR(at(both, "I(Vd2)"), aloneSecond, 1e-6 * std::abs(aloneSecond)) << second << firstFirst;
    }
  }
}

TEST(B3soi, TheDrainProbeFollowsTheSupplyThroughAFastGateEdge) {
  for (const int type : {1, -1}) {
    const SimResult result = Simulate(Format(
        "Vd d 0 %d\nVg g 0 pulse(0 %g 1n 50p 50p 1n 3n)\nM1 d g 0 0 n1 w=10u l=1u ad=10p as=10p pd=30u ps=30u "
        "nrd=2 nrs=2\n.model n1 %s level=9 rsh=20 cgdl=1e-10 cgsl=1e-10\n.tran 0 3n 0 5p",
        type * 2, type * 1.8, type > 0 ? "nmos" : "pmos"));
    const Waveform id = result.Trace("Id(M1)");
    const Waveform supplied = result.Trace("I(Vd)");
    double largest = 0;
    for (size_t i = 0; i < id.y.size(); ++i) {
      largest = std::max(largest, std::abs(supplied.y[i]));
      EXPECT_NEAR(id.y[i], -supplied.y[i], 1e-6 + 1e-3 * std::abs(supplied.y[i])) << type << " at " << id.x[i];
    }
    EXPECT_GT(largest, 1e-5);
  }
}

TEST(B3soi, ImpactIonisationLiftsAFloatingBodyUnlessItIsTied) {
  const std::string model =
      ".model n1 nmos level=9 soimod=0 alpha0=1e-3 beta0=0 beta1=0 beta2=.1 vdsatii0=2 isrec=10\n";
  const SimResult floating =
      Simulate("Vg g 0 1.5\nVd d 0 0\nM1 d g 0 0 n1 w=10u l=.5u\n" + model + ".dc Vd 0 3 .05");
  const SimResult tied =
      Soi("Vg g 0 1.5\nVd d 0 0\nM1 d g 0 0 0 n1 w=10u l=.5u\n" + model + ".dc Vd 0 3 .05");
  const Waveform body = floating.Trace("V(m1#Body)");
  EXPECT_GT(body.At(2), body.At(0.8) + 0.3);
  // The rise of the body lowers the threshold: the channel's output conductance grows in saturation, the kink.
  const auto slope = [](const SimResult& result, double at) {
    return (result.At("Is(M1)", at + 0.05) - result.At("Is(M1)", at - 0.05)) / 0.1;
  };
  EXPECT_GT(std::abs(slope(floating, 2)), 3 * std::abs(slope(floating, 0.8)));
  EXPECT_LT(std::abs(slope(tied, 2)), 1.5 * std::abs(slope(tied, 0.8)));
}

// The parasitic bipolar transistor under a body held forward by its contact: a wider collector depletion (the Early
// effect) draws more collector current.
TEST(B3soi, TheParasiticBipolarCurrentGrowsWithTheCollectorBias) {
  const SimResult result = Soi("Vb p 0 .6\nVd d 0 .5\nM1 d 0 0 0 p n1 w=10u l=1u debug=1\n"
                               ".model n1 nmos level=9 isbjt=1e-2 vabjt=2\n.dc Vd .5 2.5 .5");
  ASSERT_TRUE(result.ok) << result.errorText;
  const double low = result.At("V(m1#Ic)", 0.5);
  const double high = result.At("V(m1#Ic)", 2.5);
  EXPECT_GT(low, 1e-12);
  EXPECT_GT(high, 1.5 * low);
}

// kb1 weighs the threshold's body effect: without it a reverse-biased body no longer shuts the channel.
TEST(B3soi, Kb1WeighsTheBodyEffectOfTheThreshold) {
  const auto ratio = [](double kb1) {
    const auto current = [&](double vb) {
      const SimResult result = Soi(Format("Vb p 0 %g\nVg g 0 .6\nVd d 0 .1\nM1 d g 0 0 p n1 w=10u l=1u\n"
                                          ".model n1 nmos level=9 kb1=%g\n.op", vb, kb1));
      EXPECT_TRUE(result.ok) << result.errorText;
      return result.Op("I(Vd)");
    };
    return current(-1) / current(0);
  };
  const double published = ratio(1);
  EXPECT_LT(published, 0.5);
  EXPECT_GT(ratio(0), 2 * published);
  EXPECT_LT(ratio(2), 0.5 * published);
}

// The fully depleted body is the back surface of the film, held between the film's potential and the substrate's
// by the film's and the box's capacitances in series: a box far thinner than the film hands the body to the
// substrate, whatever the film's own potential; a thick one leaves it to the film.
TEST(B3soi, TheBoxCouplesTheFullyDepletedBodyToTheSubstrate) {
  const auto body = [](const char* tbox, double vbsa) {
    const SimResult result = Soi(Format("Ve e 0 -.5\nVg g 0 1\nVd d 0 .1\nM1 d g 0 e n1 w=10u l=1u debug=1\n"
                                        ".model n1 nmos level=9 soimod=2 tbox=%s vbsa=%g\n.op", tbox, vbsa));
    EXPECT_TRUE(result.ok) << result.errorText;
    return result.Op("V(m1#Vbs)");
  };
  const double thin = body("1e-10", 0);
  EXPECT_NEAR(thin, -0.5 + 0.02, 0.05);
  EXPECT_NEAR(body("1e-10", 0.3), thin, 0.01);
  EXPECT_NEAR(body("1e-5", 0.3) - body("1e-5", 0), 0.3, 0.01);
}

// A body driven forward towards its surface potential keeps a positive self-capacitance, on or off, with or
// without drain bias: its charge rises with its bias.
TEST(B3soi, AForwardBiasedBodyHasAPositiveSelfCapacitance) {
  for (const double vg : {0.0, 3.3}) {
    for (const double vd : {0.0, 3.3}) {
      for (const double forward : {0.75, 0.8, 0.85, 0.9}) {
        const SimResult result = Soi(Format("Vs s 0 3.3\nVg g 0 %g\nVd d 0 %g\nVb b 0 %g ac 1\n"
                                            "M1 d g s 0 b p1 w=6u l=.6u\n.model p1 pmos level=9 isrec=1e-2\n"
                                            ".ac list 1e6", vg, vd, 3.3 - forward));
        ASSERT_TRUE(result.ok) << result.errorText;
        const double capacitance = -result.Ac("I(Vb)").imag() / (2 * M_PI * 1e6);
        EXPECT_GT(capacitance, 1e-15) << "vg " << vg << " vd " << vd << " forward " << forward;
      }
    }
  }
}

// The knee voltages of the gate-to-body current widen its barrier: a lower knee draws less current.
TEST(B3soi, TheGateToBodyCurrentFallsWithItsKneeVoltage) {
  const auto gate = [](const char* knees) {
    const SimResult result = Soi(Format("Vg g 0 2\nM1 0 g 0 0 0 n1 w=10u l=1u\n"
                                        ".model n1 nmos level=9 igmod=1 tox=2e-9 toxqm=2e-9 %s\n.op", knees));
    EXPECT_TRUE(result.ok) << result.errorText;
    return std::abs(result.Op("Ig(M1)"));
  };
  const double published = gate("");
  EXPECT_GT(published, 1e-9);
  EXPECT_LT(gate("vgb1=2 vgb2=2"), 0.1 * published);
}

TEST(B3soi, DebugNodesShowTheInnerQuantities) {
  const std::string cards =
      "Vd d 0 1.5\nVg g 0 pulse(0 1.5 0 1n)\nM1 d g 0 0 n1 w=10u l=1u debug=%d\n.model n1 nmos level=9 igmod=1\n";
  const SimResult op = Simulate(Format(cards.c_str(), 1) + ".op");
  EXPECT_NEAR(op.Op("V(m1#Ids)"), std::abs(op.Op("Is(M1)")) + 1e-14, 1e-9);
  EXPECT_GT(op.Op("V(m1#Vbs)"), 0);
  EXPECT_GT(op.Op("V(m1#Gigg)"), 0);
  EXPECT_THAT(op.log, Not(HasSubstr("floating")));
  // With the body held through its contact, the nodes show the body's bias and the channel's current as they are.
  const SimResult held = Soi("Vb p 0 -.5\nVg g 0 1.5\nVd d 0 .1\nM1 d g 0 0 p n1 w=10u l=1u debug=1\n"
                             ".model n1 nmos level=9\n.op");
  EXPECT_NEAR(held.Op("V(m1#Vbs)"), -0.5, 0.01);
  EXPECT_NEAR(held.Op("V(m1#Ids)"), held.Op("Id(M1)"), 1e-3 * held.Op("Id(M1)"));
  // A negative debug leaves the charges out of the circuit: the gate then draws no current as it rises.
  const SimResult quiet = Simulate(Format(cards.c_str(), -1) + ".tran 0 1n 0 10p");
  EXPECT_LT(std::abs(quiet.At("Ig(M1)", 0.5e-9)), 1e-12);
  const SimResult charged = Simulate(Format(cards.c_str(), 0) + ".tran 0 1n 0 10p");
  EXPECT_GT(std::abs(charged.At("Ig(M1)", 0.5e-9)), 1e-7);
}

// An off device's floating body, hardly let off by the cold junctions, still finds its bias from -55 to 175 °C; fed
// by impact ionisation it floats the higher, the colder.
TEST(B3soi, AFloatingBodyFindsItsBiasFromColdToHot) {
  for (const bool ionises : {false, true}) {
    double warmer = -1;
    for (const double celsius : {175.0, 125.0, 27.0, -40.0, -55.0}) {
      const SimResult result = Simulate(Format("Vd d 0 1\nVg g 0 0\nM1 d g 0 0 n1 w=10u l=0.5u\n"
                                               ".model n1 nmos level=9 vth0=0.5 k1=0.6 k2=0 %s\n.temp %g\n.op",
                                               ionises ? "alpha0=1e-4 beta2=0.4" : "", celsius));
      ASSERT_TRUE(result.ok) << ionises << " at " << celsius << ": " << result.errorText;
      const double body = result.Op("V(m1#Body)");
      EXPECT_LT(std::abs(body), 0.7) << ionises << " at " << celsius;
      if (ionises) {
        EXPECT_GT(body, warmer) << "at " << celsius;
      }
      warmer = body;
    }
  }
}

TEST(B3soi, AChainOfPartiallyDepletedInvertersSettles) {
  std::string cards = "Vdd vdd 0 1.5\nVin n0 0 pulse(0 1.5 .1n 50p)\n";
  for (int i = 0; i < 21; ++i) {
    cards += Format("Mp%d n%d n%d vdd vdd p1 w=4u l=.5u\nMn%d n%d n%d 0 0 n1 w=2u l=.5u\n", i, i + 1, i, i, i + 1, i);
  }
  cards += ".model n1 nmos level=9 soimod=0\n.model p1 pmos level=9 soimod=0\n.tran 0 20n 0 50p\n";
  const SimResult result = Simulate(cards);
  ASSERT_TRUE(result.ok) << result.errorText;
  // The edge runs down the chain, and the floating bodies settle behind it.
  EXPECT_GT(result.At("V(n21)", 0), 1.4);
  EXPECT_LT(result.At("V(n21)", 20e-9), 0.05);
  EXPECT_GT(result.At("V(n20)", 20e-9), 1.45);
  for (const char* body : {"V(mn0#Body)", "V(mp0#Body)"}) {
    EXPECT_NEAR(result.At(body, 20e-9), result.At(body, 18e-9), 0.02) << body;
  }
}

}  // namespace
}  // namespace orvane
