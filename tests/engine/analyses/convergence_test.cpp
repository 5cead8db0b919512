#include <gmock/gmock.h>

#include "engine/kit/simulate.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using testing::AllOf;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

// A tunnel diode in straight lines: it peaks at 1 V and 5 A, and has its valley at 2 V and 1 A.
const std::string kTunnelDiode = "Id a 0 tbl=(-10 -50 1 5 2 1 10 41)\n V1 in 0 30\n R1 in a 10\n";
constexpr double kLowPoint = 3 / 5.1;
constexpr double kHighPoint = 12 / 5.1;

// Flat on both sides of a steep stretch, so that Newton's method jumps to and fro across the solution.
const std::string kCliff = "Id a 0 tbl=(1 0 1.01 2)\n V1 in 0 8\n R1 in a 10\n";
constexpr double kCliffPoint = 2008.0 / 2001;

TEST(Convergence, EachAidFindsWhatNewtonAloneDoesNot) {
  const std::pair<const char*, const char*> aids[] = {
      {"Gmin stepping", "srcsteps=0 ptrantau=0"},
      {"Source stepping", "gminsteps=0 ptrantau=0"},
      {"Pseudo-transient", "gminsteps=0 srcsteps=0"},
  };
  for (const auto& [aid, options] : aids) {
    const SimResult result = Simulate(kCliff + ".op\n .options " + options);
    EXPECT_THAT(result.log, ContainsRegex(Format("Direct Newton iteration failed.*%s started.*%s succeeded", aid, aid)));
    EXPECT_NEAR(result.Op("V(a)"), kCliffPoint, 1e-9) << aid;
  }
}

TEST(Convergence, WithoutAidsTheFailureNamesTheNode) {
  const std::string cards = kCliff + ".op\n .options gminsteps=0 srcsteps=0 ptrantau=0 itl1=20\n";
  EXPECT_EQ(Simulate(cards).errorText, "Could not find the operating point: trouble with node \"a\".");

  const SimResult traced = Simulate(cards + ".options debugop");
  ASSERT_TRUE(traced.debugOp);
  const auto raw = CRawData::Open(traced.folder->PathOf("test.raw"));
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->Variables()[0].name, "Iteration");
  EXPECT_EQ(raw->PointCount(), 20);
}

TEST(Convergence, NoopiterGoesStraightToTheAids) {
  EXPECT_THAT(Simulate(kTunnelDiode + ".op\n .options noopiter").log,
              AllOf(HasSubstr("Gmin stepping succeeded"), Not(HasSubstr("Direct"))));
}

TEST(Convergence, NodesetChoosesAmongSolutionsAndIsThenReleased) {
  EXPECT_NEAR(Simulate(kTunnelDiode + ".op").Op("V(a)"), kLowPoint, 1e-9);
  EXPECT_NEAR(Simulate(kTunnelDiode + ".op\n .nodeset V(a)=4").Op("V(a)"), kHighPoint, 1e-9);
}

TEST(Convergence, SweepStaysOnItsBranchAndGetsAcrossTheFold) {
  const Waveform rising = Simulate(kTunnelDiode + ".dc V1 0 60 5").Trace("V(a)");
  const Waveform falling = Simulate(kTunnelDiode + ".dc V1 60 0 -5").Trace("V(a)");
  EXPECT_NEAR(rising.At(30), kLowPoint, 1e-9);
  EXPECT_NEAR(falling.At(30), kHighPoint, 1e-9);
  EXPECT_NEAR(rising.At(60), falling.At(60), 1e-9);
}

TEST(Convergence, TransientCutsItsStepToGetAcrossACliff) {
  const SimResult result = Simulate("Id a 0 tbl=(1 0 1.01 2)\n V1 in 0 PULSE(0 8 0.5 1u)\n R1 in a 10\n .tran 1");
  EXPECT_NEAR(result.At("V(a)", 1), kCliffPoint, 1e-9);
}

TEST(Convergence, TransientWithoutASolutionEndsWithTheTimeAndKeepsItsPoints) {
  const SimResult result = Simulate("Id a 0 tbl=(-1 -2 1 2 2 0)\n I1 0 a PWL(0 0 1 4)\n .tran 1");
  EXPECT_THAT(result.errorText, ContainsRegex("Time step too small; time = 0.50[0-9]*, .*node \"a\""));
  const auto raw = CRawData::Open(result.folder->PathOf("test.raw"));
  ASSERT_TRUE(raw);
  EXPECT_GT(raw->PointCount(), 500);
}

}  // namespace
}  // namespace orvane
