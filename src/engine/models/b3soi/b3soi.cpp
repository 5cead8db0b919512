// How a silicon-on-insulator MOSFET meets the circuit beyond its load: its small-signal model, its convergence test,
// its noise and its probes, and the kind that gathers them.
#include "engine/models/b3soi/b3soi.h"

#include "engine/core/noise_record.h"
#include "engine/core/truncation.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using Admittances = std::array<std::array<Complex, kSoiControlCount>, kSoiRowCount>;

// The admittance of each row against each control is g + jωC, taken from the slopes that the last
// load left in the operating point. An instance without an operating point gives all zeros. The
// values are for one device, so callers apply m themselves.
Admittances AdmittancesOf(const B3soiInstance& mos, Real omega) {
  Admittances y{};
  if (!mos.operatingPoint) return y;
  const B3soiOperatingPoint& op = *mos.operatingPoint;
  for (int r = 0; r < kSoiRowCount; ++r) {
    for (int i = 0; i < kSoiControlCount; ++i) y[r][i] = {op.conduction[r][i], omega * op.charge[r][i]};
  }
  return y;
}

// The current is rebuilt from the tangent of the last load, taken at the present solution, so the
// device equations are not evaluated again. The tangent lives in the polarity of an n-channel
// device: type turns the voltages into it on the way in and the current back out of it on the way
// out.
Real RowCurrent(const B3soiInstance& mos, int row, const SimCircuit& circuit) {
  const int type = ModelOf<B3soiModel>(mos).type;
  const auto voltages = mos.stamps.Voltages(circuit.solution, type);
  return type * mos.m * TangentCurrent<kSoiControlCount>(mos.tangentValue[row], mos.tangentSlopes[row], voltages);
}

Complex AcRowCurrent(const B3soiInstance& mos, int row, const SimCircuit& circuit) {
  const Admittances y = AdmittancesOf(mos, circuit.omega);
  // The polarity passed here is 1: a small-signal slope is the ratio of a current to a voltage,
  // and type would enter both and cancel.
  return mos.m * AcCurrent<kSoiControlCount>(y[row], mos.stamps.AcVoltages(circuit.acSolution, 1));
}

// The current into a terminal: the gate's is that of its outer node, whichever inner nodes the gate resistance
// makes, since the inner ones carry no current of their own once solved.
template <int... kRows>
Real ProbeCurrent(const B3soiInstance& mos, const SimCircuit& circuit) {
  return (RowCurrent(mos, kRows, circuit) + ...);
}
template <int... kRows>
Complex ProbeAcCurrent(const B3soiInstance& mos, const SimCircuit& circuit) {
  return (AcRowCurrent(mos, kRows, circuit) + ...);
}

// The gate is read at the inner node but the source at the outer one, so this differs from the
// control kVgs, which is taken against the inner source, by the drop over any source resistance.
Real VoltageVgs(const DeviceInstance& instance, const SimCircuit& circuit) {
  const auto& mos = static_cast<const B3soiInstance&>(instance);
  return circuit.solution[mos.stamps.Node(kSoiGi)] - circuit.solution[mos.nodes[kSoiS]];
}
Real VoltageVbs(const DeviceInstance& instance, const SimCircuit& circuit) {
  const auto& mos = static_cast<const B3soiInstance&>(instance);
  return circuit.solution[mos.stamps.Node(kSoiB)] - circuit.solution[mos.nodes[kSoiS]];
}

// Both currents come from the same tangents, once at the voltages that the load used and once at
// the newly solved ones, so a difference can only come from a move of the controls. A large
// voltage step that hardly changes the two conduction currents therefore still counts as settled.
bool HasSettled(const B3soiInstance& mos, const SimCircuit& circuit) {
  const B3soiState& state = circuit.states[mos.state];
  const int type = ModelOf<B3soiModel>(mos).type;
  // The order must follow B3soiControl, since the slopes are paired with these voltages by index.
  const SoiSlopes loaded = {state.vgs, state.vds, state.vbs, state.ves, state.vps, type * state.delTemp,
                            state.vges, state.vgms};
  const auto solved = mos.stamps.Voltages(circuit.rhs, type);
  const RunOptions& options = circuit.options;
  for (int i = 0; i < 2; ++i) {
    const Real before = TangentCurrent<kSoiControlCount>(mos.conductionValue[i], mos.conductionSlopes[i], loaded);
    const Real after = TangentCurrent<kSoiControlCount>(mos.conductionValue[i], mos.conductionSlopes[i], solved);
    // With reltol 1e-3 and abstol 1e-12, a move from 1 mA to 1.0005 mA is a change of 0.5 µA
    // against a tolerance of about 1 µA, and passes.
    const Real tolerance = options.reltol * MaxMagnitude(before, after) + options.abstol;
    const Real change = std::abs(after - before);
    // A change exactly equal to the tolerance fails the first current but passes the second.
    if (i == 0 ? change >= tolerance : change > tolerance) return false;
  }
  return true;
}

