// The EKV MOSFET, after version 2.6 of that model: one expression from weak to strong inversion, against the bulk.
#pragma once

#include "engine/devices/mos/meyer_mos.h"

namespace orvane::ORVANE_PRECISION {

struct EkvModel : MosModel {
  EkvModel() {
    kp = 5e-5;
    gamma = 1;
    phi = 0.7;
    cox = 7e-4;
    mjsw = 0.33;
    nrd = nrs = 1;
  }

  Real ekvint = 0;  // Other than 0: the logarithmic interpolation.
  Real xj = 1e-7;
  Real dw = 0;
  Real dl = 0;
  Real theta = 0;
  Real e0 = 1e12;  // V/m; with 0, `theta` reduces the mobility.
  Real ucrit = 1e8;
  Real lambda = 0.5;
  Real weta = 0.25;
  Real leta = 0.1;
  Real q0 = 0;
  Real lk = 2.9e-7;
  Real iba = 0;
  Real ibb = 3e8;
  Real ibn = 1;
  Real nlevel = 1;

  std::optional<Real> tcv;
  Real bex = -1.5;
  Real ucex = 0.8;
  Real ibbt = 9e-4;
  Real xti = 3;
  Real tr1 = 0;
  Real tr2 = 0;
};

struct EkvInstance : MeyerMosInstance {
  // At the instance's temperature.
  Real vt = 0;
  Real ucrit = 0;
  Real ibb = 0;
  Real gateOffset = 0;  // What turns the gate's voltage against the bulk into its effective one.

  // The normalised currents of the last load.
  Real forwardLevel = 0;
  Real reverseLevel = 0;
};

inline constexpr Real kEkvSiliconPermittivity = 1.03594314e-10;  // F/m

// At the forward voltages. Keeps the two levels in the instance.
MeyerEvaluation EkvEvaluate(const EkvModel& model, EkvInstance& mos, const MosVoltages& at, bool withCapacitances);

}  // namespace orvane::ORVANE_PRECISION
