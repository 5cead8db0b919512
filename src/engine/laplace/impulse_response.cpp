#include "engine/laplace/impulse_response.h"

#include <algorithm>
#include <bit>
#include <numbers>

#include "engine/common/fatal_error.h"
#include "foundation/fft.h"

namespace orvane {
namespace {

using Complex = std::complex<double>;
using Points = std::vector<ImpulseResponse::Point>;

constexpr int kLongestFft = 131072;
constexpr int kDefaultFft = 2048;
constexpr double kDefaultMtol = 1e-4;
constexpr double kNoiseFloor = 1e-10;  // Of the largest gain.

// These are shares of the response's size.
constexpr double kGoodAgreement = 3e-4;
constexpr double kSteepestSample = 0.05;
constexpr double kWorthANotice = 0.01;
constexpr double kUnacceptable = 0.05;

// The spectrum of a narrow bell, which ends the band without the ringing of a sharp cut. The second factor makes it
// flat at low frequencies.
Complex Smoothing(Complex s, double sampleTime) {
  constexpr double kWidthInSamples = 1.8;
  const Complex exponent = s * s * (kWidthInSamples * sampleTime * kWidthInSamples * sampleTime / 2);
  return std::exp(exponent) * (1.0 - exponent);
}

// One period of f(t)·exp(-damping·t), from F(s) along the line s = damping + jω.
std::vector<double> InverseTransform(const LaplaceFunction& transform, double damping, double period, int length) {
  const double sampleTime = period / length;
  std::vector<Complex> spectrum(length);
  for (int k = 0; k < length / 2; ++k) {
    const Complex s(damping, 2 * std::numbers::pi * k / period);
    spectrum[k] = transform(s) * Smoothing(s, sampleTime) / sampleTime;
    if (k > 0) spectrum[length - k] = std::conj(spectrum[k]);
  }
  MixedRadixFft(spectrum, FftDirection::kInverse);
  std::vector<double> samples(length);
  std::ranges::transform(spectrum, samples.begin(), [](Complex z) { return z.real(); });
  return samples;
}

double LargestStep(const Points& points) {
  double largest = 0;
  for (const auto [lag, step] : points) largest = std::max(largest, std::abs(step));
  return largest;
}

// Keeps few points, such that the lines between them pass all others within the tolerance. That is relative to the
// size that the response has reached so far: in a feedback loop its small beginning is what counts.
Points Thinned(const Points& points, double mtol, double floor) {
  Points kept = {points.front()};
  double lowestSlope = -INFINITY;
  double highestSlope = INFINITY;
  double size = std::abs(points.front().step);
  for (size_t index = 1; index < points.size(); ++index) {
    const auto [lag, step] = points[index];
    const auto slopeTo = [&, lag = lag](double value) { return (value - kept.back().step) / (lag - kept.back().lag); };
    if (slopeTo(step) < lowestSlope || slopeTo(step) > highestSlope) {
      kept.push_back(points[index - 1]);
      lowestSlope = -INFINITY;
      highestSlope = INFINITY;
    }
    size = std::max(size, std::abs(step));
    lowestSlope = std::max(lowestSlope, slopeTo(step - mtol * size - floor));
    highestSlope = std::min(highestSlope, slopeTo(step + mtol * size + floor));
  }
  if (points.size() > 1) kept.push_back(points.back());
  return kept;
}

// The number of points before the response stays at its final value.
size_t UnsettledCount(const Points& points, double finalValue, double tolerance) {
  size_t count = points.size();
  while (count > 0 && std::abs(points[count - 1].step - finalValue) <= tolerance) --count;
  return count;
}

// Ends the response where it has settled, or at the window, and gives it the area H(0) there.
void Finish(ImpulseResponse& response, const ImpulseRequest& request, RunLog& log) {
  Points& points = response.points;
  const double mtol = request.mtol > 0 ? request.mtol : kDefaultMtol;
  const double size = LargestStep(points);
  if (response.dcGain) {
    points.resize(std::min(points.size(), UnsettledCount(points, *response.dcGain, mtol * size) + 1));
    const double missing = std::abs(points.back().step - *response.dcGain);
    const bool endsInRun = points.back().lag < request.stopTime;
    if (endsInRun && missing > std::max(mtol, kWorthANotice) * size) {
      log.Notice("%s: The impulse response has not died out at the end of its window of %g s.\n", request.owner,
                 points.back().lag);
    }
    if (endsInRun) points.back().step = *response.dcGain;
  }
  points = Thinned(points, mtol, kNoiseFloor * size);
}

// The K of an H that approaches K·s.
double DerivativeGain(const LaplaceFunction& transfer, const ImpulseRequest& request) {
  for (const double s : {1e30, 1e24, 1e18, 1e12}) {
    const double here = transfer(s).real();
    const double growth = transfer(2 * s).real() / here;
    if (!std::isfinite(here) || (here != 0 && !std::isfinite(growth))) continue;
    if (here == 0 || growth < 1.999) return 0;
    if (growth < 2.001) return here / s;
    FatalError("%s: The Laplacian rises faster than s and can't be used in a transient.", request.owner);
  }
  return 0;
}

// Time constants may lie many decades apart, so the step response is put together from a ladder of windows, each of
// which gives the lags that the next shorter one does not reach. A transform along a line right of the jω axis keeps
// what comes after a window from folding into it. Where two windows overlap, they check each other.
class StepResponseLadder {
 public:
  StepResponseLadder(const LaplaceFunction& transfer, const ImpulseRequest& request)
      : transfer_(transfer), request_(request) {}

