/*
 * Computes the figures for one trace over the visible part of the x axis and returns them as
 * formatted text. MeasureTrace turns away the plots that can't be integrated, then passes real
 * data to MeasureReal for average, RMS, energy or total noise, and complex data to MeasureComplex
 * for bandwidths. Both cut the intervals between stored points into small slices and add up the
 * values at their middles. Too few usable slices give an error text instead of figures.
 */
#include "viewer/trace_measures.h"

#include <cmath>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "plot/cursors.h"
#include "plot/series.h"

namespace orvane {
namespace {

constexpr std::string_view kTooLittle =
    "There isn't enough data displayed to compute averages.\nPlease zoom back and try again.";
constexpr int kMostDoublings = 12;

// Values are weighted by slice width, so unevenly spaced points don't distort the average. The
// start and end are the outer edges of the first and last slices: a first slice at t = 1 with h =
// 0.2 starts at 0.9.
struct Sums {
  double width = 0;
  double sum = 0;
  double squares = 0;
  int samples = 0;
  double start = 0;
  double end = 0;

  void Add(double t, double h, double v) {
    if (samples == 0) start = t - 0.5 * h;
    end = t + 0.5 * h;
    width += h;
    sum += v * h;
    squares += v * v * h;
    ++samples;
  }
};

// The share of an interval between two samples, smaller when few intervals show.
double SampleFraction(int intervals) {
  // Twenty intervals or more get 10 slices each, while a single one gets 10000, so a close zoom
  // still has enough samples.
  return intervals >= 20 ? 0.1 : intervals >= 5 ? 0.01 : intervals >= 2 ? 0.001 : 0.0001;
}

bool IsInside(double t, double left, double right) {
  // Also works on a reversed axis, where left is the larger value. The limits themselves are
  // outside.
  return left < right ? left < t && t < right : right < t && t < left;
}

std::string Formatted(double value, std::string_view unit, int digits) {
  return FormatNumber(value, unit, kAutoPrefix, -digits);
}

TraceMeasure MeasureReal(const CPlotPane& pane, const PlotTrace& trace) {
  TraceMeasure result;
  // An eye diagram is passed over silently: the caller shows neither a result nor an error.
  if (pane.eye.IsShown()) return {.ignored = true};
  const PlotData& data = pane.Data();
  const std::size_t n = data.PointCount();
  if (n < 2) return {.error = std::string(kTooLittle)};
  const bool unstepped = IsUnsteppedTransient(data);
  const auto x = [&](std::size_t i) { return unstepped ? std::abs(data.Abscissa(i)) : data.Abscissa(i); };
  const double left = pane.xAxis.minimum;
  const double right = pane.xAxis.maximum;
  const auto overlaps = [&](std::size_t i) {
    return left < right ? left <= x(i + 1) && x(i) <= right : x(i + 1) <= left && right <= x(i);
  };
  int intervals = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) intervals += overlaps(i);
  const double fraction = SampleFraction(intervals);
  const RealSeries series(data, trace);
  const bool noise = data.IsNoise();

  Sums sums;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    if (!overlaps(i)) continue;
    // The curve is read between the real points, and then cut to the window.
    double a = x(i);
    double b = x(i + 1);
    if (left < right ? a < left : a > left) a = left;
    if (left < right ? right < b : b < right) b = right;
    double h = fraction * (b - a);
    // If the slices would be tiny next to the times themselves, rounding would spoil them, so the
    // whole interval becomes one slice.
    if (std::abs((b - a) / (std::abs(a) + std::abs(b))) * fraction < 1e-14) h = b - a;
    // A quarter of a slice must still change both ends in double arithmetic, otherwise the middles
    // of slices would fall together. The slice is doubled until it does, within the limit.
    for (int doubling = 0; doubling < kMostDoublings && h != 0 && (a + 0.25 * h == a || b + 0.25 * h == b);
         ++doubling) {
      h *= 2;
    }
    if (h == 0 || !std::isfinite(h)) continue;
    // Subtracting 1e-9 keeps a ratio such as 10.0000000001 at 10 slices instead of 11. The cap is
    // 12 for a fraction of 0.1.
    const long count = std::min<long>(std::lround(std::ceil((b - a) / h - 1e-9)), RoundToInt(1 / fraction) + 2);
    for (long k = 0; k < count; ++k) {
      const double t = a + (k + 0.5) * h;
      if (!IsInside(t, left, right)) continue;
      double v = series.ValueAt(i, t);
      // A skipped sample adds no width either, so the average covers the finite part only.
      if (!std::isfinite(v)) continue;
      // Noise densities add as squares; the root of the sum is taken once at the end.
      if (noise) v *= v;
      sums.Add(t, h, v);
    }
  }
  if (sums.samples < 9) return {.error = std::string(kTooLittle)};
  const std::string& xUnit = pane.xAxis.name;
  // A pane with a single axis uses axis 0, whatever the trace says.
  const std::string& yUnit = pane.axes[pane.axisCount > 1 ? trace.axis : 0].name;
  result.title = Format("Waveform: %s", trace.text);
  result.start = FormatNumber(sums.start, xUnit);
  result.end = FormatNumber(sums.end, xUnit);
  if (noise) {
    result.kind = TraceMeasure::Kind::kNoise;
    result.title = trace.text;
    // Squaring the density, multiplying by 1 Hz and taking the root turns V/Hz½ into V, the unit
    // of the total.
    const std::string unit = data.UnitOf(Format("sqrt(1Hz*(%s)**2)", trace.text));
    if (!EqualsNoCase(unit, "V") && !EqualsNoCase(unit, "A")) {
      return {.error =
                  Format("The .noise data integrator is intended to integrate\nnoise densities(V/Hz½, or A/Hz½) to "
                         "Total RMS noise.\n\n\"%s\" does not have the units of noise density.",
                         trace.text)};
    }
    result.average = Formatted(std::sqrt(sums.sum), unit, 4);
    return result;
  }
  const double average = sums.sum / sums.width;
  result.average = Formatted(average, yUnit, 4);
  // Power over time gives an energy: an average of 2 W over 3 s is 6 J.
  if (xUnit == "s" && yUnit == "W") {
    result.integral = true;
    result.rms = Formatted(average * (sums.end - sums.start), "J", 4);
  } else {
    result.rms = Formatted(std::sqrt(sums.squares / sums.width), yUnit, 4);
  }
  return result;
}

