#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/kit/simulate.h"
#include "foundation/format.h"
#include "foundation/text.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::HasSubstr;
using testing::Not;

constexpr double kEps0 = 8.85418e-12;

// A transistor between driven terminals, at the operating point.
SimResult Biased(double vd, double vg, double vb, const std::string& instance, const std::string& model,
                 const std::string& more = "") {
  return Simulate(Format("Vd d 0 %g\nVg g 0 %g\nVb b 0 %g\nM1 d g 0 b n %s\n.model n nmos level=54 %s\n%s\n.op\n",
                         vd, vg, vb, instance, model, more));
}

// A value of the operating-point table of the first BSIM4 device.
double TableValue(const SimResult& result, std::string_view label) {
  const size_t table = result.log.find("BSIM4 MOSFETS");
  const size_t row = result.log.find(label, table);
  if (table == std::string::npos || row == std::string::npos) return NAN;
  return std::stod(result.log.substr(row + label.size()));
}

TEST(Bsim4, ForwardBulkJunctionsWithoutDiffusionsCarryTheirDefaultSaturationCurrent) {
  const SimResult result = Biased(0, 0, 0.6, "as=0 ad=0 ps=0 pd=0", "permod=0");
  EXPECT_NEAR(result.Op("Ib(m1)"), 237.6e-6, 0.1e-6);
  EXPECT_NEAR(result.Op("Id(m1)") + result.Op("Is(m1)") + result.Op("Ib(m1)") + result.Op("Ig(m1)"), 0, 1e-15);
}

TEST(Bsim4, AnAccumulatedGateIsTheWholeOxide) {
  const SimResult result = Simulate(
      "Vg g 0 -3 ac 1\nM1 0 g 0 0 n l=10u w=10u\n"
      ".model n nmos level=54 capmod=0 cgso=0 cgdo=0 cgbo=0 cf=0\n.ac list 1meg\n");
  EXPECT_NEAR(std::abs(result.Ac("Ig(m1)")), 7.232e-6, 0.002e-6);
  const double farads = 3.9 * kEps0 / 3e-9 * 10e-6 * 10e-6;
  EXPECT_NEAR(std::abs(result.Ac("Ig(m1)")) / (2 * std::numbers::pi * 1e6), farads, 1e-3 * farads);
}

// The manual's units: u0 in m²/Vs, or in cm²/Vs when above 1; toxe in metres. A small ados keeps the charge
// centroid out of the oxide capacitance, a small delta the smoothing of Vdseff out of Vds, and a low voff the
// weak-inversion tail out of Vgsteff: the law leaves all three out.
TEST(Bsim4, ALongChannelFollowsItsMobilityLaw) {
  constexpr double kToxe = 10e-9, kU0 = 0.045, kUa = 2e-10, kUb = 5e-19, kVds = 1e-3;
  for (const char* u0 : {"u0=0.045", "u0=450"}) {
    const std::string model = Format("mobmod=0 toxe=10n toxp=10n %s ua=2e-10 ub=5e-19 uc=0 vth0=0.6 ados=1e-3 delta=1e-4 voff=-0.2", u0);
    const double vth = TableValue(Biased(kVds, 1, 0, "l=10u w=10u", model), "Vth:");
    ASSERT_NEAR(vth, 0.6, 0.1);
    for (double overdrive = 0.2; overdrive <= 1.0; overdrive += 0.2) {
      SCOPED_TRACE(Format("%s Vgs - Vth = %g", u0, overdrive));
      const double field = (overdrive + 2 * vth) / kToxe;  // (Vgsteff + 2 Vth) / toxe
      const double mobility = kU0 / (1 + kUa * field + kUb * field * field);
      const double expected = mobility * (3.9 * kEps0 / kToxe) * overdrive * kVds;
      EXPECT_NEAR(Biased(kVds, vth + overdrive, 0, "l=10u w=10u", model).Op("Id(m1)") / expected, 1, 0.02);
    }
  }
}

