// A binned card and a device that gives no size: the bin chosen is the one that holds the size the device is then
// computed at.
#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "foundation/format.h"

namespace orvane {
namespace {

TEST(BinnedCards, ADeviceWithoutASizeTakesTheBinOfTheSizeItIsComputedAt) {
  const struct {
    const char* card;  // level and common parameters
    const char* near;  // of the bin below l = 10 µm, then of the one above
    const char* far;
    const char* options;
    const char* ownSize;  // the size that a device without l and w has
  } cases[] = {
      {"level=1 kp=1m", "vto=0.5", "vto=0.9", "", "l=100u w=100u"},
      {"level=1 kp=1m", "vto=0.5", "vto=0.9", ".options defl=3u defw=3u", "l=3u w=3u"},
      {"level=4 phi=0.7 muz=500 mus=500 tox=0.02 vdd=5 n0=200", "vfb=-0.5", "vfb=-0.2", "", "l=5u w=5u"},
      {"level=5 vfb=-0.9 phi=0.8 k1=0.9 mu0=500 tox=0.02 vdd=5 vgg=5 vbb=5", "k2=0", "k2=0.2", "", "l=5u w=5u"},
      {"level=49", "vth0=0.5", "vth0=0.9", "", "l=5u w=5u"},
      {"level=49", "vth0=0.5", "vth0=0.9", ".options defl=30u defw=30u", "l=5u w=5u"},
      {"level=54", "vth0=0.5", "vth0=0.9", "", "l=5u w=5u"},
      {"level=9 soimod=0", "vth0=0.5", "vth0=0.9", "", "l=5u w=5u"},
      {"level=73", "vfbc=-1.2", "vfbc=-0.8", "", "l=2u w=5u"},
  };
  for (const auto& c : cases) {
    const SimResult result = Simulate(Format(
        ".model n.1 nmos %s lmin=0 lmax=10u wmin=0 wmax=1 %s\n.model n.2 nmos %s lmin=10u lmax=1 wmin=0 wmax=1 %s\n"
        "Vd1 d1 0 1\nVd2 d2 0 1\nVg g 0 1.5\nM1 d1 g 0 0 n\nM2 d2 g 0 0 n %s\n%s\n.op",
        c.card, c.near, c.card, c.far, c.ownSize, c.options));
    ASSERT_TRUE(result.ok) << c.card << ": " << result.errorText;
    const double sized = result.Op("I(Vd2)");
    EXPECT_GT(std::abs(sized), 1e-7) << c.card;
    EXPECT_NEAR(result.Op("I(Vd1)"), sized, 1e-9 * std::abs(sized)) << c.card << " " << c.options;
  }
}

}  // namespace
}  // namespace orvane
