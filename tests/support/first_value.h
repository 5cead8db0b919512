// The first value of one waveform of a run's raw file: the operating point of an .op.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "waveform/rawdata/raw_data.h"

namespace orvane {

// -1 when the file or the waveform is not there.
inline double FirstValueOf(const std::string& rawPath, std::string_view variable) {
  const std::unique_ptr<CRawData> data = CRawData::Open(rawPath);
  if (!data) return -1;
  const std::optional<std::size_t> index = data->FindVariable(std::string(variable));
  if (!index) return -1;
  data->MarkNeeded(*index);
  data->LoadRawTraces();
  return data->Column(*index)[0];
}

}  // namespace orvane
