#include <gmock/gmock.h>

#include <cmath>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;

const std::string kExact = ".options numdgt=15 reltol=1e-6 abstol=1e-15 vntol=1e-9\n";
const std::string kNmos = ".model n nmos level=5 tox=0.02 eta0=0.02 etab=-0.005 mu2g=0.1 mu3b=-1 ai0=1 bi0=8";

// The gate voltage at which the drain carries 100 nA per square, from a sweep of the gate.
double Threshold(const std::string& cards, double squares) {
  const SimResult result = Simulate(kExact + cards + "\n.dc Vg 0 2 0.005");
  const Waveform id = result.Trace("Id(m1)");
  const double wanted = std::log(1e-7 * squares);
  for (size_t i = 1; i < id.x.size(); ++i) {
    const double below = std::log(id.y[i - 1]);
    const double above = std::log(id.y[i]);
    if (above >= wanted) return id.x[i - 1] + (wanted - below) / (above - below) * (id.x[i] - id.x[i - 1]);
  }
  return NAN;
}

TEST(Bsim2, RefusesCardsThatItCannotEvaluate) {
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"l=1u", "dl=1", "MOSFET M1, model n: Effective channel length <= 0"},
      {"w=2u", "dw=2", "MOSFET M1, model n: Effective channel width <= 0"},
      {"", "tox=0", "BSIM2 model n: the oxide thickness tox must be positive"},
      {"m=0", "", "M1: m=0 mfactor must be positive definite."},
  };
  for (const auto& [instance, model, message] : cases) {
    const SimResult result =
        Simulate(Format("V1 d 0 1\nM1 d d 0 0 n %s\n.model n nmos level=5 %s\n.op", instance, model));
    EXPECT_EQ(result.errorText, message);
  }
  EXPECT_FALSE(Simulate("V1 d 0 1\nM1 d d 0 0 n ic=1,2,3,4\n.model n nmos level=5\n.op").ok);
}

// A small-signal run gives every transistor series resistances, unless "noachack" says no; the probes read the
// terminal currents either way.
TEST(Bsim2, MakesInnerNodesForTheSmallSignalRun) {
  struct Case {
    const char* analysis;
    const char* model;
    const char* instance;
    const char* nodes;
  };
  const Case cases[] = {
      {".ac list 1k", "", "", "ds"}, {".ac list 1k\n.options noachack", "", "", ""}, {".ac list 1k", "", "nrd=0", "ds"},
      {".tran 1u", "", "", ""},      {".tran 1u", "rsh=5", "nrd=2 nrs=0", "d"},
  };
  for (const Case& c : cases) {
    SimSetup setup;
    setup.settings.saveInternalDeviceVoltages = true;
    const SimResult result = Simulate(
        Format("Vg g 0 2 ac 1\nVd d 0 2\nM1 d g 0 0 n w=5u l=1u %s\n%s %s\n%s", c.instance, kNmos, c.model, c.analysis),
        setup);
    SCOPED_TRACE(Format("%s %s %s", c.analysis, c.model, c.instance));
    EXPECT_EQ(std::string(result.Has("V(m1#drain)") ? "d" : "") + (result.Has("V(m1#source)") ? "s" : ""), c.nodes);
    if (std::string_view(c.analysis).starts_with(".ac")) {
      EXPECT_GT(std::abs(result.Ac("I(vd)")), 1e-5);
      EXPECT_NEAR(std::abs(result.Ac("Id(m1)") + result.Ac("I(vd)")), 0, 1e-9 * std::abs(result.Ac("I(vd)")));
    }
  }
  // The series resistance of 1 mΩ changes the drain's response by a few parts in a million.
  const auto response = [](const char* options) {
    return std::abs(
        Simulate(Format("Vg g 0 2 ac 1\nVd d 0 2\nM1 d g 0 0 n w=5u l=1u\n%s\n.ac list 1k\n%s", kNmos, options))
            .Ac("I(vd)"));
  };
  EXPECT_NEAR(response(""), response(".options noachack"), 1e-4 * response(""));
}

