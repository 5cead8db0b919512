// The DC operating point of a run, which data flags and hints show.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "schematic/editor/sheet_scope.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {

// From the raw file of an .op run, or from the file that other analyses write beside theirs. Null when there is none.
// `plotted` is the raw file's data set, when a window shows it.
std::shared_ptr<CRawData> LoadOperatingPoint(const std::string& rawPath, const CRawData* plotted);

// With its unit: "7.5V". "$" in the expression is the voltage of `aliasNet`. None when there is no finite value.
std::optional<std::string> FormatOperatingValue(CRawData& data, const std::string& expression,
                                                const std::string& aliasNet = {});

// Without data, or without a value in them, the flag shows "???".
void UpdateDataFlagValue(SchDataFlag& flag, const SheetScope& scope, CRawData* data);

}  // namespace orvane
