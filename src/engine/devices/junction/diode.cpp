// The diode in the analyses.
#include "engine/devices/junction/diode.h"

#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Loads, tests and measures the diode in each analysis, and lists these functions in DiodeType. In
// a Newton step the proposed voltage is limited, the junction's law gives current and charge
// together with their slopes, and the branch loads them; the convergence test then compares the
// new solution with that loaded point. A diode takes a plain, an ideal or a general path, and the
// general one may add a sidewall junction with a state of its own. The laws work with the voltage
// of one junction, the branches with that of the whole string of n.
constexpr long kPointsBeforeSoftRecovery = 4;
constexpr Real kMinStepPerTransitTime = 2.5e-6;

// The voltages are those of one junction.
inline Real LimitDiodeVoltage(const DiodeInstance& diode, Real proposed, Real old, bool& limited) {
  // Near breakdown the steep part of the curve is the reverse one, so the step is limited there by
  // the breakdown law.
  if (diode.breakdown.IsNear(proposed)) return diode.breakdown.Limit(proposed, old, limited);
  return diode.diffusion.Limit(proposed, old, limited);
}

// Settles the voltage over the string of junctions in `state`, and returns that of one junction.
Dual<1> BiasJunction(const DiodeInstance& diode, NodePair nodes, Real vcrit, DiodeJunctionState& state,
                     const SimCircuit& circuit, WorkerThreadRecord& worker, auto limit) {
  const BiasSource bias(circuit, diode.off);
  // The voltage belongs to the whole string, so the critical voltage of one junction is multiplied
  // by n.
  Real voltage = bias.Voltage(nodes, state.voltage, diode.ic.value_or(0), vcrit * diode.n);
  // Only a Newton step is limited; in the other modes the voltage is taken as BiasSource gives it.
  if (bias.IsNewtonStep()) {
    bool limited = false;
    // The limiting laws know one junction: a string of two at 1.6 V is tested at 0.8 V, and a
    // limited result is scaled back.
    const Real allowed = limit(voltage * diode.inverseN, state.voltage * diode.inverseN, limited);
    if (limited) {
      voltage = allowed * diode.n;
      // A limited voltage is not the one the solver proposed, so the pass cannot count as
      // converged.
      worker.ReportNonConvergence();
    }
  }
  // Stored even when limited, since the next step is limited against the voltage that was really
  // loaded.
  state.voltage = voltage;
  // The slope is taken by the string's voltage: two junctions at 1.4 V give a value of 0.7 V with
  // a slope of 0.5, and the currents computed from it carry the right conductance for the branch.
  return Dual<1>::Variable(0, voltage) * diode.inverseN;
}

// Gives the current of the main junction without gmin or the shunt. The load and the shot noise
// both use it, so they agree on the law.
[[gnu::always_inline]] inline Dual<1> JunctionCurrent(const DiodeInstance& diode, const Dual<1>& vd) {
  Dual<1> current = diode.nonideal ? diode.nonideal->Current(vd) : diode.diffusion.Current(vd);
  // A breakdown voltage of 0 means that the diode has no breakdown.
  if (diode.breakdown.breakdownVoltage != 0) {
    // Taking off the low-level current at zero volts keeps that term from driving a current
    // through an unbiased diode.
    current += diode.breakdown.Current(vd) + diode.lowLevelBreakdown.Current(vd) - diode.lowLevelCurrentAtZero;
  }
  return diode.size * current;
}

// Soft recovery: a falling charge q follows its static value by q + lag·dq/dt = static, with dq/dt taken from the past.
Dual<1> LaggingCharge(const Dual<1>& settled, Real lag, const Real& state, const SimCircuit& circuit) {
  const Integrator& integrator = circuit.integrator;
  const Real previous = circuit.states.Previous(state);
  // First order takes dq/dt as (q - previous) / step. With lag equal to the step the weight is 1,
  // so a previous charge of 2 pC and a static value of 0 give (0 + 2) / (1 + 1) = 1 pC.
  Real weight = lag * integrator.inverseStep;
  Real past = weight * previous;
  if (integrator.isGear && integrator.order == 2) {
    const Real older = circuit.states.Previous(state, 2);
    // Second-order Gear for unequal steps. With two equal steps h the new charge weighs 1.5/h, the
    // previous one 2/h and the older one -0.5/h, each times the lag.
    const Real olderWeight = lag / (integrator.step + integrator.pastSteps[0]);
    past += olderWeight * older + lag * (previous - older) / integrator.pastSteps[0];
    weight += olderWeight;
  }
  // The larger value wins, so a rising charge follows its static value at once and only a falling
  // one lags.
  return Max(settled, (settled + past) / (1 + weight));
}

