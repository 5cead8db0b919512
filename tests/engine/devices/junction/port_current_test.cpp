/*
 * Checks that the currents reported at a subcircuit's ports equal those of the sources wired to
 * them, though transistors and a further subcircuit are nested inside.
 */
#include <gtest/gtest.h>

#include "engine/kit/simulate.h"

namespace orvane {
namespace {

TEST(PortCurrents, OfNestedTransistorsAreThoseOfTheWiresOutside) {
  const SimResult result = Simulate(R"(
    V1 p 0 5
    V2 in 0 1.5
    V3 out 0 2
    X1 p in out 0 stage
    .subckt stage vcc in out vee
      Q1 vcc in e q
      J1 e vee vee j
      X2 e out vee load
    .ends
    .subckt load a b c
      D1 b a d
      Q2 b a c q
      R1 b c 1k
    .ends
    .model q npn(rb=10 rc=1 re=100)
    .model j njf(rs=5)
    .model d d(rs=1k)
    .save I(V*) Ix(x1)
    .op)");
  EXPECT_NEAR(result.Op("Ix(x1:vcc)"), -result.Op("I(V1)"), 1e-12);
  EXPECT_NEAR(result.Op("Ix(x1:in)"), -result.Op("I(V2)"), 1e-12);
  EXPECT_NEAR(result.Op("Ix(x1:out)"), -result.Op("I(V3)"), 1e-12);
  // The four port currents sum to zero, so vee carries the negative of the other three, which are
  // themselves negated source currents.
  EXPECT_NEAR(result.Op("Ix(x1:vee)"), result.Op("I(V1)") + result.Op("I(V2)") + result.Op("I(V3)"), 1e-12);
}

}  // namespace
}  // namespace orvane
