/*
 * Makes spectra from time-domain data and writes them as a new waveform file, one record per
 * frequency. For each step and variable, the column is loaded, resampled at equal times,
 * optionally smoothed and windowed, and transformed; the lower half of the bins is kept until all
 * variables of the step are ready. The request should have passed its check first, because the
 * later stages divide by the time span and the number of points without testing them. The naming
 * and header functions do not depend on the transform.
 */
#include "viewer/fft/waveform_fft.h"

#include <cmath>

#include "foundation/clock.h"
#include "foundation/encoding.h"
#include "foundation/fft.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/status.h"
#include "platform/workspace.h"
#include "plot/plot_data.h"
#include "settings/settings.h"
#include "waveform/rawdata/interpolation.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// In a binary file each value takes two doubles, the real part first. The frequency goes through
// here too, with an imaginary part of 0.
void AppendValue(std::string& out, std::complex<double> value, bool ascii) {
  if (ascii) return AppendFormat(out, "\t%.15e,%.15e\n", value.real(), value.imag());
  const double parts[2] = {value.real(), value.imag()};
  out.append(reinterpret_cast<const char*>(parts), sizeof parts);
}

// The first point of each step; one step when the data are not stepped.
std::vector<std::size_t> StepStarts(CRawData& data) {
  std::vector<std::size_t> starts = {0};
  if (!data.Flags().stepped) return starts;
  const std::size_t count = data.CountSteps();
  for (std::size_t step = 1; step < count; ++step) starts.push_back(data.StepRange(step).first);
  return starts;
}

}  // namespace

std::optional<std::string> FftRequestProblem(const FftRequest& request) {
  if (request.points < kLeastFftPoints || request.points > kMostFftPoints) {
    return Format("The number of samples must lie between %d and %d.", kLeastFftPoints, kMostFftPoints);
  }
  // Written as a negation so that a NaN at either end is refused as well. The difference is tested
  // because two finite ends can still be too far apart for a double.
  if (!(request.end > request.start) || !std::isfinite(request.end - request.start)) {
    return "The end of the time range must lie after its start.";
  }
  return WindowParameterProblem(request.window, request.parameters);
}

// The column and the abscissa are fetched here, so the variable must be loaded before the
// resampler is made.
Resampler::Resampler(const CRawData& data, std::size_t variable, bool quadratic, std::size_t first)
    : data_(data),
      values_(data.Column(variable)),
      x_(data.Abscissa()),
      quadratic_(quadratic),
      stepped_(data.Flags().stepped),
      cursor_(first) {}

double Resampler::At(double t) {
  const std::size_t n = x_.size();
  if (n < 2) return n == 1 ? values_[0] : 0;
  std::size_t& i = cursor_;
  // Moves to the segment that ends at or after t: with times 0, 1, 2 and 4, t = 1.5 stops at i =
  // 1. Magnitudes are compared, so the sign of a stored time has no effect here. In stepped data
  // the walk also ends where the time falls back, which keeps it out of the next step.
  while (i + 2 < n) {
    if (std::abs(x_[i + 1]) >= t) break;
    if (stepped_ && std::abs(x_[i]) > std::abs(x_[i + 1])) break;
    ++i;
  }
  if (stepped_) {
    while (i + 2 < n && x_[i] == x_[i + 1]) ++i;
  }
  // A step that begins at the very last point would otherwise leave no second point for the
  // segment.
  i = std::min(i, n - 2);
  if (quadratic_) return Quadratic(i, t);
  return CompressedSegment(x_, values_, i).ValueAt(t);
}