TEST(Bsim4, TheGateResistanceOfOneContactAndItsNodes) {
  SimSetup internal;
  internal.settings.saveInternalDeviceVoltages = true;
  const SimResult result = Simulate(
      "Vg g 0 1 ac 1\nVd d 0 1\nM1 d g 0 0 n l=1u w=30u rgatemod=1\n.model n nmos level=54 rshg=10\n.ac list 1meg\n",
      internal);
  EXPECT_NEAR(std::abs((result.Ac("V(g)") - result.Ac("V(m1#gate)")) / result.Ac("Ig(m1)")), 100, 1e-6);

  const SimResult networks = Simulate(
      "Vg g 0 1\nVd d 0 1\nM1 d g 0 0 n l=1u w=30u rgatemod=3 rbodymod=1 trnqsmod=1\n"
      ".model n nmos level=54 rshg=10\n.op\n",
      internal);
  for (const char* node : {"V(m1#gate)", "V(m1#midgate)", "V(m1#dbody)", "V(m1#body)", "V(m1#sbody)", "V(m1#charge)"})
    EXPECT_TRUE(networks.Has(node)) << node;
  const SimResult plain = Simulate("Vg g 0 1\nVd d 0 1\nM1 d g 0 0 n\n.model n nmos level=54\n.op\n", internal);
  EXPECT_FALSE(plain.Has("V(m1#gate)") || plain.Has("V(m1#body)") || plain.Has("V(m1#charge)"));
}

TEST(Bsim4, EachSwitchActs) {
  const auto gateCurrent = [](const char* igcmod) {
    return Biased(0.5, 1, 0, "l=1u w=10u", Format("toxe=1.5n %s", igcmod)).Op("Ig(m1)");
  };
  EXPECT_EQ(gateCurrent("igcmod=0"), 0);
  EXPECT_GT(gateCurrent("igcmod=1"), 1e-12);  // Into the gate.

  const auto offCurrent = [](const char* gidl) { return Biased(1.2, -1, 0, "l=1u w=10u", gidl).Op("Id(m1)"); };
  EXPECT_GT(offCurrent("agidl=1e-8 bgidl=1e9 cgidl=0.2 egidl=0.2"), 100 * std::abs(offCurrent("")));

  const double vth = TableValue(Biased(0.05, 1, 0, "l=1u w=10u", ""), "Vth:");
  // As far as the table shows it.
  EXPECT_NEAR(TableValue(Biased(0.05, 1, 0, "l=1u w=10u delvto=0.1", ""), "Vth:") - vth, 0.100, 1e-3);

  const auto stressed = [](const char* where) {
    return Biased(1, 1.2, 0, Format("l=0.5u w=5u %s", where), "ku0=4e-8 kvth0=1e-8 saref=1u sbref=1u").Op("Id(m1)");
  };
  const double unstressed = Biased(1, 1.2, 0, "l=0.5u w=5u", "ku0=4e-8 kvth0=1e-8 saref=1u sbref=1u").Op("Id(m1)");
  EXPECT_NEAR(stressed("sa=1u sb=1u") / unstressed, 1, 1e-12);
  EXPECT_GT(std::abs(stressed("sa=0.3u sb=1u") / unstressed - 1), 1e-3);

  // With the material model the physical thickness follows from eot and the centroid at vddeot.
  const auto material = [](const char* ados) {
    return Biased(1, 1.2, 0, "l=1u w=10u", Format("mtrlmod=1 eot=1.5n epsrox=20 %s", ados)).Op("Id(m1)");
  };
  EXPECT_GT(std::abs(material("ados=2") / material("ados=0.5") - 1), 1e-3);

  // Velocity overshoot lets a short channel carry more in saturation.
  const auto saturated = [](const char* lambda) { return Biased(1.2, 1.2, 0, "l=0.1u w=1u", lambda).Op("Id(m1)"); };
  EXPECT_GT(saturated("lambda=3e-10"), 1.01 * saturated(""));

  const double fingers = Biased(1, 1.2, 0, "l=1u w=20u nf=2", "").Op("Id(m1)");
  const double parallel = Biased(1, 1.2, 0, "l=1u w=10u m=2", "").Op("Id(m1)");
  EXPECT_NEAR(fingers / parallel, 1, 1e-9);
}