void LoadJunction(const DiodeModel& model, DiodeInstance& diode, SimCircuit& circuit, WorkerThreadRecord& worker) {
  DiodeJunctionState& state = circuit.states[diode.state];
  const Dual<1> vd = BiasJunction(
      diode, diode.junction.Path(), diode.diffusion.vcrit, state, circuit, worker,
      [&](Real proposed, Real old, bool& limited) { return LimitDiodeVoltage(diode, proposed, old, limited); });
  const Dual<1> current = JunctionCurrent(diode, vd);
  // n times vd is the string's voltage, so the shunt conductance acts across the whole string.
  const Dual<1> conduction = current + (circuit.gmin + diode.shuntConductance * diode.n) * vd;
  // Without charge nothing is integrated, and the branch takes the conduction alone.
  if (!diode.storesCharge) return diode.junction.Load(worker, {state.voltage}, conduction);

  Dual<1> diffusionCharge = model.tt * current;
  // The lag needs past charges, up to two points back for Gear, so it starts only at the fifth
  // time point.
  if (model.vp != 0 && circuit.InMode(kModeTransient) && circuit.timePointCount > kPointsBeforeSoftRecovery) {
    diffusionCharge = LaggingCharge(diffusionCharge, model.vp * model.tt, state.diffusionCharge, circuit);
  }
  // Stored at every load, even while the lag is off, so that the history is there when it begins.
  state.diffusionCharge = diffusionCharge.value;
  const Dual<1> charge = diffusionCharge + diode.depletion.StoredCharge(vd);
  diode.junction.Load(worker, circuit, {state.voltage}, conduction, charge, state.charge);
}

// The commonest diode, with the same arithmetic as the general load: what it leaves out is nothing there.
[[gnu::always_inline]] inline void LoadPlainJunction(DiodeInstance& diode, SimCircuit& circuit,
                                                     WorkerThreadRecord& worker) {
  // The same state, voltage and conduction as in LoadJunction, but without breakdown, the nonideal
  // law and charge. A change to the bias or to the conduction there has to be made here too.
  DiodeJunctionState& state = circuit.states[diode.state];
  const Dual<1> vd = BiasJunction(
      diode, diode.junction.Path(), diode.diffusion.vcrit, state, circuit, worker,
      [&](Real proposed, Real old, bool& limited) { return diode.diffusion.Limit(proposed, old, limited); });
  const Dual<1> current = diode.size * diode.diffusion.ConductingCurrent(vd);
  diode.junction.Load(worker, {state.voltage}, current + (circuit.gmin + diode.shuntConductance * diode.n) * vd);
}

// Loads the sidewall as a second junction with its own branch and state. It has neither breakdown
// nor soft recovery, and its current is used as the law gives it, without the diode's size.
void LoadSidewall(const DiodeModel& model, DiodeInstance& diode, SimCircuit& circuit, WorkerThreadRecord& worker) {
  DiodeSidewall& sidewall = *diode.sidewall;
  DiodeJunctionState& state = circuit.states[sidewall.state];
  const Dual<1> vsw = BiasJunction(
      diode, sidewall.branch.Path(), sidewall.diffusion.vcrit, state, circuit, worker,
      [&](Real proposed, Real old, bool& limited) { return sidewall.diffusion.Limit(proposed, old, limited); });
  const Dual<1> current = sidewall.diffusion.Current(vsw);
  // A sidewall that holds only charge gets no gmin, so its branch carries no conduction.
  const Real gmin = sidewall.diffusion.Conducts() ? circuit.gmin : 0;
  // The diffusion charge comes only along with a depletion charge; without one the branch stores
  // nothing.
  const Dual<1> charge =
      sidewall.depletion.HoldsCharge() ? sidewall.depletion.StoredCharge(vsw) + model.tt * current : 0;
  sidewall.branch.Load(worker, circuit, {state.voltage}, current + gmin * diode.n * vsw, charge, state.charge);
}

