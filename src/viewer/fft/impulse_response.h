// The impulse responses of frequency-domain traces: each spectrum is sampled at equal frequencies from 0 Hz to the
// highest of the data, transformed back and written as real time signals into a waveform file.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <vector>

#include "waveform/rawdata/raw_data.h"

namespace orvane {

struct ImpulseRequest {
  std::vector<std::size_t> variables;
  long long points = 1 << 18;
  double highFrequency = 0;
};

// The time signal of one variable over the step that begins at `firstPoint`: N + 1 values, the last continued on the
// line through the two before it. `dt` gets the time step.
std::vector<double> ImpulseResponse(const CRawData& data, std::size_t variable, const ImpulseRequest& request,
                                    std::size_t firstPoint, double& dt);

// False after the failure was reported.
bool WriteImpulseResponses(CRawData& data, const ImpulseRequest& request, const std::string& path);

// "Impulse Response:  Select Waveforms to include in FFT"; nothing after Cancel.
std::optional<ImpulseRequest> RunImpulseResponseDialog(const std::vector<std::string>& names,
                                                       const std::vector<std::size_t>& variables,
                                                       const std::vector<bool>& shown);

}  // namespace orvane
