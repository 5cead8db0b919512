#include "engine/models/lines/ltra_response.h"

#include <algorithm>

namespace orvane::ORVANE_PRECISION {
namespace {

// The polynomial approximations of the modified Bessel functions in Abramowitz and Stegun, 9.8.1 to 9.8.4.
constexpr Real kBesselSplit = 3.75;
constexpr Real kSmallI0[] = {1, 3.5156229, 3.0899424, 1.2067492, 0.2659732, 0.0360768, 0.0045813};
constexpr Real kSmallI1[] = {0.5, 0.87890594, 0.51498869, 0.15084934, 0.02658733, 0.00301532, 0.00032411};
constexpr Real kLargeI0[] = {0.39894228,  0.01328592, 0.00225319,  -0.00157565, 0.00916281,
                             -0.02057706, 0.02635537, -0.01647633, 0.00392377};
constexpr Real kLargeI1[] = {0.39894228, -0.03988024, -0.00362018, 0.00163801, -0.01031555,
                             0.02282967, -0.02895312, 0.01787654,  -0.00420059};

Real Polynomial(std::span<const Real> coefficients, Real x) {
  Real sum = 0;
  for (size_t i = coefficients.size(); i-- > 0;) sum = sum * x + coefficients[i];
  return sum;
}

struct ScaledBessel {
  Real i0;       // I0(x)·e^y
  Real i1OverX;  // I1(x)/x·e^y
};

// The exponentials are taken as one, so that neither overflows.
ScaledBessel BesselTimesExp(Real x, Real y) {
  x = std::abs(x);
  if (x < kBesselSplit) {
    const Real q = Square(x / kBesselSplit);
    const Real scale = std::exp(y);
    return {scale * Polynomial(kSmallI0, q), scale * Polynomial(kSmallI1, q)};
  }
  const Real u = kBesselSplit / x;
  const Real scale = std::exp(x + y) / std::sqrt(x);
  return {scale * Polynomial(kLargeI0, u), scale * Polynomial(kLargeI1, u) / x};
}

// The weights of a response that starts at once are the second differences of its double integral.
void WeighByDoubleIntegral(Real now, std::span<const Real> times, ConvolutionWeights& weights, auto doubleIntegral) {
  weights.past.resize(times.size());
  Real newerValue = doubleIntegral(now - times.back());
  Real newerSlope = weights.first = newerValue / (now - times.back());
  for (size_t i = times.size() - 1; i > 0; --i) {
    const Real value = doubleIntegral(now - times[i - 1]);
    const Real slope = (value - newerValue) / (times[i] - times[i - 1]);
    weights.past[i] = slope - newerSlope;
    newerValue = value;
    newerSlope = slope;
  }
}

// The transfer responses of an RLC line at an age of at least its delay.
struct RlcTransfer {
  RlcTransfer(Real delay, Real alpha, Real age) : age(age) {
    const ScaledBessel bessel = BesselTimesExp(alpha * std::sqrt(Max(Square(age) - Square(delay), 0)), -alpha * age);
    h2 = Square(alpha) * delay * bessel.i1OverX;
    h3Integral = bessel.i0;
  }

  Real age;
  Real h2;
  Real h3Integral;  // Up to a constant.
};

// What the transfer responses of one stretch between two samples give the samples at its ends, the input being
// straight between them.
struct StretchWeights {
  Real newer = 0;   // Of h2, on the sample of the smaller age,
  Real older = 0;   // and on the other.
  Real h3Mean = 0;  // The mean of h3's integral over the stretch.
};

// A stretch of a compacted history may be far longer than the responses take to bend. A short one is integrated by
// Simpson's rule, and a long one in pieces whose number grows only with the logarithm of its length.
class StretchIntegrator {
 public:
  StretchIntegrator(Real delay, Real alpha)
      : delay_(delay),
        alpha_(alpha),
        bendingAge_(1 / (alpha * Max(1, alpha * delay))),
        powerLawAge_(Max(bendingAge_, alpha * Square(delay))) {}

