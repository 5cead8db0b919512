/*
 * Fits sine and cosine waves to transient traces and writes the harmonics and distortion as text.
 * PerformFourier parses the statement, AnalyseCard checks the length of the data and the amount of
 * work, and AnalyseTrace compiles and analyses one trace at a time. Each analysis runs over the
 * same FourierWindow twice, first for the mean and the scale, then for the sums of every harmonic.
 * Most problems end up in the report text; a negative harmonic count returns a failure.
 */
#include "waveform/meas/fourier.h"

#include <algorithm>
#include <numbers>

#include "expr/complex_functions.h"
#include "expr/expression_extent.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "foundation/tokens.h"
#include "waveform/expr/wave_operations.h"
#include "waveform/meas/meas_expr.h"
#include "waveform/meas/scaled_sums.h"

namespace orvane {
namespace {

using Complex = std::complex<double>;

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;
constexpr int kDefaultHarmonics = 9;
constexpr double kRadiansPerSample = 0.05;  // Of one harmonic above the highest.
constexpr double kFewestSamplesPerInterval = 5;
constexpr double kPeriodRounding = 1e-9;  // Of the periods asked for, which a run of exactly that length may miss.
// Beyond these a statement would take all the memory, or hours.
constexpr int kMostHarmonics = 100'000;
constexpr double kMostSamplesTimesHarmonics = 1e11;

struct FourierCard {
  double frequency = 0;
  int harmonics = kDefaultHarmonics;
  int periods = 1;  // Negative: the whole waveform.
  std::vector<std::string> traces;
  bool hasBadTrace = false;
};

// 0, with the cursor unmoved, when no number follows.
int ReadFourInteger(std::string_view& cursor) {
  // A word that is not a number stays in place for the trace list.
  return ScanDecimal(cursor).length == 0 ? 0 : RoundToInt(ParseDecimal(NextGroupedToken(cursor)));
}

// Stops at the first word that does not begin with a lower-case v or i. An unclosed bracket ends
// the list, but the traces read before it are kept.
void ReadFourTraces(std::string_view cursor, FourierCard& card) {
  for (cursor = TrimLeft(cursor); cursor.starts_with('v') || cursor.starts_with('i'); cursor = TrimLeft(cursor)) {
    const size_t open = cursor.find('(');
    const size_t length = open == kNotFound ? kNotFound : FindMatchingBracket(cursor.substr(open));
    card.hasBadTrace = length == kNotFound;
    if (card.hasBadTrace) return;
    std::string trace(cursor.substr(0, open + length + 1));
    cursor.remove_prefix(trace.size());
    // Spaces and square brackets go and the first letter is raised, so "v( [out] )" becomes
    // "V(out)".
    std::erase_if(trace, [](char c) { return IsSpace(c) || c == '[' || c == ']'; });
    trace[0] = ToUpper(trace[0]);
    card.traces.push_back(std::move(trace));
  }
}

// The first token is the statement's keyword. The numbers must come in the order frequency,
// harmonics, periods. A written 0 counts as absent, so it leaves 9 harmonics or 1 period in force.
FourierCard ParseFourierCard(std::string_view cursor) {
  NextToken(cursor);
  FourierCard card = {.frequency = ParseScaledValue(NextGroupedToken(cursor))};
  if (const int harmonics = ReadFourInteger(cursor); harmonics != 0) card.harmonics = harmonics;
  if (const int periods = ReadFourInteger(cursor); periods != 0) card.periods = periods;
  ReadFourTraces(cursor, card);
  return card;
}

// The stretch of the data that is analysed, and how densely.
struct FourierWindow {
  // Members are initialised in the order of their declaration, and start needs end, which needs
  // points, so that order must stay. With 2 periods of 1 kHz and data up to 10 ms, start is 8 ms;
  // it never lies before the first point of the step. The data and the hooks are held by reference
  // and must outlive the window.
  FourierWindow(CRawData& dataSet, PointRange step, const FourierCard& card, const FourierHooks& callbacks)
      : data(dataSet),
        hooks(callbacks),
        points(step),
        end(data.AbscissaAt(points.last)),
        start(std::max(card.periods < 0 ? 0 : end - card.periods / card.frequency, data.AbscissaAt(points.first))),
        sampleStep(kRadiansPerSample / ((card.harmonics + 1.0) * kTwoPi * card.frequency)) {}

