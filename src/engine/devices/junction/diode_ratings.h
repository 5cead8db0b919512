// What a diode is rated for, and the remarks of the power report on one that comes close to it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/device_records.h"

namespace orvane::ORVANE_PRECISION {

// 0 means that the model states none.
struct DiodeRatings {
  Real peakReverseVoltage = 0;
  Real averageCurrent = 0;
  bool isZener = false;
};

// `diode` is of DeviceKind::kDiode.
const DiodeRatings& DiodeRatingsOf(const DeviceInstance& diode);

// From the figures of the diode's voltage and current over the power window.
std::vector<std::string> DiodeStressCheck(const DiodeRatings& ratings, Real leastVoltage, Real rectifiedAverageCurrent);

}  // namespace orvane::ORVANE_PRECISION
