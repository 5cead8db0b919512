#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "engine/core/dual.h"
#include "engine/core/integrator.h"
#include "engine/core/limiters.h"
#include "engine/core/solution_change.h"
#include "engine/core/state_history.h"
#include "engine/core/worker.h"

namespace orvane::normal {
namespace {

TEST(Dual, SlopesEqualFiniteDifferences) {
  using D = Dual<2>;
  const std::function<D(D, D)> functions[] = {
      [](D x, D y) { return (x + y) * (x - y) / (y * y + 1); },
      [](D x, D y) { return 2 / x - (3 - y) / 4 + 5 * -x; },
      [](D x, D y) { return Exp(x * y) + Log(x) * Sqrt(y); },
      [](D x, D y) { return Pow(x, 1.7) * Tanh(y) + Atan(Square(x) / y); },
      [](D x, D y) { return Max(x, y) * Min(x, 0.5) + Abs(x - y); },
      [](D x, D y) { return (x *= y) /= (y += 2); },
  };
  const Real x = 0.7, y = 1.3, h = 1e-6;
  for (const auto& f : functions) {
    const D result = f(D::Variable(0, x), D::Variable(1, y));
    EXPECT_NEAR(result.slope[0], (f(x + h, y).value - f(x - h, y).value) / (2 * h), 1e-8);
    EXPECT_NEAR(result.slope[1], (f(x, y + h).value - f(x, y - h).value) / (2 * h), 1e-8);
  }
}

// A narrow slot lies past the room that its offset can name: the set-up refuses the circuit instead of handing out a
// record that overlaps another's. Nothing is allocated until Reset, so the sizes cost no memory.
TEST(StateHistory, RefusesANarrowSlotBeyondItsReach) {
  struct Gigabyte {
    std::array<std::byte, std::size_t{1} << 30> bytes;
  };
  StateHistory states;
  StateSlot<Real, std::uint32_t> near;
  states.Allocate(near);
  StateSlot<Gigabyte> wide;
  for (int gigabyte = 0; gigabyte < 4; ++gigabyte) states.Allocate(wide);
  EXPECT_EQ(wide.offset, std::size_t{3} << 30 | sizeof(Real));
  StateSlot<Real, std::uint32_t> far;
  EXPECT_THROW(states.Allocate(far), SimulationError);
  StateSlot<Real> wideEnough;
  states.Allocate(wideEnough);
  EXPECT_EQ(wideEnough.offset, (std::size_t{4} << 30) + sizeof(Real));
}

TEST(Limiters, StopAStepWhereTheyShould) {
  using Limiter = Real (*)(Real, Real, bool&);
  const Limiter junction = [](Real to, Real from, bool& limited) {
    return LimitJunctionVoltage(to, from, 0.025, 0.7, limited);
  };
  const Limiter gate = [](Real to, Real from, bool& limited) { return LimitFetVoltage(to, from, 1, limited); };
  const struct {
    Limiter limiter;
    Real from, to, expected;
  } cases[] = {
      {junction, 0.6, 0.7, 0.7},
      {junction, 0.6, 5.725, 0.725 + 0.025 * std::log(201.0)},
      {junction, -3, 0.57, 0.545 + 0.025 * std::log(2.0)},
      {junction, 0.8, -1.825, 0.675 - 0.025 * std::log(101.0)},
      {junction, 0, -900, -500},
      {gate, 0, 9, 1.5},
      {gate, 0, -9, -4},
      {gate, 2, 9, 5},
      {gate, 2, -9, 0.5},
      {gate, 5, 90, 15},
      {gate, 5, 0, 3},
      {gate, 5, 6, 6},
      {LimitVds, 5, 20, 17},
      {LimitVds, 5, 1, 2},
      {LimitVds, 1, 6, 4},
      {LimitVds, 1, -6, -0.5},
  };
  for (const auto& [limiter, from, to, expected] : cases) {
    bool limited = false;
    EXPECT_NEAR(limiter(to, from, limited), expected, 1e-12) << from << " to " << to;
    EXPECT_EQ(limited, expected != to) << from << " to " << to;
  }
}

TEST(Integrator, IsExactForParabolasAndSeesTheThirdDerivativeOnAnUnevenGrid) {
  const Real times[] = {1.0, 0.7, 0.5, -0.1};  // The newest first.
  for (const auto method : {IntegrationMethod::kTrapezoidal, IntegrationMethod::kGear}) {
    Integrator integrator;
    integrator.pastSteps = {times[1] - times[2], times[2] - times[3]};
    integrator.BeginStep(method, 2, times[0] - times[1]);
    const auto rise = [&](int age, int power) { return std::pow(times[age], power) - std::pow(times[1], power); };
    const auto error = [&](int power) {
      const auto& weights = integrator.errorWeights;
      return weights[0] * rise(0, power) + weights[1] * rise(2, power) + weights[2] * rise(3, power);
    };
    const Real slope = integrator.ag0 * rise(0, 2) + integrator.ag2 * rise(2, 2) - integrator.carry * 2 * times[1];
    EXPECT_NEAR(slope, 2 * times[0], 1e-12);
    EXPECT_NEAR(error(2), 0, 1e-12);
    EXPECT_NEAR(error(3), 6 * 0.09 * (integrator.isGear ? 2.0 / 9 : 1.0 / 12), 1e-12);
  }
}

// The test of a solution's change takes two unknowns at a time. Whatever the count of unknowns and wherever a change
// or a value that is not finite lies, it names the first unknown that changed, as the plain loop does, and tells of a
// value that is not finite among those it looked at, so that the iteration can name that one instead.
TEST(SolutionChange, FindsTheFirstChangeAndEveryNonFiniteValueItPasses) {
  constexpr Real kReltol = 1e-3;
  const Real notFinite[] = {std::numeric_limits<Real>::quiet_NaN(), std::numeric_limits<Real>::infinity(),
                            -std::numeric_limits<Real>::infinity()};
  for (Equation size = 1; size <= 9; ++size) {
    for (Equation changed = 0; changed < size; ++changed) {
      for (Equation broken = 0; broken < size; ++broken) {
        for (const Real bad : notFinite) {
          std::vector<Real> before(size), now(size), floors(size, 1e-6);
          for (Equation unknown = 1; unknown < size; ++unknown) {
            before[unknown] = now[unknown] = (unknown % 2 ? -1.5 : 2.5) * unknown;
          }
          if (changed != kGround) now[changed] += 1;
          if (broken != kGround) now[broken] = bad;
          Equation expected = kGround;
          for (Equation unknown = 1; unknown < size && expected == kGround; ++unknown) {
            if (std::abs(now[unknown] - before[unknown]) >
                kReltol * MaxMagnitude(now[unknown], before[unknown]) + floors[unknown]) {
              expected = unknown;
            }
          }
          Equation looked = -1;
          bool finite = true;
          const Equation found =
              FirstChangedUnknown(now.data(), before.data(), floors.data(), kReltol, size, looked, finite);
          SCOPED_TRACE(testing::Message() << "size " << size << ", changed " << changed << ", broken " << broken);
          EXPECT_EQ(found, expected);
          EXPECT_LE(looked, size);
          EXPECT_GT(looked, found);
          if (found == kGround) {
            EXPECT_EQ(looked, size);
          }
          const bool brokenLooked = broken != kGround && broken < looked;
          EXPECT_EQ(finite, !brokenLooked);
        }
      }
    }
  }
}

// The threads merge the findings of their runs of pieces, each run from no limit, and then the runs in order: that
// must find what merging piece after piece finds, also where a limit is not a number or two pieces give the same one.
TEST(PassFindings, MergeByRunsAsPieceAfterPiece) {
  const Real nan = std::numeric_limits<Real>::quiet_NaN();
  // Only told apart, never read.
  static const std::max_align_t marks[10]{};
  const auto instance = [&](int k) { return reinterpret_cast<const DeviceInstance*>(&marks[k]); };
  const Real limits[] = {3e-9, nan, 1e-9, 2e-9, 1e-9, kInfinity, nan, 5e-10, 5e-10, 4e-9};
  const Real nextLimits[] = {kInfinity, 7e-9, 6e-9, kInfinity, 6e-9, 8e-9, kInfinity, 9e-9, 6e-9, 1e-8};
  for (const Real passLimit : {1e-8, 1e-9, 1e-10}) {
    for (int rotation = 0; rotation < 10; ++rotation) {
      std::vector<PassFindings> pieces;
      for (int k = 0; k < 10; ++k) {
        const int j = (k + rotation) % 10;
        pieces.push_back({.unconverged = j % 4 == 3 ? instance(j) : nullptr,
                          .stepRejected = j == 6,
                          .stepLimit = std::isnan(limits[j]) ? nan : Min(passLimit, limits[j]),
                          .stepLimiter = instance(j),
                          .nextStepLimit = nextLimits[j],
                          .abruptChange = j == 2});
      }
      PassFindings straight{.stepLimit = passLimit};
      for (const PassFindings& piece : pieces) straight.Merge(piece);
      for (const int runs : {1, 3, 4, 7}) {
        PassFindings byRuns{.stepLimit = passLimit};
        for (int run = 0; run < runs; ++run) {
          PassFindings sum;
          for (int k = 10 * run / runs; k < 10 * (run + 1) / runs; ++k) sum.Merge(pieces[k]);
          byRuns.Merge(sum);
        }
        SCOPED_TRACE(testing::Message() << "limit " << passLimit << ", rotation " << rotation << ", runs " << runs);
        EXPECT_EQ(byRuns.unconverged, straight.unconverged);
        EXPECT_EQ(byRuns.stepRejected, straight.stepRejected);
        EXPECT_EQ(byRuns.abruptChange, straight.abruptChange);
        EXPECT_EQ(byRuns.stepLimit, straight.stepLimit);
        EXPECT_EQ(byRuns.stepLimiter, straight.stepLimiter);
        EXPECT_EQ(byRuns.nextStepLimit, straight.nextStepLimit);
      }
    }
  }
}

}  // namespace
}  // namespace orvane::normal
