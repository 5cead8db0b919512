/*
 * Checks the numeric functions of expressions: complex ones by round trips and exact values, real
 * ones by precision, and the noise functions by statistics over many samples.
 */
#include "expr/functions.h"

#include <gtest/gtest.h>

#include "expr/complex_functions.h"

namespace orvane {
namespace {

using enum FunctionCode;
using Complex = std::complex<double>;

// The inverse is applied first, because function(inverse(z)) gives z on whichever branch the
// inverse picks, while the other order need not. New points must avoid 0, ±1 and ±i, where some of
// the inverses have no finite value.
TEST(ComplexFunctions, InversesUndoTheirFunctions) {
  const std::pair<FunctionCode, FunctionCode> pairs[] = {{kSin, kAsin},   {kCos, kAcos},    {kTan, kAtan},
                                                         {kSinh, kAsinh}, {kCosh, kAcosh},  {kTanh, kAtanh},
                                                         {kExp, kLn},     {kSquare, kSqrt}, {kInvDb, kDb}};
  for (const auto& [function, inverse] : pairs) {
    for (const Complex z : {Complex(0.3, 0.7), Complex(-2, 0.5), Complex(-3, 0), Complex(0.4, 0), Complex(0, -0.6)}) {
      const Complex back = ComplexFunctionValue(function, ComplexFunctionValue(inverse, z));
      EXPECT_LT(std::abs(back - z), 1e-13) << static_cast<int>(function) << " at " << z;
    }
  }
}

TEST(ComplexFunctions, AreExactOnTheAxes) {
  // Negating Complex(4) makes the imaginary part -0, for which std::sqrt would answer -2i; a
  // negative zero has to count as zero. The same goes for the logarithm below.
  EXPECT_EQ(ComplexFunctionValue(kSqrt, -Complex(4)), Complex(0, 2));
  EXPECT_EQ(ComplexFunctionValue(kLn, -Complex(1)), Complex(0, M_PI));
  EXPECT_EQ(ComplexFunctionValue(kCbrt, Complex(-8)), Complex(-2));
  EXPECT_EQ(ComplexPow<double>({0, 1}, 2), Complex(-1));
  EXPECT_EQ(ComplexPow<double>(2, -2), Complex(0.25));
  // The exponent leaves 1 when divided by 4, so the exact answer is i; going through angles would
  // lose it to rounding.
  EXPECT_EQ(ComplexPow<double>({0, 1}, 2'000'000'001), Complex(0, 1));
  // Squaring 1e300 overflows, so the quotient needs scaling.
  EXPECT_EQ(ComplexDivide<double>({1e300, 1e300}, {1e300, 1e300}), Complex(1));
}

TEST(RealFunctions, KeepExtendedPrecision) {
  const long double root = ApplyFunction(kSqrt, 2.0L);
  // A root rounded to double would miss by about 3e-16.
  EXPECT_LT(std::abs(root * root - 2), 1e-18L);
}

TEST(RealFunctions, NoiseIsUniformAndSmoothedBetweenItsSamples) {
  constexpr int kCount = 20'000;
  double sum = 0;
  double neighbourProducts = 0;
  for (int index = 0; index < kCount; ++index) {
    sum += NoiseSample(index);
    neighbourProducts += (NoiseSample(index) - 0.5) * (NoiseSample(index + 1) - 0.5);
  }
  // For uniform samples the mean scatters by about 0.002 and the product average by 0.0006, so
  // both limits lie near five deviations.
  EXPECT_NEAR(sum / kCount, 0.5, 0.01);
  EXPECT_NEAR(neighbourProducts / kCount, 0, 0.003);
  EXPECT_EQ(NoiseSample(7.9), NoiseSample(7));
  EXPECT_NEAR(SmoothNoiseSample(7.999), NoiseSample(8), 1e-5);
}

}  // namespace
}  // namespace orvane
