#include "engine/models/lines/line_response.h"

#include <algorithm>
#include <span>

namespace orvane::ORVANE_PRECISION {
namespace {

using WideComplex = std::complex<Wide>;

constexpr int kMostPoles = 3;
// Terms whose gains add up to more than this many times the response only cancel each other.
constexpr Wide kLargestCancellation = 20;

// The coefficients run from the highest power down.
WideComplex Evaluate(std::span<const Wide> polynomial, WideComplex y) {
  WideComplex sum;
  for (const Wide coefficient : polynomial) sum = sum * y + coefficient;
  return sum;
}

WideComplex DistanceProduct(std::span<const WideComplex> roots, size_t from) {
  WideComplex product = 1;
  for (size_t i = 0; i < roots.size(); ++i) {
    if (i != from) product *= roots[from] - roots[i];
  }
  return product;
}

// Of a monic polynomial, by the Durand-Kerner iteration.
std::vector<WideComplex> Roots(std::span<const Wide> polynomial) {
  constexpr int kIterations = 200;
  constexpr Wide kRealTolerance = 1e-12;
  const WideComplex seed(0.4, 0.9);
  std::vector<WideComplex> roots{seed};
  while (roots.size() + 1 < polynomial.size()) roots.push_back(roots.back() * seed);

  bool settled = false;
  for (int iteration = 0; !settled && iteration < kIterations; ++iteration) {
    settled = true;
    for (size_t i = 0; i < roots.size(); ++i) {
      const WideComplex correction = Evaluate(polynomial, roots[i]) / DistanceProduct(roots, i);
      roots[i] -= correction;
      settled &= std::abs(correction) <= 1e-16L * std::abs(roots[i]);
    }
  }
  for (WideComplex& root : roots) {
    if (std::abs(root.imag()) < kRealTolerance * std::abs(root)) root.imag(0);
  }
  return roots;
}

// What the fit of a response must meet at DC, in terms of z = s/rate: its value, and perhaps its slope.
struct AtDc {
  Wide value;
  std::optional<Wide> slope;
};

// The monic denominator for which the series times the denominator is a polynomial through 1/y^(poles − 1). With a
// slope to meet, that takes the place of the last power matched.
std::optional<std::vector<Wide>> PadeDenominator(const Series& series, const AtDc& dc, int poles) {
  SquareMatrix system(poles);
  std::vector<Wide> rightSide(poles);
  for (int row = 0; row < poles; ++row) {
    for (int j = 1; j <= poles; ++j) system(row, j - 1) = series[poles + row - j];
    rightSide[row] = series[poles + row];
  }
  system(0, poles - 1) -= dc.value;
  if (dc.slope && poles > 1) {
    const int last = poles - 1;
    for (int j = 1; j <= poles; ++j) system(last, j - 1) = j < poles ? series[poles - 1 - j] : -*dc.slope;
    system(last, poles - 2) -= dc.value;
    rightSide[last] = series[poles - 1];
  }
  const std::optional<SquareMatrix> inverse = system.Inverse();
  if (!inverse) return std::nullopt;

  std::vector<Wide> denominator(poles + 1);
  denominator[0] = 1;
  for (int j = 1; j <= poles; ++j) {
    for (int row = 0; row < poles; ++row) denominator[j] -= (*inverse)(j - 1, row) * rightSide[row];
  }
  return denominator;
}

std::optional<std::vector<LineResponse::Term>> FitPoles(const Series& series, const AtDc& dc, int poles) {
  const auto denominator = PadeDenominator(series, dc, poles);
  if (!denominator) return std::nullopt;
  std::vector<Wide> numerator(poles + 1);
  for (int n = 0; n <= poles; ++n) {
    for (int j = 0; j <= n; ++j) numerator[n] += (*denominator)[j] * series[n - j];
  }

  const std::vector<WideComplex> roots = Roots(*denominator);
  std::vector<LineResponse::Term> terms;
  Wide gains = 0;
  for (size_t i = 0; i < roots.size(); ++i) {
    if (!(roots[i].real() < 0)) return std::nullopt;
    terms.push_back({roots[i], Evaluate(numerator, roots[i]) / DistanceProduct(roots, i)});
    gains += std::abs(terms.back().residue) / -roots[i].real();
  }
  const Wide size = std::max({std::abs(series[0]), std::abs(series[1]), std::abs(dc.value)});
  if (!(gains <= kLargestCancellation * size)) return std::nullopt;
  return terms;
}

// `series` is in powers of rate/s. With fewer poles, fewer of its powers are matched, and a slope at DC is kept only
// while there are two poles or more.
LineResponse PadeApproximate(const Series& series, Wide dcValue, Wide rate, std::optional<Wide> dcSlope = {}) {
  std::optional<std::vector<LineResponse::Term>> terms;
  const AtDc dc = {dcValue, dcSlope ? std::optional(*dcSlope * rate) : std::nullopt};
  for (int poles = kMostPoles; poles > 0 && !terms; --poles) terms = FitPoles(series, dc, poles);
  if (!terms) {
    terms.emplace();
    if (dcValue != series[0]) terms->push_back({-1, dcValue - series[0]});
  }
  for (auto& [pole, residue] : *terms) {
    pole *= rate;
    residue *= rate;
  }
  return {series[0], *terms};
}

// exp(−s·delay·(√f − 1)), what remains of a wave's propagation when its delay is taken out. Both it and f, the square
// of the wave's slowness relative to that without loss, are series in rate/s.
Series PropagationSeries(const Series& f, Wide delay, Wide rate) {
  const Series slowness = SeriesPower(f, 0.5);
  Series exponent{};
  for (size_t k = 0; k + 1 < exponent.size(); ++k) exponent[k] = -delay * rate * slowness[k + 1];
  return SeriesExp(exponent);
}

// d/ds at DC.
Wide SlopeAtDc(const LineResponse& response) {
  WideComplex slope = 0;
  for (const auto& [pole, residue] : response.terms) slope -= residue / (pole * pole);
  return slope.real();
}

WideComplex ValueAt(const LineResponse& response, WideComplex s) {
  WideComplex value = response.direct;
  for (const auto& [pole, residue] : response.terms) value += residue / (s - pole);
  return value;
}

}  // namespace

bool LineResponse::HasComplexPair() const {
  return std::ranges::any_of(terms, [](const Term& term) { return term.pole.imag() != 0; });
}

LineResponse operator*(const LineResponse& a, const LineResponse& b) {
  LineResponse product{a.direct * b.direct};
  for (const auto& [pole, residue] : a.terms) product.terms.push_back({pole, residue * ValueAt(b, pole)});
  for (const auto& [pole, residue] : b.terms) product.terms.push_back({pole, residue * ValueAt(a, pole)});
  return product;
}

LineWave LosslessWave(const LineConstants& line, Real length) {
  return {static_cast<Real>(std::sqrt(line.l * line.c) * length), {std::sqrt(line.c / line.l)}, {1}};
}

LineWave FitLossyWave(const LineConstants& line, Real length) {
  const Wide rate = std::max(line.r / line.l, line.g / line.c);
  const Series series{1, line.r / line.l / rate};
  const Series shunt{1, line.g / line.c / rate};
  LineWave wave = LosslessWave(line, length);
  wave.admittance =
      wave.admittance * PadeApproximate(MultiplyPolynomials(SeriesPower(shunt, 0.5), SeriesPower(series, -0.5)),
                                        std::sqrt(shunt[1] / series[1]), rate);
  // Without leakage the admittance vanishes at DC and the propagation tends to 1, both as √s, which no poles follow.
  // The resistance that the line shows at DC then comes from their slopes there: with its delay, 1 − propagation
  // must grow as R·length·admittance does.
  std::optional<Wide> propagationSlope;
  if (line.g == 0) propagationSlope = wave.delay - line.r * length * SlopeAtDc(wave.admittance);
  wave.propagation = PadeApproximate(PropagationSeries(MultiplyPolynomials(series, shunt), wave.delay, rate),
                                     std::exp(-std::sqrt(line.r * line.g) * length), rate, propagationSlope);
  return wave;
}

}  // namespace orvane::ORVANE_PRECISION