TEST(Bsim2, ACommonVoltageDrivesNoCurrent) {
  // The inner resistances of 1 mΩ round the currents of their 1 kS to some 1e-13 A.
  for (const auto& [options, limit] : {std::pair{"", 1e-12}, std::pair{".options noachack", 1e-15}}) {
    const SimResult result =
        Simulate(kExact + kNmos + " cgso=1n cgdo=1n cgbo=1n cj=1m cjsw=1n\nVg g x 1.5\nVd d x 1\nVb b x -0.5\n" +
                 "Vx x 0 0 ac 1\nM1 d g x b n w=5u l=1u ad=5p as=5p pd=12u ps=12u\n.ac dec 1 1meg 1g\n" + options);
    for (size_t point = 0; point < 4; ++point) EXPECT_LT(std::abs(result.Ac("I(vx)", point)), limit) << options;
  }
}

TEST(Bsim2, EquivalentCircuitsCarryOneCurrent) {
  const auto current = [](const std::string& cards) { return Simulate(kExact + cards + "\n.op").Op("I(vd)"); };
  const std::string bias = "Vg g 0 2\nVd d 0 2.5\nVb b 0 -1\n";
  const double plain = current(bias + "M1 d g 0 b n w=5u l=1u\n" + kNmos);
  // Drain and source exchanged: the device is symmetric.
  EXPECT_NEAR(current(bias + "M1 0 g d b n w=5u l=1u\n" + kNmos), plain, 1e-9 * std::abs(plain));
  EXPECT_NEAR(current(bias + "M1 d g 0 b n w=5u l=1u m=4\n" + kNmos), 4 * plain, 1e-9 * std::abs(plain));
  // A length term of the card is one of the parameter that it scales.
  const auto binned = [&](const char* terms) {
    return current(bias + "M1 d g 0 b n w=5u l=1u\n" + kNmos + " " + terms);
  };
  EXPECT_NEAR(binned("vfb=-1.1 lvfb=0.1"), binned("vfb=-1.0"), 1e-9 * std::abs(plain));
  EXPECT_NEAR(binned("mus0=400 lmus0=100 wmus0=50"), binned("mus0=510"), 1e-9 * std::abs(plain));
}

// Of the inversion charge the drain takes 40 % or nothing, by the lowest bit of the truncated xpart.
TEST(Bsim2, PartitionsTheChargeByTheBitOfXpart) {
  const auto drain = [](const char* xpart) {
    return Simulate(Format("Vg g 0 2 ac 1\nVd d 0 0.5\nM1 d g 0 0 n w=5u l=5u\n%s xpart=%s\n.ac list 1g", kNmos, xpart))
        .Ac("I(vd)");
  };
  const std::complex<double> forty = drain("0");
  const std::complex<double> none = drain("1");
  EXPECT_GT(std::abs(forty - none), 0.01 * std::abs(forty));
  for (const char* xpart : {"0.5", "2", "0.4"}) EXPECT_NEAR(std::abs(drain(xpart) - forty), 0, 1e-9) << xpart;
  EXPECT_NEAR(std::abs(drain("1.7") - none), 0, 1e-9);
}

TEST(Bsim2, IsNoSquareLaw) {
  // Below vglow the current rises by a decade every 60 to 120 mV, on a straight line.
  const SimResult sweep = Simulate(kExact + kNmos + "\nVg g 0 0\nVd d 0 1\nM1 d g 0 0 n w=10u l=1u\n.dc Vg 0 0.4 0.01");
  const Waveform id = sweep.Trace("Id(m1)");
  const double decade = 0.1 / std::log10(id.At(0.2) / id.At(0.1));
  EXPECT_GT(decade, 0.06);
  EXPECT_LT(decade, 0.12);
  EXPECT_NEAR(std::log10(id.At(0.2) / id.At(0.15)), std::log10(id.At(0.15) / id.At(0.1)), 0.01);
  // Above it the cubic and then strong inversion take over without a step in the current or its slope.
  for (size_t i = 2; i < id.y.size(); ++i) EXPECT_GT(id.y[i] - id.y[i - 1], 0) << id.x[i];
}

TEST(Bsim2, ThresholdFollowsDrainAndBody) {
  const auto threshold = [](const char* drain, const char* bulk) {
    return Threshold(Format("%s\nVg g 0 0\nVd d 0 %s\nVb b 0 %s\nM1 d g 0 b n w=10u l=0.5u", kNmos, drain, bulk), 20);
  };
  const double base = threshold("0.1", "0");
  EXPECT_LT(threshold("3", "0"), base - 0.03);
  EXPECT_GT(threshold("0.1", "-2"), base + 0.2);
}

}  // namespace
}  // namespace orvane
