/*
 * Turns spectra into time signals and writes them out as one waveform file. The dialog yields a
 * request whose highest frequency is still 0, and the caller has to set it before the request is
 * used, since the frequency spacing is derived from it. Writing goes step by step: each requested
 * variable is sampled by a sampler that only moves forward, transformed back and held until the
 * records of that step can be written side by side.
 */
#include "viewer/fft/impulse_response.h"

#include <QListWidget>
#include <cmath>

#include "foundation/clock.h"
#include "foundation/fft.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "platform/form.h"
#include "platform/status.h"
#include "plot/plot_data.h"
#include "settings/settings.h"
#include "viewer/dialogs/trace_list.h"
#include "viewer/fft/fft_dialog.h"
#include "viewer/fft/waveform_fft.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {
namespace {

constexpr double kSqrt2 = 1.4142135623730951;

// The value of a variable at a frequency, on the straight line between the records around it in one step; zero
// outside the data.
class SpectrumSampler {
 public:
  SpectrumSampler(const CRawData& data, std::size_t variable, std::size_t first)
      : data_(data), variable_(variable), cursor_(first), first_(first) {}

  // The cursor never goes back, so one sampler must be asked for ascending frequencies. It stops
  // at the first record that is not below f, or at the end of the step, where the next frequency
  // is no higher. With records at 1, 10 and 100 Hz, f = 40 stops at 100 and takes t = 30 / 90 of
  // the way from 10.
  std::complex<double> At(double f) {
    const std::size_t n = data_.PointCount();
    const auto x = [&](std::size_t record) { return data_.ComplexValue(0, record).real(); };
    while (cursor_ + 1 < n && f > x(cursor_) && (cursor_ == first_ || x(cursor_ + 1) > x(cursor_))) ++cursor_;
    const std::size_t upper = cursor_ == 0 ? 1 : cursor_;
    const std::size_t lower = upper - 1;
    const double x0 = x(lower);
    const double x1 = x(upper);
    if (f == x1) return data_.ComplexValue(variable_, upper);
    if (f == x0) return data_.ComplexValue(variable_, lower);
    // At the first record of a later step, the lower record is the last one of the step before.
    // Its higher frequency gives zero here instead of a line across two steps. Equal frequencies
    // also end here, so the division below has a nonzero divisor.
    if (x0 > x1 || f < x0 || f > x1) return 0;
    const double t = (f - x0) / (x1 - x0);
    return data_.ComplexValue(variable_, lower) +
           (data_.ComplexValue(variable_, upper) - data_.ComplexValue(variable_, lower)) * t;
  }

 private:
  const CRawData& data_;
  std::size_t variable_;
  std::size_t cursor_;
  std::size_t first_;
};

std::vector<std::size_t> StepStarts(CRawData& data) {
  std::vector<std::size_t> starts = {0};
  if (!data.Flags().stepped) return starts;
  const std::size_t n = data.PointCount();
  // A step begins where the frequency falls: 1, 10, 100, 1, 10 gives the starts 0 and 3. A
  // repeated frequency does not begin one.
  for (std::size_t record = 1; record < n; ++record) {
    if (data.ComplexValue(0, record).real() < data.ComplexValue(0, record - 1).real()) starts.push_back(record);
  }
  return starts;
}

}  // namespace

std::vector<double> ImpulseResponse(const CRawData& data, std::size_t variable, const ImpulseRequest& request,
                                    std::size_t firstPoint, double& dt) {
  const std::size_t n = static_cast<std::size_t>(request.points);
  // The last sampled bin, n / 2 - 1, falls on the highest frequency. With n = 8 and 3 Hz, df is 1
  // Hz, the bins are 0, 1, 2 and 3 Hz, and dt is 0.125 s. The count must exceed 2.
  const double df = 2 * request.highFrequency / static_cast<double>(n - 2);
  dt = 1 / (static_cast<double>(n) * df);
  std::vector<std::complex<double>> buffer(n);
  SpectrumSampler sample(data, variable, firstPoint);
  // The upper half of the buffer stays zero. The real part taken after the transform stands in for
  // the mirrored frequencies, which is why the scale carries a factor for the pair.
  for (std::size_t k = 0; k < n / 2; ++k) buffer[k] = sample.At(static_cast<double>(k) * df);
  const bool fromFft = data.PlotName() == kFftPlotName;
  // A spectrum of this window's own FFT keeps its DC bin as the mean; the DC bin of a frequency response is counted
  // once, where the other bins stand for a pair of frequencies.
  buffer[0] = buffer[0].real() * (fromFft ? 1 / kSqrt2 : 0.5);
  MixedRadixFft(buffer, FftDirection::kInverse);
  // Together with the factor on bin 0, the mean of an FFT spectrum is scaled by n and its other
  // bins by n times the root of 2, which turns RMS back into amplitude. For a frequency response,
  // bin 0 gets 1 / dt and the others 2 / dt.
  const double scale = fromFft ? static_cast<double>(n) * kSqrt2 : 2 / dt;
  std::vector<double> values(n + 1);
  for (std::size_t k = 0; k < n; ++k) values[k] = buffer[k].real() * scale;
  values[n] = 2 * values[n - 1] - values[n - 2];
  return values;
}