  StretchWeights Weigh(const RlcTransfer& newer, const RlcTransfer& older) const {
    const Real width = older.age - newer.age;
    if (!(width > 0)) return {};
    const Stretch whole{newer.age, older.age};
    Sums sums;
    if (width <= kPlainShare * Spread(newer.age)) {
      sums = Simpson(whole, newer, At((newer.age + older.age) / 2), older);
    } else {
      // Beyond its front a response bends on the scale of its age, so a long stretch is taken in pieces that double
      // in age from the front, each over the logarithm of its age. Far from the front the responses fall as a power
      // of the age, and the pieces grow faster.
      for (Real from = newer.age; from < older.age;) {
        const Real spread = Spread(from);
        Real to = from + (spread < kNearFront * powerLawAge_ ? 1 : kFarGrowth) * spread;
        if (older.age - to < kPlainShare * (to - from)) to = older.age;  // Leaves no sliver.
        sums = sums + OverLogarithm(whole, from, to);
        from = to;
      }
    }
    return {sums.newer / width, sums.older / width, sums.h3 / width};
  }

 private:
  static constexpr Real kPlainShare = 0.2;  // Of the spread, over which one Simpson step is exact enough.
  static constexpr Real kNearFront = 64;     // Of the age after which the responses follow a power law.
  static constexpr Real kFarGrowth = 15;     // Of a piece's spread, far from the front.

  struct Stretch {
    Real newerAge;
    Real olderAge;
  };

  // The integrals of h2 times the share of each end in a straight input, and of h3's integral.
  struct Sums {
    Sums operator+(const Sums& other) const { return {newer + other.newer, older + other.older, h3 + other.h3}; }

    Real newer = 0;
    Real older = 0;
    Real h3 = 0;
  };

  RlcTransfer At(Real age) const { return RlcTransfer(delay_, alpha_, age); }

  // The age from the front, over which the responses bend.
  Real Spread(Real age) const { return age - delay_ + bendingAge_; }

  // Gauss-Legendre in the logarithm of the spread, in which the responses and the shares of the ends are smooth.
  Sums OverLogarithm(const Stretch& whole, Real fromAge, Real toAge) const {
    static constexpr Real kNodes[] = {0, 0.5384693101056831, -0.5384693101056831, 0.9061798459386640,
                                      -0.9061798459386640};
    static constexpr Real kWeights[] = {0.5688888888888889, 0.4786286704993665, 0.4786286704993665,
                                        0.2369268850561891, 0.2369268850561891};
    const Real from = std::log(Spread(fromAge));
    const Real half = (std::log(Spread(toAge)) - from) / 2;
    Sums sums;
    for (size_t k = 0; k < std::size(kNodes); ++k) {
      const Real spread = std::exp(from + half * (1 + kNodes[k]));
      const RlcTransfer at = At(spread + delay_ - bendingAge_);
      const Real weight = kWeights[k] * half * spread;
      sums = sums + Sums{weight * at.h2 * (whole.olderAge - at.age), weight * at.h2 * (at.age - whole.newerAge),
                         weight * at.h3Integral};
    }
    return sums;
  }

  static Sums Simpson(const Stretch& whole, const RlcTransfer& from, const RlcTransfer& centre, const RlcTransfer& to) {
    const Real sixth = (to.age - from.age) / 6;
    const auto sum = [&](auto value) { return sixth * (value(from) + 4 * value(centre) + value(to)); };
    return {sum([&](const RlcTransfer& at) { return at.h2 * (whole.olderAge - at.age); }),
            sum([&](const RlcTransfer& at) { return at.h2 * (at.age - whole.newerAge); }),
            sum([](const RlcTransfer& at) { return at.h3Integral; })};
  }