double Resampler::Quadratic(std::size_t a, double t) const {
  const std::size_t last = x_.size() - 1;
  const auto& x = x_;
  const auto y = [&](std::size_t i) { return values_[i]; };
  if (a == 0) a = 1;
  // The parabola divides by the differences of its three times, so they must rise strictly. A
  // repeated time or the border between two steps is handled by the segment instead.
  if (a + 1 > last || !(x[a - 1] < x[a] && x[a] < x[a + 1])) return CompressedSegment(x_, values_, a).ValueAt(t);
  while (t < (x[a - 1] + x[a]) / 2 && (a == 2 || (a > 2 && x[a - 2] < x[a - 1]))) --a;
  // Together with the loop above, this brings the centre to the point nearest t, as far as there
  // are neighbours on both sides. With times 0, 1, 2, 3 and t = 1.8, the centre moves from 1 to 2,
  // since 1.8 lies past 1.5.
  while (t > (x[a] + x[a + 1]) / 2 &&
         (a + 1 == last - 1 || (a + 2 <= last && a + 1 < last - 1 && x[a + 1] < x[a + 2]))) {
    ++a;
  }
  // Newton's form: s is the slope of the first pair and u the second divided difference. For the
  // points (0, 0), (1, 1) and (3, 9), s = 1, g = 1 and u = 1, so t = 2 gives 2 * (1 - 1) + 4 * 1 =
  // 4.
  const double h = t - x[a - 1];
  const double g = x[a] - x[a - 1];
  const double s = (y(a) - y(a - 1)) / g;
  const double u = ((y(a + 1) - y(a - 1)) / (x[a + 1] - x[a - 1]) - s) / (x[a + 1] - x[a]);
  return y(a - 1) + h * (s - g * u) + h * h * u;
}

std::vector<std::complex<double>> Spectrum(const CRawData& data, std::size_t variable, const FftRequest& request,
                                           std::size_t firstPoint) {
  const std::size_t n = static_cast<std::size_t>(request.points);
  std::vector<std::complex<double>> buffer(n);
  Resampler resample(data, variable, request.quadratic, firstPoint);
  const double span = request.end - request.start;
  // Counted, so that a step too small to change the time cannot stall the loop.
  for (std::size_t k = 0; k < n; ++k) buffer[k] = resample.At(request.start + static_cast<double>(k) * span / n);
  for (int pass = 0; pass < request.smoothHalfWidth; ++pass) BinomialSmoothPass(buffer);
  // The mean goes first, because the window would spread it into the bins next to 0 Hz. Bin 0 then
  // no longer tells the mean, and WriteSpectra leaves it out.
  if (request.window != kNoWindow) {
    RemoveMean(buffer);
    ApplyFftWindow(request.window, request.parameters, buffer);
  }
  // A sine of amplitude 1 puts n / 2 into its bin, which this factor turns into 0.707, its RMS
  // value. A constant 1 would come out as 1.414, hence the correction of bin 0 after the
  // transform.
  for (auto& value : buffer) value = value.real() * kSqrt2 / static_cast<double>(n);
  MixedRadixFft(buffer, FftDirection::kForward);
  buffer[0] *= 1 / kSqrt2;
  return buffer;
}

std::string FftFilePath(const std::string& rawPath, std::string_view extension) {
  const std::string stem = ReplaceExtension(rawPath, "");
  std::string path = stem + std::string(extension);
  // Only open documents are passed over; a file that merely exists on disk does not change the
  // name.
  for (int index = 1; TheWorkspace().FindOpenDocument(path); ++index) {
    path = Format("%s[%d]%s", stem, index, extension);
  }
  return path;
}

std::string DerivedRawHeader(const CRawData& source, std::string_view plotName, std::string_view flags,
                             std::string_view abscissa, const std::vector<std::size_t>& variables, std::size_t points,
                             bool ascii) {
  std::string text;
  AppendFormat(text, "Title: %s(FFT)\n", source.Header().title);
  AppendFormat(text, "Date: %s\n", GetDateString());
  AppendFormat(text, "Plotname: %s\n", plotName);
  AppendFormat(text, "Flags: %s\n", flags);
  // The abscissa counts as variable 0, so the chosen ones are numbered from 1. `points` is the
  // total over all steps.
  AppendFormat(text, "No. Variables: %d\n", variables.size() + 1);
  AppendFormat(text, "No. Points: %s\n", FormatPointCount(static_cast<std::int64_t>(points), 0));
  AppendFormat(text, "Command: %s\n", kRawCommandText);
  AppendFormat(text, "Variables:\n\t0\t%s\t%s\n", abscissa, abscissa);
  for (std::size_t j = 0; j < variables.size(); ++j) {
    const RawVariable& variable = source.Variables()[variables[j]];
    AppendFormat(text, "\t%d\t%s\t%s\n", j + 1, variable.name, variable.type);
  }
  text += ascii ? "Values:\n" : "Binary:\n";
  return EncodeText(text);
}

