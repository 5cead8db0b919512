// The text of a measurement in the log.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "waveform/meas/meas_evaluator.h"

namespace orvane {

// One line for a single step, else a table with a row for each. A step that failed shows "nan".
std::string FormatMeasReport(const MeasStatement& statement, std::span<const std::optional<MeasResult>> steps,
                             bool complexData, int measdgt);

}  // namespace orvane
