/*
 * Computes the currents and charges of a power MOSFET and gives the engine its operations through
 * the DeviceType that VdmosType builds. Each load first has TakeBias put the branch voltages into
 * the state, then evaluates the channel, the gate charges and the body diode as values with their
 * slopes, and loads these into the branches. The convergence test, the timestep control, the AC
 * load and the printed currents evaluate no device equations of their own but go by the branches
 * and the state, so a load has to come before them. The series resistances do not depend on the
 * bias and are loaded apart.
 */
#include "engine/devices/mos/vdmos.h"

#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The middle numbers follow the order of the probes in VdmosType: Id, Ig, Is.
constexpr TerminalCurrentTerm kVdmosTerminalCurrents[] = {{kDrain, 0, 1}, {kGate, 1, 1}, {kSource, 2, 1}};
constexpr Real kDefensiveGminFactor = 10;

// The gate's drive above the threshold, bent into an exponential tail below it.
Dual<1> SmoothedDrive(Real drive, Real width) {
  const auto variable = Dual<1>::Variable(0, drive);
  if (width <= 0) return variable;
  // This is width · ln(1 + exp(drive / width)), written so that the exponent is never above 0 and
  // cannot overflow. At a drive of 0 and a width of 0.1 it gives 0.069 with a slope of 0.5.
  // Without a width the drive passes unchanged, also when negative, and the caller cuts it off.
  const Real tail = std::exp(-std::abs(drive) / width);
  return variable.Chain(Max(drive, 0) + width * std::log1p(tail), (drive >= 0 ? 1 : tail) / (1 + tail));
}

// For vds >= 0. The slopes leave out how the mobility falls with the drive.
Dual<2> ForwardChannelCurrent(const VdmosModel& model, const VdmosInstance& mos, Real vgs, Real vds) {
  const Dual<1> smoothed = SmoothedDrive(vgs - mos.threshold, mos.transitionWidth);
  const Real drive = smoothed.value;
  if (drive <= 0) return 0;
  // Capping the drop at the drive makes one formula serve both regions. With a drive of 2 and
  // mtriode 1, a vds of 1 gives a shape of 1 · (2 - 0.5) = 1.5, and any vds from 2 upwards gives
  // 2.
  const Real drop = Min(model.mtriode * vds, drive);
  const Real shape = drop * (drive - drop / 2);
  const Real gain = mos.beta * (1 + model.lambda * vds) / (1 + Max(model.theta * drive, 0));
  Dual<2> current = gain * shape;
  // The shape's slope over the drive is `drop` in both regions, since in saturation drive²/2 has
  // the slope `drive`, which is then the drop. There the first term of the second slope vanishes
  // and only lambda's is left.
  current.slope = {gain * drop * smoothed.slope[0],
                   model.mtriode * gain * (drive - drop) + model.lambda * mos.beta * shape};
  return current;
}

// By vgs and vds. Keeps gm and gds.
Dual<2> ChannelCurrent(const VdmosModel& model, VdmosInstance& mos, Real vgs, Real vds) {
  Dual<2> current;
  if (vds >= 0) {
    current = ForwardChannelCurrent(model, mos, vgs, vds);
  } else if (!model.oneway) {
    // In reverse the drain acts as the source: vgs 1 and vds -2 are evaluated as a gate voltage of
    // 3 and a drop of 2. A oneway model keeps the current at 0.
    current = ForwardChannelCurrent(model, mos, vgs - vds, -vds);
  }
  // Taken before the signs turn, so they are seen from the end that acts as the source. The slopes
  // below follow from I = -F(vgs - vds, -vds) by the chain rule.
  mos.gm = current.slope[0];
  mos.gds = current.slope[1];
  if (vds < 0) {
    current.value = -current.value;
    current.slope = {-mos.gm, mos.gm + mos.gds};
  }
  return current;
}

// The capacitance falls from cgdmax as a hyperbolic tangent while the gate is above the drain, and then towards cgdmin
// as an arc tangent.
Dual<1> VdmosCgdCharge(const VdmosModel& model, Real vdg) {
  // Chosen so that the capacitance runs from cgdmax to exactly cgdmin, as the two bends span -1 to
  // π/2. With 10 and 1 as the limits it is about 6.5 at a vdg of 0, where both branches meet with
  // the same slope.
  constexpr Real kFall = 1 / (1 + kPi / 2);
  const Real x = model.a * vdg;
  Real bend;
  Real bendIntegral;  // Over x.
  if (vdg >= 0) {
    bend = std::atan(x);
    bendIntegral = x * bend - std::log1p(x * x) / 2;
  } else {
    bend = std::tanh(x);
    // The logarithm of cosh(x), in a form that does not overflow for large x.
    bendIntegral = std::abs(x) - std::log1p(std::abs(bend));
  }
  const Real swing = model.cgdmax - model.cgdmin;
  const Real atZero = model.cgdmax - kFall * swing;
  return Dual<1>::Variable(0, vdg).Chain(atZero * vdg - kFall * swing * QuotientOrZero(bendIntegral, model.a),
                                         atZero - kFall * swing * bend);
}