TEST(Bsim4, BinnedCardsPickTheBinThatHoldsTheSize) {
  const std::string library =
      ".model n.1 nmos level=54 lmin=0.1u lmax=1u wmin=1u wmax=100u vth0=0.3\n"
      ".model n.2 nmos level=54 lmin=1u lmax=10u wmin=1u wmax=100u vth0=0.5\n";
  const auto threshold = [&](const char* size) {
    return TableValue(Simulate(library + Format("Vd d 0 .05\nVg g 0 1\nM1 d g 0 0 n %s\n.op\n", size)), "Vth:");
  };
  EXPECT_LT(threshold("l=0.5u w=10u"), threshold("l=5u w=10u") - 0.15);
  const SimResult outside = Simulate(library + "Vd d 0 .05\nM1 d d 0 0 n l=20u w=10u\n.op\n");
  EXPECT_FALSE(outside.ok);
  EXPECT_THAT(outside.errorText, HasSubstr("No bin of the model \"n\" fits l=2e-05 w=1e-05"));
}

// The terms by size in the card's unit of length: micrometres with binunit=1, else metres.
TEST(Bsim4, TheTermsBySizeScaleTheirParameters) {
  const auto threshold = [](const char* term) {
    return TableValue(Biased(0.05, 1, 0, "l=1u w=10u", Format("vth0=0.5 %s", term)), "Vth:");
  };
  const double vth = threshold("");
  for (const char* term : {"binunit=1 lvth0=0.1", "binunit=0 lvth0=1e-7", "binunit=1 wvth0=1", "binunit=1 pvth0=1"}) {
    SCOPED_TRACE(term);
    EXPECT_NEAR(threshold(term) - vth, 0.1, 2e-3);
  }
  // GISL takes GIDL's terms where the card gives none of its own: the source side leaks into the bulk.
  const auto leakage = [](const char* gisl) {
    return Biased(-1.2, -1.2, -1.2, "l=1u w=10u", Format("bgidl=1e9 cgidl=0.2 egidl=0.2 lagidl=1e-8 %s", gisl))
        .Op("Ib(m1)");
  };
  EXPECT_GT(std::abs(leakage("")), 50 * std::abs(leakage("lagisl=0")));
}

TEST(Bsim4, TwoDevicesListThirteenNoiseSourcesAndTheirTotals) {
  const SimResult result = Simulate(
      "Vd d 0 1\nVg g 0 0.8 ac 1\nR1 d o 10k\nM1 o g 0 0 n l=1u w=10u m=4\nM2 o g 0 0 n l=1u w=10u rgatemod=1\n"
      ".model n nmos level=54 kf=1e-26 igcmod=1 rshg=5\n.noise V(o) Vg list 1k\n");
  std::vector<std::string> sources;
  for (const auto& variable : result.Raw().Variables()) {
    const std::string name = ToLower(variable.name);
    if (name.starts_with("v(m1") || name.starts_with("v(m2")) sources.push_back(name);
  }
  const std::vector<std::string> suffixes = {".rd",  ".rs", ".rg",     ".rbps", ".rbpd", ".rbpb", ".rbsb",
                                             ".rbdb", ".id", ".1overf", ".igs",  ".igd",  ".igb",  ""};
  ASSERT_EQ(sources.size(), 28u);
  for (size_t i = 0; i < 28; ++i) EXPECT_EQ(sources[i], Format("v(%s%s)", i < 14 ? "m1" : "m2", suffixes[i % 14]));
  const auto density = [&](std::string_view device, std::string_view suffix) {
    return std::pow(result.Op(Format("V(%s%s)", device, suffix)), 2);
  };
  for (const char* device : {"m1", "m2"}) {
    double sum = 0;
    for (size_t i = 0; i + 1 < suffixes.size(); ++i) sum += density(device, suffixes[i]);
    EXPECT_NEAR(density(device, ""), sum, 1e-9 * sum) << device;
  }
  EXPECT_GT(density("m1", ".1overf"), 0);
  EXPECT_GT(density("m2", ".rg"), 0);
  EXPECT_EQ(density("m1", ".rg"), 0);
}