// The published strong-inversion flicker density per unit gain.
Real StrongInversionNoise(const B3soiModel& model, const B3soiInstance& mos, Real vds, Real f, Real kelvin) {
  const B3soiOperatingPoint& op = *mos.operatingPoint;
  const B3soiSizeParams& s = *mos.size;
  const B3soiPlain& p = model.p();
  const Real cox = model.cox;
  const Real leff = s.leff;
  Real delClm = 0;
  if (p.em > 0) {
    const Real esat = 2 * s.vsattemp / op.ueff;
    // The floor keeps the logarithm finite when its argument reaches zero or below. With em at 0
    // or less this step is skipped and delClm stays 0, which removes the second term of the
    // result.
    delClm = s.litl * std::log(Max(((vds - op.vdseff) / s.litl + p.em) / esat, 1e-300));
  }
  const Real powered = std::pow(f, p.ef);
  const Real t1 = 3.5440870934446627e-61 * std::abs(op.cd) * kelvin * op.ueff;
  const Real t2 = 1e10 * powered * op.abulk * cox * leff * leff;
  const Real n0 = cox * op.vgsteff * 6.2415097445115249e18;
  // n0 is the carrier density at the source end and nl that at the drain end. With vdseff at 0 the
  // two are equal, so t3, t4 and t5 all vanish.
  const Real nl = cox * op.vgsteff * (1 - op.abovVgst2Vtm * op.vdseff) * 6.2415097445115249e18;
  const Real t3 = p.noia * std::log(Max((n0 + op.nstar) / (nl + op.nstar), 1e-300));
  const Real t4 = p.noib * (n0 - nl);
  const Real t5 = p.noic * 0.5 * (n0 * n0 - nl * nl);
  const Real t6 = 1.3806503e-23 * kelvin * op.cd * op.cd;
  const Real t7 = 1e10 * powered * leff * leff * s.weff;
  const Real t8 = p.noia + p.noib * nl + p.noic * nl * nl;
  const Real t9 = Square(nl + op.nstar);
  return t1 / t2 * (t3 + t4 + t5) + t6 / t7 * delClm * t8 / t9;
}

