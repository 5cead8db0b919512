// The records of the diode. An instance is m strings in parallel, each of n junctions in series.
//
//     anode ──┬── Rs ── int1 ──┬── junction, Rpar ──┬── cathode
//             └── Rsw ─ int2 ──┴── sidewall ────────┘      (int2 is int1 only without Rsw)
#pragma once

#include <memory>
#include <optional>

#include "engine/devices/card_values.h"
#include "engine/devices/junction/diode_ratings.h"
#include "engine/devices/junction/ideal_diode.h"
#include "engine/devices/nonlinear_branch.h"
#include "engine/devices/pn_junction.h"
#include "engine/devices/thermal_model.h"

namespace orvane::ORVANE_PRECISION {

struct DiodeModel : ThermalModel, DiodeRatings {
  bool IsIdeal() const { return ron || roff || vfwd || vrev || rrev; }

  // The forward current.
  Real is = 1e-14;
  Real n = 1;
  Real isr = 0;
  Real nr = 2;
  Real ikf = 0;
  Real rs = 0;

  // The reverse current.
  Real bv = 0;
  Real ibv = 1e-10;
  Real nbv = 1;
  Real ibvl = 0;
  Real nbvl = 1;
  Real leakage = 0;  // At bv.

  // The charge.
  Real cjo = 0;
  Real vj = 1;
  Real mj = 0.5;
  Real fc = 0.5;
  Real tt = 0;
  Real vp = 0;  // The stored charge lags by vp·tt when it falls.

  // The sidewall, for each unit of the perimeter. A value that is not positive follows the junction's.
  Real perim = 0;
  Real isw = 0;
  Real ns = 0;
  Real rsw = 0;
  Real cjsw = 0;
  Real vjsw = 0;
  Real mjsw = 0;
  Real fcs = 0;

  // Temperature.
  Real eg = 1.11;
  Real xti = 3;
  Real tbv1 = 0;
  Real tbv2 = 0;
  Real tikf = 0;
  Real trs1 = 0;
  Real trs2 = 0;

  // Noise.
  Real kf = 0;
  Real af = 1;
  bool noiseless = false;

  // The idealised diode.
  std::optional<Real> ron;
  std::optional<Real> roff;
  std::optional<Real> vfwd;
  std::optional<Real> vrev;
  std::optional<Real> rrev;
  Real ilimit = 0;
  Real revilimit = 0;
  Real epsilon = 0;
  Real revepsilon = 0;
  std::optional<IdealDiode> ideal;  // Made by the set-up.
};

// The forward current of a junction of unit area that has recombination or high injection.
struct NonidealForwardLaw {
  Dual<1> Current(const Dual<1>& voltage) const {
    if (voltage.value < straightFrom) return CurvedCurrent(voltage);
    return atStraight.value + atStraight.slope[0] * (voltage - straightFrom);
  }
  Dual<1> CurvedCurrent(const Dual<1>& voltage) const;

  ExponentialJunction diffusion;
  ExponentialJunction recombination;
  Real kneeCurrent = 0;
  Real potential = 1;
  Real grading = 0;
  // Where the conductance reaches gmax.
  Real straightFrom = kInfinity;
  Dual<1> atStraight;
};

struct DiodeJunctionState {
  Real voltage;  // Over all n junctions.
  Charge charge;
  Real diffusionCharge;
};

struct DiodeSidewall {
  TerminalResistance resistance;
  NonlinearBranch<1> branch;
  StateSlot<DiodeJunctionState> state;
  // Of the whole perimeter and all m.
  ExponentialJunction diffusion;
  DepletionLayer depletion;
};

struct DiodeInstance : DeviceInstance {
  NonlinearBranch<1> junction;
  StateSlot<DiodeJunctionState> state;
  StateSlot<Real> idealVoltage;  // All the state of an idealised diode: the voltage over one of the n.

  // At the instance's temperature. The currents are those of unit area.
  ExponentialJunction diffusion;
  Real size = 1;  // area·m
  Real inverseN = 1;
  Real shuntConductance = 0;  // Rpar and the leakage.
  bool storesCharge = false;
  // The junction's exponential law alone, with a current: no other forward law, no breakdown, no charge and no
  // sidewall.
  bool plain = false;
  std::unique_ptr<NonidealForwardLaw> nonideal;
  std::unique_ptr<DiodeSidewall> sidewall;
  JunctionBreakdown breakdown;
  JunctionBreakdown lowLevelBreakdown;
  Real lowLevelCurrentAtZero = 0;
  DepletionLayer depletion;
  TerminalResistance resistance;
  Real kelvin = 0;

  Real area = 1;
  Real n = 1;
  Real perim = 0;
  Real rpar = 0;
  std::optional<Real> temp;
  std::optional<Real> ic;
  bool off = false;
};

using DiodeModels = ModelList<DiodeModel, DiodeInstance>;

ParamTable<DiodeInstance> DiodeInstanceParams();
ParamTable<DiodeModel> DiodeModelParams();
void DiodeSetup(DiodeModels& models, SimCircuit& circuit);
void DiodeTemperature(DiodeModels& models, SimCircuit& circuit);

}  // namespace orvane::ORVANE_PRECISION
