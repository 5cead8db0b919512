/*
 * Prepares samples for a transform: smoothing, removal of the mean, and multiplication by a window
 * scaled to a mean weight of 1. `ApplyFftWindow` takes each weight from `WindowAt`, a formula for
 * one sample, except for Dolph-Chebyshev, which is computed whole through a transform of its own.
 * Samples are complex numbers whose real part carries the signal. `WindowParameterProblem` is the
 * check to make before a window with a parameter is applied, as the formulas do not test their
 * parameters.
 */
#include "viewer/fft/fft_windows.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/fft.h"
#include "foundation/format.h"

namespace orvane {
namespace {

constexpr double kPi = std::numbers::pi;

// Zero for arguments up to 1, where rounding could otherwise put a negative number under the root.
double Acosh(double y) { return y > 1 ? std::log(y + std::sqrt(y * y - 1)) : 0; }

// The sidelobes lie 20 alpha dB below the main lobe. Below x = -1 the arc cosine does not exist, so the polynomial is
// taken at |x|, which keeps the far terms of the sum in place of dropping them.
std::vector<double> DolphChebyshev(std::size_t n, double alpha) {
  const double order = static_cast<double>(n) - 1;
  // Chosen so that the polynomial reaches 10^alpha at k = 0. An alpha of 3 gives 1000 against
  // sidelobes of 1, which is 60 dB.
  const double x0 = std::cosh(Acosh(std::pow(10.0, alpha)) / order);
  std::vector<std::complex<double>> terms(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = x0 * std::cos(kPi * k / n);
    const double magnitude = std::abs(x);
    // Two forms of the same Chebyshev polynomial: the cosine holds below 1 and the hyperbolic
    // cosine from 1 up.
    const double p = magnitude < 1 ? std::cos(order * std::acos(magnitude)) : std::cosh(order * Acosh(magnitude));
    // A single infinity or NaN would spread through the transform to the whole window.
    terms[k] = std::isfinite(p) ? p : 0;
  }
  MixedRadixFft(terms, FftDirection::kForward);
  std::vector<double> window(n);
  // Turns the result by half its length, so that the peak moves from index 0 to the middle: for n
  // = 8, term 0 goes to 4 and term 4 to 0.
  for (std::size_t k = 0; k < n; ++k) window[(k + n / 2) % n] = terms[k].real();
  return window;
}

// The windows are periodic: most formulas divide by n and not n - 1, so the peak lies at i = n / 2
// and sample n would repeat sample 0. `v` falls from 1 at i = 0 to 0 in the middle; for n = 8 and
// i = 6 it is 0.5.
double WindowAt(int window, const WindowParameters& p, double i, double n) {
  const double theta = 2 * kPi * i / n;
  const double v = std::abs(2 * i / n - 1);
  const double centred = 2 * kPi * (i - n / 2) / n;
  switch (window) {
    case 1: return 1 - std::abs(2 * i - n) / n;
    case 2: return 0.62 - 0.48 * std::abs(i / n - 0.5) - 0.38 * std::cos(theta);
    // The terms cancel at i = 0, and the explicit zero keeps a rounding residue out.
    case 3: return i == 0 ? 0 : 0.42 + 0.5 * std::cos(centred) + 0.08 * std::cos(2 * centred);
    // In the middle theta is pi and all terms add up: 0.35875 + 0.48829 + 0.14128 + 0.01168 = 1.
    case 4: return 0.35875 - 0.48829 * std::cos(theta) + 0.14128 * std::cos(2 * theta) - 0.01168 * std::cos(3 * theta);
    case 5:
      return 0.3635819 - 0.4891775 * std::cos(theta) + 0.1365995 * std::cos(2 * theta) -
             0.0106411 * std::cos(3 * theta);
    case 6: return i == 0 ? 0 : (1 - v) * std::cos(kPi * v) + std::sin(kPi * v) * 0.3183098861837907;
    case 7: return std::sin(kPi * i / n);
    case 9:
      // The terms leave about -0.0004 at i = 0, so weights of this window can be slightly
      // negative.
      return 0.21557895 - 0.41663158 * std::cos(theta) + 0.277263158 * std::cos(2 * theta) -
             0.083578947 * std::cos(3 * theta) + 0.006947368 * std::cos(4 * theta);
    case 10: {
      // Sigma is a fraction of half the length. With sigma 0.5, n = 8 and i = 6, z is 1 and the
      // weight about 0.61.
      const double z = (i - n / 2) / (p.gaussianSigma * n / 2);
      return std::exp(-0.5 * z * z);
    }
    case 11: return 0.54 + 0.46 * std::cos(centred);
    case 12: return 0.5 + 0.5 * std::cos(centred);
    case 13: return 0.5 * (1 + std::cos(kPi * v)) * std::exp(-p.poissonAlpha * v);
    case 14: {
      // Dividing by n + 1 keeps h inside -1 to 1, so the root stays real: for n = 8, h starts at
      // -8/9.
      const double h = 2 * (i - n / 2) / (n + 1);
      return -1 < h && h < 1 ? BesselI0(p.kaiserBeta * std::sqrt(1 - h * h)) / BesselI0(p.kaiserBeta) : 0;
    }
    case 15: {
      if (i == 0) return 0;
      const double x = kPi * (2 * i - n) / n;
      // The middle sample would be 0 / 0 and takes the limit, 1.
      return std::abs(x) < 1e-12 ? 1 : std::sin(x) / x;
    }
    case 16: return std::sin(kPi * (i + 0.5) / (n + 1));
    case 17: {
      const double u = std::abs(4 * i / n - 2);
      // The two cubic pieces meet at u = 1, where both give 0.25.
      return u < 1 ? 1 - 1.5 * u * u + 0.75 * u * u * u : 0.25 * std::pow(2 - u, 3);
    }
    case 18: return std::exp(-p.poissonAlpha * v);
    case 19: {
      const double d = std::abs(i - n / 2);
      // Alpha is the flat share of the window. With alpha 0.5 and n = 8, samples 2 to 6 weigh 1,
      // sample 1 weighs 0.5 and sample 0 weighs 0.
      const double flat = p.tukeyAlpha * n / 2;
      return d <= flat ? 1 : 0.5 * (1 + std::cos(2 * kPi * (d - flat) / ((1 - p.tukeyAlpha) * n)));
    }
    case 20: {
      const double z = (i - n / 2) / (n / 2);
      return 1 - z * z;
    }
  }
  return 1;
}

}  // namespace

// The pointer leads into the caller's struct and lives as long as it does. Null means that the
// window has no parameter.
double* WindowParameter(int window, WindowParameters& parameters) {
  switch (window) {
    case kDolphChebyshevWindow: return &parameters.dolphAlpha;
    case kGaussianWindow: return &parameters.gaussianSigma;
    case kHannPoissonWindow:
    case kPoissonWindow: return &parameters.poissonAlpha;
    case kKaiserBesselWindow: return &parameters.kaiserBeta;
    case kTukeyWindow: return &parameters.tukeyAlpha;
  }
  return nullptr;
}

std::string_view WindowParameterLabel(int window) {
  switch (window) {
    case kDolphChebyshevWindow: return "Dolph-Chebyshev Parameter Alpha:";
    case kGaussianWindow: return "Gaussian Parameter Sigma:";
    case kHannPoissonWindow:
    case kPoissonWindow: return "Poisson Parameter Alpha:";
    case kTukeyWindow: return "Tukey Parameter Alpha:";
  }
  // Also the answer for a window without a parameter, so ask only for windows that have one.
  return "Kaiser-Bessel Parameter Beta:";
}

std::optional<std::string> WindowParameterProblem(int window, const WindowParameters& p) {
  switch (window) {
    case kDolphChebyshevWindow:
      if (p.dolphAlpha < 1.1)
        return Format("Dolph-Chebyshev Parameter Alpha, %g, should be about 2 or greater.", p.dolphAlpha);
      break;
    case kGaussianWindow:
      // Written as a negation so that NaN is refused too.
      if (!(p.gaussianSigma > 0))
        return Format("Gaussian Parameter Sigma, %g, should between greater than 0.", p.gaussianSigma);
      break;
    case kHannPoissonWindow:
    case kPoissonWindow:
      if (!(p.poissonAlpha > 0))
        return Format("Poisson Parameter Alpha, %g, should between greater than 0.", p.poissonAlpha);
      break;
    case kKaiserBesselWindow:
      if (!(p.kaiserBeta >= 1))
        return Format("Kaiser-Bessel Parameter Beta, %g, should be 1. or greater.", p.kaiserBeta);
      break;
    case kTukeyWindow:
      if (!(p.tukeyAlpha > 0 && p.tukeyAlpha < 1))
        return Format("Tukey Parameter Alpha, %g, should between 0. and 1.", p.tukeyAlpha);
      break;
  }
  return std::nullopt;
}

// Sums the first eleven terms of the power series in x squared; for x = 2 they begin 1 + 1 + 0.25.
// No term is negative, so the result is at least 1 and can serve as a divisor.
double BesselI0(double x) {
  constexpr std::array kCoefficients = {1.0,
                                        0.25,
                                        0.015625,
                                        4.340277777777778e-4,
                                        6.78168402777778e-6,
                                        6.78168402777778e-8,
                                        4.7095027970679e-10,
                                        2.40280754952444e-12,
                                        9.38596699032984e-15,
                                        2.89690339207711e-17,
                                        7.24225848019278e-20};
  const double square = x * x;
  double sum = 0;
  double power = 1;
  for (const double coefficient : kCoefficients) {
    sum += coefficient * power;
    power *= square;
  }
  return sum;
}

void BinomialSmoothPass(std::span<std::complex<double>> values) {
  // The imaginary parts hold the unsmoothed values during the pass, so a sample already smoothed
  // does not feed its neighbour. Whatever they held before is lost.
  for (auto& value : values) value.imag(value.real());
  // The first and last samples stay as they are. The values 0, 4, 0 become 0, 2, 0.
  for (std::size_t i = 1; i + 1 < values.size(); ++i) {
    values[i].real((values[i - 1].imag() + 2 * values[i].imag() + values[i + 1].imag()) / 4);
  }
  for (auto& value : values) value.imag(0);
}

void RemoveMean(std::span<std::complex<double>> values) {
  if (values.empty()) return;
  double sum = 0;
  for (const auto& value : values) sum += value.real();
  const double mean = sum / static_cast<double>(values.size());
  for (auto& value : values) value.real(value.real() - mean);
}

void ApplyFftWindow(int window, const WindowParameters& parameters, std::span<std::complex<double>> values) {
  // An unknown window number leaves the samples untouched, just as no window does.
  if (window <= kNoWindow || window >= static_cast<int>(kFftWindowNames.size()) || values.empty()) return;
  const std::size_t n = values.size();
  // Stays empty for the other windows, which is how the loop tells the two sources apart.
  const std::vector<double> chebyshev =
      window == kDolphChebyshevWindow ? DolphChebyshev(n, parameters.dolphAlpha) : std::vector<double>{};
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double w =
        chebyshev.empty() ? WindowAt(window, parameters, static_cast<double>(i), static_cast<double>(n)) : chebyshev[i];
    values[i].real(values[i].real() * w);
    sum += w;
  }
  // The weights can all be zero, as for a single sample under window 1; the samples are then zero
  // and stay so.
  if (sum == 0) return;
  // Brings the mean weight to 1: for n = 4, window 1 gives 0, 0.5, 1, 0.5 with sum 2, and doubling
  // makes them 0, 1, 2, 1.
  const double scale = static_cast<double>(n) / sum;
  for (auto& value : values) value.real(value.real() * scale);
}

}  // namespace orvane
