// The insulated-gate bipolar transistor as a subcircuit: a vertical MOSFET that drives a wide-base PNP transistor,
// whose stored charge follows Hefner's ambipolar equations.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// Named as on the cards.
struct IgbtValues {
  double area = 1e-5;     // m²
  double agd = 5e-6;      // m², where the gate overlaps the drain.
  double wb = 9e-5;       // m, of the base.
  double nb = 2e14;       // 1/cm³, its doping.
  double tau = 7.1e-6;    // s, the lifetime in it.
  double mun = 1500;      // cm²/Vs
  double mup = 450;       // cm²/Vs
  double jsne = 6.5e-13;  // A/cm², of the emitter.
  double bvf = 1;         // The uniformity of the avalanche,
  double bvn = 4;         // and its exponent.
  double kp = 0.38;       // A/V²
  double kf = 1;          // On the current of the triode region.
  double vt = 4.7;        // V
  double theta = 0.02;    // 1/V
  double cgs = 1.24e-8;   // F/cm²
  double coxd = 3.5e-8;   // F/cm², between the gate and the drain.
  double vtd = 1e-3;      // V, at which the overlap starts to deplete.
};

struct IgbtNames {
  std::string_view instance;
  std::string_view drain;
  std::string_view gate;
  std::string_view source;
};

// Each element is named "part:instance".
std::vector<std::string> IgbtCards(const IgbtNames& names, const IgbtValues& values, double kelvin);

}  // namespace orvane::ORVANE_PRECISION
