// AVG, MAX, MIN, PP, RMS and INTEG of an expression over an interval.
#pragma once

#include <complex>
#include <optional>

#include "waveform/meas/meas_expr.h"
#include "waveform/meas/meas_statement.h"

namespace orvane {

// A quantity that is infinite or no number at some place of the interval gives no measure, whatever the sums
// make of it: the languages stand for an infinite value with their largest one, which a sum would take as finite.
struct IntervalMeasure {
  std::complex<double> value;
  std::optional<UnboundedSample> unbounded;  // The first such place.
};

// Complex values are compared, averaged and integrated by their magnitude; noise densities by their square.
IntervalMeasure EvaluateMeasFunction(MeasFunction::Kind kind, const MeasExpr& expression, const CRawData& data,
                                     SamplePlace from, SamplePlace to);

}  // namespace orvane
