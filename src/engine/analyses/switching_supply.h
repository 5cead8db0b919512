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
