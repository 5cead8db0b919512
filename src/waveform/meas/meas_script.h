// Runs a file of .meas, .four, .param, .func and .option lines against a data set.
#pragma once

#include <string>

#include "foundation/status.h"
#include "waveform/expr/wave_expr_options.h"
#include "waveform/meas/meas_statement.h"

namespace orvane {

class CRawData;

// What the .option lines of scripts have set so far. For the main thread.
MeasFormat& LiveMeasFormat();

// Writes the report to `outputPath`. The script's own definitions take the place of those in `language`.
Status ExecuteMeasScript(const std::string& scriptPath, const std::string& outputPath, CRawData& data,
                         const WaveExprOptions& language = LiveWaveExprOptions(),
                         MeasFormat& format = LiveMeasFormat());

}  // namespace orvane