Dual<1> BodyDiodeCurrent(const VdmosInstance& mos, const Dual<1>& voltage) {
  if (!mos.junction.Conducts()) return 0;
  const Dual<1> breakdown = mos.breakdown.Current(voltage);
  // In reverse a cubic, which is cheaper, takes over from the exponential.
  const Real reverseKnee = -3 * mos.junction.vt;
  if (voltage.value >= reverseKnee) return mos.junction.Current(voltage) + breakdown;
  // At the knee the ratio is 1/e, so its cube is exp(-3): the cubic joins the exponential there in
  // value and in slope. Moving the knee means changing the ratio as well.
  const Dual<1> ratio = reverseKnee / std::numbers::e_v<Real> / voltage;
  return mos.junction.saturationCurrent * (ratio * Square(ratio) - 1) + breakdown;
}

// Puts the voltages of this load into the state. Initial conditions are also where an operating point starts.
void TakeBias(const VdmosInstance& mos, VdmosState& state, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  const BiasSource source(circuit, mos.off);
  const ChannelVoltages initial = {mos.polarity * mos.icVgs.value_or(0), mos.polarity * mos.icVds.value_or(0)};
  // Without initial conditions, or with both at 0, the channel starts at the threshold.
  const ChannelVoltages guess = initial.vgs != 0 || initial.vds != 0 ? initial : ChannelVoltages{mos.threshold, 0};
  ChannelVoltages channel = {source.Voltage(mos.gateSource.Path(), state.vgs, initial.vgs, guess.vgs),
                             source.Voltage(mos.channel.Path(), state.vds, initial.vds, guess.vds)};
  Real diode = source.Voltage(mos.diode.Path(), state.diodeVoltage, -initial.vds, mos.polarity * mos.junction.vcrit);
  // The limits compare with the voltages of the last iteration, so the state may be overwritten
  // only after them. A limited voltage is not the one the circuit solved for, hence the report
  // that keeps this iteration from counting as converged.
  if (source.IsNewtonStep()) {
    bool limited = false;
    channel = LimitChannelStep(channel, {state.vgs, state.vds}, mos.threshold, limited);
    diode = mos.breakdown.IsNear(diode) ? mos.breakdown.Limit(diode, state.diodeVoltage, limited)
                                        : mos.junction.Limit(diode, state.diodeVoltage, limited);
    if (limited) worker.ReportNonConvergence();
  }
  state.vgs = channel.vgs;
  state.vds = channel.vds;
  state.diodeVoltage = diode;
}

// A gmin of 1e-12 becomes 1e-11 while defConLevel is above 0, and 0 when the small-signal values
// are set up.
Real ChannelGmin(const SimCircuit& circuit) {
  if (circuit.InMode(kModeInitSmallSignal)) return 0;
  return circuit.defConLevel > 0 ? kDefensiveGminFactor * circuit.gmin : circuit.gmin;
}

void VdmosLoad(VdmosModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const VdmosModel& model, VdmosInstance& mos) {
    VdmosState& state = circuit.states[mos.state];
    TakeBias(mos, state, circuit, worker);

    const Dual<2> shunt = (mos.shuntConductance + ChannelGmin(circuit)) * Dual<2>::Variable(1, state.vds);
    mos.channel.Load(worker, {state.vgs, state.vds}, ChannelCurrent(model, mos, state.vgs, state.vds) + shunt);

    if (mos.cgs != 0) {
      mos.gateSource.Load(worker, circuit, {state.vgs}, 0, mos.cgs * Dual<1>::Variable(0, state.vgs), state.gateSource);
    }
    if (model.cgdmax != 0) {
      const Real vdg = state.vds - state.vgs;
      // The charge is that of one device and needs the factor m, whereas mos.cgs already stands
      // for all m together.
      mos.drainGate.Load(worker, circuit, {vdg}, 0, mos.m * VdmosCgdCharge(model, vdg), state.drainGate);
    }

    const auto voltage = Dual<1>::Variable(0, state.diodeVoltage);
    // The gmin current is part of what tt multiplies in the charge below.
    const Dual<1> current = BodyDiodeCurrent(mos, voltage) + circuit.gmin * voltage;
    const Dual<1> charge = model.tt * current + mos.layer.StoredCharge(voltage);
    mos.diode.Load(worker, circuit, {voltage.value}, current, charge, state.diode);
  });
}

void VdmosFixedLoad(VdmosModels& models, SimCircuit&, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const VdmosModel&, const VdmosInstance& mos) {
    for (const TerminalResistance& resistance : mos.resistances) resistance.Load(worker);
  });
}

