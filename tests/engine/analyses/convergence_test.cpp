/*
 * Runs small netlists with known answers through the simulator and checks that operating points,
 * sweeps and transients end on a true solution, or fail with a message that names the node.
 * Several use a load whose current falls over part of its range, so that one supply can allow more
 * than one solution and the path taken decides which is found. Expected diode voltages come from
 * solving its straight segments by hand, while the Schmitt trigger compares one analysis with
 * another.
 */
#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::ContainsRegex;
using testing::HasSubstr;

// A tunnel diode in straight lines: it peaks at 1 V and 5 A, and has its valley at 2 V and 1 A.
const std::string kTunnelDiode = "Id a 0 tbl=(-10 -50 1 5 2 1 10 41)\n V1 in 0 30\n R1 in a 10\n";
// The first segment takes 5 A per volt: (30 - V) / 10 = 5V gives V = 30/51, about 0.588 V.
constexpr double kLowPoint = 3 / 5.1;
// The last segment takes 5V - 9: (30 - V) / 10 = 5V - 9 gives V = 120/51, about 2.353 V.
constexpr double kHighPoint = 12 / 5.1;

// The same, driven through a gain, which a source stepping scales with the sources.
const std::string kTunnelDiodeThroughGain = "Id a 0 tbl=(-10 -50 1 5 2 1 10 41)\n V1 c 0 10\n E1 in 0 c 0 3\n R1 in a 10\n";

// It takes 2 A at the most.
const std::string kWeakLoad = "Id a 0 tbl=(-1 -2 1 2 2 0)\n";

TEST(Convergence, EachAidArrivesAtTheTrueSolution) {
  // Each row turns off the aids of the rows above it, so that its own is the first to start.
  const std::pair<const char*, const char*> aids[] = {
      {"Gmin stepping", ""},
      {"Source stepping", "gminsteps=0"},
      {"Pseudo-transient", "gminsteps=0 srcsteps=0"},
  };
  for (const std::string& circuit : {kTunnelDiode, kTunnelDiodeThroughGain}) {
    for (const auto& [aid, options] : aids) {
      const SimResult result = Simulate(circuit + ".op\n .options noopiter " + options);
      EXPECT_THAT(result.log, HasSubstr(Format("\n\n%s started.\n%s succeeded", aid, aid))) << circuit;
      EXPECT_NEAR(result.Op("V(a)"), kLowPoint, 1e-9) << aid << "\n" << circuit;
    }
  }
}

TEST(Convergence, PseudoTransientSnapsOverAFold) {
  const SimResult result =
      Simulate(kTunnelDiode + "V2 b 0 30\n R2 b a 10\n .op\n .options noopiter gminsteps=0 srcsteps=0");
  // Two supplies of 30 V through 10 ohms act as one through 5 ohms. The first segment would need
  // 30/26 V, past its end at 1 V, so only the last one has a solution: (30 - V) / 5 = 5V - 9.
  EXPECT_NEAR(result.Op("V(a)"), 15 / 5.2, 1e-9);
}

TEST(Convergence, NoAidInventsASolutionWhereThereIsNone) {
  const std::string cards = kWeakLoad + "I1 0 a 3\n .op\n .options gmin=0\n";
  const SimResult result = Simulate(cards);
  EXPECT_THAT(result.log, ContainsRegex("Direct Newton iteration failed.*Gmin stepping failed.*Source stepping failed.*"
                                        "Pseudo-transient failed.*Fatal Error: .*node \"a\""));

  const SimResult traced = Simulate(cards + ".options debugop");
  ASSERT_TRUE(traced.debugOp);
  const auto raw = CRawData::Open(traced.folder->PathOf("test.raw"));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Variables()[0].name, "Iteration");
  EXPECT_GT(raw->PointCount(), 20);
}

