/*
 * Stores what a source's card says about its AC value and time function, builds the waveform from
 * it, and answers the transient's questions about edges, corners and step lengths. The parameter
 * setters only record a kind and its numbers; SetUpWaveform must run after all of them, as a wave
 * file, its channel and the numbers are read together. Later calls dispatch on the waveform's type
 * by std::visit. Most accept a source without a waveform, but AskForNextCorner needs one.
 */
#include "engine/devices/sources/independent_source.h"

#include <type_traits>
#include <utility>

#include "engine/devices/sources/wave_file_source.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kStartupTime = 20e-6;  // s

bool SetAc(IndependentSource& source, ParamValue& value, RunLog&) {
  if (value.reals.size() > 2) return false;
  // A bare `ac` means a magnitude of 1, unless one was given before, which it leaves alone.
  source.acMagnitude = value.reals.empty() ? source.acMagnitude.value_or(1) : value.reals[0];
  if (value.reals.size() == 2) source.acPhase = value.reals[1];
  return true;
}

template <WaveformKind kKind, size_t kLeastNumbers>
bool SetFunction(IndependentSource& source, ParamValue& value, RunLog&) {
  if (std::cmp_less(value.reals.size(), kLeastNumbers)) return false;
  // A later function replaces an earlier one, kind and numbers together, so a source never mixes
  // two.
  source.kind = kKind;
  source.numbers.assign(value.reals.begin(), value.reals.end());
  return true;
}

// The least count applies to sine, sffm and pwl only; pulse and exp need two numbers in either
// table.
template <size_t kLeastNumbers>
ParamTable<IndependentSource> SourceParams() {
  return {
      {"dc", &IndependentSource::dc},
      {"acmag", &IndependentSource::acMagnitude},
      {"acphase", &IndependentSource::acPhase},
      {"ac", ParamType::kRealVector, SetAc},
      {"pulse", ParamType::kRealVector, SetFunction<WaveformKind::kPulse, 2>},
      {"exp", ParamType::kRealVector, SetFunction<WaveformKind::kExp, 2>},
      {"sine", ParamType::kRealVector, SetFunction<WaveformKind::kSine, kLeastNumbers>},
      {"sin", ParamType::kRealVector, SetFunction<WaveformKind::kSine, kLeastNumbers>},
      {"sffm", ParamType::kRealVector, SetFunction<WaveformKind::kSffm, kLeastNumbers>},
      {"pwl", ParamType::kPwl, SetFunction<WaveformKind::kPwl, kLeastNumbers>},
      {"wavefile", &IndependentSource::waveFile},
      {"channel", &IndependentSource::channel},
      {"chan", &IndependentSource::channel},
  };
}

SourceWaveform MakeWaveform(const IndependentSource& source, SimCircuit& circuit) {
  // Without a transient only the value at time 0 matters, and any print step gives the same.
  const Real printStep = circuit.printStep > 0 ? circuit.printStep : 1;
  const WaveformContext context{source.name, printStep, circuit.stopTime, circuit.log};
  // A wave file takes precedence over any function on the card.
  if (!source.waveFile.empty()) {
    const WaveFileRequest request{source.name, source.waveFile, circuit.run.netlistFolder, source.channel,
                                  &circuit.run.inputs};
    return PwlWave(ReadWaveFileSource(request, circuit.log), PwlWave::Origin::kSoundFile, context);
  }
  switch (source.kind) {
    case WaveformKind::kPulse: return PulseWave(source.numbers, context);
    case WaveformKind::kSine: return SineWave(source.numbers);
    case WaveformKind::kExp: return ExpWave(source.numbers, context);
    case WaveformKind::kSffm: return SffmWave(source.numbers);
    default: return PwlWave(source.numbers, PwlWave::Origin::kCard, context);
  }
}

}  // namespace

Complex IndependentSource::AcValue() const {
  if (!HasAcValue()) return 0;
  // The phase is in degrees: a magnitude of 2 at 90 gives 2j. A missing magnitude counts as 1 and
  // a missing phase as 0.
  return acMagnitude.value_or(1) * std::polar<Real>(1, acPhase.value_or(0) * kPi / 180);
}

Real IndependentSource::StartupFactor(const SimCircuit& circuit) const {
  // Sources inside a subcircuit start at full size; the others ramp linearly, so 5 µs into the
  // startup the factor is 0.25.
  if (!circuit.InMode(kModeStartup) || SourceTime(circuit) >= kStartupTime || InSubcircuit()) return 1;
  return SourceTime(circuit) / kStartupTime;
}

ParamTable<IndependentSource> IndependentSourceParams(ShortFunctions shortFunctions) {
  return shortFunctions == ShortFunctions::kAccepted ? SourceParams<0>() : SourceParams<2>();
}

void SetUpWaveform(IndependentSource& source, SimCircuit& circuit) {
  if (source.HasTimeFunction()) source.waveform = std::make_unique<SourceWaveform>(MakeWaveform(source, circuit));
}

void LimitTransientByWaveform(const IndependentSource& source, TransientLimits& limits) {
  if (!source.waveform) return;
  const Real edge = std::visit([](const auto& wave) { return wave.ShortestEdge(); }, *source.waveform);
  limits.shortestEdge = Min(limits.shortestEdge, edge);
}

void AskForNextCorner(IndependentSource& source, SimCircuit& circuit) {
  // Looking from minBreak past the present time keeps a corner just reached from coming up again
  // as the next one.
  const Real reached = circuit.time + circuit.minBreak;
  source.nextCorner = std::visit([&](const auto& wave) { return wave.NextCorner(reached); }, *source.waveform);
  // Infinity means that no corner is left, and then no breakpoint is set.
  if (source.nextCorner != kInfinity) circuit.SetBreakpoint(source.nextCorner);
}

void SetStartupBreakpoint(SimCircuit& circuit) {
  // The ramp of StartupFactor ends in a corner here, which a time step should meet and not pass
  // over.
  if (circuit.InMode(kModeStartup)) circuit.SetBreakpoint(kStartupTime);
}

void SourceWaveformStepLimit(const IndependentSource& source, Real time, const SimCircuit& circuit,
                             WorkerThreadRecord& worker) {
  if (!source.waveform) return;
  // Most steps are far shorter than any that a sine asks for, which then need not work out its cosine.
  const auto* sine = std::get_if<SineWave>(source.waveform.get());
  // If even its tightest demand does not undercut the limit already found, the sine cannot change
  // the result.
  if (sine && sine->LeastStepLimit() >= worker.findings.stepLimit) return;
  const Real limit = std::visit([&](const auto& wave) { return wave.StepLimit(time); }, *source.waveform);
  // A demand within ten times the smallest step is dropped, so a waveform cannot drive the
  // transient down to its minimum step.
  if (limit > 10 * circuit.minStep) worker.LimitStep(limit);
}

// A pulse asks for none; a sine for none shorter than at its crests.
bool WaveformLimitsStepsBelow(const IndependentSource& source, Real longest) {
  if (!source.waveform) return false;
  return std::visit(
      [&]<class Wave>(const Wave& wave) {
        if constexpr (std::is_same_v<Wave, PulseWave>) {
          return false;
        } else if constexpr (std::is_same_v<Wave, SineWave>) {
          return wave.LeastStepLimit() < longest;
        } else {
          // The other waveforms are not examined: they count as limiting whatever `longest` is,
          // which may be more cautious than needed.
          return true;
        }
      },
      *source.waveform);
}

}  // namespace orvane::ORVANE_PRECISION
