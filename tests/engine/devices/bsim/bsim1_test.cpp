#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

using testing::HasSubstr;

constexpr char kCard[] = ".model n nmos level=4 vfb=-0.2 phi=0.7 muz=500 mus=500 tox=0.02 vdd=5 n0=200";

TEST(Bsim1, DrainCurrentOfALongDevice) {
  // W/L = 10, Cox = 1.7265e-7 F/cm², threshold 0.5 V: the square law in saturation, β·(Vgs − Vth)²/2.
  const SimResult result = Simulate(Format("Vg g 0 2.5\nVd d 0 3\nM1 d g 0 0 n w=100u l=10u\n%s\n.op", kCard));
  EXPECT_NEAR(result.Op("Id(m1)"), 1.727e-3, 0.005 * 1.727e-3);
  // The same device as p-channel, whose card is written for the voltages of its polarity.
  const SimResult mirrored = Simulate(
      "Vg g 0 -2.5\nVd d 0 -3\nM1 d g 0 0 p w=100u l=10u\n"
      ".model p pmos level=4 vfb=-0.2 phi=0.7 muz=500 mus=500 tox=0.02 vdd=5 n0=200\n.op");
  EXPECT_NEAR(mirrored.Op("I(vd)"), -result.Op("I(vd)"), 1e-9);
}

// Without body effect, field degradation or velocity saturation, the strong current is μ·Cox·W/L·(Vgst·Vds − Vds²/2)
// at the mobility of the drain voltage: 400 at 0 and 600 at vdd = 5 with the slope 10 there, the parabola
// 400 + 70·Vds − 6·Vds² between, and the straight line on above vdd. Below threshold the weak current is
// e^1.8·β0·vt²·e^(Vgst/(n·vt))·(1 − e^(−Vds/vt)), held below 4.5·β0·vt².
TEST(Bsim1, MobilityFollowsTheDrainAndTheWeakCurrentItsExponential) {
  const char* card = ".model n nmos level=4 vfb=-0.7 phi=0.7 muz=400 mus=600 x3ms=10 vdd=5 tox=0.02 temp=27";
  const struct {
    double vgs, vds;
    const char* more;
    double current;
  } cases[] = {
      {10, 2, "", 0.016035732},     // mobility 516
      {10, 5, "", 0.03884625},      // 600
      {10, 6, "", 0.04423293},      // 610
      {-0.3, 2, "n0=1.5", 1.58557e-9},
  };
  for (const auto& c : cases) {
    const SimResult result =
        Simulate(Format("Vg g 0 %g\nVd d 0 %g\nM1 d g 0 0 n w=10u l=1u\n%s %s\n.op", c.vgs, c.vds, card, c.more));
    EXPECT_NEAR(result.Op("Id(m1)"), c.current, 5e-3 * c.current) << c.vgs << " " << c.vds;
  }
}

TEST(Bsim1, RefusesCardsThatItCannotEvaluate) {
  const auto run = [](const char* model, const char* instance = "") {
    return Simulate(Format("V1 d 0 1\nM1 d d 0 0 n %s\n.model n nmos level=4 %s\n.op", instance, model));
  };
  EXPECT_EQ(run("phi=0.7").errorText, "BSIM1 model n: the oxide thickness tox must be positive");
  EXPECT_EQ(run("tox=0.02 dl=1", "l=1u").errorText, "MOSFET M1, model n: Effective channel length <= 0");
  EXPECT_FALSE(run("tox=0.02", "ic=1,2,3,4").ok);
}

}  // namespace
}  // namespace orvane
