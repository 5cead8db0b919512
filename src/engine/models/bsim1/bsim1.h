// The BSIM1 MOSFET: its card, the values of an instance's size, and its instances.
#pragma once

#include "engine/models/compact/compact_mos.h"

namespace orvane::ORVANE_PRECISION {

// The parameters that scale with the size: P + lP/Leff + wP/Weff, lengths in µm. Every default is 0.
#define ORVANE_BSIM1_BINNED(X)                                                                                 \
  X(vfb) X(phi) X(k1) X(k2) X(eta) X(x2e) X(x3e) X(x2mz) X(mus) X(x2ms) X(x3ms) X(u0) X(x2u0) X(u1) X(x2u1) \
  X(x3u1) X(n0) X(nb) X(nd)

struct Bsim1Binned {
#define ORVANE_MEMBER(name) Real name = 0;
  ORVANE_BSIM1_BINNED(ORVANE_MEMBER)
#undef ORVANE_MEMBER
};

inline constexpr BinnedField<Bsim1Binned> kBsim1BinnedFields[] = {
#define ORVANE_FIELD(name) {#name, &Bsim1Binned::name},
    ORVANE_BSIM1_BINNED(ORVANE_FIELD)
#undef ORVANE_FIELD
};

using Bsim1Card = BinnedCard<Bsim1Binned, kBsim1BinnedFields>;

struct Bsim1Model : DeviceModel {
  int polarity = 1;
  Bsim1Card card;
  Real dl = 0;   // µm
  Real dw = 0;   // µm
  Real muz = 0;  // cm²/Vs
  Real tox = 0;  // µm
  Real temp = 0;  // °C, at which the card was measured
  Real vdd = 0;
  Real cgso = 0;
  Real cgdo = 0;
  Real cgbo = 0;
  Real xpart = 0;
  Real rsh = 0;
  Real js = 0;
  Real pb = 0;
  Real mj = 0;
  Real pbsw = 0;
  Real mjsw = 0;
  Real cj = 0;
  Real cjsw = 0;
  Real wdf = 0;
  Real dell = 0;

  // Of the temperature pass.
  Real cox = 0;  // F/cm²
  Real vt = 0;   // At `temp`.
};

// The values of an instance's size.
struct Bsim1Size : Bsim1Binned {
  Real leff = 0;  // m
  Real weff = 0;
  Real vt0 = 0;  // The threshold without bias.
  Real cgdo = 0;  // F
  Real cgso = 0;
  Real cgbo = 0;
};

enum Bsim1Node { kBsim1D, kBsim1G, kBsim1S, kBsim1B, kBsim1Dp, kBsim1Sp, kBsim1NodeCount };
using Bsim1Stamps = CompactStamps<kBsim1NodeCount, 3>;
using Bsim1Slopes = std::array<Real, 3>;

struct Bsim1State {
  Real vgs;
  Real vds;
  Real vbs;
  Charge qb;
  Charge qg;
  Charge qd;
};

struct Bsim1OperatingPoint {
  int mode = 1;
  std::array<Bsim1Slopes, 4> conduction{};  // By row: drain, gate, source, bulk.
  std::array<Bsim1Slopes, 4> charge{};
};

struct Bsim1Instance : DeviceInstance {
  Bsim1Stamps stamps;
  TerminalResistance drainResistance;
  TerminalResistance sourceResistance;
  StateSlot<Bsim1State> state;
  Bsim1Size size;
  int polarity = 1;
  Real von = 0;
  Real vdsat = 0;
  Real drainSaturation = 0;
  Real sourceSaturation = 0;
  std::array<Real, 4> tangentValue{};
  std::array<Bsim1Slopes, 4> tangentSlopes{};
  std::array<Real, 2> conductionValue{};  // Of the drain and the bulk.
  std::array<Bsim1Slopes, 2> conductionSlopes{};
  std::unique_ptr<Bsim1OperatingPoint> operatingPoint;

  Real l = 5e-6;
  Real w = 5e-6;
  Real ad = 0;
  Real as = 0;
  Real pd = 0;
  Real ps = 0;
  Real nrd = 1;
  Real nrs = 1;
  bool off = false;
  std::optional<Real> icVds;
  std::optional<Real> icVgs;
  std::optional<Real> icVbs;
};

using Bsim1Models = ModelList<Bsim1Model, Bsim1Instance>;

}  // namespace orvane::ORVANE_PRECISION
