// Waveform compression: drops the rows that a straight line or a parabola through their neighbours reproduces.
#pragma once

#include <memory>
#include <vector>

#include "engine/output/raw_file_writer.h"

namespace orvane {

struct CompressionRules {
  size_t windowSize = 0;  // Rows that are thinned together. No segment spans two windows.
  bool parabolas = false;
  bool doubles = false;  // Else the values are judged as the floats that the file will hold.
  double reltol = 0;
  double longestSpan = 0;          // Of one segment, in the first column.
  std::vector<double> tolerances;  // Absolute, for each column after the first.
};

// A parabola is passed on as its two ends and, between them, its middle with the time negated.
// The work is linear in the number of rows.
std::unique_ptr<RowSink> MakeWindowCompressor(CompressionRules rules, RowSink& next);

}  // namespace orvane
