// AVG, MAX, MIN, PP, RMS and INTEG of an expression over an interval.
#pragma once

#include <complex>

#include "waveform/meas/meas_expr.h"
#include "waveform/meas/meas_statement.h"

namespace orvane {

// Complex values are compared, averaged and integrated by their magnitude; noise densities by their square.
std::complex<double> EvaluateMeasFunction(MeasFunction::Kind kind, const MeasExpr& expression, const CRawData& data,
                                          SamplePlace from, SamplePlace to);

}  // namespace orvane
