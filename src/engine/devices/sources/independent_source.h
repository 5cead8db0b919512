// What the independent voltage and current sources share: a DC value, an AC value and a time function.
#pragma once

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/device.h"
#include "engine/devices/sources/waveforms.h"

namespace orvane::ORVANE_PRECISION {

enum class WaveformKind { kNone, kPulse, kSine, kExp, kSffm, kPwl };

struct IndependentSource : DeviceInstance {
  bool HasTimeFunction() const { return kind != WaveformKind::kNone || !waveFile.empty(); }
  bool HasAcValue() const { return acMagnitude || acPhase; }
  Complex AcValue() const;

  // Whether the time function gives the value now. A DC value takes its place in .op, .dc and their like, but not in
  // the operating point of a transient.
  bool FollowsWaveform(const SimCircuit& circuit) const {
    return waveform && !(dc && circuit.InMode(kModeDcOp | kModeDcSweep));
  }

  // The share of a DC value that ".tran ... startup" lets through by now.
  Real StartupFactor(const SimCircuit& circuit) const;

  // The time function at `time`. Every iteration of a time point asks for the same value, so the last one is kept.
  Real WaveformValue(Real time) {
    if (time != waveformTime_) {
      waveformValue_ = EvaluateSourceWaveform(*waveform, time);
      waveformTime_ = time;
    }
    return waveformValue_;
  }

  std::optional<Real> dc;
  std::unique_ptr<SourceWaveform> waveform;  // Made by the set-up.
  Real nextCorner = 0;                       // The breakpoint that was asked for last.

  std::optional<Real> acMagnitude;
  std::optional<Real> acPhase;  // Degrees.
  WaveformKind kind = WaveformKind::kNone;
  std::vector<Real> numbers;  // Of the time function, as on the card.
  std::string waveFile;
  int channel = 0;

 private:
  Real waveformTime_ = std::numeric_limits<Real>::quiet_NaN();
  Real waveformValue_ = 0;
};

// The kinds differ in whether they take a SINE, SFFM or PWL of fewer than two numbers.
enum class ShortFunctions { kAccepted, kRefused };
ParamTable<IndependentSource> IndependentSourceParams(ShortFunctions shortFunctions);

// The time of the transient; 0 in every operating point.
inline Real SourceTime(const SimCircuit& circuit) { return circuit.InMode(kModeTransient) ? circuit.time : 0; }

void SetUpWaveform(IndependentSource& source, SimCircuit& circuit);
void LimitTransientByWaveform(const IndependentSource& source, TransientLimits& limits);

// For an accepted point: have the transient land on the next corner, and on the end of the start-up ramp. Most points
// lie short of the corner that was asked for last, and only tell that.
void AskForNextCorner(IndependentSource& source, SimCircuit& circuit);
inline void SourceWaveformBreakpoints(IndependentSource& source, SimCircuit& circuit) {
  if (!source.waveform || (circuit.time + circuit.minBreak < source.nextCorner && circuit.time > 0)) return;
  AskForNextCorner(source, circuit);
}
void SetStartupBreakpoint(SimCircuit& circuit);

// For a truncation pass. `time` is that of the source's function.
void SourceWaveformStepLimit(const IndependentSource& source, Real time, const SimCircuit& circuit,
                             WorkerThreadRecord& worker);
// Whether the last may ever ask for a step shorter than `longest`.
bool WaveformLimitsStepsBelow(const IndependentSource& source, Real longest);

}  // namespace orvane::ORVANE_PRECISION
