/*
 * Computes the time functions of independent sources and tells a transient how finely to follow
 * them. The constructors turn the numbers from a card into complete parameters, filling in what is
 * absent or zero from the print step, the stop time or other parameters. Afterwards Value gives
 * the function at a time. NextCorner gives the first kink strictly after a time, or infinity if
 * none is left, and StepLimit gives the longest step that still resolves the shape near a time.
 * PWL points are cleaned up once on construction, and the later searches rely on the order that
 * this leaves.
 */
#include "engine/devices/sources/waveforms.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/common/fatal_error.h"

namespace orvane::ORVANE_PRECISION {
namespace {

Real NumberAt(std::span<const Real> numbers, size_t position, Real whenAbsent = 0) {
  return position < numbers.size() ? numbers[position] : whenAbsent;
}

Real NonzeroOr(Real value, Real fallback) { return value != 0 ? value : fallback; }

// As a share of the period: short at the crests, where a sine bends most.
Real SineStepAtSlope(Real cosineMagnitude) { return 0.1 * (cosineMagnitude + 0.15); }
// An angle at a zero crossing gives 0.115 of a period and one at a crest 0.015: for 1 kHz, steps
// of 115 us and 15 us.
Real SineStep(Real angle) { return SineStepAtSlope(std::abs(std::cos(angle))); }

enum PulsePosition : size_t { kDelay = 2, kRise, kFall, kOnTime, kPeriod, kCycles };

Real PulseTime(std::span<const Real> numbers, PulsePosition position, const char* what,
               const WaveformContext& context) {
  const Real time = NumberAt(numbers, position);
  if (time >= 0) return time;
  context.log.Notice("WARNING: Negative %s given for %s, setting to zero\n", what, context.sourceName);
  return 0;
}

// A period of 5 us for edges of 1 us each and an on time of 5 us becomes 7 us, with a warning. The
// margin makes the result slightly longer than the sum, so that rounding cannot let pulses
// overlap; a change as small as that is made silently.
Real PeriodThatFits(Real period, Real busyTime, const WaveformContext& context) {
  constexpr Real kRoundingMargin = 2e-15;
  if (period * (1 - kRoundingMargin) >= busyTime) return period;
  const Real longer = (1 + kRoundingMargin) * busyTime;
  if (std::abs(longer - period) > 1e-6 * (longer + period)) {
    context.log.Printf(
        "WARNING: Specified period is not longer than the sum of Trise, Tfall, and Ton for %s.  "
        "Increasing period to %g\n",
        context.sourceName, longer);
  }
  return longer;
}

// What stands in for an edge of no duration: a tenth of the shorter of the two levels.
Real DefaultEdge(Real rise, Real fall, Real onTime, Real period) {
  // With no edges, an on time of 2 us and a period of 10 us, the off time is 8 us, so the edge
  // becomes 0.2 us. Without a period the off time is not positive, and the on time decides.
  const Real offTime = period - (rise + fall + onTime);
  const Real level = offTime > 0 && (onTime == 0 || offTime < onTime) ? offTime : onTime;
  if (level > 0) return 0.1 * level;
  if (Max(rise, fall) > 0) return 0.1 * Max(rise, fall);
  return period > 0 ? 0.01 * period : 1e-8;
}

}  // namespace

// Needs at least two numbers, which are read unchecked. The order below matters: the period is
// made to fit first, then edges written as 0 are replaced, and what is still 0 at the end takes
// its default from the run.
PulseWave::PulseWave(std::span<const Real> numbers, const WaveformContext& context)
    : initial_(numbers[0]),
      pulsed_(numbers[1]),
      delay_(PulseTime(numbers, kDelay, "Tdelay", context)),
      rise_(PulseTime(numbers, kRise, "Trise", context)),
      fall_(PulseTime(numbers, kFall, "Tfall", context)),
      onTime_(PulseTime(numbers, kOnTime, "Ton", context)),
      period_(PulseTime(numbers, kPeriod, "period", context)) {
  if (numbers.size() > kPeriod) period_ = PeriodThatFits(period_, rise_ + fall_ + onTime_, context);

  // Worked out once, before either edge changes, so that a rise and a fall both written as 0 come
  // out equal.
  const Real edge = DefaultEdge(rise_, fall_, onTime_, period_);
  const auto limitEdge = [&](Real& time, PulsePosition position, const char* what) {
    // An edge that is absent from the card is left at 0 here and takes the print step further
    // down. That happens only when no period was given either, since the period comes later on the
    // card.
    if (time != 0 || numbers.size() <= position) return;
    time = edge;
    context.log.Printf("Limiting %s time of source %s to %g\n", what, context.sourceName, edge);
  };
  limitEdge(rise_, kRise, "rise");
  limitEdge(fall_, kFall, "fall");
  // The edges may have grown just now, so the on time gives way to keep the pulse inside its
  // period.
  if (period_ != 0) onTime_ = Max(0, Min(onTime_, period_ - rise_ - fall_));

  rise_ = NonzeroOr(rise_, context.printStep);
  fall_ = NonzeroOr(fall_, context.printStep);
  // With neither an on time nor a period, the pulse stays up for the length of the run.
  if (onTime_ == 0 && period_ == 0) onTime_ = context.stopTime;
  // Without a period there is one pulse, however long the run.
  period_ = NonzeroOr(period_, kInfinity);
  // Fewer than one cycle counts as one, but larger fractions stay: 2.5 cycles of 10 us end 25 us
  // after the delay.
  if (const Real cycles = NumberAt(numbers, kCycles); cycles > 0) duration_ = Max(cycles, 1) * period_;
}

Real PulseWave::Value(Real time) const {
  Real x = time - delay_;
  if (x > duration_) return initial_;
  // Takes off whole periods. With a rise of 1 us, an on time of 3 us, a fall of 1 us and a period
  // of 10 us, 14.25 us after the delay becomes 4.25 us, a quarter down the fall: 3.75 V for a
  // pulse from 0 to 5 V.
  if (x > period_) x -= period_ * std::trunc(x / period_);
  if (x <= 0 || x >= rise_ + onTime_ + fall_) return initial_;
  if (x < rise_) return initial_ + (pulsed_ - initial_) * x / rise_;
  if (x > rise_ + onTime_) return pulsed_ + (initial_ - pulsed_) * (x - rise_ - onTime_) / fall_;
  return pulsed_;
}

Real PulseWave::NextCorner(Real time) const {
  if (time < delay_) return delay_;
  const Real end = delay_ + duration_;
  if (time >= end) return kInfinity;
  // An infinite period times a floor of 0 would be NaN, so a single pulse starts its cycle at 0
  // outright.
  const bool periodic = period_ != kInfinity;
  const Real cycleStart = periodic ? period_ * std::floor((time - delay_) / period_) : 0;
  // Rounding may have put the time into the cycle before its own, hence the last candidate.
  for (const Real offset : {rise_, rise_ + onTime_, rise_ + onTime_ + fall_, period_, period_ + rise_}) {
    // For the pulse above without a delay, 12 us lies in the cycle from 10 us: 11 us has passed,
    // and 14 us is the answer. The end of the last cycle caps it, because the value may jump back
    // there.
    const Real corner = delay_ + (cycleStart + offset);
    if (corner > time) return Min(corner, end);
  }
  return kInfinity;
}

SineWave::SineWave(std::span<const Real> numbers)
    : offset_(NumberAt(numbers, 0)),
      amplitude_(NumberAt(numbers, 1)),
      frequency_(NumberAt(numbers, 2)),
      delay_(NumberAt(numbers, 3)),
      damping_(NumberAt(numbers, 4)),
      phase_(NumberAt(numbers, 5) * kPi / 180) {
  // A frequency of 0 makes the duration infinite, so the constant value then never ends.
  if (const Real cycles = NumberAt(numbers, 6); cycles > 0) duration_ = cycles / std::abs(frequency_);
}

Real SineWave::Value(Real time) const {
  // Until the delay the source holds the value of its starting phase: an offset of 1, an amplitude
  // of 2 and 30 degrees give 1 + 2 · 0.5 = 2, not the offset.
  const Real x = Max(time - delay_, 0);
  if (x >= duration_) return offset_;
  const Real envelope = damping_ == 0 ? amplitude_ : amplitude_ * std::exp(-damping_ * x);
  return offset_ + envelope * std::sin(2 * kPi * frequency_ * x + phase_);
}

Real SineWave::StepLimit(Real time) const {
  const Real x = time - delay_;
  const Real decay = damping_ * x;  // In time constants.
  // After 30 time constants the envelope is down to about 1e-13 of the amplitude, and no step is
  // too long for it. From 10 on, a flat tenth of a period is enough.
  if (x < 0 || x >= duration_ || frequency_ == 0 || decay >= 30) return kInfinity;
  return (decay >= 10 ? 0.1 : SineStep(2 * kPi * frequency_ * x + phase_)) / std::abs(frequency_);
}

Real SineWave::LeastStepLimit() const {
  // That of the crests, where the cosine is 0: rounding keeps the order of the sums and of the quotients.
  return frequency_ == 0 ? kInfinity : SineStepAtSlope(0) / std::abs(frequency_);
}

ExpWave::ExpWave(std::span<const Real> numbers, const WaveformContext& context)
    : initial_(numbers[0]),
      swing_(numbers[1] - numbers[0]),
      riseDelay_(NumberAt(numbers, 2, context.printStep)),
      riseTau_(NonzeroOr(NumberAt(numbers, 3), context.printStep)),
      fallDelay_(NumberAt(numbers, 4)),
      fallTau_(NonzeroOr(NumberAt(numbers, 5), context.printStep)),
      spacing_(NumberAt(numbers, 6)) {
  // PulseShape needs the rise to come first. Exchanging the delays and negating the swing
  // describes the same curve from its other edge.
  if (0 < fallDelay_ && fallDelay_ < riseDelay_) {
    std::swap(riseDelay_, fallDelay_);
    if (numbers.size() > 5) std::swap(riseTau_, fallTau_);
    swing_ = -swing_;
  }
  fallDelay_ = NonzeroOr(fallDelay_, riseDelay_ + context.printStep);

  constexpr Real kUnlimited = UINT32_MAX;
  const Real count = std::trunc(NumberAt(numbers, 7, kUnlimited));
  pulsesPerBurst_ = count < 0 ? kUnlimited : Min(count, kUnlimited);
  burstPeriod_ = NumberAt(numbers, 8, 1e308);
  // Repeats only if a burst's last pulse starts before the next burst does, so that the starts
  // ascend with the pulse number. Value and NextCorner rely on that order.
  repeats_ = spacing_ > 0 && pulsesPerBurst_ > 0 && burstPeriod_ > spacing_ * (pulsesPerBurst_ - 1);
}

// With 3 pulses per burst, a spacing of 1 us and a burst period of 10 us, pulse 4 is the second of
// the second burst and starts at 10 + 1 = 11 us.
Real ExpWave::StartOfPulse(Real number) const {
  const Real burst = std::floor(number / pulsesPerBurst_);
  return burst * burstPeriod_ + (number - burst * pulsesPerBurst_) * spacing_;
}

Real ExpWave::LatestPulse(Real time) const {
  if (time <= 0) return 0;
  const Real burst = std::floor(time / burstPeriod_);
  const Real withinBurst = std::floor((time - burst * burstPeriod_) / spacing_);
  // The clamp covers the pause after a burst: in that example 5 us still gives pulse 2, the last
  // of the first burst.
  return burst * pulsesPerBurst_ + Clamp(withinBurst, 0, pulsesPerBurst_ - 1);
}

Real ExpWave::PulseShape(Real age) const {
  if (age <= riseDelay_) return 0;
  const Real risen = 1 - std::exp((riseDelay_ - age) / riseTau_);
  return age <= fallDelay_ ? risen : risen - (1 - std::exp((fallDelay_ - age) / fallTau_));
}

Real ExpWave::Value(Real time) const {
  if (!repeats_) return initial_ + swing_ * PulseShape(time);
  constexpr Real kTimeConstantsToVanish = 45;
  const Real lifetime = Max(riseDelay_, fallDelay_) + kTimeConstantsToVanish * MaxMagnitude(riseTau_, fallTau_);
  Real sum = 0;
  // Pulses may overlap, so their shapes are added, from the latest back. After 45 time constants
  // the rise and the fall cancel to within about 1e-19, and since older pulses have still greater
  // ages, the loop can stop at the first such one.
  for (auto number = static_cast<int64_t>(LatestPulse(time)); number >= 0; --number) {
    const Real age = time - StartOfPulse(static_cast<Real>(number));
    if (age > lifetime) break;
    sum += PulseShape(age);
  }
  return initial_ + swing_ * sum;
}

Real ExpWave::NextCorner(Real time) const {
  const auto nextAfterDelay = [&](Real delay) {
    if (!repeats_) return delay > time ? delay : kInfinity;
    const Real latest = LatestPulse(time - delay);
    // The latest pulse itself serves times before the first edge, and the one after it the usual
    // case; the third makes up for rounding in LatestPulse.
    for (const Real number : {latest, latest + 1, latest + 2}) {
      if (const Real corner = StartOfPulse(number) + delay; corner > time) return corner;
    }
    return kInfinity;
  };
  return Min(nextAfterDelay(riseDelay_), nextAfterDelay(fallDelay_));
}

// The steps lengthen as the edge of the first pulse dies away.
Real ExpWave::StepLimit(Real time) const {
  if (time < riseDelay_) return kInfinity;
  if (time <= fallDelay_) {
    // Up to 5 time constants the step is a tenth of one, up to 30 a fifth, and then 10 whole ones,
    // as the curve is flat by then.
    const Real decay = (time - riseDelay_) / riseTau_;
    return std::abs(riseTau_) * (decay < 5 ? 0.1 : decay < 30 ? 0.2 : 10);
  }
  const Real decay = (time - fallDelay_) / fallTau_;
  return std::abs(fallTau_) * (decay < 10 ? 0.2 : decay < 30 ? 1 : decay < 100 ? 30 : kInfinity);
}

SffmWave::SffmWave(std::span<const Real> numbers)
    : offset_(NumberAt(numbers, 0)),
      amplitude_(NumberAt(numbers, 1)),
      carrier_(NumberAt(numbers, 2)),
      modulationIndex_(NumberAt(numbers, 3)),
      signal_(NumberAt(numbers, 4)) {}

// The frequency at a moment is carrier + index · signal · cos(2π · signal · time): a carrier of 20
// kHz with an index of 5 and a signal of 1 kHz moves between 15 and 25 kHz.
Real SffmWave::Angle(Real time) const {
  return 2 * kPi * carrier_ * time + modulationIndex_ * std::sin(2 * kPi * signal_ * time);
}

// Half of what a plain sine of the carrier's frequency would get, which leaves room for the
// moments when the modulation runs faster. A carrier of 0 sets no limit.
Real SffmWave::StepLimit(Real time) const { return SineStep(Angle(time)) / (2 * std::abs(carrier_)); }

PwlWave::PwlWave(std::span<const Real> numbers, Origin origin, const WaveformContext& context) {
  const std::string name = FormatInstanceName(context.sourceName);
  if (numbers.empty()) FatalError("Missing time points in PWL source %s", name);
  if (numbers.size() % 2 != 0) FatalError("Missing value for final PWL time in source %s", name);
  points_.reserve(numbers.size() / 2);
  for (size_t i = 0; i < numbers.size(); i += 2) {
    // Equal times pass, as they stand for a vertical step, and are merged below. That must come
    // before the thinning, which compares neighbours by value alone.
    if (i > 0 && numbers[i] < numbers[i - 2]) {
      FatalError("PWL time,value pairs out of chronological order in source %s\n    %g is not before %g", name,
                 numbers[i - 2], numbers[i]);
    }
    points_.push_back({numbers[i], numbers[i + 1]});
  }
  MergeEqualTimes();
  ThinFlatRuns(origin, context);
}

// A vertical step becomes one point at the mean of its values.
void PwlWave::MergeEqualTimes() {
  size_t kept = 0;
  for (size_t first = 0, end = 0; first < points_.size(); first = end) {
    Real sum = points_[end++].value;
    while (end < points_.size() && points_[end].time == points_[first].time) sum += points_[end++].value;
    // Points (1, 0) and (1, 4) become (1, 2). From here on times strictly ascend, so the division
    // in Value never meets a segment of no length.
    points_[kept++] = {points_[first].time, sum / static_cast<Real>(end - first)};
  }
  points_.resize(kept);
}

void PwlWave::ThinFlatRuns(Origin origin, const WaveformContext& context) {
  size_t kept = 1;
  bool withinRun = false;
  for (size_t i = 1; i < points_.size(); ++i) {
    const Point point = points_[i];
    // Compared with the last point kept, not the last one read. Values 0 3 3 3 3 0 become 0 3 3 0:
    // both ends of the flat stretch stay, and the curve is unchanged.
    const bool interior =
        i + 1 < points_.size() && points_[kept - 1].value == point.value && points_[i + 1].value == point.value;
    if (!interior) {
      // A run of removed points is logged once, at its first, and not at all for points that do
      // not come from a card.
      points_[kept++] = point;
    } else if (!withinRun && origin == Origin::kCard) {
      context.log.Printf("%s: Removing PWL point (%g,%g)\n", FormatInstanceName(context.sourceName), point.time,
                         point.value);
    }
    withinRun = interior;
  }
  points_.resize(kept);
}

// The time must be at or after the first point and before the last, or the search leaves the
// points. It starts from the segment found last, which is near when time moves in small steps; a
// const call thus still moves the cursor.
const PwlWave::Point* PwlWave::Segment(Real time) const {
  while (points_[cursor_].time > time) --cursor_;
  while (points_[cursor_ + 1].time <= time) ++cursor_;
  return &points_[cursor_];
}

Real PwlWave::Value(Real time) const {
  // Outside its points the function holds the first or last value. These two tests also keep
  // Segment within its range, and settle a function of a single point.
  if (time <= points_.front().time) return points_.front().value;
  if (time >= LastTime()) return points_.back().value;
  const Point* from = Segment(time);
  const Point* to = from + 1;
  return from->value + (to->value - from->value) * (time - from->time) / (to->time - from->time);
}

Real PwlWave::NextCorner(Real time) const {
  if (time < points_.front().time) return points_.front().time;
  return time < LastTime() ? Segment(time)[1].time : kInfinity;
}

// Such a function of 10 ms is taken in steps of at most 0.3 ms, however few points it has.
Real PwlWave::StepLimit(Real time) const { return 0 < time && time < LastTime() ? 0.03 * LastTime() : kInfinity; }

// A single point has no edge and gives infinity.
Real PwlWave::ShortestEdge() const {
  Real shortest = kInfinity;
  for (size_t i = 1; i < points_.size(); ++i) shortest = Min(shortest, points_[i].time - points_[i - 1].time);
  return shortest;
}

}  // namespace orvane::ORVANE_PRECISION
