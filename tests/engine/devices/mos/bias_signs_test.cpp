// The signs that every MOSFET kind's drain current keeps, whatever its equations: it rises with the drain voltage
// (gds ≥ 0) and with a forward body bias, which lowers the threshold (gmbs ≥ 0), from weak to strong inversion. A term
// with the wrong sign shows as a fall between two neighbouring points of a sweep.
#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

struct Kind {
  const char* name;
  const char* card;  // What follows the type on the .model card; %g is the threshold, 0.7 V, with its sign.
};

void PrintTo(const Kind& kind, std::ostream* out) { *out << kind.name; }

const Kind kKinds[] = {
    {"Mos1", "level=1 vto=%g kp=100u gamma=.5 phi=.7 lambda=.02"},
    {"Mos2", "level=2 vto=%g tox=20n nsub=1e16 uo=600 vmax=5e4 lambda=.02"},
    {"Mos3", "level=3 vto=%g tox=20n nsub=1e16 vmax=1e5 theta=.1 eta=.1 kappa=.2"},
    {"Bsim1",
     "level=4 vfb=-.9 phi=.8 k1=.9 k2=.05 eta=.005 muz=500 mus=600 x3ms=10 u0=.15 u1=.1 n0=1.4 nb=.5 "
     "tox=.02 vdd=5"},
    // Its weak and strong inversion meet between Vgst = vglow and vghigh, near the strong end's Vdsat.
    {"Bsim2",
     "level=5 vfb=-.9 phi=.8 k1=.9 k2=.05 eta0=.005 etab=-.002 dl=.1 dw=.2 mu0=500 mu0b=5 mus0=600 musb=5 "
     "mu20=1.5 mu30=10 ua0=.15 ub0=.01 u10=.1 n0=1.4 nb=.5 vof0=1.8 vghigh=.2 vglow=-.15 tox=.02 vdd=5 "
     "vgg=5 vbb=5"},
    {"Mos6", "level=6 vto=%g kc=1m nc=2 kv=1 nv=1 gamma=.5 phi=.7 lambda=.02"},
    {"Bsim3", "level=49 vth0=%g"},
    {"Ekv", "level=12"},
    {"Bsim4", "level=54 vth0=%g"},
    {"HisimHv", "level=73"},
};

class BiasSigns : public testing::TestWithParam<Kind> {
 protected:
  // The drain current of an n- or p-channel device (sign -1: every voltage and the current mirrored) as `source`
  // goes from 0 to `stop` by 10 mV, one curve for each gate voltage from 0.5 to 1.7 V.
  std::vector<Waveform> Sweep(double sign, const char* source, double stop, double vd) const {
    const SimResult result =
        Simulate(Format("Vd d 0 %g\nVg g 0 0\nVb b 0 0\nM1 d g 0 b q w=10u l=1.2u\n.model q %s %s\n"
                        ".dc %s 0 %g %g Vg %g %g %g\n.options reltol=1e-7 abstol=1e-15",
                        sign * vd, sign > 0 ? "nmos" : "pmos", Format(GetParam().card, sign * 0.7), source, sign * stop,
                        sign * 0.01, sign * 0.5, sign * 1.7, sign * 0.3));
    std::vector<Waveform> curves;
    for (size_t step = 0; step < 5; ++step) {
      Waveform current = result.Trace("I(Vd)", step);  // Into the drain source: minus the drain current.
      for (double& x : current.x) x *= sign;
      for (double& y : current.y) y *= -sign;
      curves.push_back(current);
    }
    return curves;
  }

  // Where the current falls by more than the solution's tolerance as the swept voltage rises.
  static void ExpectRising(const std::vector<Waveform>& curves, const char* what) {
    for (size_t step = 0; step < curves.size(); ++step) {
      const Waveform& curve = curves[step];
      const double largest = std::ranges::max(curve.y);
      for (size_t i = 1; i < curve.y.size(); ++i) {
        ASSERT_GE(curve.y[i], curve.y[i - 1] - 1e-12 - 1e-9 * largest)
            << Format("%s < 0 at Vgs %g V between %g and %g V", what, 0.5 + 0.3 * step, curve.x[i - 1], curve.x[i]);
      }
    }
  }
};

TEST_P(BiasSigns, TheDrainCurrentRisesWithTheDrainVoltage) {
  for (const double sign : {1, -1}) {
    SCOPED_TRACE(sign > 0 ? "n-channel" : "p-channel");
    ExpectRising(Sweep(sign, "Vd", 3, 0), "gds");
  }
}

TEST_P(BiasSigns, TheDrainCurrentRisesWithAForwardBodyBias) {
  for (const double sign : {1, -1}) {
    SCOPED_TRACE(sign > 0 ? "n-channel" : "p-channel");
    // The drain stays above the body, so that its junction does not conduct.
    for (const double vd : {0.5, 2.0}) {
      SCOPED_TRACE(vd);
      ExpectRising(Sweep(sign, "Vb", 0.4, vd), "gmbs");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, BiasSigns, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

// A p-channel device's polarity times a current of nothing is −0, which must not be listed as "-0".
TEST(ZeroCurrents, AreListedWithoutASign) {
  for (const Kind& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    const SimResult result = Simulate(
        Format("Vd d 0 -1\nVg g 0 -1.5\nM1 d g 0 0 q w=10u l=1.2u\n.model q pmos %s\n.op", Format(kind.card, -0.7)));
    ASSERT_TRUE(result.Has("I(Vg)")) << result.log;
    EXPECT_THAT(result.log, testing::Not(testing::ContainsRegex("\t -0\t|-0\\.00e\\+00")));
  }
}

}  // namespace
}  // namespace orvane