bool WriteSpectra(CRawData& data, const FftRequest& request, const std::string& path) {
  if (request.variables.empty()) return true;
  // Each variable is read alone and let go after its transform, so that a long file costs one variable's values.
  std::vector<bool> needed;
  for (const RawVariable& variable : data.Variables()) needed.push_back(variable.needed);
  std::vector<bool> wasLoaded;
  for (std::size_t variable = 0; variable < data.VariableCount(); ++variable) {
    wasLoaded.push_back(!data.Column(variable).empty());
  }
  // Stays empty for a column that was in memory before, so that release never drops what the
  // caller had loaded.
  std::optional<std::size_t> held;  // Read for the transform alone.
  const auto release = [&] {
    if (held) data.ReleaseColumn(*held);
    held.reset();
  };
  const auto restore = [&] {
    release();
    for (std::size_t variable = 0; variable < needed.size(); ++variable) {
      data.Variables()[variable].needed = needed[variable];
    }
  };
  // Lets go of the previous column before reading the next. With several variables and steps, a
  // column that was not in memory is read again for each step, which trades time for memory.
  const auto load = [&](std::size_t variable) {
    if (held != variable) release();
    data.ClearNeeded();
    data.MarkNeeded(variable);
    if (!data.LoadRawTraces()) return false;
    if (!wasLoaded[variable]) held = variable;
    return true;
  };
  const auto fail = [&] {
    restore();
    SetRunStatusText("");
    MsgBoxF("Error loading data for FFT.");
    return false;
  };
  // Loading the first variable ahead of the loop lets a read failure end the work before the
  // output file is opened.
  if (!load(request.variables.front())) return fail();

  const bool windowed = request.window != kNoWindow;
  const std::size_t half = static_cast<std::size_t>(request.points / 2);
  const std::size_t firstBin = windowed ? 1 : 0;
  const std::vector<std::size_t> steps = StepStarts(data);
  // Must match the records written below. For 8 points, a window and two steps, that is 2 * (4 -
  // 1) = 6.
  const std::size_t count = steps.size() * (half - firstBin);
  const bool ascii = LiveSettings().asciiRawFiles;

  std::string text =
      DerivedRawHeader(data, kFftPlotName, data.Flags().stepped ? "complex forward stepped" : "complex forward",
                       "frequency", request.variables, count, ascii);
  SafeFileWriter file(path);
  file.Write(text);
  std::size_t index = 0;
  for (const std::size_t first : steps) {
    std::vector<std::vector<std::complex<double>>> spectra;
    for (const std::size_t variable : request.variables) {
      SetRunStatusText(Format("Doing DFFT on %s", data.Variables()[variable].name));
      if (!load(variable)) return fail();
      const std::vector<std::complex<double>> spectrum = Spectrum(data, variable, request, first);
      // The input is real, so the upper half only mirrors the lower one.
      spectra.emplace_back(spectrum.begin(), spectrum.begin() + static_cast<std::ptrdiff_t>(half));
    }
    for (std::size_t k = firstBin; k < half; ++k, ++index) {
      text.clear();
      if (ascii) AppendFormat(text, "%d\t", index);
      // The bins lie one over the time span apart: 10 ms gives steps of 100 Hz.
      AppendValue(text, k / (request.end - request.start), ascii);
      for (const auto& spectrum : spectra) AppendValue(text, spectrum[k], ascii);
      file.Write(text);
    }
  }
  // Comes before the commit, so that flags and columns are put back whether or not the file can be
  // written.
  restore();
  SetRunStatusText("");
  if (!file.Commit()) {
    MsgBoxF("Trouble writing to FFT file:\n\n%s", path);
    return false;
  }
  return true;
}

}  // namespace orvane