  // Calls visit(t, dt, value) at the midpoints of the samples that have a finite value.
  template <class Visitor>
  void ForEachSample(const MeasExpr& trace, Visitor visit) const {
    SampleBatch batch;
    std::vector<double> widths, values;
    // Evaluates the collected samples together; widths runs parallel to the batch, so both must be
    // cleared together. A skipped value adds nothing to the visitor's span either, so a gap is
    // left out and not counted as zero.
    const auto flush = [&] {
      trace.Sample(batch, values);
      for (size_t k = 0; k < values.size(); ++k) {
        if (IsBoundedWaveValue(values[k])) visit(batch.x[k], widths[k], values[k]);
      }
      batch.Clear();
      widths.clear();
      if (hooks.poll) hooks.poll();
    };
    // The first interval is cut at start, so the window need not begin on a stored point.
    for (size_t point = data.FindPoint(points, start); point < points.last; ++point) {
      const double from = std::max(data.AbscissaAt(point), start);
      const double length = data.AbscissaAt(point + 1) - from;
      // Skips repeated or backward abscissae, and the negated test also skips a length that is not
      // a number.
      if (!(length > 0 && length <= end - start)) continue;
      // Rounding up past the quotient keeps each sample narrower than sampleStep. With a step of
      // 0.8 µs, an interval of 10 µs gives 12.5 + 1, so 13 samples of about 0.77 µs.
      const double count = std::max(std::floor(length / sampleStep + 1), kFewestSamplesPerInterval);
      for (double k = 0; k < count; ++k) {
        batch.Add(point, from + (k + 0.5) * length / count);
        widths.push_back(length / count);
        if (batch.size() >= SampleBatch::kFull) flush();
      }
    }
    // Delivers the last batch, which is rarely full.
    flush();
  }

