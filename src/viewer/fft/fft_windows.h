// What is done to a resampled waveform before its transform: binomial smoothing, and a window that is periodic over
// the transform's length and has a mean of 1.
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvane {

// In the order of the list in the FFT dialog; 0 is no window.
inline constexpr std::array<std::string_view, 21> kFftWindowNames = {"(none)",   "Bartlett",        "Bartlett-Hann",
                                                                     "Blackman", "Blackman-Harris", "Blackman-Nuttall",
                                                                     "Bohman",   "Cosine",          "Dolph-Chebyshev",
                                                                     "Flat Top", "Gaussian",        "Hamming",
                                                                     "Hann",     "Hann-Poisson",    "Kaiser-Bessel",
                                                                     "Lanczos",  "MLT Sine",        "Parzen",
                                                                     "Poisson",  "Tukey",           "Welch"};

enum FftWindow {
  kNoWindow = 0,
  kDolphChebyshevWindow = 8,
  kGaussianWindow = 10,
  kHannPoissonWindow = 13,
  kKaiserBesselWindow = 14,
  kPoissonWindow = 18,
  kTukeyWindow = 19,
};

struct WindowParameters {
  double kaiserBeta = 7.0;
  double gaussianSigma = 0.5;
  double tukeyAlpha = 0.5;
  double poissonAlpha = 2.0;
  double dolphAlpha = 2.0;
};

// The parameter that a window takes, and its name in the dialog; null for a window without one.
double* WindowParameter(int window, WindowParameters& parameters);
std::string_view WindowParameterLabel(int window);
// Why the parameter of the window cannot be used; nothing when it can.
std::optional<std::string> WindowParameterProblem(int window, const WindowParameters& parameters);

double BesselI0(double x);
// (x[i-1] + 2 x[i] + x[i+1]) / 4 on the real parts; the ends stay, the imaginary parts become 0.
void BinomialSmoothPass(std::span<std::complex<double>> values);
void RemoveMean(std::span<std::complex<double>> values);
// Multiplies the real parts by the window, scaled to a mean of 1.
void ApplyFftWindow(int window, const WindowParameters& parameters, std::span<std::complex<double>> values);

}  // namespace orvane
