// What a transient does for a switching supply: it watches for the steady state, steps the load through its levels,
// measures the power of every part, and measures the frequency response of the loop with a stimulus of many tones.
#pragma once

#include <complex>
#include <memory>
#include <string>
#include <vector>

#include "engine/analyses/plot.h"
#include "waveform/power_report.h"

namespace orvane::ORVANE_PRECISION {

// The transfer function out/in at the frequencies k/(N·period), k = 0 .. N/(2·oversample) − 1, from N samples of each;
// `referenceVoltage` is added to the input first. Smoothed over neighbouring frequencies, by the input's weight;
// `unsmoothed` receives it as it was before.
std::vector<std::complex<double>> FrequencyResponseOfSamples(std::vector<std::complex<double>> input,
                                                             std::vector<std::complex<double>> output,
                                                             double referenceVoltage, int oversample,
                                                             std::vector<std::complex<double>>* unsmoothed = nullptr);

// Writes the response in the ASCII layout of a raw file, with the frequency step df.
void WriteFrequencyResponseFile(const std::string& path, const std::string& title,
                                const std::vector<std::complex<double>>& response, double df, bool extendedPrecision);

class SwitchingSupplyWatch {
 public:
  // Null when the transient asks for none of it.
  static std::unique_ptr<SwitchingSupplyWatch> Make(SimCircuit& circuit, const TransientJob& job, Plot& plot);
  virtual ~SwitchingSupplyWatch() = default;

  // After each accepted point. Returns false when the transient is to end here.
  virtual bool Accepted() = 0;
  // At the end of the plot.
  virtual void Finish() = 0;
};

}  // namespace orvane::ORVANE_PRECISION