void LoadIdealDiode(const IdealDiode& law, DiodeInstance& diode, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // This state holds the voltage of one junction, while DiodeJunctionState holds that of the
  // string.
  Real& voltageOfOne = circuit.states[diode.idealVoltage];
  const Real proposed = diode.junction.Path().Voltage(circuit) * diode.inverseN;
  // The diode's off flag is not passed on, so it has no effect on an ideal diode.
  voltageOfOne = BiasSource(circuit, false).IsNewtonStep() ? law.LimitStep(proposed, voltageOfOne) : proposed;
  // The two differ only when LimitStep has changed the proposal. This report counts, since
  // DiodeConvergenceTest passes over ideal diodes.
  if (voltageOfOne != proposed) worker.ReportNonConvergence();
  // Makes a dual number whose value is the limited voltage and whose slope is 1/n, as BiasJunction
  // does for the other diodes.
  const Dual<1> vd = Dual<1>::Variable(0, 0).Chain(voltageOfOne, diode.inverseN);
  diode.junction.Load(worker, {voltageOfOne * diode.n}, diode.m * law.Current(vd) + circuit.gmin * vd);
}

// The series resistances do not depend on the solution, so they are loaded apart from the
// junctions.
void DiodeFixedLoad(DiodeModels& models, SimCircuit&, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DiodeModel&, const DiodeInstance& diode) {
    diode.resistance.Load(worker);
    if (diode.sidewall) diode.sidewall->resistance.Load(worker);
  });
}

// Each diode takes one path: plain and ideal ones return early, and only the general path goes on
// to a sidewall.
void DiodeLoad(DiodeModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DiodeModel& model, DiodeInstance& diode) {
    if (diode.plain) [[likely]]
      return LoadPlainJunction(diode, circuit, worker);
    if (model.ideal) return LoadIdealDiode(*model.ideal, diode, circuit, worker);
    LoadJunction(model, diode, circuit, worker);
    if (diode.sidewall) LoadSidewall(model, diode, circuit, worker);
  });
}

// Compares the current that was loaded with the one that the branch gives at the new solution.
inline bool CurrentHasSettled(const NonlinearBranch<1>& branch, const SimCircuit& circuit) {
  return JunctionCurrentHasSettled(branch.Conduction().value, branch.NewConduction(circuit), circuit.options);
}

// Between nodes at a high voltage, a step that is small for them can carry a blocking junction far into conduction,
// and its tangent shows nothing of that.
bool VoltageHasSettled(const DiodeInstance& diode, const SimCircuit& circuit) {
  const Real loaded = circuit.states[diode.state].voltage * diode.inverseN;
  const Real solved = diode.junction.Path().NewVoltage(circuit) * diode.inverseN;
  bool limited = false;
  // The limited voltage is dropped; only the flag matters. If the next load would limit this step,
  // the diode has not settled.
  LimitDiodeVoltage(diode, solved, loaded, limited);
  const Real bv = diode.breakdown.breakdownVoltage;
  // Without breakdown, the limiting test is all there is to check.
  if (limited || bv == 0) return !limited;
  const RunOptions& options = circuit.options;
  // The tolerance shrinks as the junction nears breakdown. With bv = 100, reltol = 1e-3 and vntol
  // = 1e-6, a step from -20 to -20.5 V may reach 0.801 V and passes, while one from -99.9 to -100
  // V may reach only 0.002 V and fails.
  return std::abs(solved - loaded) <=
         10 * options.reltol * MaxMagnitude(loaded + bv, solved + bv) + 1000 * options.vntol;
}

// The same tests for a plain junction, whose current and voltage are those of one pair of nodes, read once.
[[gnu::always_inline]] inline bool PlainJunctionHasSettled(const DiodeInstance& diode, const SimCircuit& circuit,
                                                           const JunctionCurrentTolerance& tolerance) {
  const NonlinearBranch<1>& junction = diode.junction;
  const Real solved = junction.Path().NewVoltage(circuit);
  // The current is tested along the tangent of the last load, at the voltage just solved.
  if (!tolerance.HasSettled(junction.Conduction().value, junction.ConductionAt({solved}))) return false;
  bool limited = false;
  diode.diffusion.Limit(solved * diode.inverseN, circuit.states[diode.state].voltage * diode.inverseN, limited);
  return !limited;
}

void DiodeConvergenceTest(DiodeModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // The tolerance depends only on the options, so one serves the whole loop over the plain diodes.
  const JunctionCurrentTolerance tolerance(circuit.options);
  ForEachInstance(models, worker, [&](const DiodeModel& model, const DiodeInstance& diode) {
    if (diode.plain) [[likely]] {
      // Outside a Newton step, as for a diode held off, the loaded voltage was imposed, so
      // comparing it with the solution would say nothing.
      if (BiasSource(circuit, diode.off).IsNewtonStep() && !PlainJunctionHasSettled(diode, circuit, tolerance)) {
        worker.ReportNonConvergence();
      }
      return;
    }
    if (model.ideal || !BiasSource(circuit, diode.off).IsNewtonStep()) return;
    const bool settled = CurrentHasSettled(diode.junction, circuit) && VoltageHasSettled(diode, circuit) &&
                         (!diode.sidewall || CurrentHasSettled(diode.sidewall->branch, circuit));
    if (!settled) worker.ReportNonConvergence();
  });
}

