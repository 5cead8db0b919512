/*
 * Helpers for MOSFET models: they damp the steps of the channel's voltages between iterations,
 * carry surface potential, threshold and leakage to the device's temperature, and check or declare
 * card parameters. They keep no state between calls.
 */
#include "engine/devices/mos/mos_common.h"

namespace orvane::ORVANE_PRECISION {

ChannelVoltages LimitLargeChannelStep(ChannelVoltages proposed, ChannelVoltages old, Real von, bool& limited) {
  const Real proposedVgd = proposed.vgs - proposed.vds;
  if (old.vds >= 0) {
    // The proposed gate-drain voltage is held while vgs is limited, so a cut in vgs moves vds by
    // the same amount.
    const Real vgs = LimitFetVoltage(proposed.vgs, old.vgs, von, limited);
    return {vgs, LimitVds(vgs - proposedVgd, old.vds, limited)};
  }
  const Real vgd = LimitFetVoltage(proposedVgd, old.vgs - old.vds, von, limited);
  // In reverse the drain acts as source, so LimitVds gets both voltages negated: an old vds of -2
  // goes in as 2.
  const Real vds = -LimitVds(vgd - proposed.vgs, -old.vds, limited);
  return {vgd + vds, vds};
}

WarmSurface::WarmSurface(Real cardPhi, int polarity, const JunctionTemperature& temperature) {
  const Real reference = temperature.ReferencePotential(cardPhi, temperature.PotentialShift(temperature.nominal));
  phi = temperature.WarmPotential(reference, temperature.PotentialShift(temperature.kelvin));
  const Real gapNarrowing = temperature.BandGap(temperature.nominal) - temperature.BandGap(temperature.kelvin);
  thresholdShift = (gapNarrowing + polarity * (phi - cardPhi)) / 2;
}

// Gives 1 at the nominal temperature and more above it.
Real SiliconLeakageFactor(const JunctionTemperature& temperature) {
  const auto barrier = [](Real kelvin) { return JunctionTemperature::BandGap(kelvin) / ThermalVoltage(kelvin); };
  return std::exp(barrier(temperature.nominal) - barrier(temperature.kelvin));
}

void RequireFcBelowOne(const DeviceInstance& instance, Real fc) {
  if (fc >= 1) FatalError("%s: fc must be less than 1", instance.DisplayName());
}

ParamTable<DeviceModel> MosRatingParams() {
  return {{"lmin", ParamType::kReal}, {"lmax", ParamType::kReal}, {"wmin", ParamType::kReal},
          {"wmax", ParamType::kReal}, {"vds", ParamType::kReal},  {"ron", ParamType::kReal},
          {"qg", ParamType::kReal},   {"mfg", ParamType::kText}};
}

}  // namespace orvane::ORVANE_PRECISION
