#include "waveform/meas/meas_condition.h"

#include <algorithm>

namespace orvane {
namespace {

// An expression need not be straight between two points, so each interval is looked at this often.
constexpr int kSamplesPerInterval = 10;
constexpr int kMostRefinements = 10;
// A waveform that closes in on the level by this factor in the step's last interval has reached it.
constexpr double kReachedRatio = 0.001;

int Sign(double x) { return (x > 0) - (x < 0); }

std::optional<SamplePlace> FindAbscissa(const CRawData& data, PointRange step, double x) {
  if (step.first == step.last) return SamplePlace{step.first, x};
  const double start = data.AbscissaAt(step.first);
  const double end = data.AbscissaAt(step.last);
  const double inside = std::clamp(x, std::min(start, end), std::max(start, end));
  // A sweep reaches its end by sums or products, so it may miss it by their rounding.
  const double tolerance = 1e-9 * std::abs(inside) + 1e-14 * std::abs(end - start);
  if (!(std::abs(x - inside) <= tolerance)) return std::nullopt;
  return SamplePlace{data.FindPoint({step.first, step.last - 1}, inside), inside};
}

// Counts the passes of a difference through zero. One that rests on zero for a while counts once.
class CrossingCounter {
 public:
  explicit CrossingCounter(const MeasCondition& condition) : condition_(condition) {}

  // `change` is that of the difference's sign, and 0 when the level has merely been reached.
  bool Matches(int change) {
    const int direction = change != 0 ? Sign(change) : lastDirection_ > 0 ? -1 : 1;
    const bool counted = direction != lastDirection_;
    lastDirection_ = direction;
    const bool anyDirection = condition_.kind == MeasCondition::kCross;
    if (!anyDirection && (!counted || (direction > 0) != (condition_.kind == MeasCondition::kRise))) return false;
    count_ += counted;
    return count_ == condition_.count || condition_.count == MeasCondition::kLast;
  }

 private:
  const MeasCondition& condition_;
  int lastDirection_ = 0;
  int count_ = 0;
};

// The two sides are subtracted here, because the "-" of an expression on noise data has no sign.
struct CrossingSearch {
  struct Sample {
    Sample(double abscissa, double side, double levelThere)
        : x(abscissa), difference(side - levelThere), value(side), level(levelThere) {}

    // The sign of a side that is infinite or no number means nothing.
    std::optional<UnboundedSample> Unbounded() const {
      const auto unbounded = UnboundedAt(x, value);
      return unbounded ? unbounded : UnboundedAt(x, level);
    }

    double x;
    double difference;
    double value;
    double level;
  };
  struct Bracket {
    std::size_t point;
    Sample a;
    Sample b;
  };

  const CRawData& data;
  const MeasExpr& expression;
  const MeasExpr& level;
  const std::optional<MeasExpr>& delay;

  Sample At(SamplePlace place) const { return {place.x, expression.Value(place).real(), level.Value(place).real()}; }

  // Fills the batch from the interval that starts at `point` on, and returns the point to go on from.
  std::size_t FillBatch(SampleBatch& batch, std::size_t point, std::size_t lastPoint) const {
    batch.Clear();
    for (; point < lastPoint && batch.size() < SampleBatch::kFull; ++point) {
      const double a = data.AbscissaAt(point);
      const double b = data.AbscissaAt(point + 1);
      for (int k = 1; k < kSamplesPerInterval; ++k) batch.Add(point, a + k * (b - a) / kSamplesPerInterval);
      batch.Add(point, b);
    }
    return point;
  }

  std::optional<Bracket> FindBracket(const MeasCondition& condition, PointRange step) const {
    CrossingCounter counter(condition);
    std::optional<Bracket> found;
    Sample previous = At(FirstPlace(data, step));
    SampleBatch batch;
    std::vector<double> values, levels, delays;
    for (std::size_t point = step.first; point < step.last;) {
      point = FillBatch(batch, point, step.last);
      expression.Sample(batch, values);
      level.Sample(batch, levels);
      if (delay) delay->Sample(batch, delays);
      for (std::size_t k = 0; k < batch.size(); ++k) {
        const Sample sample = {batch.x[k], values[k], levels[k]};
        const int change = Sign(sample.difference) - Sign(previous.difference);
        const bool reached = !data.IsComplex() && batch.points[k] + 1 == step.last &&
                             std::abs(sample.difference) < kReachedRatio * std::abs(previous.difference);
        const bool due = !delay || (data.IsAscending() ? delays[k] <= sample.x : sample.x <= delays[k]);
        if ((change != 0 || reached) && due && counter.Matches(change)) {
          found = {batch.points[k], previous, sample};
          if (condition.count != MeasCondition::kLast) return found;
        }
        previous = sample;
      }
    }
    return found;
  }

  // Regula falsi. A level that was only approached is placed at the end of its bracket.
  ConditionPlace Locate(Bracket bracket) const {
    auto& [point, a, b] = bracket;
    const std::optional<UnboundedSample> atStart = a.Unbounded();
    ConditionPlace found = {{point, b.x}, atStart ? atStart : b.Unbounded()};
    for (int refinement = 0; refinement < kMostRefinements && !found.unbounded; ++refinement) {
      const Sample sample =
          At({point, std::lerp(a.x, b.x, std::min(1.0, a.difference / (a.difference - b.difference)))});
      found = {{point, sample.x}, sample.Unbounded()};
      if (sample.difference == 0 || sample.difference == a.difference || sample.difference == b.difference) break;
      (Sign(sample.difference) == Sign(a.difference) ? a : b) = sample;
    }
    return found;
  }
};

std::optional<ConditionPlace> FindCrossing(const MeasCondition& condition, CRawData& data, PointRange step,
                                           const WaveExprOptions& options) {
  const auto level = MeasExpr::Compile(condition.value, data, options);
  const auto expression = MeasExpr::Compile(condition.expression, data, options);
  const auto delay = condition.delay.empty() ? std::nullopt : MeasExpr::Compile(condition.delay, data, options);
  if (!expression || !level || (!delay && !condition.delay.empty())) return std::nullopt;
  const CrossingSearch search = {data, *expression, *level, delay};
  const auto bracket = search.FindBracket(condition, step);
  return bracket ? std::optional(search.Locate(*bracket)) : std::nullopt;
}

}  // namespace

SamplePlace FirstPlace(const CRawData& data, PointRange step) { return {step.first, data.AbscissaAt(step.first)}; }

SamplePlace LastPlace(const CRawData& data, PointRange step) {
  return {step.last > step.first ? step.last - 1 : step.last, data.AbscissaAt(step.last)};
}

std::optional<ConditionPlace> FindMeasConditionPoint(const MeasCondition& condition, CRawData& data, PointRange step,
                                                     const WaveExprOptions& options) {
  if (condition.kind == MeasCondition::kLastPoint) return ConditionPlace{LastPlace(data, step)};
  if (condition.kind != MeasCondition::kAt) return FindCrossing(condition, data, step, options);
  const auto abscissa = MeasExpr::Compile(condition.at, data, options);
  if (!abscissa) return std::nullopt;
  const auto place = FindAbscissa(data, step, abscissa->Value({0, data.AbscissaAt(0)}).real());
  return place ? std::optional(ConditionPlace{*place}) : std::nullopt;
}

}  // namespace orvane