// The operating point and the size must both exist, since they are dereferenced unchecked; the
// noise entry of the type tests the former before calling.
void AddNoise(const B3soiModel& model, const B3soiInstance& mos, const SimCircuit& circuit, NoiseRecord& noise) {
  const Real kelvin = circuit.temperature;
  const B3soiOperatingPoint& op = *mos.operatingPoint;
  const B3soiSizeParams& s = *mos.size;
  const B3soiPlain& p = model.p();
  const Equation dp = mos.stamps.Node(kSoiDp);
  const Equation sp = mos.stamps.Node(kSoiSp);
  const Equation gi = mos.stamps.Node(kSoiGi);
  const Equation g = mos.stamps.Node(kSoiG);
  const Equation gm = mos.stamps.Node(kSoiGm);
  const Equation body = mos.stamps.Node(kSoiB);
  Real gate = 0;
  // The gate resistance lies between the outer gate and the inner gate in modes 1 and 2, but
  // between the outer gate and the middle node in mode 3. Without either, the density stays 0.
  if (mos.rgateMod == 1 || mos.rgateMod == 2) gate = noise.ThermalNoiseDensity(gi, g, mos.grgeltd, kelvin);
  if (mos.rgateMod == 3) gate = noise.ThermalNoiseDensity(gm, g, mos.grgeltd, kelvin);
  Real channel = 0;
  const Real leff = s.leff;
  if (model.tnoimod == 0) {
    const Real charge = op.ueff * std::abs(op.qinv);
    // The inversion charge is negative, hence the magnitudes. With rds at 0 the conductance
    // reduces to ntnoi·ueff·|qinv|/leff².
    channel = noise.ThermalNoiseDensity(dp, sp, p.ntnoi * op.ueff * std::abs(op.qinv / (leff * leff + charge * op.rds)),
                                        kelvin);
  } else if (op.cd != 0) {
    // At no drain current the density has no value of its own; it is taken as 0 there.
    const Real esat = 2 * s.vsattemp / op.ueff;
    const Real t5 = Square(op.vgsteff / esat / leff);
    const Real beta = p.rnoia * (1 + t5 * p.tnoia * leff);
    const Real theta = p.rnoib * (1 + t5 * p.tnoib * leff);
    const Real gSum = op.gm + op.gmbs;
    // The division by the drain current is why the branch is entered only when cd is not 0.
    const Real conductance = (Square(op.gds + gSum * beta) - Square(gSum + op.gds) * theta * theta) * op.vdseff / op.cd;
    channel = noise.ThermalNoiseDensity(dp, sp, conductance, kelvin);
  }
  const Real gain = noise.NoiseGainSquared(dp, sp);
  const Real f = noise.frequency;
  const Real powered = std::pow(f, p.ef);
  Real flicker = 0;
  if (model.fnoimod == 0) {
    // The exponential of af·ln|cd| is |cd| to the power af, with a floor that avoids the logarithm
    // of zero when no current flows.
    flicker = p.kf * std::exp(p.af * std::log(Max(std::abs(op.cd), 1e-300))) / (leff * leff * powered * model.cox) * gain;
  } else {
    const Real ssi = StrongInversionNoise(model, mos, op.vds, f, kelvin);
    const Real swi = p.noia * 1.3806503e-23 * kelvin / (s.weff * leff * powered * 1e10 * op.nstar * op.nstar) *
                     op.cd * op.cd;
    // The smaller density governs the combination: 1e-20 and 1e-18 give about 0.99e-20, and two
    // equal ones give half of either. The test avoids 0/0 when both vanish, as they do at zero
    // drain current.
    if (ssi + swi > 0) flicker = ssi * swi / (ssi + swi) * gain;
  }
  // A device with soiMod 2 has no body currents in the evaluation, so its body noise is set to 0
  // here, as is that of the gate-to-body current below.
  const Real body_ = mos.soiMod == 2 ? 0 : noise.ShotNoiseDensity(sp, body, 2 * p.noif * op.ibs);
  // m devices in parallel: m times each density of the device proper.
  const Real m = mos.m;
  // The edge and channel tunnelling currents of one side run between the same two nodes, so they
  // are summed into one shot-noise source for each side.
  noise.AddSources(mos, {{".rd", mos.drainResistance.Noise(noise, kelvin)},
                         {".rs", mos.sourceResistance.Noise(noise, kelvin)},
                         {".rg", m * gate},
                         {".id", m * channel},
                         {".1overf", m * flicker},
                         {".fb", m * body_},
                         {".igs", m * noise.ShotNoiseDensity(gi, sp, op.igs + op.igcs)},
                         {".igd", m * noise.ShotNoiseDensity(gi, dp, op.igd + op.igcd)},
                         {".igb", mos.soiMod == 2 ? 0 : m * noise.ShotNoiseDensity(gi, body, op.ig)}});
}

// The second number matches a position in the probes table of B3soiType, where the substrate comes
// before the source: kSource takes 3 and kBulk 2. Reordering the probes means changing this table
// too.
constexpr TerminalCurrentTerm kB3soiTerminalCurrents[] = {{kDrain, 0, 1}, {kGate, 1, 1}, {kSource, 3, 1}, {kBulk, 2, 1}};

}  // namespace

