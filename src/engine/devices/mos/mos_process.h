// The models that can be given by their process, levels 1, 2, 3 and 6: what follows from the oxide and the doping, and
// how it changes with the temperature.
#pragma once

#include "engine/devices/mos/mosfet.h"

namespace orvane::ORVANE_PRECISION {

inline constexpr Real kOxidePermittivity = 3.45314379969e-11;       // F/m
inline constexpr Real kSiliconPermittivity = 1.03594313990700e-10;  // F/m
inline constexpr Real kUsualOxideThickness = 1e-7;                  // m
inline constexpr Real kSquareCentimetre = 1e-4;                     // m²

struct ProcessModel : MosModel {
  // Fills `cox` and `derived`. False when the doping is too low to be one; it is then left out.
  [[nodiscard]] bool Derive(const SimCircuit& circuit);

  // The card's values, or what stands in for them.
  struct Derived {
    Real vto = 0;
    Real kp = 0;
    Real gamma = 0;
    Real phi = 0;
    Real depletionCoefficient = 0;  // The width of a depletion layer over the root of its voltage; 0 without doping.
  } derived;

  Real tox = 0;
  Real u0 = 600;  // cm²/Vs
  Real ld = 0;
  Real wd = 0;
  std::optional<Real> nsub;  // 1/cm³
  int tpg = 1;
  Real nss = 0;  // 1/cm²

  // What the level makes of a card without `tox`, of one without `kp` either, and of the mobility.
  Real defaultTox = 0;
  Real defaultKp = 2e-5;
  Real kpPerMobility = 1;
};

ParamTable<ProcessModel> ProcessModelParams();

[[noreturn]] void FailLowDoping(const ProcessModel& model);

JunctionWarming JunctionWarmingOf(const ProcessModel& model, const JunctionTemperature& temperature);
void SetUpProcessMos(const ProcessModel& model, MosInstance& mos, SimCircuit& circuit);
// What the temperature makes of a model, the same for all of its instances at that temperature.
struct ProcessWarming {
  const ProcessModel* model = nullptr;
  Real kelvin = 0;
  Real nominal = 0;
  Real mobilityFactor = 0;
  Real phi = 0;
  Real rootPhi = 0;
  Real vbi = 0;
  Real threshold = 0;
  JunctionWarming junctions{};
};

// `last` is what the instance before was warmed with: it is worked out again only for another model or temperature.
void WarmProcessMos(const ProcessModel& model, MosInstance& mos, const SimCircuit& circuit, ProcessWarming& last);

}  // namespace orvane::ORVANE_PRECISION
