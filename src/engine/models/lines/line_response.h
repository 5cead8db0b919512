// The responses of TXL and CPL lines as a constant plus stable poles, which can be convolved recursively.
#pragma once

#include <complex>
#include <vector>

#include "engine/models/lines/line_numerics.h"

namespace orvane::ORVANE_PRECISION {

// direct + Σ residue/(s − pole). The fits give real poles below 0 only.
struct LineResponse {
  struct Term {
    std::complex<Wide> pole;
    std::complex<Wide> residue;
  };

  Wide direct = 0;
  std::vector<Term> terms;
};

// One wave on a line: that of a single conductor, or one mode of several.
struct LineWave {
  Real delay = 0;
  LineResponse admittance;
  LineResponse propagation;  // With the delay taken out.
  LineResponse transfer;     // Their product, which the voltage at the other end meets.
};

// Per unit of length.
struct LineConstants {
  Wide r;
  Wide l;
  Wide g;
  Wide c;
};

LineWave LosslessWave(const LineConstants& line, Real length);
// Gives each response stable real poles over the decades in which it bends, which match it at high frequencies and at
// DC, and the line's resistance there. R, L and C must be positive.
LineWave FitLossyWave(const LineConstants& line, Real length);

}  // namespace orvane::ORVANE_PRECISION
