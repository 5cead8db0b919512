// The device equations of BSIM4 over dual numbers: the channel, its gate and bulk leakages and its charges as
// functions of the three intrinsic voltages, and the junctions as functions of their own.
#pragma once

#include "engine/models/bsim4/bsim4.h"

namespace orvane::ORVANE_PRECISION {

// A quantity of the intrinsic device, by vgs, vds and vbs between the inner nodes, in the n-channel sense.
using B4Dual = Dual<3>;
enum { kB4ByVgs, kB4ByVds, kB4ByVbs };

struct Bsim4Intrinsic {
  int mode = 1;  // -1: drain and source exchange their roles in the channel.
  // Currents, each from the first node named to the second.
  B4Dual ids;   // Frame drain to frame source: dP to sP with mode 1, sP to dP with mode -1.
  B4Dual isub;  // Frame drain to bulk.
  B4Dual igidl; // dP to bP.
  B4Dual igisl; // sP to bP.
  B4Dual igcs;  // gP to the frame source.
  B4Dual igcd;  // gP to the frame drain.
  B4Dual igs;   // gP to sP.
  B4Dual igd;   // gP to dP.
  B4Dual igb;   // gP to bP.
  // The intrinsic charges on the inner nodes (the source holds minus their sum), overlaps not included.
  B4Dual qgate, qdrain, qbulk;
  // The gate-resistance conductance of the channel (rgatemod 2 and 3).
  B4Dual gcrg;
  // For the noise, the printout and the non-quasi-static model.
  Real von = 0, vdsat = 0, vgsteff = 0, vdseff = 0, esatL = 0, ueff = 0, abulk = 0, nstar = 0, thetavth = 0;
  Real qinv = 0, idovvds = 0, leff = 0, weff = 0;
  B4Dual qcheq;  // The channel charge, for the non-quasi-static model,
  Real drainShare = 0.5;  // and the part of it on the drain.
  B4Dual gtau;
};

// The voltages of one load, in the n-channel sense.
struct Bsim4Bias {
  Real vgs, vds, vbs;
};

void Bsim4EvaluateIntrinsic(const Bsim4Model& model, const Bsim4Instance& instance, const Bsim4Bias& bias,
                            bool charges, Bsim4Intrinsic& out, Real temperature);

// A junction's current (gmin in parallel) and its charge, by its own voltage.
struct Bsim4Junction {
  Dual<1> current;
  Dual<1> charge;
};
Bsim4Junction Bsim4SourceJunction(const Bsim4Model& model, const Bsim4Instance& instance, Real vbs, Real gmin,
                                  bool charges);
Bsim4Junction Bsim4DrainJunction(const Bsim4Model& model, const Bsim4Instance& instance, Real vbd, Real gmin,
                                 bool charges);

// The overlap charge of the gate over the drain or the source side, by the gate voltage against that side.
Dual<1> Bsim4OverlapCharge(const Bsim4Model& model, const Bsim4Instance& instance, Real voltage, bool drainSide);

// The gate voltage after the depletion of a poly gate, with its slope.
Dual<1> Bsim4PolyDepletion(Real phi, Real ngate, Real epsgate, Real coxe, Real vg);

}  // namespace orvane::ORVANE_PRECISION