DeviceType B3soiType() {
  using Models = B3soiModels;
  DeviceType type{.kind = DeviceKind::kB3soi,
                  .makeList = Models::Make,
                  .instanceParams = B3soiInstanceParams(),
                  .modelParams = B3soiModelParams(),
                  .ownDefaultChannel = kCompactDefaultChannel,
                  .isNonlinear = AlwaysNonlinear};
  type.setup = B3soiSetup;
  type.temperature = B3soiTemperature;
  type.fixedLoad = +[](Models& models, SimCircuit&, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const B3soiModel&, const B3soiInstance& mos) {
      mos.drainResistance.Load(worker);
      mos.sourceResistance.Load(worker);
    });
  };
  // The instance is not const here, unlike in the passes that only read it, because the load
  // renews the tangents that the convergence test and the probes use afterwards.
  type.load = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const B3soiModel& model, B3soiInstance& mos) {
      B3soiLoad(model, mos, circuit, worker);
    });
  };
  type.convergenceTest = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const B3soiModel&, const B3soiInstance& mos) {
      // A device marked off is exempt while the circuit is in this mode. The return leaves only
      // the lambda, so the remaining instances are still tested.
      if (mos.off && circuit.InMode(kModeInitFix)) return;
      if (!HasSettled(mos, circuit)) worker.ReportNonConvergence();
    });
  };
  type.truncError = +[](Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
    ForEachInstance(models, worker, [&](const B3soiModel&, const B3soiInstance& mos) {
      const B3soiState& state = circuit.states[mos.state];
      // Only the body, gate and drain charges bound the time step here; qe, qth and qgmid take no
      // part.
      for (const Charge* charge : {&state.qb, &state.qg, &state.qd}) TruncationTimestep(*charge, circuit, worker);
    });
  };
  type.clearOffFlags = ClearOffFlags<Models>;
  // Only conditions that the card left open are filled; a given one is kept. With the source at
  // 0.2 V and the drain at 1 V, a missing icVds becomes 0.8 V. Once filled, the values are no
  // longer open, so a second call changes nothing.
  type.setInitialConditions = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const B3soiModel&, B3soiInstance& mos) {
      const auto& x = circuit.rhs;
      const Real vs = x[mos.nodes[kSoiS]];
      const auto at = [&](int index) { return x[mos.stamps.Node(index)] - vs; };
      mos.icVbs = mos.icVbs.value_or(at(kSoiB));
      mos.icVds = mos.icVds.value_or(x[mos.nodes[kSoiD]] - vs);
      mos.icVgs = mos.icVgs.value_or(at(kSoiGi));
      mos.icVes = mos.icVes.value_or(x[mos.nodes[kSoiE]] - vs);
      mos.icVps = mos.icVps.value_or(at(kSoiP));
    });
  };
  type.acLoad = +[](Models& models, SimCircuit& circuit) {
    ForEachInstance(models, [&](const B3soiModel&, const B3soiInstance& mos) {
      mos.drainResistance.AcLoad();
      mos.sourceResistance.AcLoad();
      const Admittances y = AdmittancesOf(mos, circuit.omega);
      // Rows and nodes are numbered differently, so the row must go through kB3soiRowNodes: row 0,
      // kRowDp, belongs to node 7, kSoiDp.
      for (int r = 0; r < kSoiRowCount; ++r) mos.stamps.AddAc(kB3soiRowNodes[r], y[r], mos.m);
      if (mos.debug != 0) {
        // The debug nodes need their 1 S to ground in this analysis too, since the device's own
        // rows give them no admittance.
        for (const ConductanceStamp& stamp : mos.debugStamps) stamp.AddAc(1);
      }
    });
  };
  type.noise = +[](Models& models, const SimCircuit& circuit, NoiseRecord& noise) {
    ForEachInstance(models, [&](const B3soiModel& model, const B3soiInstance& mos) {
      if (mos.operatingPoint) AddNoise(model, mos, circuit, noise);
    });
  };
  // The order matters, because the terminal currents and the dissipation below refer to these
  // entries by position.
  type.probes = {
      {"Id", &ProbeCurrent<kRowDp>, &ProbeAcCurrent<kRowDp>, "Vds", &TerminalVoltage<1, 3>},
      {"Ig", &ProbeCurrent<kRowG, kRowGi, kRowGm>, &ProbeAcCurrent<kRowG, kRowGi, kRowGm>, "Vgs", &VoltageVgs},
      {"Ib", &ProbeCurrent<kRowE>, &ProbeAcCurrent<kRowE>, "Vbs", &VoltageVbs},
      {"Is", &ProbeCurrent<kRowSp>, &ProbeAcCurrent<kRowSp>, {}, {}}};
  type.terminalCurrents = kB3soiTerminalCurrents;
  type.isTransistor = true;
  // This must follow the filling of the probes. The loop stops before the fourth entry, the source
  // current, which has no voltage to pair with: the voltages are taken against the source, so it
  // would add no power.
  for (int row = 0; row < 3; ++row) type.dissipation.push_back({type.probes[row].current, type.probes[row].voltage});
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
