/*
 * Checks the window functions on plain arrays, and the FFT and impulse response commands on sample
 * waveforms with known answers. Most tests show a sample, register a handler for the FFT dialog,
 * run the command and read the result from the window that has become current. The samples span a
 * whole number of periods, so that each sine falls on one bin and its amplitude can be predicted.
 * The same command gives a spectrum from data over time and an impulse response from data over
 * frequency.
 */
#include <unistd.h>

#include <numbers>

#include "foundation/fft.h"
#include "foundation/paths.h"
#include "viewer/fft/fft_windows.h"
#include "viewer/fft/impulse_response.h"
#include "viewer/fft/waveform_fft.h"
#include "viewer/viewer_test.h"

namespace orvane {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(FftWindows, HaveAMeanOfOneAndTheirSidelobes) {
  const WindowParameters parameters;
  for (int window = 1; window < static_cast<int>(kFftWindowNames.size()); ++window) {
    std::vector<std::complex<double>> ones(256, 1.0);
    // Applied to ones, a window leaves its own values, so the sum over 256 is its mean. A mean of
    // one keeps the level of a constant signal.
    ApplyFftWindow(window, parameters, ones);
    double sum = 0;
    for (const auto& value : ones) sum += value.real();
    EXPECT_NEAR(sum / 256, 1, 1e-12) << kFftWindowNames[window];
  }
  // The highest sidelobe of the window's spectrum, against its main lobe.
  for (const double alpha : {2.0, 3.0}) {
    constexpr std::size_t kLength = 256;
    constexpr std::size_t kPadding = 16;
    std::vector<std::complex<double>> window(kLength, 1.0);
    ApplyFftWindow(kDolphChebyshevWindow, {.dolphAlpha = alpha}, window);
    // Growing the array appends zeros, which samples the same spectrum 16 times as densely. At the
    // 256 bins alone the top of a sidelobe could fall between two bins.
    window.resize(kLength * kPadding);
    MixedRadixFft(window);
    const double peak = std::abs(window[0]);
    std::size_t k = 1;
    while (std::abs(window[k + 1]) < std::abs(window[k])) ++k;  // Down the main lobe.
    double sidelobe = 0;
    // The search starts at the first minimum, where the main lobe ends. The window is real, so the
    // upper half of its spectrum mirrors the lower and needs no look.
    for (; k < window.size() / 2; ++k) sidelobe = std::max(sidelobe, std::abs(window[k]));
    // An alpha of 2 must give sidelobes 40 dB below the peak and an alpha of 3 gives 60 dB, each
    // within 2 dB.
    EXPECT_NEAR(20 * std::log10(sidelobe / peak), -20 * alpha, 2) << alpha;
  }
  // An alpha of exactly 1 is already refused for this window.
  EXPECT_EQ(WindowParameterProblem(kTukeyWindow, {.tukeyAlpha = 1}),
            "Tukey Parameter Alpha, 1, should between 0. and 1.");
  EXPECT_FALSE(WindowParameterProblem(kDolphChebyshevWindow, {.dolphAlpha = 1.1}));