  Points Climb(double longestWindow) {
    const double shortestWindow = longestWindow / std::pow(kRatio, kRungs - 1);
    for (double window = shortestWindow; window <= longestWindow; window *= kRatio) {
      floor_ = std::max(floor_, 1e4 * kNoiseFloor * std::abs(transfer_(1 / window)));
    }
    // Whatever is faster than the shortest window is a direct feed-through.
    points_ = {{0, transfer_(kRatio * kRatio / shortestWindow).real()}};
    for (int rung = 0; rung < kRungs; ++rung) AddRung(shortestWindow * std::pow(kRatio, rung));
    return std::move(points_);
  }

 private:
  static constexpr int kRatio = 4;
  static constexpr int kRungs = 15;
  static constexpr int kWindowsPerPeriod = 4;
  static constexpr double kDampingPerPeriod = 20;  // Nepers.
  static constexpr int kShortestFft = 512;

  // From lag 0 to the end of the window.
  std::vector<double> Sample(double window, int length) const {
    const double period = kWindowsPerPeriod * window;
    const auto ofStep = [&](Complex s) { return transfer_(s) / s; };
    std::vector<double> samples = InverseTransform(ofStep, kDampingPerPeriod / period, period, length);
    samples.resize(length / kWindowsPerPeriod + 1);
    for (size_t k = 0; k < samples.size(); ++k) samples[k] *= std::exp(kDampingPerPeriod * k / length);
    return samples;
  }

  // The mean distance over the second half of the rung before.
  double Disagreement(const std::vector<double>& samples) const {
    if (below_.empty()) return 0;
    const size_t last = (samples.size() - 1) / kRatio;
    const size_t count = std::min(last, below_.size() - 1) / 2;
    double sum = 0;
    for (size_t k = count + 1; k <= 2 * count; ++k) {
      sum += std::abs(samples[k * last / (2 * count)] - below_[k * (below_.size() - 1) / (2 * count)]);
    }
    return sum / count;
  }

  void AddRung(double window) {
    for (int length = request_.nfft > 0 ? std::max(request_.nfft, kShortestFft) : kDefaultFft;;) {
      if (request_.poll) request_.poll();
      std::vector<double> samples = Sample(window, length);
      const size_t last = samples.size() - 1;
      double size = std::max(size_, floor_);
      double steepest = 0;
      for (size_t k = last / kRatio + 1; k <= last; ++k) {
        size = std::max(size, std::abs(samples[k]));
        steepest = std::max(steepest, std::abs(samples[k] - samples[k - 1]));
      }
      const double disagreement = Disagreement(samples);
      if (length < kLongestFft && (disagreement > kGoodAgreement * size || steepest > kSteepestSample * size)) {
        length = std::min(4 * length, kLongestFft);
        continue;
      }
      if (!(disagreement <= kUnacceptable * size) || !std::isfinite(samples.back())) Fail(window);
      for (size_t k = last / kRatio + 1; k <= last; ++k) points_.push_back({window * k / last, samples[k]});
      size_ = size;
      below_ = std::move(samples);
      return;
    }
  }