TEST(Bsim4, RepairsAndRefusals) {
  const SimResult repaired = Biased(1, 1, 0, "", "capmod=5");
  EXPECT_TRUE(repaired.ok) << repaired.errorText;
  EXPECT_THAT(repaired.log, HasSubstr("Warning: capMod has been set to its default value: 2.\n"));

  const SimResult refused = Biased(1, 1, 0, "", "toxe=0");
  EXPECT_FALSE(refused.ok);
  EXPECT_THAT(refused.log, HasSubstr("Fatal: Toxe = 0 is not positive.\n"));
  EXPECT_THAT(refused.errorText,
              HasSubstr("Fatal error(s) detected during BSIM4.6.1 parameter checking for M1 in model n"));

  // Model, size-dependent and instance values alike. A coefficient that no check reads is taken as it is given.
  const struct {
    const char* instance;
    const char* model;
    const char* line;
  } fatal[] = {
      {"", "ndep=-1e17", "Fatal: Ndep = -1e+17 is not positive.\n"},
      {"", "dvt1=-1", "Fatal: Dvt1 = -1 is negative.\n"},
      {"", "pclm=0", "Fatal: Pclm = 0 is not positive.\n"},
      {"", "u0=-0.01", "Fatal: u0 at current temperature = -0.01 is not positive.\n"},
      {"nf=0.5", "", "Fatal: Number of finger = 0.5 is smaller than one.\n"},
      {"", "vtss=-1", "Fatal: Vtss = -1 is negative.\n"},
  };
  for (const auto& [instance, model, line] : fatal) {
    const SimResult checked = Biased(1, 1, 0, instance, model);
    EXPECT_FALSE(checked.ok) << instance << model;
    EXPECT_THAT(checked.log, HasSubstr(line));
  }
  EXPECT_THAT(Biased(1, 1, 0, "", "dvt2=-1e300").log, Not(HasSubstr("Fatal:")));

  const SimResult newer = Biased(1, 1, 0, "", "version=4.7");
  EXPECT_THAT(newer.log, HasSubstr("Warning: Orvane uses BSIM4 version 4.6.1. Your model specified an unrecognized "
                                   "version number: 4.7\n"));
  EXPECT_THAT(Biased(1, 1, 0, "", "version=4.6").log, Not(HasSubstr("unrecognized version")));

  const SimResult ngcon = Biased(1, 1, 0, "ngcon=3 rgatemod=1", "rshg=10");
  EXPECT_TRUE(ngcon.ok);
  EXPECT_THAT(ngcon.log, HasSubstr("Warning: Ngcon must be equal to one or two; reset to 1.\n"));
  EXPECT_THAT(Biased(1, 1, 0, "l=0", "").errorText,
              HasSubstr("BSIM4: mosfet M1, model n: Effective channel length <= 0"));
}

// Values that the check resets are reset before anything is computed with them.
TEST(Bsim4, RepairedValuesAreThoseInUse) {
  const auto gateAdmittance = [](const std::string& instance, const std::string& model) {
    const SimResult result = Simulate(Format("Vg g 0 0.3 ac 1\nVd d 0 0\nM1 d g 0 0 n l=1u w=10u %s\n"
                                             ".model n nmos level=54 %s\n.ac list 1meg\n",
                                             instance, model));
    return result.Ac("Ig(m1)");
  };
  const std::pair<std::string, std::string> same[][2] = {
      {{"", "cgdo=-1e-10 cgso=-1e-10 cgbo=-1e-10"}, {"", "cgdo=0 cgso=0 cgbo=0"}},
      {{"rgatemod=1 ngcon=3", "rshg=20"}, {"rgatemod=1 ngcon=1", "rshg=20"}},
  };
  for (const auto& [repaired, plain] : same) {
    SCOPED_TRACE(repaired.first + repaired.second);
    EXPECT_EQ(gateAdmittance(repaired.first, repaired.second), gateAdmittance(plain.first, plain.second));
  }
}

TEST(Bsim4, AnUnknownLayoutHasNoDiffusions) {
  const SimResult result = Biased(0, 0, 0.6, "geomod=11", "");
  ASSERT_TRUE(result.ok) << result.errorText;
  EXPECT_THAT(result.log, HasSubstr("Warning: Specified GEO = 11 not matched\n"));
  // Without area or perimeter each junction has the default saturation current.
  EXPECT_NEAR(result.Op("Ib(m1)"), 237.6e-6, 0.1e-6);
  // A shared end without a contact distance: its message, and no resistance rather than a division by zero.
  const SimResult shared = Biased(1, 1, 0, "rgeomod=3 geomod=3 nf=2", "rsh=10 dmcg=0");
  EXPECT_TRUE(shared.ok) << shared.errorText;
  EXPECT_THAT(shared.log, HasSubstr("DMCG can not be equal to zero\n"));
  EXPECT_TRUE(std::isfinite(shared.Op("Id(m1)")));
}