void DiodeLimitTransient(DiodeModels& models, SimCircuit&, TransientLimits& limits) {
  for (const DiodeModel& model : models.models) {
    // The smallest step must resolve the fastest transit time: tt = 1 µs lowers it to at most 2.5
    // ps. Taking the minimum lets the quickest model decide.
    if (model.tt > 0) limits.minStep = Min(limits.minStep, kMinStepPerTransitTime * model.tt);
  }
}

void DiodeSetInitialConditions(DiodeModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DiodeModel&, DiodeInstance& diode) {
    // A value given on the instance stays; only a missing one is taken from the present node
    // voltages.
    if (!diode.ic) diode.ic = TerminalVoltage<1, 2>(diode, circuit);
  });
}

// Only a charge has an error; a capacitance that is zero at one temperature is zero at all.
bool DiodeStoresAnyCharge(DiodeModels& models) {
  return AnyInstance(models, [](const DiodeModel& model, const DiodeInstance& diode) {
    return diode.sidewall || (!model.ideal && (model.cjo != 0 || model.tt != 0));
  });
}

void DiodeTruncError(DiodeModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const DiodeModel&, const DiodeInstance& diode) {
    // The same flag that makes LoadJunction integrate a charge, so only a charge with a history is
    // judged.
    if (diode.storesCharge) TruncationTimestep(circuit.states[diode.state].charge, circuit, worker);
    if (diode.sidewall) TruncationTimestep(circuit.states[diode.sidewall->state].charge, circuit, worker);
  });
}

// Nothing is evaluated anew here: the branches use what the last load left in them, so the
// operating point has to be loaded first.
void DiodeAcLoad(DiodeModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const DiodeModel&, const DiodeInstance& diode) {
    diode.resistance.AcLoad();
    diode.junction.AcLoad(circuit);
    if (!diode.sidewall) return;
    diode.sidewall->resistance.AcLoad();
    diode.sidewall->branch.AcLoad(circuit);
  });
}

// The densities of a string of n junctions are 1/n of those of one.
struct DiodeNoiseDensities {
  void AddJunction(const DiodeModel& model, const DiodeInstance& diode, const NonlinearBranch<1>& branch, Real current,
                   const SimCircuit& circuit, const NoiseRecord& noise) {
    // n independent junctions in series, each with density S and resistance r, give n·S·r² across
    // a total of n·r, which is S/n as a current. The thermal noise of gmin is counted with the
    // shot noise.
    shot += branch.ShotNoise(noise, current) / diode.n + branch.ThermalNoise(noise, circuit.gmin, diode.kelvin);
    flicker += branch.FlickerNoise(noise, model.kf, model.af, current, diode.m) / diode.n;
  }

  Real thermal = 0;
  Real shot = 0;
  Real flicker = 0;
};

// The forward and the reverse flow of carriers each have their own shot noise, though their currents cancel.
Real ShotNoiseCurrent(const DiodeModel& model, const DiodeInstance& diode, const SimCircuit& circuit) {
  // Computed again from the loaded voltage, because the branch's conduction also holds gmin and
  // the shunt, which have no shot noise.
  const Real current = JunctionCurrent(diode, circuit.states[diode.state].voltage * diode.inverseN).value;
  const Real reverseFlow = diode.diffusion.saturationCurrent * diode.size / model.n;
  // With size and model.n at 1, an unbiased diode gives 2·Is, one far in reverse |-Is + 2·Is| =
  // Is, and a forward one I + 2·Is.
  return std::abs(current + 2 * reverseFlow);
}

DiodeNoiseDensities JunctionNoise(const DiodeModel& model, const DiodeInstance& diode, const SimCircuit& circuit,
                                  const NoiseRecord& noise) {
  DiodeNoiseDensities densities{.thermal = diode.resistance.Noise(noise, diode.kelvin)};
  densities.AddJunction(model, diode, diode.junction, ShotNoiseCurrent(model, diode, circuit), circuit, noise);
  if (const DiodeSidewall* sidewall = diode.sidewall.get()) {
    densities.thermal += sidewall->resistance.Noise(noise, diode.kelvin);
    // The sidewall's noise takes the branch's current as loaded, without the correction for
    // reverse flow.
    densities.AddJunction(model, diode, sidewall->branch, sidewall->branch.Conduction().value, circuit, noise);
  }
  return densities;
}