void VdmosConvergenceTest(VdmosModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // Compares the current of the last load with the one the branch gives at the new solution. The
  // gate branches are loaded with a conduction current of 0, so only the channel and the diode are
  // tested.
  const auto settled = [&](const auto& branch) {
    return MosCurrentHasSettled(branch.Conduction().value, branch.NewConduction(circuit), circuit.options);
  };
  ForEachInstance(models, worker, [&](const VdmosModel&, const VdmosInstance& mos) {
    if (!settled(mos.channel) || !settled(mos.diode)) worker.ReportNonConvergence();
  });
}

void VdmosTruncError(VdmosModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const VdmosModel&, const VdmosInstance& mos) {
    const VdmosState& state = circuit.states[mos.state];
    for (const Charge* charge : {&state.gateSource, &state.diode, &state.drainGate}) {
      TruncationTimestep(*charge, circuit, worker);
    }
  });
}

void VdmosAcLoad(VdmosModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const VdmosModel&, const VdmosInstance& mos) {
    for (const TerminalResistance& resistance : mos.resistances) resistance.AcLoad();
    mos.channel.AcLoad(circuit);
    for (const NonlinearBranch<1>* branch : {&mos.gateSource, &mos.drainGate, &mos.diode}) branch->AcLoad(circuit);
  });
}

// Counts current into the terminal as positive. The diode runs from source to drain and is
// therefore subtracted. With 5 in the channel, 1 from drain to gate and 2 from gate to source, the
// drain has 6, the gate 1 and the source -7; the three must add up to 0.
template <MosTerminal kTerminal, class Read>
auto TerminalCurrent(const VdmosInstance& mos, const SimCircuit& circuit) {
  const Read read{circuit};
  const Real sign = mos.polarity;
  if (kTerminal == kGate) return sign * (read(mos.gateSource) - read(mos.drainGate));
  const auto through = read(mos.channel) - read(mos.diode);
  return kTerminal == kDrain ? sign * (through + read(mos.drainGate)) : -sign * (through + read(mos.gateSource));
}

void VdmosPrintOperatingPoint(VdmosModels& models, const SimCircuit& circuit, OpTable& table) {
  ForEachListedInstance(models, [&](const VdmosModel&, const VdmosInstance& mos) {
    table.AddColumn("VDMOSFET Transistors", mos.TableName(), mos.TableModelName(),
                    {{"Id:", TerminalCurrent<kDrain, ReadCurrent>(mos, circuit)},
                     {"Vgs:", mos.m != 0 ? TerminalVoltage<2, 3>(mos, circuit) : 0},
                     {"Vds:", mos.m != 0 ? TerminalVoltage<1, 3>(mos, circuit) : 0},
                     {"Vth:", mos.polarity * mos.threshold},
                     {"Gm:", mos.gm},
                     {"Gds:", mos.gds},
                     {"Cgs:", mos.cgs},
                     {"Cgd:", mos.drainGate.Capacitance()},
                     {"Cbody:", mos.diode.Capacitance()}});
  });
}

template <MosTerminal kTerminal>
PowerProbe VdmosProbe(std::string_view currentName, std::string_view voltageName = {}, ProbeSlot voltage = {}) {
  return {currentName, &TerminalCurrent<kTerminal, ReadCurrent>, &TerminalCurrent<kTerminal, ReadAcCurrent>,
          voltageName, voltage};
}

}  // namespace

DeviceType VdmosType() {
  DeviceType type{.kind = DeviceKind::kVdmos, .makeList = VdmosModels::Make, .isNonlinear = AlwaysNonlinear};
  AddVdmosSetup(type);
  type.fixedLoad = VdmosFixedLoad;
  type.load = VdmosLoad;
  type.convergenceTest = VdmosConvergenceTest;
  type.clearOffFlags = ClearOffFlags<VdmosModels>;
  type.printOperatingPoint = VdmosPrintOperatingPoint;
  type.truncError = VdmosTruncError;
  type.acLoad = VdmosAcLoad;
  // The dissipation below picks probes by terminal, so they must stay in the order drain, gate,
  // source.
  type.probes = {VdmosProbe<kDrain>("Id", "Vds", TerminalVoltage<1, 3>),
                 VdmosProbe<kGate>("Ig", "Vgs", TerminalVoltage<2, 3>), VdmosProbe<kSource>("Is")};
  type.terminalCurrents = kVdmosTerminalCurrents;
  type.isTransistor = true;
  // Id · Vds + Ig · Vgs. Both voltages are taken against the source, which therefore needs no
  // term.
  type.dissipation = {{type.probes[kDrain].current, type.probes[kDrain].voltage},
                      {type.probes[kGate].current, type.probes[kGate].voltage}};
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
