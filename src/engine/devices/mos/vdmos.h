// The vertical power MOSFET: a square-law channel, a gate-drain capacitance that falls steeply with the drain voltage,
// and a body diode. It has no bulk terminal and no noise.
#pragma once

#include <optional>

#include "engine/devices/mos/mos_common.h"

namespace orvane::ORVANE_PRECISION {

struct VdmosModel : ThermalModel {
  int polarity = 1;
  Real l = 1;
  Real w = 1;
  Real vto = 0;
  Real kp = 1;
  Real phi = 0.6;
  Real lambda = 0;
  Real theta = 0;
  Real mtriode = 1;
  Real subthres = 0;
  Real ksubthres = 0;
  bool oneway = false;

  Real rd = 0;
  Real rs = 0;
  Real rg = 0;
  Real rds = 0;

  Real cgs = 0;
  Real cgdmin = 0;
  Real cgdmax = 0;
  Real a = 1;

  // The body diode.
  Real is = 1e-14;
  Real n = 1;
  Real rb = 0;
  Real cjo = 0;
  Real vj = 0;  // 0 stands for the default, here and in `ibv` and `nbv`.
  Real mj = 0.5;
  Real fc = 0.5;
  Real tt = 0;
  Real eg = 1.11;
  Real xti = 3;
  Real bv = 0;
  Real ibv = 0;
  Real nbv = 0;
};

// As in an n-channel device.
struct VdmosState {
  Real vgs;
  Real vds;
  Real diodeVoltage;
  Charge gateSource;
  Charge drainGate;
  Charge diode;
};

struct VdmosInstance : DeviceInstance {
  int polarity = 1;
  bool off = false;
  StateSlot<VdmosState> state;
  NonlinearBranch<2> channel;  // By vgs and vds, with the shunt.
  NonlinearBranch<1> gateSource;
  NonlinearBranch<1> drainGate;
  NonlinearBranch<1> diode;  // From the source to the drain.
  Real gm = 0;               // Of the last load, from the end that is the source.
  Real gds = 0;

  // At the instance's temperature, for the m devices together.
  Real threshold = 0;
  Real beta = 0;
  Real transitionWidth = 0;  // Of the gate voltage, into the subthreshold tail; 0 without one.
  Real cgs = 0;
  Real shuntConductance = 0;
  ExponentialJunction junction;
  JunctionBreakdown breakdown;
  DepletionLayer layer;

  std::array<TerminalResistance, 4> resistances;

  std::optional<Real> l;
  std::optional<Real> w;
  std::optional<Real> temp;
  std::optional<Real> icVds;
  std::optional<Real> icVgs;
};

using VdmosModels = ModelList<VdmosModel, VdmosInstance>;

// Fills the parameters and the operations that precede the loads.
void AddVdmosSetup(DeviceType& type);

}  // namespace orvane::ORVANE_PRECISION