DiodeNoiseDensities IdealDiodeNoise(const DiodeModel& model, const DiodeInstance& diode, const NoiseRecord& noise) {
  const NonlinearBranch<1>& branch = diode.junction;
  const Dual<1>& current = branch.Conduction();
  // The values fill thermal, shot and flicker by position, so their order has to follow the
  // struct. The slope of the conduction serves as the conductance for the thermal noise.
  return {branch.ThermalNoise(noise, current.slope[0], diode.kelvin), branch.ShotNoise(noise, current.value) / diode.n,
          branch.FlickerNoise(noise, model.kf, model.af, current.value, diode.m)};
}

void DiodeNoise(DiodeModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const DiodeModel& model, const DiodeInstance& diode) {
    if (model.noiseless) return;
    const auto [thermal, shot, flicker] =
        model.ideal ? IdealDiodeNoise(model, diode, noise) : JunctionNoise(model, diode, circuit, noise);
    noise.AddSources(diode, {{".rs", thermal}, {".sid", shot}, {".fid", flicker}});
  });
}

// Adds up whatever `read` returns for each junction branch, so the same function serves real
// currents, complex ones, slopes and capacitances.
auto SumOverBranches(const DiodeInstance& diode, auto read) {
  return diode.sidewall ? read(diode.junction) + read(diode.sidewall->branch) : read(diode.junction);
}

Real DiodeCurrent(const DiodeInstance& diode, const SimCircuit& circuit) {
  return SumOverBranches(diode, ReadCurrent{circuit});
}

Complex DiodeAcCurrent(const DiodeInstance& diode, const SimCircuit& circuit) {
  return SumOverBranches(diode, ReadAcCurrent{circuit});
}

void DiodePrintOperatingPoint(DiodeModels& models, const SimCircuit& circuit, OpTable& table) {
  ForEachInstance(models, [&](const DiodeModel&, const DiodeInstance& diode) {
    // The main branch's slope includes the shunt conductance, which is taken off again below so
    // that Req describes the junctions and not the shunt.
    const Real conductance = SumOverBranches(diode, [](const auto& branch) { return branch.Conduction().slope[0]; });
    table.AddColumn("Diodes", diode.TableName(), diode.TableModelName(),
                    {{"Id:", DiodeCurrent(diode, circuit)},
                     {"Vd:", TerminalVoltage<1, 2>(diode, circuit)},
                     {"Req:", 1 / (conductance - diode.shuntConductance)},
                     {"CAP:", SumOverBranches(diode, [](const auto& branch) { return branch.Capacitance(); })}});
  });
}

}  // namespace

// Bends the forward current at high injection and then adds the recombination current, which is
// therefore not bent itself.
Dual<1> NonidealForwardLaw::CurvedCurrent(const Dual<1>& voltage) const {
  Dual<1> current = diffusion.Current(voltage);
  // With a knee current of 1 A, a current of 3 A becomes 3 / sqrt(4) = 1.5 A. Testing for a
  // positive current keeps a reverse one from making the root's argument negative.
  if (kneeCurrent > 0 && current.value > 0) current /= Sqrt(1 + current / kneeCurrent);
  if (recombination.Conducts())
    current += recombination.Current(voltage) * GenerationFactor(voltage, potential, grading);
  return current;
}

// Lists what the engine calls for a diode. Designated initialisers have to follow the order in
// which DeviceType declares its members, so a new entry must go in its place.
DeviceType DiodeType() {
  return {
      .kind = DeviceKind::kDiode,
      .makeList = DiodeModels::Make,
      .instanceParams = DiodeInstanceParams(),
      .modelParams = DiodeModelParams(),
      .setup = DiodeSetup,
      .temperature = DiodeTemperature,
      .isNonlinear = AlwaysNonlinear,
      .fixedLoad = DiodeFixedLoad,
      .load = DiodeLoad,
      .convergenceTest = DiodeConvergenceTest,
      .printOperatingPoint = DiodePrintOperatingPoint,
      .limitTransient = DiodeLimitTransient,
      .setInitialConditions = DiodeSetInitialConditions,
      .truncError = DiodeTruncError,
      .hasTruncError = DiodeStoresAnyCharge,
      .acLoad = DiodeAcLoad,
      .noise = DiodeNoise,
      .probes = {{"I", DiodeCurrent, DiodeAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{DiodeCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
