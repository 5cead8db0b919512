// Evaluates .meas statements on every step of a data set, and writes their report.
#pragma once

#include <complex>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundation/status.h"
#include "waveform/expr/wave_expr_options.h"
#include "waveform/meas/meas_expr.h"
#include "waveform/meas/meas_statement.h"

namespace orvane {

class CRawData;

// Of one statement in one step.
struct MeasResult {
  std::complex<double> value;
  double from = 0;  // The interval; both are the point of a point measurement.
  double to = 0;
  // Where a measured quantity was infinite or no number, when it was: that of the function within the interval, or
  // that of a condition about its crossing.
  std::optional<UnboundedSample> unbounded = std::nullopt;
};

// The parameters of each step of the run.
using StepParamTables = std::vector<std::shared_ptr<const ParamDefinitions>>;

struct MeasSetup {
  WaveExprOptions language;  // Its definitions serve when there are no tables.
  StepParamTables tables;
  int measdgt = 0;
  std::function<void()> poll;  // Called before each measurement; it may throw to end the evaluation.
  // When set, receives a sentence on the first result that is infinite or no number; the report lists it still.
  std::string* nonFiniteResult = nullptr;
};

// Appends the report. A statement may use the results of others, in any order; one that gives no value fails alone.
Status EvaluateMeasStatements(std::span<const MeasStatement> statements, CRawData& data, const MeasSetup& setup,
                              std::string& report);

}  // namespace orvane
