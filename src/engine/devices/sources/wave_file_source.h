// One channel of a PCM sound file as the points of a source.
#pragma once

#include <string_view>
#include <vector>

#include "engine/common/run_inputs.h"
#include "engine/common/run_log.h"
#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

struct WaveFileRequest {
  std::string_view sourceName;
  std::string_view fileName;  // As on the card; ".wav" may be left out.
  std::string_view folder;    // Of the netlist.
  int channel = 0;
  RunInputs* inputs = nullptr;  // Where the file read is noted.
};

// Returns t0 v0 t1 v1 ..., with full scale as ±1. A file that is missing or unsound is fatal.
std::vector<Real> ReadWaveFileSource(const WaveFileRequest& request, RunLog& log);

}  // namespace orvane::ORVANE_PRECISION