  Real delay_;
  Real alpha_;
  Real bendingAge_;  // Beyond the delay.
  // Beyond the delay too, after which the responses fall as a power of the age: a wave of much loss, which arrives
  // small, keeps rising for about this long.
  Real powerLawAge_;
};

// Between two ages the input is taken as straight, and each stretch's share is split between its two samples.
void WeighRlcTransfer(Real delay, Real alpha, Real now, std::span<const Real> times, LtraWeights& weights) {
  const auto hasArrived = [&](Real time) { return now - time > delay; };
  const size_t arrived = std::ranges::partition_point(times, hasArrived) - times.begin();
  ConvolutionWeights& h2 = weights.currentTransfer;
  ConvolutionWeights& h3 = weights.voltageTransfer;
  for (ConvolutionWeights* each : {&h2, &h3}) {
    each->first = 0;
    each->past.assign(arrived, 0);
  }
  if (arrived < 2) return;

  const StretchIntegrator integrator(delay, alpha);
  RlcTransfer newer(delay, alpha, delay);
  for (size_t i = arrived; i-- > 0;) {
    const RlcTransfer older(delay, alpha, now - times[i]);
    const StretchWeights stretch = integrator.Weigh(newer, older);
    (i + 1 < arrived ? h2.past[i + 1] : h2.first) += stretch.newer;
    (i + 1 < arrived ? h3.past[i + 1] : h3.first) += stretch.h3Mean - newer.h3Integral;
    h2.past[i] = stretch.older;
    h3.past[i] = older.h3Integral - stretch.h3Mean;
    newer = older;
  }
}

Real TrapezoidArea(const RlcTransfer& a, const RlcTransfer& b) {
  return (std::abs(a.h2) + std::abs(b.h2)) * std::abs(b.age - a.age) / 2;
}

}  // namespace

void LtraRcCoeffs(Real cByR, Real rcLengthSquared, Real now, std::span<const Real> times, LtraWeights& weights) {
  const auto arrivedShare = [&](Real age) { return std::erfc(std::sqrt(rcLengthSquared / (4 * age))); };
  const auto spread = [&](Real age) { return std::sqrt(age / kPi) * std::exp(-rcLengthSquared / (4 * age)); };
  const Real rootRc = std::sqrt(rcLengthSquared);

  WeighByDoubleIntegral(now, times, weights.admittance, [&](Real age) { return std::sqrt(4 * cByR * age / kPi); });
  WeighByDoubleIntegral(now, times, weights.currentTransfer, [&](Real age) {
    return (age + rcLengthSquared / 2) * arrivedShare(age) - rootRc * spread(age);
  });
  WeighByDoubleIntegral(now, times, weights.voltageTransfer,
                        [&](Real age) { return std::sqrt(cByR) * (2 * spread(age) - rootRc * arrivedShare(age)); });
}

void LtraRlcCoeffs(Real delay, Real alpha, Real now, std::span<const Real> times, LtraWeights& weights) {
  WeighByDoubleIntegral(now, times, weights.admittance, [&](Real age) {
    const ScaledBessel bessel = BesselTimesExp(alpha * age, -alpha * age);
    return age * (bessel.i0 + alpha * age * bessel.i1OverX - 1);
  });
  WeighRlcTransfer(delay, alpha, now, times, weights);
}

Real LtraRlcSafeStep(Real delay, Real alpha, Real relativeTolerance, Real absoluteTolerance) {
  constexpr int kMostHalvings = 50;
  const RlcTransfer start(delay, alpha, delay);
  Real step = 9 * delay;
  for (int halvings = 0; halvings < kMostHalvings; ++halvings, step /= 2) {
    const RlcTransfer middle(delay, alpha, delay + step / 2);
    const RlcTransfer end(delay, alpha, delay + step);
    const Real fineArea = TrapezoidArea(start, middle) + TrapezoidArea(middle, end);
    if (relativeTolerance * fineArea + absoluteTolerance > std::abs(TrapezoidArea(start, end) - fineArea)) break;
  }
  return step;
}

}  // namespace orvane::ORVANE_PRECISION
