// The BSIM2 MOSFET: its card, the values of each size, and its instances.
#pragma once

#include "engine/models/bsim1/bsim_frame.h"

namespace orvane::ORVANE_PRECISION {

// The parameters that scale with the size, P + lP/Leff + wP/Weff with the lengths in µm, and their defaults.
#define ORVANE_BSIM2_BINNED(X)                                                                                       \
  X(vfb, -1.0) X(phi, 0.75) X(k1, 0.8) X(k2, 0) X(eta0, 0) X(etab, 0) X(mu0b, 0) X(mus0, 500) X(musb, 0)             \
  X(mu20, 1.5) X(mu2b, 0) X(mu2g, 0) X(mu30, 10) X(mu3b, 0) X(mu3g, 0) X(mu40, 0) X(mu4b, 0) X(mu4g, 0)              \
  X(ua0, 0.2) X(uab, 0) X(ub0, 0) X(ubb, 0) X(u10, 0.1) X(u1b, 0) X(u1d, 0) X(n0, 1.4) X(nb, 0.5) X(nd, 0)           \
  X(vof0, 1.8) X(vofb, 0) X(vofd, 0) X(ai0, 0) X(aib, 0) X(bi0, 0) X(bib, 0) X(vghigh, 0.2) X(vglow, -0.15)

struct Bsim2Binned {
#define ORVANE_MEMBER(name, value) Real name = value;
  ORVANE_BSIM2_BINNED(ORVANE_MEMBER)
#undef ORVANE_MEMBER
};

inline constexpr BinnedField<Bsim2Binned> kBsim2BinnedFields[] = {
#define ORVANE_FIELD(name, value) {#name, &Bsim2Binned::name},
    ORVANE_BSIM2_BINNED(ORVANE_FIELD)
#undef ORVANE_FIELD
};

using Bsim2Card = BinnedCard<Bsim2Binned, kBsim2BinnedFields>;

// The values of one width and length, which the instances of that size share.
struct Bsim2Size : Bsim2Binned, BsimSize {};

struct Bsim2Model : BsimModel {
  Bsim2Model() {
    tox = 0.03;
    temp = 27;
    vdd = 5;
    wdf = 10;
  }

  Bsim2Card card;
  Real mu0 = 400;  // cm²/Vs, at Vds = 0
  Real vgg = 5;    // The largest gate and body voltages that the card was measured at.
  Real vbb = 5;
  bool xpart = false;  // Of the inversion charge the drain takes 0 % (true), or 40 %.

  // Of the temperature pass: twice the measured range, the reach of the bias dependences.
  Real vdd2 = 0;
  Real vgg2 = 0;
  Real vbb2 = 0;
  SizeSetCache<Bsim2Size> sizes;
};

struct Bsim2Instance : BsimInstance {
  const Bsim2Size* size = nullptr;
};

using Bsim2Models = ModelList<Bsim2Model, Bsim2Instance>;

}  // namespace orvane::ORVANE_PRECISION
