// Waveforms written as tab-separated text for spreadsheets: a header line, then one row for each point, in the
// number format that other programs of the kind read (three-digit exponents, CR LF line ends).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "waveform/rawdata/raw_data.h"
#include "waveform/rawdata/step_list.h"

namespace orvane {

struct ExportRequest {
  std::vector<std::string> texts;  // Variables or expressions, in the order of the columns.
  std::vector<bool> steps;         // The steps to write; empty: all of them.
  bool polar = true;               // Complex values as (dB,deg), else as re,im.
};

// "%.*e" with an exponent of at least three digits: 1.000000000000000e-003.
std::string FormatExportNumber(double value, int decimals);

// The whole file. Loads what the columns need; nothing when that fails.
std::optional<std::string> ExportText(CRawData& data, const StepList& steps, const ExportRequest& request);

}  // namespace orvane
