// The inductor's record, which the mutual inductance also works on.
//
//     1 ──┬── Rser ── L ──┬── 2
//         └─ Rpar, Cpar ──┘
//
// In the branch form the current through L is an unknown. In the Norton form, which needs an Rser, it is folded into a
// conductance between the terminals.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "engine/devices/passive/nonlinear_winding.h"

namespace orvane::ORVANE_PRECISION {

struct InductorInstance;

// The flux that another winding's current adds to an inductor's.
struct Coupling {
  const InductorInstance* other;
  Real coefficient;
  Real inductance = 0;  // M, at the windings' temperatures.
  ElementStamp stamp;   // (own branch, other branch)
};

struct InductorState {
  Charge flux;
  Norton series;  // Rser and L in the Norton form, as of the last load.
};

struct InductorInstance : WoundInstance {
  bool IsNorton() const { return branch == kGround; }

  // Of all m.
  Real totalInductance = 0;  // At their temperature; of a non-linear one, as of the last load.
  Real seriesResistance = 0;
  Real parallelConductance = 0;
  Real ParallelCapacitance() const { return m * cpar; }

  Equation branch = kGround;
  Norton parallel;  // Rpar and Cpar, as of the last load.
  std::vector<Coupling> couplings;
  BranchStamp incidence;
  ElementStamp branchDiagonal;
  ConductanceStamp terminals;
  StateSlot<InductorState> state;
  StateSlot<Charge> parallelCharge;

  std::optional<Real> ic;           // The current that "uic" starts from.
  std::optional<Real> heldCurrent;  // From ".ic": it is forced in the operating point.

  // Of one of the m.
  std::optional<Real> inductance;
  std::optional<Real> rser;
  std::optional<Real> rpar;
  Real cpar = 0;
  std::optional<Real> temp;
  Real tnom = 27 + kZeroCelsius;
  Real tRelLocal = 0;
  Real tRelGlobal = 0;
  Real tc1 = 0;
  Real tc2 = 0;
  bool noiseless = false;
};

}  // namespace orvane::ORVANE_PRECISION
