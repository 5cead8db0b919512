#include "engine/models/lines/line_response.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <span>

namespace orvane::ORVANE_PRECISION {
namespace {

using WideComplex = std::complex<Wide>;

// The rates of a fit are spread evenly over the decades in which the responses bend, this many to a decade. With the
// residues chosen by least squares that keeps a response of the form √s within a few parts in ten thousand.
constexpr Wide kRatesPerDecade = 3;
constexpr Wide kSamplesPerDecade = 8;
// Beyond the rates, the fit is sampled this much further each way.
constexpr Wide kSampleMargin = 30;
// Of a response relative to its scale; a line without distortion has none but these.
constexpr Wide kNegligibleGain = 1e-15;
// Below this, what remains of a wave is fitted to within a share of this rather than of itself.
constexpr Wide kLeastPropagation = 1e-3;
// The values at DC are met this much more closely than any sample.
constexpr Wide kDcWeight = 1e6;

// Least squares by Householder reflections. `columns` holds the factors of the unknowns in the equations, and then
// their right-hand sides.
std::vector<Wide> SolveLeastSquares(std::vector<std::vector<Wide>> columns) {
  const size_t unknowns = columns.size() - 1;
  const size_t equations = columns.front().size();
  std::vector<Wide> reflector;
  for (size_t k = 0; k < unknowns; ++k) {
    reflector.assign(columns[k].begin() + k, columns[k].end());
    Wide norm = 0;
    for (const Wide x : reflector) norm += x * x;
    norm = std::sqrt(norm);
    if (norm == 0) continue;
    reflector[0] -= reflector[0] > 0 ? -norm : norm;
    Wide length = 0;
    for (const Wide x : reflector) length += x * x;
    for (size_t j = k; j <= unknowns; ++j) {
      Wide* column = columns[j].data() + k;
      Wide dot = 0;
      for (size_t i = 0; i < equations - k; ++i) dot += reflector[i] * column[i];
      const Wide factor = 2 * dot / length;
      for (size_t i = 0; i < equations - k; ++i) column[i] -= factor * reflector[i];
    }
  }
  std::vector<Wide> solution(unknowns);
  for (size_t k = unknowns; k-- > 0;) {
    Wide sum = columns[unknowns][k];
    for (size_t j = k + 1; j < unknowns; ++j) sum -= columns[j][k] * solution[j];
    solution[k] = columns[k][k] != 0 ? sum / columns[k][k] : 0;
  }
  return solution;
}

// A response of the rescaled frequency u = s/rate as direct + Σ gain·w/(u + w), over fixed rates w: the gains are those
// at DC. The response is met exactly at high frequencies and at DC, there in its value and perhaps in its slope.
struct FitTarget {
  std::function<WideComplex(WideComplex)> value;
  Wide direct;
  Wide atDc;
  std::optional<Wide> slopeAtDc;
  // Of the error at a frequency.
  std::function<Wide(WideComplex)> weight;
};

std::vector<Wide> FitGains(const FitTarget& target, std::span<const Wide> rates) {
  std::vector<std::vector<Wide>> columns(rates.size() + 1);
  Wide heaviest = 0;
  const Wide from = std::log10(rates.front() / kSampleMargin);
  const Wide to = std::log10(rates.back() * kSampleMargin);
  const int samples = static_cast<int>(std::ceil((to - from) * kSamplesPerDecade));
  for (int k = 0; k <= samples; ++k) {
    const WideComplex u(0, std::pow(Wide{10}, from + (to - from) * k / samples));
    const Wide weight = target.weight(u);
    heaviest = std::max(heaviest, weight);
    for (size_t n = 0; n < rates.size(); ++n) {
      const WideComplex basis = weight * rates[n] / (u + rates[n]);
      columns[n].push_back(basis.real());
      columns[n].push_back(basis.imag());
    }
    const WideComplex wanted = weight * (target.value(u) - target.direct);
    columns.back().push_back(wanted.real());
    columns.back().push_back(wanted.imag());
  }
  const Wide dcWeight = kDcWeight * heaviest;
  for (std::vector<Wide>& column : columns) column.push_back(dcWeight);
  columns.back().back() *= target.atDc - target.direct;
  if (target.slopeAtDc) {
    // Of the rates, the slowest matter most here.
    for (size_t n = 0; n < rates.size(); ++n) columns[n].push_back(-dcWeight * rates.front() / rates[n]);
    columns.back().push_back(dcWeight * rates.front() * *target.slopeAtDc);
  }
  return SolveLeastSquares(std::move(columns));
}

Wide SlopeOfGains(std::span<const Wide> gains, std::span<const Wide> rates) {
  Wide slope = 0;
  for (size_t k = 0; k < gains.size(); ++k) slope -= gains[k] / rates[k];
  return slope;
}

// Scales a fit in u back to s, as `scale` times it.
LineResponse ResponseOf(Wide direct, std::span<const Wide> gains, std::span<const Wide> rates, Wide rate, Wide scale) {
  LineResponse response{scale * direct};
  for (size_t k = 0; k < gains.size(); ++k) {
    if (std::abs(gains[k]) > kNegligibleGain)
      response.terms.push_back({-rates[k] * rate, scale * gains[k] * rates[k] * rate});
  }
  return response;
}

// e^z − 1, by its series where the difference would cancel.
WideComplex ExpMinusOne(WideComplex z) {
  if (std::abs(z) > 1e-2L) return std::exp(z) - Wide{1};
  WideComplex sum = 0;
  for (int n = 8; n >= 1; --n) sum = (Wide{1} + z * sum) / Wide(n);
  return z * sum;
}

}  // namespace

LineWave LosslessWave(const LineConstants& line, Real length) {
  const Wide admittance = std::sqrt(line.c / line.l);
  return {static_cast<Real>(std::sqrt(line.l * line.c) * length), {admittance}, {1}, {admittance}};
}

LineWave FitLossyWave(const LineConstants& line, Real length) {
  LineWave wave = LosslessWave(line, length);
  // In terms of u = s/rate: a and b are the rates of the series and shunt losses, and t is the delay.
  const Wide rate = std::max(line.r / line.l, line.g / line.c);
  const Wide a = line.r / line.l / rate;
  const Wide b = line.g / line.c / rate;
  const Wide t = wave.delay * rate;

  // Without leakage the responses bend as √u from u = 0 up: toward DC the fit must reach far enough that what it
  // misses there is lost beside the line's resistance, and the propagation bends down to about 1/t², where the wave
  // has diffused along the whole line. Upward the propagation of a long lossy line bends until about t.
  Wide slowest = 1e-6L * std::min<Wide>(1, 1 / (t * t));
  if (b > 0) slowest = std::min(slowest, std::max(b / 100, slowest / 1000));
  const Wide fastest = 20 * std::max<Wide>(1, t);
  const int count = static_cast<int>(std::ceil(std::log10(fastest / slowest) * kRatesPerDecade)) + 1;
  std::vector<Wide> rates;
  for (int k = 0; k < count; ++k) rates.push_back(slowest * std::pow(fastest / slowest, Wide(k) / (count - 1)));

  // The admittance relative to that without loss.
  const auto admittance = [=](WideComplex u) { return std::sqrt((u + b) / (u + a)); };
  const FitTarget admittanceTarget = {
      .value = admittance, .direct = 1, .atDc = std::sqrt(b / a), .weight = [=](WideComplex u) {
        return 1 / std::abs(admittance(u));
      }};
  const std::vector<Wide> admittanceGains = FitGains(admittanceTarget, rates);

  // 1 − the propagation with the delay taken out, exp(−t·(√((u + a)(u + b)) − u)).
  const auto loss = [=](WideComplex u) {
    const WideComplex root = std::sqrt((u + a) * (u + b));
    const WideComplex exponent = -t * ((a + b) * u + a * b) / (root + u);
    return -ExpMinusOne(exponent);
  };
  // Without leakage the line's resistance at DC lies only in the slopes there: with its delay, 1 − propagation must
  // grow as R·length·admittance does.
  std::optional<Wide> lossSlope;
  const Wide admittanceSlope = SlopeOfGains(admittanceGains, rates);
  if (b == 0) lossSlope = t * (a * admittanceSlope - 1);
  const FitTarget lossTarget = {.value = loss,
                                .direct = -std::expm1(-t * (a + b) / 2),
                                .atDc = -std::expm1(-t * std::sqrt(a * b)),
                                .slopeAtDc = lossSlope,
                                .weight = [=](WideComplex u) {
                                  const WideComplex value = loss(u);
                                  return 1 / std::min(std::abs(value), std::abs(Wide{1} - value) + kLeastPropagation);
                                }};
  const std::vector<Wide> lossGains = FitGains(lossTarget, rates);

  // The product, fitted by itself so that it needs no more poles; without leakage it must still meet the slopes at
  // DC that the admittance and propagation give it.
  const auto transfer = [=](WideComplex u) { return admittance(u) * (Wide{1} - loss(u)); };
  const FitTarget transferTarget = {.value = transfer,
                                    .direct = 1 - lossTarget.direct,
                                    .atDc = admittanceTarget.atDc * (1 - lossTarget.atDc),
                                    .slopeAtDc = b == 0 ? std::optional(admittanceSlope) : std::nullopt,
                                    .weight = [=](WideComplex u) {
                                      return 1 / (std::abs(transfer(u)) + kLeastPropagation * std::abs(admittance(u)));
                                    }};
  const std::vector<Wide> transferGains = FitGains(transferTarget, rates);

  const Wide lossless = wave.admittance.direct;
  wave.admittance = ResponseOf(1, admittanceGains, rates, rate, lossless);
  wave.propagation = ResponseOf(lossTarget.direct, lossGains, rates, rate, -1);
  wave.propagation.direct += 1;
  wave.transfer = ResponseOf(transferTarget.direct, transferGains, rates, rate, lossless);
  return wave;
}

}  // namespace orvane::ORVANE_PRECISION
