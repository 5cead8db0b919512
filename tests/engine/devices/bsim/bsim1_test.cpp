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