  const CRawData& data;
  const FourierHooks& hooks;
  PointRange points;
  double end;
  double start;
  // For 9 harmonics of 1 kHz this is 0.05 / (10 * 2π * 1000), about 0.8 µs, or some 1257 samples
  // per period.
  double sampleStep;
};

struct Spectrum {
  double dc = 0;
  std::vector<Complex> harmonics;   // From the fundamental on: A sin(kωt + φ) is A e^(jφ).
  double distortionFromEnergy = 0;  // It also counts what lies above the last harmonic.
};

// The first pass, needed because the second one subtracts the mean and scales by the largest
// level. Each value is weighted by its width, since samples are not evenly spaced.
ScaledSums SumSamples(const MeasExpr& trace, const FourierWindow& window) {
  ScaledSums sums;
  window.ForEachSample(trace, [&](double, double dt, double value) { sums.Add(value, dt); });
  return sums;
}

// By a power of two, which scales without rounding.
Complex Scaled(Complex value, int exponent) {
  return {std::ldexp(value.real(), exponent), std::ldexp(value.imag(), exponent)};
}

// Each harmonic is a projection: the sum of ripple times sine, divided by the sum of squared
// sines, gives the sine amplitude, and likewise for the cosine. The squared cosines need no sum of
// their own, being the span minus the squared sines. There must be at least one harmonic, as the
// first entry serves as the fundamental.
Spectrum Analyse(const MeasExpr& trace, const FourierWindow& window, const FourierCard& card) {
  struct Sums {
    double sine = 0;
    double cosine = 0;
    double sineSquared = 0;
  };
  const ScaledSums levels = SumSamples(trace, window);
  Spectrum spectrum = {.dc = levels.Mean()};
  // The sums are kept in units of the largest level, so that the energy of large levels stays finite.
  const double inverseScale = std::ldexp(1.0, -levels.Exponent());
  std::vector<Sums> sums(card.harmonics);
  double span = 0;
  double energy = 0;
  window.ForEachSample(trace, [&](double t, double dt, double value) {
    const double ripple = (value - spectrum.dc) * inverseScale;
    span += dt;
    energy += ripple * ripple * dt;
    // A unit phasor at the angle of the fundamental. Multiplying by it once per harmonic makes its
    // imaginary part sin(kωt) and its real part cos(kωt) with no further trigonometric calls.
    const Complex turn = std::polar(1.0, kTwoPi * card.frequency * t);
    Complex phasor = turn;
    for (Sums& sum : sums) {
      sum.sine += ripple * phasor.imag() * dt;
      sum.cosine += ripple * phasor.real() * dt;
      sum.sineSquared += phasor.imag() * phasor.imag() * dt;
      phasor = ComplexMultiply(phasor, turn);
    }
  });
  for (const Sums& sum : sums) {
    const Complex harmonic = {sum.sine / sum.sineSquared, sum.cosine / (span - sum.sineSquared)};
    spectrum.harmonics.push_back(Scaled(harmonic, levels.Exponent()));
  }
  // The ratio of all ripple energy to that of the fundamental. A sine of amplitude 1 with an
  // overtone of 0.1 has energy 0.505 per unit of span and a squared sum of 0.25, so the ratio is
  // 0.5 * 0.505 / 0.25 = 1.01 and the distortion 0.1. Rounding can bring the ratio just below 1,
  // hence the floor at 0 before the root.
  const double energyRatio = 0.5 * energy * span / std::norm(Complex(sums[0].sine, sums[0].cosine));
  spectrum.distortionFromEnergy = std::sqrt(std::max(energyRatio - 1, 0.0));
  return spectrum;
}

// Divides by the fundamental, which AnalyseTrace has found to be finite and above 0. Phase
// differences are printed without wrapping: -170° against 170° shows as -340°.
std::string FormatHarmonics(const Spectrum& spectrum, const FourierCard& card, const std::string& trace) {
  std::string text = card.periods < 0 ? "N-Period=all\n" : Format("N-Period=%d\n", card.periods);
  AppendFormat(text, "Fourier components of %s\nDC component:%g\n\n", trace, spectrum.dc);
  text += "Harmonic\tFrequency\t Fourier \tNormalized\t Phase  \tNormalized\n";
  text += " Number \t  [Hz]   \tComponent\t Component\t[degree]\tPhase [deg]\n";
  const Complex fundamental = spectrum.harmonics[0];
  for (int number = 1; const Complex harmonic : spectrum.harmonics) {
    const double phase = std::arg(harmonic) * kDegreesPerRadian;
    AppendFormat(text, "%5d   \t%10.3e\t%10.3e\t%10.3e\t%8.2f°\t%8.2f°\n", number, number * card.frequency,
                 std::abs(harmonic), std::abs(harmonic) / std::abs(fundamental), phase,
                 phase - std::arg(fundamental) * kDegreesPerRadian);
    ++number;
  }
  return text;
}

// `sourcePhase` is that of the sine source whose current the trace is, at the stored time 0.
std::string FormatDistortion(const Spectrum& spectrum, std::optional<double> sourcePhase) {
  const Complex fundamental = spectrum.harmonics[0];
  // Against a fundamental brought near 1, so that the powers of large components stay finite.
  int exponent = 0;
  // Only the exponent is wanted: 6 is 0.75 * 2^3, so everything is scaled by 2^-3. The scale
  // cancels in the ratio below.
  std::frexp(std::abs(fundamental), &exponent);
  double overtonePower = 0;
  for (const Complex overtone : std::span(spectrum.harmonics).subspan(1)) {
    overtonePower += std::norm(Scaled(overtone, -exponent));
  }
  const double thd = std::sqrt(overtonePower / std::norm(Scaled(fundamental, -exponent)));
  // Without a source phase both distortions are printed, first from the listed harmonics, then in
  // brackets from the energy. With one, the power factor replaces the second: the cosine of the
  // phase difference over sqrt(1 + thd²), so a distortion of 0.1 alone lowers it to about 0.995.
  if (!sourcePhase) {
    return Format("Total Harmonic Distortion: %f%%(%f%%)\n\n", 100 * thd, 100 * spectrum.distortionFromEnergy);
  }
  // A source's current counts into its positive terminal.
  const double powerFactor = -std::cos(*sourcePhase - std::arg(fundamental)) / std::sqrt(thd * thd + 1);
  return Format("Total Harmonic Distortion: %f%%   PF=%g\n\n", 100 * thd, powerFactor);
}

std::string AnalyseTrace(const std::string& trace, CRawData& data, const FourierWindow& window,
                         const FourierCard& card) {
  const FourierHooks& hooks = window.hooks;
  if (hooks.onTrace) hooks.onTrace(trace);
  // Old marks go before the compile, so that the columns only earlier traces needed can be
  // released after it.
  data.ClearNeeded();
  const auto expression = MeasExpr::Compile(trace, data, {});
  data.ReleaseUnneededColumns();
  // A trace that does not compile costs one line in the report, and the remaining traces still
  // run.
  if (!expression) return Format(".fourier quantity \"%s\" not pressent in data.\n", trace);
  const Spectrum spectrum = Analyse(*expression, window, card);
  // Against a fundamental of 0 the normalized components and the distortion would be no numbers.
  if (!(std::abs(spectrum.harmonics[0]) > 0) || !std::isfinite(std::abs(spectrum.harmonics[0]))) {
    return Format(
        "Fourier components of %s\nDC component:%g\n\nNote: %s has no component at %g Hz to measure its "
        "harmonics against.\n      No harmonics or distortion given.\n",
        trace, spectrum.dc, trace, card.frequency);
  }
  std::optional<double> sourcePhase = hooks.sourcePhase ? hooks.sourcePhase(trace) : std::nullopt;
  // Moves the phase from the source's time to the stored time 0: at 1 kHz an offset of 0.25 ms
  // adds π/2.
  if (sourcePhase) *sourcePhase += kTwoPi * card.frequency * data.Header().offset;
  return FormatHarmonics(spectrum, card, trace) + FormatDistortion(spectrum, sourcePhase);
}

std::string BadFrequency(std::string_view line) {
  return Format("Bad frequency found in .fourier command: \"%s\"\n", line);
}

std::string AnalyseCard(std::string_view line, const FourierCard& card, CRawData& data, std::optional<std::size_t> step,
                        const FourierHooks& hooks) {
  if (!data.IsTransient() || data.IsComplex()) {
    return "Note: .fourier statements are only valid with a .tran command.\n      No Fourier analysis performed.\n";
  }
  // Without a step number, the step that holds the last point is used.
  const FourierWindow window(data, step ? data.StepRange(*step) : data.StepAround(data.PointCount() - 1), card, hooks);
  // A window shorter than the periods asked for would fit the harmonics to a fragment of a period.
  const int periods = std::max(card.periods, 1);
  // Measured from the first point of the step, because start has already been cut to the data and
  // would hide a shortage. Asking for the whole waveform still requires one full period.
  const double held = window.end - data.AbscissaAt(window.points.first);
  if (!(held >= periods / card.frequency * (1 - kPeriodRounding))) {
    return Format(
        "Note: .fourier needs %g s of data for %d period%s of %g Hz, but the waveform holds %g s.\n"
        "      No Fourier analysis performed.\n",
        periods / card.frequency, periods, periods == 1 ? "" : "s", card.frequency, held);
  }
  // The sample count itself grows with the harmonics, so the work grows with their square: over
  // one period about 28,000 harmonics reach the limit. The negated test also refuses an estimate
  // that is not a number.
  const double samples = (window.end - window.start) / window.sampleStep;
  if (card.harmonics > kMostHarmonics || !(samples * card.harmonics <= kMostSamplesTimesHarmonics)) {
    return BadFrequency(line);
  }
  std::string text;
  for (const std::string& trace : card.traces) text += AnalyseTrace(trace, data, window, card);
  return text;
}

}  // namespace

// Uses the same parser as the analysis, so the names match those given to the hooks.
std::vector<std::string> FourierTraces(std::string_view line) { return ParseFourierCard(line).traces; }

Status PerformFourier(std::string_view line, CRawData* data, std::optional<std::size_t> step, const FourierHooks& hooks,
                      FourierReport& report) {
  const FourierCard card = ParseFourierCard(line);
  // The negation also refuses a frequency that is not a number; the window divides by it later.
  if (!(card.frequency > 0)) {
    report.text += BadFrequency(line) + "\n";
    return Status::Ok();
  }
  // A negative count cannot size the list of sums. Zero does not get this far, as the parser
  // replaces it with the default.
  if (card.harmonics < 0) {
    return Status::Failure(Format(
        "Bad number given for the number of harmonics, %d, is not a positive definite number.\n", card.harmonics));
  }
  // The complete traces before the bad one are still analysed.
  if (card.hasBadTrace) report.text += "Bad data expression in .four statement.\n";
  const bool readable = data && data->LoadRawTraces();
  report.text += readable ? AnalyseCard(line, card, *data, step, hooks)
                          : "Error: Trouble opening raw file for .four statement processing\n";
  report.text += "\n";
  // Combined with the old value, so that a notice from an earlier statement in the same report
  // survives. Notes such as too little data do not set it.
  report.hasNotice |= card.hasBadTrace || !readable;
  return Status::Ok();
}

}  // namespace orvane
