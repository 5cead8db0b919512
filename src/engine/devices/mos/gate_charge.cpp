#include "engine/devices/mos/gate_charge.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kFlatBand = -1;  // V

MosTerminalValues WithoutChannel(const MosQuantity& gateCharge) { return {.gate = gateCharge, .bulk = -gateCharge}; }

// Per unit of oxide capacitance. The quotient is k²·(√(1 + x) − 1)/2 without its cancellation.
MosQuantity DepletionCharge(const MosQuantity& aboveFlatBand, Real k1) {
  if (k1 <= 0) return 0;
  return 2 * aboveFlatBand / (1 + Sqrt(1 + aboveFlatBand * (4 / Square(k1))));
}

// Per unit of oxide capacitance.
struct InversionLayer {
  MosTerminalValues Saturated() const {
    const MosQuantity thirdOfVdsat = drive / (3 * body);
    return {.gate = drive + depletion - thirdOfVdsat, .bulk = (1 - body) * thirdOfVdsat - depletion};
  }

  MosTerminalValues Ohmic(const MosQuantity& vds) const {
    constexpr Real kLeastMeanDrive = 1e-8;  // V
    const MosQuantity drop = body * vds;
    const MosQuantity meanDrive = drive - drop / 2;
    const MosQuantity taper = meanDrive.value > kLeastMeanDrive ? drop / meanDrive : 2;
    const MosQuantity meanShare = 0.5 - taper / 12;
    return {.drain = (0.75 - taper / 8) * drop - drive / 2,
            .gate = drive + depletion - meanShare * vds,
            .bulk = meanShare * (vds - drop) - depletion};
  }

  MosQuantity drive;      // Of the gate above the threshold.
  MosQuantity depletion;  // The bulk's charge at the threshold.
  MosQuantity body;       // How much faster than the channel's voltage its charge falls off.
};

}  // namespace

MosTerminalValues GateChargeModel(const MosVoltages& at, Real oxide, Real k1, Real phi) {
  const MosQuantity aboveFlatBand = at.Vgs() - at.Vbs() - kFlatBand;
  if (aboveFlatBand.value < 0) return WithoutChannel(oxide * aboveFlatBand);

  // A forward bias leaves the potential as it is, but the capacitances keep their values at 0.
  const MosQuantity potential = at.Vbs().Chain(phi - Min(at.vbs, 0), -1);
  const MosQuantity root = Sqrt(potential);
  const MosQuantity drive = at.Vgs() - (phi + kFlatBand) - k1 * root;
  if (drive.value < 0) return WithoutChannel(oxide * DepletionCharge(aboveFlatBand, k1));

  const MosQuantity linearisation = 1 - 1 / (0.8364 * potential + 1.744);
  const InversionLayer layer{drive, k1 * root, Max(1 + k1 / 2 * linearisation / root, 1)};
  const MosTerminalValues charges =
      at.vds * layer.body.value >= drive.value ? layer.Saturated() : layer.Ohmic(at.Vds());
  return {oxide * charges.drain, oxide * charges.gate, oxide * charges.bulk};
}

GateCapacitances MeyerGateCapacitances(const MosVoltages& at, const Channel& channel, Real oxide, Real phi) {
  const Real drive = at.vgs - channel.von;
  const Real saturated = 2 * oxide / 3;
  if (drive <= 0) return {.source = saturated * Max(1 + 2 * drive / phi, 0), .bulk = oxide * Min(-drive / phi, 1)};
  if (at.vds >= channel.vdsat) return {.source = saturated};
  const Real span = 2 * channel.vdsat - at.vds;
  return {.source = saturated * (1 - Square((channel.vdsat - at.vds) / span)),
          .drain = saturated * (1 - Square(channel.vdsat / span))};
}

}  // namespace orvane::ORVANE_PRECISION