  // One pass weights each value with its neighbours by 1/4, 1/2, 1/4: the 4 becomes 1, 2, 1 and
  // the sum stays 4.
  std::vector<std::complex<double>> pulse = {0, 0, 4, 0, 0};
  BinomialSmoothPass(pulse);
  EXPECT_THAT(pulse, testing::ElementsAre(0, 1, 2, 1, 0));
}

class Spectra : public ViewerTest {
 protected:
  // Runs the FFT command of the window with the dialog's answers, and gives the window of the result.
  CRawView& Transform(const std::string& points, const std::string& window = "(none)") {
    ExpectDialog("Select Waveforms to include in FFT", [&](DialogDriver& dialog) {
      dialog.SetText("Number of data point samples in time:", points);
      dialog.Choose("Windowing Function:", window);
      dialog.SetText("Number of Points:", "1");
      SaveShot(dialog.Window(), "fft_dialog");
      dialog.Ok();
    });
    // Taken before the command runs, because afterwards Window() gives the window of the result.
    CRawView& source = Window();
    Execute(wave_cmd::kFft);
    EXPECT_NE(&Window(), &source);
    return Window();
  }
  // Variable 0 is the frequency, so the first transformed waveform is variable 1.
  static double Bin(const CRawView& view, std::size_t point, std::size_t variable = 1) {
    return std::abs(view.Doc().Data().ComplexValue(variable, point));
  }
};

// Ten periods of 1 kHz in 10 ms, with points 1 µs apart. Bins are 1/10 ms = 100 Hz apart, which
// puts the sine in bin 10. A single step adds an offset of 2; with several steps there is no
// offset, and step s has amplitude s + 1.
SampleRaw SineOverTenPeriods(std::size_t steps = 1) {
  return SampleRaw::Transient(Ramp(0, 10e-3, 10001), steps)
      .Add("V(x)", SampleRaw::Formula([steps](double t, std::size_t step) -> std::complex<double> {
             return step == 0 && steps == 1 ? 2 + std::sin(2 * kPi * 1e3 * t)
                                            : (step + 1.0) * std::sin(2 * kPi * 1e3 * t);
           }));
}

TEST_F(Spectra, ShowRmsAmplitudesWithAndWithoutAWindow) {
  Show(SineOverTenPeriods(), {"V(x)"});
  CRawView& plain = Transform("1024");
  const CRawData& data = plain.Doc().Data();
  EXPECT_EQ(data.PlotName(), kFftPlotName);
  // Of 1024 real samples, bins 0 to 511 are kept; the one at the Nyquist frequency is left out.
  EXPECT_EQ(data.PointCount(), 512u);
  // Bin 0 holds the mean itself, 2, while the sine of amplitude 1 shows as its RMS value, 0.7071.
  EXPECT_NEAR(Bin(plain, 0), 2, 1e-4);
  EXPECT_NEAR(data.ComplexValue(0, 10).real(), 1e3, 1e-9);
  EXPECT_NEAR(Bin(plain, 10), std::sqrt(0.5), 1e-4);
  EXPECT_TRUE(FileExists(folder.PathOf("sample.fft")));
  // The frequency axis runs over whole decades, beyond the last bin, also once it has been drawn.
  plain.FinishDrawing();
  const PlotAxisState& frequency = plain.Stack().ActivePane().xAxis;
  EXPECT_EQ(frequency.scale, AxisScale::kLog);
  // The last bin lies at 511 * 100 Hz = 51.1 kHz, so the next whole decade is 100 kHz.
  EXPECT_DOUBLE_EQ(frequency.maximum, 1e5);
  EXPECT_GT(frequency.maximum, data.ComplexValue(0, data.PointCount() - 1).real());

  // The command works on the current window, which is now the spectrum, so the source has to be
  // activated again.
  TheWorkspace().Activate(*TheWorkspace().FindOpenDocument(folder.PathOf("sample.raw")));
  CRawView& hann = Transform("1024", "Hann");
  // With a window function the bin at zero is dropped: the file starts at 100 Hz and each index is
  // one lower, which puts 1 kHz at index 9.
  EXPECT_EQ(hann.Doc().Data().PointCount(), 511u);
  EXPECT_NEAR(hann.Doc().Data().ComplexValue(0, 0).real(), 100, 1e-9);
  EXPECT_NEAR(Bin(hann, 9), std::sqrt(0.5), 1e-4);
  // A Hann window of mean one is 1 - cos, which passes a sine on a bin at full height and puts
  // half of it in each neighbour.
  EXPECT_NEAR(Bin(hann, 8), std::sqrt(0.5) / 2, 1e-4);
  EXPECT_NEAR(Bin(hann, 10), std::sqrt(0.5) / 2, 1e-4);
  // The name sample.fft is taken by the first result, so the second gets a number.
  EXPECT_TRUE(FileExists(folder.PathOf("sample[1].fft")));

  TheWorkspace().Activate(*TheWorkspace().FindOpenDocument(folder.PathOf("sample.raw")));
  // 1000 is no power of two. The bin spacing depends on the 10 ms range and not on the count of
  // samples, so 1 kHz stays in bin 10.
  CRawView& thousand = Transform("1000");
  EXPECT_NEAR(Bin(thousand, 0), 2, 1e-4);
  EXPECT_NEAR(Bin(thousand, 10), std::sqrt(0.5), 1e-4);
}

TEST_F(Spectra, OfferTheRememberedCountOfSamplesAndTakeLargeOnes) {
  Show(SineOverTenPeriods(), {"V(x)"});
  ExpectDialog("Select Waveforms to include in FFT", [](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Number of data point samples in time:"), "262144");
    // More samples than the 10001 stored points, so that values between them are needed. Half as
    // many bins come out.
    dialog.SetText("Number of data point samples in time:", "20000");
    dialog.SetText("Number of Points:", "1");
    dialog.Ok();
  });
  Execute(wave_cmd::kFft);
  EXPECT_EQ(Window().Doc().Data().PointCount(), 10000u);
}

TEST_F(Spectra, GiveOneBlockForEachStep) {
  Show(SineOverTenPeriods(3), {"V(x)"});
  CRawView& spectrum = Transform("1024");
  EXPECT_EQ(spectrum.Doc().Data().PointCount(), 3u * 512);
  for (std::size_t step = 0; step < 3; ++step) {
    // The steps follow one another in blocks of 512 points, so bin 10 of step 2 is point 1034; its
    // RMS value is 3 * 0.7071.
    EXPECT_NEAR(Bin(spectrum, step * 512 + 10), (step + 1) * std::sqrt(0.5), 1e-3);
  }
}

TEST_F(Spectra, ReadOneVariableAtATimeAndLetGoOfWhatWasNotInMemory) {
  const auto sine = [](double amplitude) {
    return [amplitude](double t) { return amplitude * std::sin(2 * kPi * 1e3 * t); };
  };
  Show(SampleRaw::Transient(Ramp(0, 10e-3, 10001), 2).Add("V(x)", sine(1)).Add("V(y)", sine(2)).Add("V(z)", sine(3)),
       {"V(x)"});
  CRawData& data = Window().Doc().Data();
  // V(x) is shown and so has its column in memory; V(y) has not. Both cases are needed to see that
  // writing the spectra leaves the memory as it found it.
  ASSERT_FALSE(data.Column(1).empty());
  ASSERT_TRUE(data.Column(2).empty());
  // Copied by value, so that the flags can be compared after the call.
  const std::vector<bool> needed = {data.Variables()[1].needed, data.Variables()[2].needed, data.Variables()[3].needed};
  const std::string path = folder.PathOf("three.fft");
  // The order of the list is the order in the file: V(y), with amplitude 2, becomes variable 1 of
  // the spectra and V(x) variable 2.
  ASSERT_TRUE(WriteSpectra(
      data, {.variables = {2, 1, 3}, .points = 1024, .start = 0, .end = 10e-3, .smoothHalfWidth = 0}, path));
  EXPECT_FALSE(data.Column(1).empty());
  EXPECT_TRUE(data.Column(2).empty());
  EXPECT_TRUE(data.Column(3).empty());
  EXPECT_EQ(needed,
            (std::vector<bool>{data.Variables()[1].needed, data.Variables()[2].needed, data.Variables()[3].needed}));

  const std::unique_ptr<CRawData> spectra = CRawData::Open(path);
  ASSERT_TRUE(spectra);
  ASSERT_EQ(spectra->PointCount(), 2u * 512);
  for (const std::size_t step : {0, 1}) {
    const std::size_t bin = step * 512 + 10;
    EXPECT_NEAR(std::abs(spectra->ComplexValue(1, bin)), 2 * std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(std::abs(spectra->ComplexValue(2, bin)), 1 * std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(std::abs(spectra->ComplexValue(3, bin)), 3 * std::sqrt(0.5), 1e-3);
  }
}

TEST_F(Spectra, PreviewTheWindowInAWindowOfItsOwn) {
  Show(SineOverTenPeriods(), {"V(x)"});
  ExpectDialog("Select Waveforms to include in FFT", [](DialogDriver& dialog) {
    dialog.SetText("Number of data point samples in time:", "256");
    dialog.Choose("Windowing Function:", "Tukey");
    dialog.Press("Preview Window");
    dialog.Cancel();
  });
  Execute(wave_cmd::kFft);
  // The preview outlives the cancelled dialog and is the current window. Cancelling still means
  // that no spectrum is written.
  const CRawData& preview = Window().Doc().Data();
  EXPECT_EQ(FileNameOf(preview.Path()), "Tukey_0.5.raw");
  ASSERT_EQ(preview.PointCount(), 256u);
  EXPECT_EQ(preview.Variables()[1].name, "Tukey");
  EXPECT_FALSE(FileExists(folder.PathOf("sample.fft")));
}

TEST_F(Spectra, TakeTheExtensionInTheFileNameOnly) {
  // The dot in the directory name must not be taken for the start of an extension, or the result
  // would lose the file name.
  EXPECT_EQ(FftFilePath("/a.b/run"), "/a.b/run.fft");
  EXPECT_EQ(FftFilePath("/a.b/run.raw", ".imp"), "/a.b/run.imp");
}

TEST_F(Spectra, RefuseTooFewSamplesAndKeepTheDialogOpen) {
  Show(SineOverTenPeriods(), {"V(x)"});
  ExpectDialog("Select Waveforms to include in FFT", [](DialogDriver& dialog) {
    dialog.SetText("Number of data point samples in time:", "3");
    dialog.Ok();
    EXPECT_TRUE(dialog.IsOpen());
    dialog.Cancel();
  });
  Execute(wave_cmd::kFft);
  EXPECT_THAT(messages, testing::ElementsAre("The number of samples must lie between 4 and 16777216."));
  EXPECT_FALSE(FileExists(folder.PathOf("sample.fft")));
}

// The file of a spectrum or of an impulse response replaces no file that the run of the data read. (The waveform
// file itself is open, and so a name that leads to it is passed over.)
TEST_F(Spectra, AreNeverWrittenOverAFileThatTheirRunRead) {
  SampleRaw response("AC Analysis", "complex forward", "frequency", Ramp(0, 1e6, 1001));
  response.Add("V(x)", [](double) { return std::complex(1.0); });
  const SampleRaw sine = SineOverTenPeriods();
  const std::string deck = folder.Write("deck.cir", "* the deck\n");
  const std::tuple<const SampleRaw*, const char*, const char*, const char*> cases[] = {
      {&sine, "Select Waveforms to include in FFT", "Number of data point samples in time:", "sample.fft"},
      {&response, "Impulse Response:  Select Waveforms to include in FFT",
       "Number of data point samples in frequency:", "sample.imp"}};
  for (const auto& [sample, title, field, output] : cases) {
    Show(*sample, {"V(x)"});
    // Names the deck as the one input file of the run, which is what the command has to compare
    // its output with.
    Window().Doc().LinkToRun({}, false, {&deck, 1});
    // The output name is a link to the deck, so comparing names alone would not find the clash;
    // the link has to be followed.
    ASSERT_EQ(symlink(deck.c_str(), folder.PathOf(output).c_str()), 0);
    ExpectDialog(title, [&](DialogDriver& dialog) {
      dialog.SetText(field, "256");
      dialog.Ok();
    });
    CRawView& source = Window();
    // Drops what the earlier case left, so that the single message expected below comes from this
    // command.
    messages.clear();
    Execute(wave_cmd::kFft);
    EXPECT_EQ(&Window(), &source) << output;
    EXPECT_THAT(messages, testing::ElementsAre(testing::HasSubstr("would overwrite its input \"" + deck + "\"")))
        << output;
    EXPECT_EQ(folder.Read("deck.cir"), "* the deck\n") << output;
    RemoveFile(folder.PathOf(output));
    CloseWindow();
  }
}

TEST_F(Spectra, ImpulseResponseOfASpectrumGivesTheSignalBack) {
  const auto signal = [](double t) { return 2 + std::sin(2 * kPi * 1e3 * t) + 0.25 * std::cos(2 * kPi * 3e3 * t); };
  // Stored at the times of the samples, so that the spectrum holds the stored values exactly.
  Show(SampleRaw::Transient(Ramp(0, 10e-3, 1025)).Add("V(x)", signal), {"V(x)"});
  CRawView& spectrum = Transform("1024");
  ExpectDialog("Impulse Response:  Select Waveforms to include in FFT", [](DialogDriver& dialog) {
    dialog.SetText("Number of data point samples in frequency:", "1024");
    SaveShot(dialog.Window(), "impulse_response_dialog");
    dialog.Ok();
  });
  spectrum.Stack().ActivePane().AddTrace("V(x)");
  Execute(wave_cmd::kFft);
  const CRawData& response = Window().Doc().Data();
  EXPECT_EQ(response.PlotName(), kImpulseResponsePlotName);
  // One point more than the samples asked for; the checks below cover the first 1024.
  ASSERT_EQ(response.PointCount(), 1025u);
  // The signal as stored, less its component at the Nyquist frequency, which the spectrum leaves out.
  const auto stored = [&](std::size_t k) { return static_cast<double>(static_cast<float>(signal(k * 10e-3 / 1024))); };
  double nyquist = 0;
  // The mean of the samples with alternating signs is the Nyquist component. It adds to even
  // samples and takes from odd ones, and is removed in the same way below.
  for (std::size_t k = 0; k < 1024; ++k) nyquist += (k % 2 ? -1 : 1) * stored(k) / 1024;
  const RawColumn values = response.Column(1);
  for (std::size_t k = 0; k < 1024; ++k) {
    EXPECT_NEAR(response.AbscissaAt(k), k * 10e-3 / 1024, 1e-15);
    ASSERT_NEAR(values[k], stored(k) - (k % 2 ? -1 : 1) * nyquist, 1e-9) << k;
  }
}

TEST_F(Spectra, ImpulseResponseOfAFlatResponseHasUnitArea) {
  SampleRaw flat("AC Analysis", "complex forward", "frequency", Ramp(0, 1e6, 1001));
  flat.Add("V(out)", [](double) { return std::complex(1.0); });
  Show(flat, {"V(out)"});
  ExpectDialog("Impulse Response:  Select Waveforms to include in FFT", [](DialogDriver& dialog) {
    dialog.SetText("Number of data point samples in frequency:", "256");
    dialog.Ok();
  });
  Execute(wave_cmd::kFft);
  const CRawData& response = Window().Doc().Data();
  ASSERT_EQ(response.PointCount(), 257u);
  const double dt = response.AbscissaAt(1);
  EXPECT_NEAR(dt, 254.0 / (512 * 1e6), 1e-18);
  double area = 0;
  for (std::size_t k = 0; k < 256; ++k) area += response.Column(1)[k] * dt;
  // The area under an impulse response is the gain at zero frequency, here 1.
  EXPECT_NEAR(area, 1, 1e-9);
}

}  // namespace
}  // namespace orvane
