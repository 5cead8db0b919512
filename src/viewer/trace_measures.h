// What a Ctrl-click on a trace's label works out over the displayed range: average and RMS, the energy of a power,
// the total of a noise density, or the peak and bandwidths of a frequency response.
#pragma once

#include <string>

#include "plot/plot_pane.h"

namespace orvane {

struct TraceMeasure {
  std::string error;  // Shown in place of the results.
  enum class Kind { kAverage, kNoise, kBandwidth } kind = Kind::kAverage;
  std::string title;
  std::string start;
  std::string end;
  std::string average;  // Or the total noise, or the reference of a bandwidth.
  std::string rms;      // Or the integral, or the bandwidth.
  std::string powerBandwidth;
  bool integral = false;  // `rms` holds the integral of a power.
  bool ignored = false;   // Nothing to show, and nothing to say.
};

// `live`: a run is writing the data.
TraceMeasure MeasureTrace(const CPlotPane& pane, int trace, bool live);

}  // namespace orvane
