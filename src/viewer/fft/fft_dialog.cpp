/*
 * Asks for the traces, time range, smoothing and window of an FFT, and can write a window to a raw
 * file for viewing. `RunFftDialog` edits a working copy of the settings that last for the run, and
 * copies it back only after an accepted OK. The OK handler builds the request from the fields and
 * refuses it while `FftRequestProblem` finds something wrong. The preview button sends the same
 * window and parameters through `ApplyFftWindow`, the routine that shapes a window over given
 * samples.
 */
#include "viewer/fft/fft_dialog.h"

#include <QListWidget>
#include <cmath>

#include "foundation/encoding.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/messages.h"
#include "foundation/numbers.h"
#include "foundation/paths.h"
#include "platform/form.h"
#include "platform/workspace.h"
#include "settings/settings.h"
#include "viewer/dialogs/trace_list.h"
#include "waveform/rawdata/raw_format.h"

namespace orvane {
namespace {

// Stepping the point count stays between 2^8 = 256 and 2^24 = 16777216.
constexpr int kLeastExponent = 8;
constexpr int kMostExponent = 24;
// A half width, so the longest smoothing spans 2 * 50 + 1 = 101 points.
constexpr int kMostSmoothing = 50;

// The names of the preview files, which keep an older spelling.
constexpr std::array<std::string_view, 21> kPreviewNames = {"(none)",
                                                            "Bartlett",
                                                            "Bartlett-Hann",
                                                            "Blackman",
                                                            "Blackman-Harris",
                                                            "Blackman-Nuttal",
                                                            "Bohman",
                                                            "Cosine",
                                                            "Dolph-Chebyshev",
                                                            "Flat Top",
                                                            "Gaussian",
                                                            "Hamming",
                                                            "Hann",
                                                            "Hann-Poisson",
                                                            "Kaiser-Bessel",
                                                            "Lanczos",
                                                            "MLT",
                                                            "Parzen",
                                                            "Poisson",
                                                            "Tukey",
                                                            "Welch"};

}  // namespace

FftSettings& LiveFftSettings() {
  // One instance serves all callers through the reference, so a change is seen by the next dialog.
  static FftSettings settings;
  return settings;
}

std::string WriteWindowPreview(const std::string& folder, int window, const WindowParameters& parameters,
                               long long points) {
  // Windowing a run of ones leaves the window itself, already scaled to a mean of 1.
  std::vector<std::complex<double>> values(static_cast<std::size_t>(points), 1.0);
  ApplyFftWindow(window, parameters, values);
  // `WindowParameter` hands out a writable pointer, so it gets a copy; `parameter` points into
  // that copy and is null for a window without a parameter.
  WindowParameters copy = parameters;
  const double* parameter = WindowParameter(window, copy);
  // The parameter becomes part of the name, so previews with different values do not share a file:
  // a sigma of 0.4 gives "Gaussian_0.4.raw".
  const std::string name =
      parameter ? Format("%s_%g", kPreviewNames[window], *parameter) : std::string(kPreviewNames[window]);
  const std::string path = JoinPath(folder, name + ".raw");
  std::string trace;
  // The trace name must stand as one word in the header, so blanks go and a hyphen becomes a dash
  // that is not the ASCII minus.
  for (const char c : kFftWindowNames[window]) {
    if (c == ' ') continue;
    trace += c == '-' ? std::string("–") : std::string(1, c);
  }
  const bool ascii = LiveSettings().asciiRawFiles;
  std::string text = Format(
      "Title: Window Function\nPlotname: Transient Analysis\nFlags: real forward\nNo. Variables: 2\nNo. Points: "
      "%s\nVariables:\n\t0\ttime\ttime\n\t1\t%s\twindow\n%s:\n",
      FormatPointCount(points, 0), trace, ascii ? "Values" : "Binary");
  // Only the header is encoded. This has to come before the samples, whose raw bytes must not pass
  // through a text encoding.
  text = EncodeText(text);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Time runs from 0 to 1 with both ends included: five points lie at 0, 0.25, 0.5, 0.75 and 1.
    // At least two points are needed for the divisor.
    const double time = static_cast<double>(i) / static_cast<double>(values.size() - 1);
    if (ascii) {
      AppendFormat(text, "%d\t\t%.15e\n\t%.15e\n", i, time, values[i].real());
    } else {
      // A binary point is a double for time followed by a float for the value, 12 bytes with no
      // padding.
      const float value = static_cast<float>(values[i].real());
      text.append(reinterpret_cast<const char*>(&time), sizeof time);
      text.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  }
  if (!SaveFile(path, text)) {
    MsgBoxF("Could not create path %s for window function.", path);
    return {};
  }
  return path;
}

std::optional<FftRequest> RunFftDialog(const FftChoices& choices) {
  FftSettings& settings = LiveFftSettings();
  // Every field below writes to this copy, so Cancel leaves the live settings as they were.
  FftSettings working = settings;
  // The count and the smoothing length are edited as plain numbers beside the exponent and the
  // half width they derive from; code that changes one side must update the other.
  int pointCount = 1 << working.pointExponent;
  int smoothPoints = 2 * working.smoothHalfWidth + 1;
  int range = 0;
  std::string startText;
  std::string endText;
  bool quadratic = false;
  const auto showRange = [&] {
    // A range of the user's own keeps the texts last shown, which gives a starting point for
    // editing.
    if (range == 2) return;
    startText = FormatNumber(range == 0 ? choices.extentStart : choices.zoomStart, "s");
    endText = FormatNumber(range == 0 ? choices.extentEnd : choices.zoomEnd, "s");
  };
  showRange();

  FormDialog dialog("Select Waveforms to include in FFT");
  dialog.Label("NOTE:  Fourier components are normalized to\ncorrespond to the time domain RMS amplitude.");
  dialog.Label("Ctrl-Click to toggle");
  QListWidget& list = AddTraceList(dialog, true);
  FillTraceList(list, choices.names, [&](std::size_t row) { return choices.shown[row]; });
  QObject::connect(&list, &QListWidget::doubleClicked, [&] { dialog.Accept(); });
  // A step moves the remembered exponent and ignores the number in the field. From the default 18,
  // one step up gives 2^19 = 524288 whatever the field held.
  dialog.Spin("Number of data point samples in time:", &pointCount, [&](int, int direction) {
    working.pointExponent = std::clamp(working.pointExponent + direction, kLeastExponent, kMostExponent);
    return 1 << working.pointExponent;
  });
  dialog.Check("Quadratic interpolate uncompressed data", &quadratic).EnabledIf([&] {
    return choices.quadraticAllowed;
  });
  Form& time = dialog.Group("Time range to include");
  time.Radios("", {"Use Extent of Simulation Data", "Use current zoom Extent", "Specify a time range"}, &range)
      .OnChange(showRange);
  time.Text("Start Time:", &startText).EnabledIf([&] { return range == 2; });
  time.Text("End Time:", &endText).EnabledIf([&] { return range == 2; });
  Form& smoothing = dialog.Group("Binomial Smoothing done before FFT and windowing");
  smoothing
      .Spin("Number of Points:", &smoothPoints,
            [&](int, int direction) {
              // The half width moves by one, so the count moves by two and stays odd: 3, 5, 7.
              working.smoothHalfWidth = std::clamp(working.smoothHalfWidth + direction, 0, kMostSmoothing);
              return 2 * working.smoothHalfWidth + 1;
            })
      .OnChange([&] {
        // An even count becomes the next odd one.
        working.smoothHalfWidth = std::clamp(std::max(smoothPoints, 1) / 2, 0, kMostSmoothing);
        // Writes the corrected count back to the field: 4 gives a half width of 2 and so 5, while
        // 0 or less gives 1.
        smoothPoints = 2 * working.smoothHalfWidth + 1;
      });
  Form& windowing = dialog.Group("Windowing  (Periodic and normalized to unit area)");
  // The position in this list is stored as the window number, so the order must stay that of
  // `kFftWindowNames`.
  std::vector<std::string> names(kFftWindowNames.begin(), kFftWindowNames.end());
  windowing.Choice("Windowing Function:", names, &working.window);
  // One field may serve two windows, as the Poisson alpha does. The window numbers are captured by
  // value because the visibility test runs after this call has returned.
  const auto parameterField = [&](double* value, int window, int alsoWindow) {
    windowing.Real(std::string(WindowParameterLabel(window)), value).VisibleIf([&working, window, alsoWindow] {
      return working.window == window || working.window == alsoWindow;
    });
  };
  // Beta steps in whole numbers and not below 1.
  Form& kaiser = windowing.Row();
  kaiser.Box().VisibleIf([&working] { return working.window == kKaiserBesselWindow; });
  kaiser.Real(std::string(WindowParameterLabel(kKaiserBesselWindow)), &working.parameters.kaiserBeta);
  // The fraction is dropped before the step: 2.7 goes up to 3, and down to 1.
  kaiser.Button("+", [&working] { working.parameters.kaiserBeta = std::trunc(working.parameters.kaiserBeta) + 1; });
  kaiser.Button("-", [&working] {
    double& beta = working.parameters.kaiserBeta;
    beta = std::trunc(beta);
    if (beta > 1) beta -= 1;
  });
  parameterField(&working.parameters.gaussianSigma, kGaussianWindow, kGaussianWindow);
  parameterField(&working.parameters.tukeyAlpha, kTukeyWindow, kTukeyWindow);
  parameterField(&working.parameters.poissonAlpha, kPoissonWindow, kHannPoissonWindow);
  parameterField(&working.parameters.dolphAlpha, kDolphChebyshevWindow, kDolphChebyshevWindow);
  windowing
      .Button("Preview Window",
              [&] {
                if (const auto problem = WindowParameterProblem(working.window, working.parameters))
                  return MsgBoxF("%s", *problem);
                // A count outside the limits of the transform ends the preview without a message.
                if (pointCount < kLeastFftPoints || pointCount > kMostFftPoints) return;
                const std::string path =
                    WriteWindowPreview(choices.folder, working.window, working.parameters, pointCount);
                if (!path.empty()) TheWorkspace().OpenDocumentFile(path);
              })
      .EnabledIf([&] { return working.window != kNoWindow; });
  dialog.Label("NOTE:  The DC component is removed before windowing.");
  dialog.Button("Reset to Default Values", [&] {
    // The fields kept outside `working` have to be reset by hand. The selected traces and the
    // quadratic option keep their state, and the live settings change only with OK.
    working = {};
    pointCount = 1 << working.pointExponent;
    smoothPoints = 2 * working.smoothHalfWidth + 1;
    range = 0;
    showRange();
  });

  FftRequest request;
  dialog.OnOk([&] {
    request.points = pointCount;
    // The texts count only for a range of the user's own. The other two ranges take the exact
    // numbers below, since the formatted text may have lost digits.
    request.start = ParseScaledValue(startText);
    request.end = ParseScaledValue(endText);
    if (range == 0) request.start = choices.extentStart, request.end = choices.extentEnd;
    if (range == 1) request.start = choices.zoomStart, request.end = choices.zoomEnd;
    request.smoothHalfWidth = working.smoothHalfWidth;
    request.window = working.window;
    request.parameters = working.parameters;
    // A checked box has no effect where the data do not allow the interpolation.
    request.quadratic = quadratic && choices.quadraticAllowed;
    // The handler runs again after a refused OK, so variables from the earlier try must go.
    request.variables.clear();
    for (int row = 0; row < list.count(); ++row) {
      // Rows keep the order of `choices.names`, which makes the row number an index into
      // `choices.variables` too.
      if (list.item(row)->isSelected()) request.variables.push_back(choices.variables[row]);
    }
    if (const auto problem = FftRequestProblem(request)) {
      MsgBoxF("%s", *problem);
      // Refuses the OK, so that the user can correct the entry.
      return false;
    }
    return true;
  });
  if (!dialog.Run()) return std::nullopt;
  settings = working;
  return request;
}

}  // namespace orvane
