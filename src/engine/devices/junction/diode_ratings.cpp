/*
 * Turns a diode's lowest voltage and average current into remarks when they come near or pass its
 * model's ratings.
 */
#include "engine/devices/junction/diode_ratings.h"

#include "engine/devices/junction/diode.h"
#include "foundation/format.h"

namespace orvane::ORVANE_PRECISION {

const DiodeRatings& DiodeRatingsOf(const DeviceInstance& diode) { return ModelOf<DiodeModel>(diode); }

std::vector<std::string> DiodeStressCheck(const DiodeRatings& ratings, Real leastVoltage,
                                          Real rectifiedAverageCurrent) {
  constexpr Real kNotableShare = 0.8;
  std::vector<std::string> remarks;
  const Real vpk = ratings.peakReverseVoltage;
  // The reverse voltage is the least voltage negated: with vpk 100, -85 V gives 80 < 85 and a
  // remark of 85%. A rating of 0 is skipped, which also keeps the division out.
  if (vpk != 0 && !ratings.isZener && kNotableShare * vpk < -leastVoltage) {
    remarks.push_back(Format("Reverse Voltage is %.0f%% of %gV", -100 * leastVoltage / vpk, vpk));
  }
  const Real iave = ratings.averageCurrent;
  if (iave != 0 && kNotableShare * iave <= rectifiedAverageCurrent) {
    remarks.push_back(Format("Average Current is %.0f%% of %gA", 100 * rectifiedAverageCurrent / iave, iave));
  }
  return remarks;
}

}  // namespace orvane::ORVANE_PRECISION