bool WriteImpulseResponses(CRawData& data, const ImpulseRequest& request, const std::string& path) {
  if (request.variables.empty()) return true;
  const bool ascii = LiveSettings().asciiRawFiles;
  const std::vector<std::size_t> steps = StepStarts(data);
  // Must equal the length of what ImpulseResponse returns, because the header announces the total
  // number of records before the first one is written.
  const std::size_t perStep = static_cast<std::size_t>(request.points) + 1;
  std::string text = DerivedRawHeader(
      data, kImpulseResponsePlotName,
      data.Flags().stepped ? "real forward double nocompression stepped" : "real forward double nocompression", "time",
      request.variables, steps.size() * perStep, ascii);
  SafeFileWriter file(path);
  file.Write(text);
  // Runs on across the steps, while the time starts again at 0 in each of them.
  std::size_t index = 0;
  for (const std::size_t first : steps) {
    std::vector<std::vector<double>> responses;
    double dt = 0;
    for (const std::size_t variable : request.variables) {
      SetRunStatusText(Format("Doing DFFT on %s", data.Variables()[variable].name));
      responses.push_back(ImpulseResponse(data, variable, request, first, dt));
    }
    for (std::size_t k = 0; k < perStep; ++k, ++index) {
      text.clear();
      const double time = static_cast<double>(k) * dt;
      if (ascii) {
        AppendFormat(text, "%d\t\t%.15e\n", index, time);
        for (const auto& values : responses) AppendFormat(text, "\t%.15e\n", values[k]);
      } else {
        text.append(reinterpret_cast<const char*>(&time), sizeof time);
        for (const auto& values : responses) text.append(reinterpret_cast<const char*>(&values[k]), sizeof(double));
      }
      file.Write(text);
    }
  }
  SetRunStatusText("");
  if (!file.Commit()) {
    MsgBoxF("Trouble writing to FFT file:\n\n%s", path);
    return false;
  }
  return true;
}

std::optional<ImpulseRequest> RunImpulseResponseDialog(const std::vector<std::string>& names,
                                                       const std::vector<std::size_t>& variables,
                                                       const std::vector<bool>& shown) {
  int exponent = LiveFftSettings().pointExponent;
  int pointCount = 1 << exponent;
  FormDialog dialog("Impulse Response:  Select Waveforms to include in FFT");
  dialog.Label("Ctrl-Click to toggle");
  QListWidget& list = AddTraceList(dialog, true);
  FillTraceList(list, names, [&](std::size_t row) { return shown[row]; });
  QObject::connect(&list, &QListWidget::doubleClicked, [&] { dialog.Accept(); });
  // The spin buttons move between powers of two, from 256 to 16777216. Only they change the
  // exponent, so a count typed by hand is used for this request but not remembered.
  dialog.Spin("Number of data point samples in frequency:", &pointCount, [&](int, int direction) {
    exponent = std::clamp(exponent + direction, 8, 24);
    return 1 << exponent;
  });
  dialog.Label("NOTE:  Normalization is to a 1 Volt-second area input delta function.");
  ImpulseRequest request;
  dialog.OnOk([&] {
    if (pointCount < kLeastFftPoints || pointCount > kMostFftPoints) {
      MsgBoxF("The number of samples must lie between %d and %d.", kLeastFftPoints, kMostFftPoints);
      return false;
    }
    request.points = pointCount;
    // Filled only after the count has passed, so that a refused OK leaves no variables behind to
    // be added twice. Rows of the list and entries of `variables` run in parallel.
    for (int row = 0; row < list.count(); ++row) {
      if (list.item(row)->isSelected()) request.variables.push_back(variables[row]);
    }
    return true;
  });
  if (!dialog.Run()) return std::nullopt;
  LiveFftSettings().pointExponent = exponent;
  return request;
}

}  // namespace orvane