  [[noreturn]] void Fail(double window) const {
    FatalError(
        "%s: The impulse response of the Laplacian can't be represented beyond %g s: it is unstable, comes "
        "before its cause or rings for too long.",
        request_.owner, window / kRatio);
  }

  const LaplaceFunction& transfer_;
  const ImpulseRequest& request_;
  Points points_;
  std::vector<double> below_;  // The samples of the rung before.
  double size_ = 0;
  double floor_ = 0;
};

// Long enough for what happens at the lowest frequency where the table leaves its DC value.
double LongestTableWindow(const FrequencyTable& table, double stopTime) {
  const Complex dc = table.Evaluate(0);
  for (const FrequencyTable::Row& row : table.Rows()) {
    const Complex here = table.Evaluate(2 * std::numbers::pi * row.frequency);
    if (std::abs(here - dc) > kWorthANotice * std::abs(dc)) return 64 / row.frequency;
  }
  return stopTime;
}

// A table is known on the jω axis only, so here one period holds the whole response. Returns the part after lag 0, and
// the most that the response reaches before.
std::pair<Points, double> TableStepResponse(const FrequencyTable& table, double window, int length) {
  constexpr int kSmoothedSamples = 6;  // On each side of the feed-through.
  const auto onAxis = [&](Complex s) { return table.Evaluate(s.imag()); };
  const std::vector<double> impulse = InverseTransform(onAxis, 0, 2 * window, length);
  const double sampleTime = 2 * window / length;
  Points points;
  double step = 0;
  double early = 0;
  for (int k = -length / 2; k < length / 2; ++k) {
    step += impulse[(k + length) % length] * sampleTime;
    if (k < -kSmoothedSamples) early = std::max(early, std::abs(step));
    if (k == kSmoothedSamples) points.push_back({0, step});
    if (k >= kSmoothedSamples) points.push_back({(k + 0.5) * sampleTime, step});
  }
  return {std::move(points), early};
}

}  // namespace

int RoundUpFftSize(int length) { return static_cast<int>(std::bit_ceil(std::clamp<unsigned>(length, 4, kLongestFft))); }

ImpulseResponse LaplaceImpulseResponse(const LaplaceFunction& transfer, std::optional<double> dcGain,
                                       const ImpulseRequest& request, RunLog& log) {
  ImpulseResponse response = {.derivativeGain = DerivativeGain(transfer, request), .dcGain = dcGain};
  const LaplaceFunction proper = [&](Complex s) {
    const Complex whole = transfer(s);
    const Complex rest = whole - response.derivativeGain * s;
    return std::abs(rest) < 1e-14 * std::abs(whole) ? 0 : rest;
  };
  // The input rests before time 0, so no lag beyond the stop time matters.
  const double window = request.window > 0 ? std::min(request.window, request.stopTime) : request.stopTime;
  response.points = StepResponseLadder(proper, request).Climb(window);
  Finish(response, request, log);
  return response;
}

ImpulseResponse TableImpulseResponse(const FrequencyTable& table, const ImpulseRequest& request, RunLog& log) {
  constexpr int kMostNarrowings = 6;
  constexpr int kShortestFft = 64;
  constexpr double kSettled = 1e-3;
  const int length = request.nfft > 0 ? std::max(request.nfft, kShortestFft) : kLongestFft;
  ImpulseResponse response = {.dcGain = table.Evaluate(0).real()};
  double window = request.window > 0 ? request.window : LongestTableWindow(table, request.stopTime);
  double early = 0;
  for (int narrowings = 0; narrowings <= kMostNarrowings; ++narrowings, window /= 4) {
    std::tie(response.points, early) = TableStepResponse(table, window, length);
    const size_t unsettled = UnsettledCount(response.points, *response.dcGain, kSettled * LargestStep(response.points));
    if (request.window > 0 || unsettled > response.points.size() / 16) break;
  }
  if (early > kUnacceptable * LargestStep(response.points)) {
    log.Notice("%s: The frequency table is not causal, so the transient only approximates it.\n", request.owner);
  }
  Finish(response, request, log);
  return response;
}

}  // namespace orvane
