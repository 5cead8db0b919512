// The time functions of the independent sources. Each is made from the numbers on its card, and tells its value, its
// next corner and the longest time step that still traces it. Times count from the start of the function.
#pragma once

#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/common/run_log.h"
#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// What the times that a card leaves out are taken from, and where corrections are reported.
struct WaveformContext {
  std::string_view sourceName;
  Real printStep;  // Positive.
  Real stopTime;
  RunLog& log;
};

// In all of them, NextCorner gives the first corner later than its argument, and kInfinity stands for "none".

class PulseWave {
 public:
  // V1 V2 Tdelay Trise Tfall Ton Period Ncycles; the first two are required.
  PulseWave(std::span<const Real> numbers, const WaveformContext& context);

  Real Value(Real time) const;
  Real NextCorner(Real time) const;
  Real StepLimit(Real) const { return kInfinity; }
  Real ShortestEdge() const { return Min(rise_, fall_); }

 private:
  Real initial_;
  Real pulsed_;
  Real delay_;
  Real rise_;
  Real fall_;
  Real onTime_;
  Real period_;
  Real duration_ = kInfinity;  // Of all the cycles.
};

class SineWave {
 public:
  // Voffset Vamp Freq Td Theta Phi Ncycles
  explicit SineWave(std::span<const Real> numbers);

  Real Value(Real time) const;
  Real NextCorner(Real time) const { return time < delay_ ? delay_ : kInfinity; }
  Real StepLimit(Real time) const;
  // No time asks for a shorter step than this.
  Real LeastStepLimit() const;
  Real ShortestEdge() const { return kInfinity; }
  Real Phase() const { return phase_; }  // Radians.

 private:
  Real offset_;
  Real amplitude_;
  Real frequency_;
  Real delay_;
  Real damping_;  // 1/s
  Real phase_;
  Real duration_ = kInfinity;
};

// An exponential rise and fall, which may be repeated in bursts; the tails of the pulses add up.
class ExpWave {
 public:
  // V1 V2 Td1 Tau1 Td2 Tau2 Trep Nrep Tburst; the first two are required.
  ExpWave(std::span<const Real> numbers, const WaveformContext& context);

  Real Value(Real time) const;
  Real NextCorner(Real time) const;
  Real StepLimit(Real time) const;
  Real ShortestEdge() const { return Min(std::abs(riseTau_), std::abs(fallTau_)); }

 private:
  // The pulses are numbered from 0, through all the bursts.
  Real StartOfPulse(Real number) const;
  Real LatestPulse(Real time) const;
  Real PulseShape(Real age) const;

  Real initial_;
  Real swing_;
  Real riseDelay_;
  Real riseTau_;
  Real fallDelay_;
  Real fallTau_;
  bool repeats_ = false;
  Real spacing_ = 0;
  Real pulsesPerBurst_ = 1;
  Real burstPeriod_ = 0;
};

// A sine whose frequency is modulated by another.
class SffmWave {
 public:
  // Voff Vamp Fcar MDI Fsig
  explicit SffmWave(std::span<const Real> numbers);

  Real Value(Real time) const { return offset_ + amplitude_ * std::sin(Angle(time)); }
  Real NextCorner(Real) const { return kInfinity; }
  Real StepLimit(Real time) const;
  Real ShortestEdge() const { return kInfinity; }

 private:
  Real Angle(Real time) const;

  Real offset_;
  Real amplitude_;
  Real carrier_;
  Real modulationIndex_;
  Real signal_;
};

class PwlWave {
 public:
  enum class Origin { kCard, kSoundFile };

  // t0 v0 t1 v1 ...; anything else is fatal.
  PwlWave(std::span<const Real> numbers, Origin origin, const WaveformContext& context);

  Real Value(Real time) const;
  Real NextCorner(Real time) const;
  Real StepLimit(Real time) const;
  Real ShortestEdge() const;
  Real SecondTime() const { return points_[points_.size() > 1 ? 1 : 0].time; }
  Real LastTime() const { return points_.back().time; }

 private:
  struct Point {
    Real time;
    Real value;
  };

  void MergeEqualTimes();
  void ThinFlatRuns(Origin origin, const WaveformContext& context);
  // The last point that is not later than `time`, which must lie within the points.
  const Point* Segment(Real time) const;

  std::vector<Point> points_;
  mutable size_t cursor_ = 0;  // The segment found last: a run moves on from there, so a search is short.
};

using SourceWaveform = std::variant<PulseWave, SineWave, ExpWave, SffmWave, PwlWave>;

inline Real EvaluateSourceWaveform(const SourceWaveform& waveform, Real time) {
  return std::visit([&](const auto& wave) { return wave.Value(time); }, waveform);
}

}  // namespace orvane::ORVANE_PRECISION
