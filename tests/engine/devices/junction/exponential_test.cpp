// The ideal law of a junction at no voltage, where its current is formed without the exponential: it must be the same
// to the bit as the law itself, or shorted junctions would change a run's results.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "engine/devices/pn_junction.h"

namespace orvane::normal {
namespace {

std::uint64_t Bits(Real value) { return std::bit_cast<std::uint64_t>(value); }

TEST(ExponentialJunction, AtNoVoltageTheShortCutGivesTheLawToTheBit) {
  const ExponentialJunction junctions[] = {
      {1e-14, 0.02585, 0, 0},    // No largest conductance: the exponential's own limit.
      {1e-14, 0.02585, 1e3, 0},  // A largest conductance far above that at no voltage.
      {2, 0.02585, 1e-3, 0},     // Already on the tangent at no voltage.
      {0, 0.02585, 1e3, 0},      // A junction that carries nothing.
  };
  for (const ExponentialJunction& junction : junctions) {
    for (const Real zero : {0.0, -0.0}) {
      const auto voltage = Dual<3>::Variable(1, zero);
      const Dual<3> law = junction.Current(voltage);
      const Dual<3> shortCut = junction.CurrentOftenAtZero(voltage);
      EXPECT_EQ(Bits(shortCut.value), Bits(law.value)) << junction.saturationCurrent;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Bits(shortCut.slope[i]), Bits(law.slope[i])) << junction.saturationCurrent;
    }
  }
}

}  // namespace
}  // namespace orvane::normal