TEST(Convergence, NodesetChoosesAmongSolutionsAndIsThenReleased) {
  EXPECT_NEAR(Simulate(kTunnelDiode + ".op").Op("V(a)"), kLowPoint, 1e-9);
  // The result is 2.353 V and not the 4 V asked for, so the nodeset steers the search without
  // holding the node.
  EXPECT_NEAR(Simulate(kTunnelDiode + ".op\n .nodeset V(a)=4").Op("V(a)"), kHighPoint, 1e-9);
}

TEST(Convergence, SweepStaysOnItsBranchAndGetsAcrossTheFold) {
  // Rising, the diode leaves its first segment when V1 reaches 1 + 10 * 5 = 51 V; falling, it
  // leaves the last at 2 + 10 * 1 = 12 V. At 30 V the two sweeps therefore differ, and at 60 V
  // they must meet.
  const Waveform rising = Simulate(kTunnelDiode + ".dc V1 0 60 5").Trace("V(a)");
  const Waveform falling = Simulate(kTunnelDiode + ".dc V1 60 0 -5").Trace("V(a)");
  EXPECT_NEAR(rising.At(30), kLowPoint, 1e-9);
  EXPECT_NEAR(falling.At(30), kHighPoint, 1e-9);
  EXPECT_NEAR(rising.At(60), falling.At(60), 1e-9);
}

TEST(Convergence, TransientSnapsOverWhereTheDcSweepDoes) {
  const std::string schmittTrigger = R"(Vcc vcc 0 12
                                        Vin in 0 PWL(0 0 10 10 20 0)
                                        Rb in b1 1k
                                        Q1 c1 b1 e ideal
                                        Q2 out b2 e ideal
                                        R1 vcc c1 4.7k
                                        R2 vcc out 2.2k
                                        R3 c1 b2 10k
                                        R4 b2 0 10k
                                        Re e 0 1k
                                        .model ideal npn
                                        )";
  const Waveform out = Simulate(schmittTrigger + ".tran 20").Trace("V(out)");
  const double upper = Simulate(schmittTrigger + ".dc Vin 0 10 5m").Trace("V(out)").Rises(9).at(0);
  const double lower = Simulate(schmittTrigger + ".dc Vin 10 0 -5m").Trace("V(out)").Falls(9).at(0);
  EXPECT_GT(upper - lower, 0.5);
  EXPECT_NEAR(out.Rises(9).at(0), upper, 0.02);
  // The input falls as 20 - t in the second half, which turns the time of the fall into an input
  // voltage. On the way up the time is the voltage itself.
  EXPECT_NEAR(20 - out.Falls(9).at(0), lower, 0.02);
  EXPECT_LT(out.x.size(), 2000);
}

TEST(Convergence, IsolatedWindingDoesNotDriftWithTheRounding) {
  const SimResult result = Simulate(R"(V1 p 0 SINE(0 10 100k) Rser=1
                                       L1 p 0 1m
                                       L2 return s 1m
                                       K1 L1 L2 1
                                       D1 s out d
                                       C1 out return 1m
                                       .model d d
                                       .tran 100u)");
  // No conductor joins the secondary side to ground, so nothing in the circuit itself fixes its
  // common voltage.
  EXPECT_NEAR(result.Trace("V(return)").Max(), 0, 1e-6);
  EXPECT_NEAR(result.Trace("V(return)").Min(), 0, 1e-6);
}

TEST(Convergence, TransientWithoutASolutionEndsWithTheTimeAndKeepsItsPoints) {
  const SimResult result = Simulate(kWeakLoad + "I1 0 a PWL(0 0 1 4)\n .tran 1");
  // The source delivers 4t amperes and reaches the load's limit of 2 A at t = 0.5.
  EXPECT_THAT(result.errorText, ContainsRegex("Time step too small; time = 0.50[0-9]*, .*node \"a\""));
  const auto raw = CRawData::Open(result.folder->PathOf("test.raw"));
  ASSERT_TRUE(raw);
  EXPECT_GT(raw->PointCount(), 500);
}

}  // namespace
}  // namespace orvane
