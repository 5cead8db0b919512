/*
 * Sends sampled signals through the output stage and checks the records it leaves in the raw file.
 * Some tests decode the records and compare them with the signal; another predicts the kept times
 * by plain trial of every row, with KeptTimesByTrial asking Fits and IsExtreme. A record with a
 * negative time is the middle point of a parabola between its neighbours, and both Decode and the
 * trial rest on that mark.
 */
#include <cmath>
#include <random>

#include "engine/output/output_bench.h"

namespace orvane {
namespace {

using Compression = OutputBench;

// No test hands these two limits to the output stage, so they must equal the ones it uses by
// itself. For a value of 1 they allow 1e-5 + 0.0025 = 0.00251.
constexpr double kReltol = 0.0025;
constexpr double kVntol = 1e-5;

double Tolerance(double value) { return kVntol + kReltol * std::abs(value); }

// The value that a reader draws at `time`.
double Decode(const Rows& records, double time) {
  // Finds the segment around the time, stopping early enough that a second record follows.
  size_t first = 0;
  while (first + 2 < records.size() && std::abs(records[first + 1][0]) < time) ++first;
  // A middle point cannot begin a segment. With records at 0, -1 and 2, time 1.5 first lands on -1
  // and steps back to 0.
  if (records[first][0] < 0) --first;
  const size_t count = records[first + 1][0] < 0 ? 3 : 2;
  double value = 0;
  // Lagrange interpolation through the two or three records; with two it is the straight line.
  for (size_t i = first; i < first + count; ++i) {
    double weight = 1;
    for (size_t j = first; j < first + count; ++j) {
      if (j != i) weight *= (time - std::abs(records[j][0])) / (std::abs(records[i][0]) - std::abs(records[j][0]));
    }
    value += weight * records[i][1];
  }
  return value;
}

// Tries every row between the ends against the chord, or against the least-squares parabola through the ends.
bool Fits(const Rows& rows, size_t first, size_t last, bool parabola) {
  const double span = rows[last][0] - rows[first][0];
  for (size_t column = 1; column < rows[0].size(); ++column) {
    // This is zero at both ends, so adding any multiple of it to the chord leaves the end points
    // in place.
    const auto bow = [&](size_t r) { return (rows[r][0] - rows[first][0]) * (rows[r][0] - rows[last][0]); };
    const auto offChord = [&](size_t r) {
      return rows[r][column] - std::lerp(rows[first][column], rows[last][column], (rows[r][0] - rows[first][0]) / span);
    };
    double product = 0;
    double norm = 0;
    for (size_t r = first + 1; r < last; ++r) {
      product += bow(r) * offChord(r);
      norm += bow(r) * bow(r);
    }
    // The least-squares factor for the bow. For t*t at 0, 1 and 2 the chord gives 2 at t=1, so
    // offChord and bow are both -1, the factor is 1 and nothing remains.
    const double curvature = parabola ? product / norm : 0;
    for (size_t r = first + 1; r < last; ++r) {
      // Every column has its own curvature, but one miss in one column rejects the segment for
      // all.
      if (std::abs(offChord(r) - curvature * bow(r)) > Tolerance(rows[r][column])) return false;
    }
  }
  return true;
}

// A peak or a dip of some column that stands out by more than the absolute tolerance.
bool IsExtreme(const Rows& rows, size_t r) {
  for (size_t column = 1; column < rows[r].size(); ++column) {
    const double before = rows[r][column] - rows[r - 1][column];
    const double after = rows[r + 1][column] - rows[r][column];
    // Strictly below zero, so a flat step beside the row makes no extreme. One large step is
    // enough: +2e-5 followed by -1e-6 counts.
    if (before * after < 0 && std::max(std::abs(before), std::abs(after)) > kVntol) return true;
  }
  return false;
}

// No segment passes over an extreme; a parabola of five rows or more may follow a line of any length.
std::vector<double> KeptTimesByTrial(const Rows& rows, size_t window) {
  std::vector<double> times = {rows[0][0]};
  for (size_t anchor = 0; anchor + 1 < rows.size();) {
    // A segment ends at the next multiple of the window at the latest: with a window of 10, anchor
    // 13 may reach row 20 and no further.
    size_t last = std::min((anchor / window + 1) * window, rows.size() - 1);
    for (size_t r = anchor + 1; r < last; ++r) {
      if (IsExtreme(rows, r)) {
        last = r;
        break;
      }
    }
    // Two neighbouring rows always make a line, so each pass moves on by at least one row.
    size_t lineEnd = anchor + 1;
    while (lineEnd < last && Fits(rows, anchor, lineEnd + 1, false)) ++lineEnd;
    size_t end = lineEnd;
    const size_t shortest = anchor + 4;
    // When the line ends early, the parabola starts at its shortest length of five rows; otherwise
    // it tries to go on from where the line stopped.
    if (end < shortest && shortest <= last && Fits(rows, anchor, shortest, true)) end = shortest;
    while (end >= shortest && end < last && Fits(rows, anchor, end + 1, true)) ++end;
    // Only a parabola that outreaches the line is stored, with its middle time negated.
    if (end > lineEnd) times.push_back(-0.5 * (rows[anchor][0] + rows[end][0]));
    times.push_back(rows[end][0]);
    anchor = end;
  }
  return times;
}

TEST_F(Compression, ASineDecodesWithinItsTolerance) {
  const Rows rows = Sampled(5000, 0.004, [](double t) { return std::sin(t); });
  const Rows records = Run(rows).Records();
  EXPECT_LT(records.size(), rows.size() / 20);
  // Without this the test could pass on straight lines alone.
  EXPECT_TRUE(std::ranges::any_of(records, [](const auto& record) { return record[0] < 0; }));
  for (const auto& row : rows) ASSERT_NEAR(Decode(records, row[0]), row[1], 1.01 * Tolerance(row[1])) << row[0];
}

TEST_F(Compression, KeepsTheRecordsThatTryingEveryPointWould) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> jitter(0.2, 1);
  Rows rows;
  for (double t = 0; rows.size() < 3000; t += 0.004 * jitter(random)) {
    const double noise = 1e-3 * jitter(random);
    // The columns are a sine of rising frequency, a decay that jumps back every 2.5 with noise
    // above kVntol, and a level of 5 that begins to climb at t=3.
    rows.push_back({t, std::sin(t * t / 4), std::exp(-std::fmod(t, 2.5)) + noise, t < 3 ? 5.0 : 2 + t});
  }
  request.variables = {{"a", 0}, {"b", 1}, {"c", 2}};
  for (const int window : {10, 300, 2000}) {
    request.options = {.plotwinsize = window, .numdgt = 15};
    std::vector<double> times;
    for (const auto& record : Run(rows).Records()) times.push_back(record[0]);
    // Compared exactly, since the reference column is read as doubles; the middle times must
    // therefore be computed the same way.
    EXPECT_EQ(times, KeptTimesByTrial(rows, window)) << window;
  }
}

TEST_F(Compression, RespectsThePrintStepTheTurnOfASweepAndValuesThatAreNoNumbers) {
  request.options.printstep = 4;
  // Rows 0, 4 and 8 fall on the step, and 9 is kept as the last.
  EXPECT_EQ(Run(Sampled(10, 1, [](double t) { return t; })).Records(), (Rows{{0, 0}, {4, 4}, {8, 8}, {9, 9}}));
  // A value that is no number ends the run, and names itself and its time.
  try {
    Run({{0, 0}, {1, NAN}, {2, 0}});
    ADD_FAILURE() << "a value that is no number was stored";
  } catch (const SimulationError& error) {
    EXPECT_STREQ(error.what(), "The solution is no longer a number: V(out) is not a number at time = 1.");
  }

  request = {.kind = PlotKind::kDcSweep, .variables = {{"out", 0}}, .sweepName = "v1", .sweepType = "voltage"};
  const Rows sweeps = {{3, 3}, {2, 2}, {1, 1}, {3, 3}, {2, 2}, {1, 1}};
  EXPECT_EQ(Run(sweeps).Records(), sweeps);
  settings.compressTransientOnly = false;
  // Each pass of the sweep shrinks to its ends, but no segment runs over the jump from 1 back to
  // 3.
  EXPECT_EQ(Run(sweeps).Records(), (Rows{{3, 3}, {1, 1}, {3, 3}, {1, 1}}));
}

TEST_F(Compression, KeepsCornersAndPeaksThatTheToleranceWouldPassOver) {
  // The slope changes by less than a line could tell, once at a corner of a source and once at a gentle peak.
  const auto kink = [](double t) { return t < 10 ? 1 + 1e-4 * t : 1.001 + 0.5e-4 * (t - 10); };
  const auto peak = [](double t) { return 1 - 1e-4 * std::abs(t - 10); };
  // The plus turns each lambda into a function pointer, so that both pairs have one type. At t=10
  // a chord over the whole kink would miss by only 2.5e-4, far within 0.0025.
  for (const auto& [signal, corner] : {std::pair{+kink, true}, std::pair{+peak, false}}) {
    Start().BeginPlot(circuit, request);
    for (const auto& row : Sampled(21, 1, signal)) {
      output->OutputDataPoint(row[0], std::span(row).subspan(1), corner && row[0] == 10);
    }
    output->EndPlot();
    const Rows records = Raw().Records();
    ASSERT_EQ(records.size(), 3u) << corner;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(records[i][0], 10.0 * i);
      // Leaves room for single precision, which is off by up to 6e-8 near 1.
      EXPECT_NEAR(records[i][1], signal(10.0 * i), 1e-7);
    }
  }
}

TEST_F(Compression, SmoothingRemovesRingingButNotCorners) {
  request.smoothRinging = true;
  request.options.plotwinsize = 0;
  // The samples alternate between 4 and 2, so the smoothed value is their mean of 3. The first
  // record is left out of the check below.
  const Rows records = Run(Sampled(700, 1, [](double t) { return 3 + std::cos(M_PI * t); })).Records();
  ASSERT_EQ(records.size(), 700);
  for (size_t i = 1; i < records.size(); ++i) ASSERT_EQ(records[i], (std::vector<double>{1.0 * i, 3}));

  Start().BeginPlot(circuit, request);
  const Rows corner = {{0, 0}, {1, 0}, {2, 4}};
  // Only the row at 1 is marked as a corner; with smoothing still on, all values must come back
  // unchanged.
  for (const auto& row : corner) output->OutputDataPoint(row[0], std::span(row).subspan(1), row[0] == 1);
  output->EndPlot();
  EXPECT_EQ(Raw().Records(), corner);
}

}  // namespace
}  // namespace orvane
