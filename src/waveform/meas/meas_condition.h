// Finds the place in a step that a condition of a .meas statement names.
#pragma once

#include <optional>

#include "waveform/meas/meas_expr.h"
#include "waveform/meas/meas_statement.h"

namespace orvane {

SamplePlace FirstPlace(const CRawData& data, PointRange step);
SamplePlace LastPlace(const CRawData& data, PointRange step);

struct ConditionPlace {
  SamplePlace place;
  // Where a side of the crossing is infinite or no number about it, when one is: then the place means nothing.
  std::optional<UnboundedSample> unbounded = std::nullopt;
};

// Empty when the step has no such place, or an expression of the condition does not compile.
std::optional<ConditionPlace> FindMeasConditionPoint(const MeasCondition& condition, CRawData& data, PointRange step,
                                                     const WaveExprOptions& options);

}  // namespace orvane
