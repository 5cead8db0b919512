// What all MOSFETs share, the vertical one too.
#pragma once

#include "engine/devices/nonlinear_branch.h"
#include "engine/devices/pn_junction.h"
#include "engine/devices/thermal_model.h"

namespace orvane::ORVANE_PRECISION {

enum MosTerminal { kDrain, kGate, kSource, kBulk, kMosTerminalCount };

inline constexpr char kZeroMultiplierNotice[] = "%s: Setting m to zero removes the MOSFET from the circuit\n";

struct ChannelVoltages {
  Real vgs;
  Real vds;
};

ChannelVoltages LimitLargeChannelStep(ChannelVoltages proposed, ChannelVoltages old, Real von, bool& limited);

// Bounds a Newton step of the gate, against the end of the channel that was its source, and then that of the drain.
inline ChannelVoltages LimitChannelStep(ChannelVoltages proposed, ChannelVoltages old, Real von, bool& limited) {
  constexpr Real kFreeStep = 0.5;  // V; no limiter objects to less.
  if (std::abs(proposed.vgs - old.vgs) + std::abs(proposed.vds - old.vds) < kFreeStep) return proposed;
  return LimitLargeChannelStep(proposed, old, von, limited);
}

// Unlike ForEachInstance, this visits those with m = 0 too.
template <class Models>
void ForEachListedInstance(Models& models, auto&& visit) {
  for (auto& block : models.blocks) {
    for (auto& instance : block.instances) visit(*block.model, instance);
  }
}

// Whether the solve has left a current close to where the load had it.
inline bool MosCurrentHasSettled(Real loaded, Real solved, const RunOptions& options) {
  return std::abs(solved - loaded) <= options.reltol * MaxMagnitude(loaded, solved) + options.abstol;
}

// The surface potential at the device's temperature, and what that adds to a threshold without body effect.
struct WarmSurface {
  WarmSurface(Real cardPhi, int polarity, const JunctionTemperature& temperature);

  Real phi;
  Real thresholdShift;
};

// The factors on the nominal mobility, and on the saturation current of a bulk junction.
inline Real MobilityFactor(const JunctionTemperature& temperature) { return std::pow(temperature.Ratio(), -1.5); }
Real SiliconLeakageFactor(const JunctionTemperature& temperature);

// The depletion charge has no tangent at or above its potential.
void RequireFcBelowOne(const DeviceInstance& instance, Real fc);

// The size limits of a bin, which are the reader's business, and the data-sheet fields.
ParamTable<DeviceModel> MosRatingParams();

}  // namespace orvane::ORVANE_PRECISION