TraceMeasure MeasureComplex(const CPlotPane& pane, const PlotTrace& trace) {
  const PlotData& data = pane.Data();
  const std::size_t n = data.PointCount();
  const double left = pane.xAxis.minimum;
  const double right = pane.xAxis.maximum;
  int intervals = 0;
  for (std::size_t i = 0; i + 1 < n; ++i) intervals += left <= data.Abscissa(i + 1) && data.Abscissa(i) <= right;
  // A hundred times finer than for real data, so even many intervals get 1000 slices each.
  const double fraction = SampleFraction(intervals) * 0.01;
  const ComplexSeries series(data, trace);
  double peak = 0;
  double peakFrequency = 0;
  double sum1 = 0;
  double sum2 = 0;
  Sums sums;
  const auto notePeak = [&](double f, std::complex<double> value) {
    const double m = std::norm(value);
    // The stored points are tested as well as the slices, because a peak can sit exactly on one
    // and the middles of slices would miss it. Peaks are kept as squared magnitudes.
    if (left <= f && f <= right && std::isfinite(m) && m > peak) peak = m, peakFrequency = f;
  };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double f0 = data.Abscissa(i);
    const double f1 = data.Abscissa(i + 1);
    const std::complex<double> h0 = series.Value(i);
    const std::complex<double> h1 = series.Value(i + 1);
    notePeak(f0, h0);
    const double h = fraction * (f1 - f0);
    // Intervals of zero width or running backwards add nothing.
    if (h > 0 && (f1 > left && f0 < right)) {
      const long count = RoundToInt(1 / fraction);
      for (long k = 0; k < count; ++k) {
        const double f = f0 + (k + 0.5) * h;
        if (!(left < f && f < right)) continue;
        // Interpolates the complex value and then takes its squared magnitude, so the phase
        // between the points counts too.
        const double m = std::norm(h0 + (h1 - h0) * ((f - f0) / (f1 - f0)));
        if (!std::isfinite(m)) continue;
        if (sums.samples == 0) sums.start = f - 0.5 * h;
        sums.end = f + 0.5 * h;
        if (m > peak) peak = m, peakFrequency = f;
        sum2 += m * h;
        sum1 += std::sqrt(m) * h;
        ++sums.samples;
      }
    }
    notePeak(f1, h1);
  }
  // A peak of 0 is turned away here because the bandwidths are divided by it.
  if (sums.samples <= 9 || peak <= 0) return {.error = std::string(kTooLittle)};
  const double peakMagnitude = std::sqrt(peak);
  const std::string& xUnit = pane.xAxis.name;
  const std::string& yUnit = pane.axes[0].name;
  TraceMeasure result{.kind = TraceMeasure::Kind::kBandwidth, .title = Format("Waveform: %s", trace.text)};
  result.start = FormatNumber(sums.start, xUnit);
  result.end = FormatNumber(sums.end, xUnit);
  const bool plain = yUnit == "V" || yUnit == "A";
  result.average =
      Format("%s @ %s", plain ? Formatted(peakMagnitude, yUnit, 3) : Formatted(MagnitudeToDb(peakMagnitude), "dB", 3),
             Formatted(peakFrequency, "Hz", 3));
  // The width of a rectangle as high as the peak with the same area. A flat magnitude of 2 over
  // 100 Hz sums to 200 and gives 100 Hz; its squares sum to 400, and divided by 4 they also give
  // 100 Hz.
  result.rms = Formatted(sum1 / peakMagnitude, xUnit, 4);
  result.powerBandwidth = Formatted(sum2 / peak, xUnit, 4);
  return result;
}

}  // namespace

// The trace index must be valid for the pane, as it is used unchecked once the tests have passed.
TraceMeasure MeasureTrace(const CPlotPane& pane, int trace, bool live) {
  const PlotData& data = pane.Data();
  if (data.IsStepped()) return {.error = ".step'ed data sets can't be integrated."};
  if (pane.IsParametric()) return {.error = "Parametric plots can't be integrated."};
  if (pane.IsComplex() && pane.IsNyquist()) return {.error = "The bandwidth can not be computed in Nyquist plots."};
  if (live) return {.error = "Integration isn't possible while the simulation is running."};
  const PlotTrace& chosen = pane.traces[trace];
  return pane.IsComplex() ? MeasureComplex(pane, chosen) : MeasureReal(pane, chosen);
}

}  // namespace orvane
