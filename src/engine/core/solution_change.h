// The test of how much a new solution differs from the last, which Newton's iteration asks at every iteration.
#pragma once

#include <cmath>
#include <type_traits>

#include <emmintrin.h>

#include "engine/core/device_records.h"
#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// The first unknown from 1 up to `size` whose change from `before` to `now` is more than `reltol` of the larger
// magnitude and its floor, or kGround. `looked` becomes the end of the unknowns looked at; `finite` turns false where a
// value of `now` among them is not (it never passes the test, for it compares false). Two at a time where the values
// are doubles, each with the arithmetic and the comparison of one alone; an odd last one is taken with the one before
// it again, which passed already.
// One unknown's test, as FirstChangedUnknown makes it: false where `now` is not finite.
template <class T>
[[gnu::always_inline]] inline bool HasChanged(T now, T before, T floor, T reltol) {
  return std::abs(now - before) > reltol * MaxMagnitude(now, before) + floor;
}

template <class T>
inline Equation FirstChangedUnknown(const T* now, const T* before, const T* floors, T reltol, Equation size,
                                    Equation& looked, bool& finite) {
  if constexpr (std::is_same_v<T, double>) {
    if (size >= 3) {
      const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
      const __m128d tolerance = _mm_set1_pd(reltol);
      const __m128d zero = _mm_setzero_pd();
      __m128d zeros = zero;  // Of each value times zero, which is zero only where the value is finite.
      for (Equation unknown = 1; unknown < size; unknown += 2) {
        if (unknown + 2 > size) unknown = size - 2;
        const __m128d x = _mm_loadu_pd(now + unknown);
        const __m128d y = _mm_loadu_pd(before + unknown);
        zeros = _mm_add_pd(zeros, _mm_mul_pd(x, zero));
        const __m128d change = _mm_and_pd(_mm_sub_pd(x, y), magnitude);
        // As MaxMagnitude(x, y): the magnitude of x unless that of y is larger.
        const __m128d larger = _mm_max_pd(_mm_and_pd(y, magnitude), _mm_and_pd(x, magnitude));
        const __m128d allowed = _mm_add_pd(_mm_mul_pd(tolerance, larger), _mm_loadu_pd(floors + unknown));
        const int unsettled = _mm_movemask_pd(_mm_cmpgt_pd(change, allowed));
        if (unsettled != 0) [[unlikely]] {
          looked = unknown + 2;
          finite = _mm_movemask_pd(_mm_cmpeq_pd(zeros, zero)) == 3;
          return (unsettled & 1) != 0 ? unknown : unknown + 1;
        }
      }
      looked = size;
      finite = _mm_movemask_pd(_mm_cmpeq_pd(zeros, zero)) == 3;
      return kGround;
    }
  }
  T zeros = 0;
  for (Equation unknown = 1; unknown < size; ++unknown) {
    zeros += now[unknown] * 0;
    if (HasChanged(now[unknown], before[unknown], floors[unknown], reltol)) {
      looked = unknown + 1;
      finite = zeros == 0;
      return unknown;
    }
  }
  looked = size;
  finite = zeros == 0;
  return kGround;
}

}  // namespace orvane::ORVANE_PRECISION
