// The BSIM1 MOSFET: its card, the values of an instance's size, and its instances.
#pragma once

#include "engine/models/bsim1/bsim_frame.h"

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

struct Bsim1Model : BsimModel {
  Bsim1Card card;
  Real muz = 0;  // cm²/Vs
  Real xpart = 0;
};

// The values of an instance's size.
struct Bsim1Size : Bsim1Binned, BsimSize {};

struct Bsim1Instance : BsimInstance {
  Bsim1Size size;
};

using Bsim1Models = ModelList<Bsim1Model, Bsim1Instance>;

}  // namespace orvane::ORVANE_PRECISION
