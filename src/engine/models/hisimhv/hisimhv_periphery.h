// The HiSIM_HV terms around the channel: gate tunnelling, gate-induced drain and source leakage, the bias-dependent
// overlap charges, the induced gate noise, the substrate node's effect on the drift region and the delayed charges.
// Each is a function of quantities that the channel's evaluation has already formed, most of them given for the
// forward device (its drain the higher of the two).
#pragma once

#include "engine/models/hisimhv/hisimhv_eval.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

// What the leakage terms read of a bias point, of the forward device.
struct LeakageBias {
  Q vgs, vds, vbs;
  Q ps0, pds;  // Surface potential at the source and its rise to the drain end.
  Q pb2;       // Twice the Fermi potential of the substrate.
  Q qi0, qb0;  // Inversion and bulk charge per area at the source, of one sign in depletion and inversion.
  Q t;         // Device temperature, K.
  Q eg;        // Band gap at t.
  Real lch = 0;
};

// Currents of one device, of the forward device: Igd and Igs from the gate into the drain and source, Igb from the
// gate into the body, Igidl from the drain and Igisl from the source into the body.
struct Leakage {
  Q igd, igs, igb, igidl, igisl;
};

// Gate tunnelling (coiigs) and GIDL/GISL (cogidl); every current is 0 when its switch is off.
Leakage LeakageCurrents(const M& model, const I& mos, const LeakageBias& bias);

// The charge on the gate over one overlap of length `lov` and the whole capacitance width, at the gate-to-terminal
// voltage `vgx`, for an overlap doping `nover` (per m³; 0 for an undoped overlap), at the inverse thermal voltage
// `beta` and the intrinsic density `nin`.
Q OverlapCharge(const M& model, const I& mos, const Q& vgx, Real lov, Real nover, const Q& beta, const Q& nin);

// The gate's charges over the forward drain and source (overlap and fringe) and over the bulk, of one device; all
// 0 unless coadov is 1. The overlap of the real drain is bias-dependent with coovlp, that of the real source with
// coovlps (`reversed`: the forward drain is the real source); otherwise each is the capacitance cgdo or cgso over
// the width. `vdseff` is the drain voltage up to which the channel reaches; the drain's bias-dependent overlap sees
// qdftvd of the rest.
struct Overlaps {
  Q drain, source, bulk;
  Q drift;  // Of the real drain's overlap alone, without the fringe.
};
Overlaps OverlapCharges(const M& model, const I& mos, const Q& vgs, const Q& vds, const Q& vbs, const Q& vdseff,
                        const Q& lch, bool reversed, const Q& beta, const Q& nin);

// The factor by which a substrate node raises the drift resistance of the side that is the drain, at the voltage
// vds across the device and the substrate's voltage vsub, both against the lower of drain and source.
Q SubstrateFactor(const M& model, const I& mos, const Q& vds, const Q& vsub);

// Adds the leakage currents, turned to the real drain and source, to the currents out of each node.
void AddLeakageCurrents(std::array<Q, kHvNodeCount>& current, const Evaluation& e);

// Induced gate noise of one device whose channel carries the inversion charges qi0 and qil (per area, either sign)
// at its ends, over the effective mobility muEff (m²/Vs) and the channel length lch, at the temperature kelvin:
// the gate-noise coefficient S_ig/f² and the correlation coefficient with the channel's thermal noise.
struct GateNoise {
  Real igate = 0, cross = 0;
};
GateNoise InducedGateNoise(const I& mos, Real qi0, Real qil, Real muEff, Real lch, Real kelvin);

// The delayed charges (conqs): their two nodes and the matrix elements of their rows.
void SetupNqs(const M& model, I& mos, SimCircuit& circuit, const std::array<Equation, kHvNodeCount>& nodes);
// Their rows at a bias point: the nodes relax towards the channel's charges, and the intrinsic charges move from
// the quasi-static ones by what the nodes lag. In the small-signal pass the slopes are kept for the AC analysis.
void LoadNqs(const M& model, I& mos, SimCircuit& circuit, WorkerThreadRecord& worker, const Evaluation& e,
             const std::array<Real, kHvControlCount>& at, bool withCharges);
void AcLoadNqs(const M& model, const I& mos, const SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION::hisimhv
