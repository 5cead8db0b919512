#include "foundation/fft.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace orvane {
namespace {

using Complex = std::complex<double>;

// A butterfly costs the square of its radix; beyond this the convolution is cheaper.
constexpr size_t kLargestRadix = 61;

// Without the operator's slow recovery of infinities.
Complex Times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// exp(-2πjk/n) for k < n, as the product of a coarse and a fine table of about √n entries each.
class RootsOfUnity {
 public:
  explicit RootsOfUnity(size_t n) : shift_(static_cast<int>(std::bit_width(n) / 2)) {
    const auto root = [n](size_t k) { return Complex(std::polar(1.0L, -2 * std::numbers::pi_v<long double> * k / n)); };
    for (size_t k = 0; k < size_t{1} << shift_; ++k) fine_.push_back(root(k));
    for (size_t k = 0; k < n; k += fine_.size()) coarse_.push_back(root(k));
  }

  Complex operator[](size_t k) const { return Times(coarse_[k >> shift_], fine_[k & (fine_.size() - 1)]); }

 private:
  int shift_;
  std::vector<Complex> coarse_;
  std::vector<Complex> fine_;
};

// The radices of the passes, ending in the part of n that has no small factor.
std::vector<size_t> Factorize(size_t n) {
  std::vector<size_t> radices;
  for (; n % 4 == 0; n /= 4) radices.push_back(4);
  for (size_t radix = 2; radix <= kLargestRadix; ++radix) {
    for (; n % radix == 0; n /= radix) radices.push_back(radix);
  }
  if (n > 1) radices.push_back(n);
  return radices;
}

using Butterfly = std::array<Complex, kLargestRadix>;

// The transform of the `radix` values in[0], in[stride], ...
void TransformFew(const Complex* in, size_t stride, size_t radix, const Butterfly& roots, Butterfly& out) {
  if (radix == 4) {
    const Complex evenSum = in[0] + in[2 * stride];
    const Complex evenDifference = in[0] - in[2 * stride];
    const Complex oddSum = in[stride] + in[3 * stride];
    const Complex oddDifference = in[stride] - in[3 * stride];
    const Complex turned(oddDifference.imag(), -oddDifference.real());
    out[0] = evenSum + oddSum;
    out[1] = evenDifference + turned;
    out[2] = evenSum - oddSum;
    out[3] = evenDifference - turned;
    return;
  }
  for (size_t k = 0; k < radix; ++k) {
    out[k] = in[0];
    for (size_t i = 1, turn = k; i < radix; ++i) {
      out[k] += Times(in[i * stride], roots[turn]);
      turn += turn + k < radix ? k : k - radix;
    }
  }
}

// One self-sorting (Stockham) pass, which splits each of `count` interleaved transforms into `radix` shorter ones.
void SplitTransforms(std::span<const Complex> in, std::span<Complex> out, size_t radix, size_t count,
                     const RootsOfUnity& roots) {
  const size_t stride = in.size() / radix;
  Butterfly butterflyRoots;
  Butterfly twiddles;
  Butterfly values;
  for (size_t k = 0; k < radix; ++k) butterflyRoots[k] = roots[k * stride];
  for (size_t start = 0; start < stride; start += count) {
    for (size_t k = 0; k < radix; ++k) twiddles[k] = roots[k * start];
    for (size_t i = 0; i < count; ++i) {
      TransformFew(&in[start + i], stride, radix, butterflyRoots, values);
      for (size_t k = 0; k < radix; ++k) out[radix * start + k * count + i] = Times(values[k], twiddles[k]);
    }
  }
}

void TransformByPasses(std::span<Complex> data, const std::vector<size_t>& radices) {
  const RootsOfUnity roots(data.size());
  std::vector<Complex> scratch(data.size());
  std::span<Complex> from = data;
  std::span<Complex> to = scratch;
  size_t count = 1;
  for (const size_t radix : radices) {
    SplitTransforms(from, to, radix, count, roots);
    std::swap(from, to);
    count *= radix;
  }
  if (from.data() != data.data()) std::ranges::copy(from, data.begin());
}

// Bluestein's method: with 2ik = i² + k² - (k - i)² the transform is a convolution with a chirp, of any length we like.
void TransformByConvolution(std::span<Complex> data) {
  const size_t n = data.size();
  const size_t padded = std::bit_ceil(2 * n - 1);
  const RootsOfUnity roots(2 * n);
  const auto chirp = [&](size_t k) { return roots[k * k % (2 * n)]; };

  std::vector<Complex> signal(padded);
  std::vector<Complex> kernel(padded);
  for (size_t k = 0; k < n; ++k) {
    signal[k] = Times(data[k], chirp(k));
    kernel[k] = kernel[(padded - k) % padded] = std::conj(chirp(k));
  }
  MixedRadixFft(signal);
  MixedRadixFft(kernel);
  std::ranges::transform(signal, kernel, signal.begin(), Times);
  MixedRadixFft(signal, FftDirection::kInverse);
  for (size_t k = 0; k < n; ++k) data[k] = Times(signal[k], chirp(k));
}

}  // namespace

void MixedRadixFft(std::span<Complex> data, FftDirection direction) {
  if (data.size() < 2) return;
  const std::vector<size_t> radices = Factorize(data.size());
  if (radices.back() > kLargestRadix) {
    TransformByConvolution(data);
  } else {
    TransformByPasses(data, radices);
  }
  if (direction == FftDirection::kInverse) {
    // The inverse is the forward transform at the negative frequencies.
    std::reverse(data.begin() + 1, data.end());
    for (Complex& value : data) value /= static_cast<double>(data.size());
  }
}

}  // namespace orvane