// A charge that jumped where two regions meet would leave a gate behind a resistance without a solution.
TEST(Bsim4, TheSimpleChargesJoinAtThreshold) {
  for (const char* capmod : {"capmod=0", "capmod=1", "capmod=2"}) {
    const SimResult result = Simulate(Format("Vd d 0 1\nVg g 0 pulse(0 1 0 1n 1n 5n 10n)\nR1 d o 1k\n"
                                             "M1 o g 0 0 n l=1u w=10u rgatemod=1\n.model n nmos level=54 %s rshg=10\n"
                                             ".tran 20n\n",
                                             capmod));
    EXPECT_TRUE(result.ok) << capmod << ": " << result.errorText;
  }
}

// Without the overlaps' tunnelling (dlcig = 0) the gate's current is the channel's Igc, split between the source and
// the drain. Each share lies between 0 and Igc, so the gate's current never exceeds what it is with the drain at the
// source's potential (where the two shares add up to Igc) by more than the drain's pull on the threshold; with the
// card's own factor it rises smoothly with the gate. The factor of the split that the bias gives when the card has no pigcd turns
// negative near the threshold, where it once multiplied Igc by up to e^34/34².
TEST(Bsim4, TheGateCurrentToTheChannelIsSplitNeverMultiplied) {
  for (const int type : {1, -1}) {
    for (const char* pigcd : {"", "pigcd=1"}) {
      const auto sweep = [&](double vd) {
        const SimResult result = Simulate(Format(
            "Vd d 0 %g\nVg g 0 0\nM1 d g 0 0 n w=1u l=45n\n"
            ".model n %s level=54 toxe=1.2n vth0=%g igcmod=1 dlcig=0 dlcigd=0 %s\n.dc Vg 0 %g %g\n",
            type * vd, type > 0 ? "nmos" : "pmos", type * 0.4, pigcd, type * 1.0, type * 0.002));
        EXPECT_TRUE(result.ok) << result.errorText;
        Waveform ig = result.Trace("Ig(m1)");
        for (double& y : ig.y) y *= type;
        return ig;
      };
      const Waveform level = sweep(0);
      for (const double vd : {0.05, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE(Format("type %d %s Vd = %g", type, pigcd, type * vd));
        const Waveform ig = sweep(vd);
        ASSERT_EQ(ig.y.size(), level.y.size());
        for (size_t i = 0; i < ig.y.size(); ++i) {
          ASSERT_GE(ig.y[i], 0) << "Vg = " << ig.x[i];
          ASSERT_LE(ig.y[i], 1.5 * level.y[i] + 1e-18) << "Vg = " << ig.x[i];
          // The factor that the bias gives is steep just above the threshold, where it grows from zero as
          // 1/Vgsteff²: only a factor of the card's own moves the split gently.
          if (*pigcd && i > 0 && std::min(ig.y[i - 1], ig.y[i]) > 1e-15) {
            ASSERT_LT(std::max(ig.y[i] / ig.y[i - 1], ig.y[i - 1] / ig.y[i]), 1.5) << "Vg = " << ig.x[i];
          }
        }
      }
    }
  }
  // With the overlaps' tunnelling too, at the bias where the split once gave 51 A.
  const SimResult result = Biased(0.25, 0.44, 0, "w=1u l=45n", "toxe=1.2n vth0=0.4 igcmod=1");
  EXPECT_GT(result.Op("Ig(m1)"), 0);
  EXPECT_LT(result.Op("Ig(m1)"), 1e-7);
  EXPECT_NEAR(result.Op("Id(m1)"), 33.9e-6, 0.5e-6);
}

// Over a closed cycle of its voltages the gate gives back all the charge that it took.
TEST(Bsim4, ConservesTheGateCharge) {
  for (const char* options : {"capmod=0", "capmod=1 xpart=0", "capmod=1 xpart=1", "capmod=2 xpart=0.5"}) {
    const SimResult result = Simulate(Format(
        ".options plotwinsize=0 numdgt=15\nVg g 0 sin(0.4 1 1meg)\nVd d 0 sin(0.4 0.8 1meg 0 0 90)\nVb b 0 -0.5\n"
        "M1 d g 0 b n l=1u w=10u\n.model n nmos level=54 %s\n.tran 0 2u 0 2n\n",
        options));
    ASSERT_TRUE(result.ok) << options << ": " << result.errorText;
    const Waveform gate = result.Trace("I(vg)");
    double peak = 0;
    for (double t = 1e-6; t <= 2e-6; t += 1e-8) peak = std::max(peak, std::abs(gate.Integral(1e-6, t)));
    EXPECT_LT(std::abs(gate.Integral(1e-6, 2e-6)), 1e-3 * peak) << options;
  }
}

// The centroid of the inversion layer lies below the surface and takes a series capacitance off a thin oxide's;
// below a thick oxide it hardly counts, and both charge models then give the oxide's own capacitance.
TEST(Bsim4, TheChargeCentroidLowersTheGateCapacitanceOfAThinOxide) {
  const auto gateCapacitance = [](const char* oxide, const char* capmod) {
    const SimResult result = Simulate(Format(
        "Vg g 0 1.2 ac 1\nM1 0 g 0 0 n l=10u w=10u\n"
        ".model n nmos level=54 %s %s cgso=0 cgdo=0 cgbo=0 cf=0\n.ac list 1meg\n",
        oxide, capmod));
    return std::abs(result.Ac("Ig(m1)")) / (2 * std::numbers::pi * 1e6);
  };
  struct Oxide {
    const char* card;
    double toxe, least, most;  // the bounds of capmod 2's capacitance over capmod 1's
  };
  for (const Oxide& oxide : {Oxide{"toxe=1.8n toxp=1.8n", 1.8e-9, 0.85, 0.97},
                             Oxide{"toxe=100n toxp=100n vth0=0.3", 100e-9, 0.985, 1.0}}) {
    SCOPED_TRACE(oxide.card);
    const double smooth = gateCapacitance(oxide.card, "capmod=1");
    const double centroid = gateCapacitance(oxide.card, "capmod=2");
    const double farads = 3.9 * kEps0 / oxide.toxe * 10e-6 * 10e-6;
    EXPECT_NEAR(smooth, farads, 0.02 * farads);
    EXPECT_GT(centroid / smooth, oxide.least);
    EXPECT_LT(centroid / smooth, oxide.most);
  }
}

// A chain of inverters on the 45 nm cards, whose transistors take every way of the gate resistance, with and without
// the body network, and diode-connected loads with the charge deficit and no gate node, shared by two threads: a row
// of the right-hand side that added at once out of the order of one thread would change the bits.
TEST(Bsim4, GivesTheSameBitsOnAnyNumberOfThreads) {
  std::string cards = ".lib \"cmos45.lib\"\nVdd vdd 0 1\nVin s0 0 pulse(0 1 0 20p 20p 80p 200p)\n"
                      ".save V(s260) V(s520) I(Vdd)\n.tran 0 0.15n 0 5p\n";
  for (int i = 0; i < 520; ++i) {
    const std::string switches = Format("rgatemod=%d rbodymod=%d", std::max(1, i % 4), i % 4 == 1 ? 0 : 1);
    cards += Format("Mn%d s%d s%d 0 0 nch45 l=45n w=200n %s\n", i, i + 1, i, switches);
    cards += Format("Mp%d s%d s%d vdd vdd pch45 l=45n w=400n %s\n", i, i + 1, i, switches);
    if (i % 5 == 0) cards += Format("Mx%d s%d s%d 0 0 nch45 l=45n w=100n trnqsmod=1 rgatemod=0\n", i, i + 1, i + 1);
  }
  const SimResult alone = Simulate(cards, {.settings = {.maxThreads = 1}});
  const SimResult shared = Simulate(cards, {.settings = {.maxThreads = 2}});
  ASSERT_TRUE(alone.ok) << alone.errorText;
  EXPECT_EQ(shared.Figure("threads"), 2);
  for (const char* trace : {"V(s260)", "V(s520)", "I(Vdd)"}) {
    EXPECT_EQ(alone.Trace(trace).x, shared.Trace(trace).x) << trace;
    EXPECT_EQ(alone.Trace(trace).y, shared.Trace(trace).y) << trace;
  }
}

}  // namespace
}  // namespace orvane
