/*
 * Carries the work that JFET and MESFET share: wiring the device, choosing its bias, loading what
 * the kind has evaluated, and reporting noise, currents and operating points. In a load, `Bias`
 * picks vgs and vgd and stores them in the device's state; the kind computes currents and charges
 * there, and `Load` reads the same state to stamp them and test convergence. Voltages and currents
 * inside are those of an n-channel device, and polarity is applied where they meet the terminals.
 * The kind's currents are for one device, and m comes in only in `Load` and the resistances.
 */
#include "engine/devices/junction/junction_fet.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The values index `nodes` and also `type.probes`, so the probes must be listed in this order.
enum Terminal { kDrain, kGate, kSource };

// Lies between the default threshold of -2 V and zero, so such a device starts with an open
// channel and a gate that is biased backwards.
constexpr Real kGateGuess = -1;  // V
constexpr TerminalCurrentTerm kFetTerminalCurrents[] = {{kDrain, 0, 1}, {kGate, 1, 1}, {kSource, 2, 1}};

// Each limiter works on the result of the one before, against the same old voltage, and any of
// them may set `limited`.
Real LimitGateVoltage(const JunctionFetInstance& fet, Real proposed, Real old, bool& limited) {
  const Real voltage = fet.recombination.Limit(fet.gate.Limit(proposed, old, limited), old, limited);
  return LimitFetVoltage(voltage, old, fet.vto, limited);
}

// The absolute term lets currents near zero pass. With reltol = 1e-3, a current of 1 mA may differ
// from the foreseen one by about 1 uA.
bool WasForeseen(Real foreseen, Real current, const RunOptions& options) {
  return std::abs(foreseen - current) <= options.reltol * MaxMagnitude(foreseen, current) + options.abstol;
}

// Currents into the terminals; the three add up to zero, as each branch leaves one terminal and
// enters another. `Read` decides whether the formula yields the present current or the AC one.
template <Terminal kTerminal, class Read>
auto TerminalCurrent(const JunctionFetInstance& fet, const SimCircuit& circuit) {
  const Read read{circuit};
  const Real sign = fet.polarity;
  if (kTerminal == kDrain) return sign * (read(fet.channel) - read(fet.gateDrain));
  if (kTerminal == kGate) return sign * (read(fet.gateSource) + read(fet.gateDrain));
  return -sign * (read(fet.channel) + read(fet.gateSource));
}

template <Terminal kTerminal>
PowerProbe Probe(std::string_view currentName, std::string_view voltageName = {}, ProbeSlot voltage = {}) {
  return {currentName, &TerminalCurrent<kTerminal, ReadCurrent>, &TerminalCurrent<kTerminal, ReadAcCurrent>,
          voltageName, voltage};
}

}  // namespace

void RequireMeaningfulCard(const JunctionFetModel& model) {
  RequireNotNegative(model.DisplayName(), {{"is", model.is}, {"beta", model.beta}});
  RequireCapacitance(model.DisplayName(), {{"cgs", model.cgs}, {"cgd", model.cgd}});
}

ParamTable<JunctionFetModel> JunctionFetModelParams() {
  using M = JunctionFetModel;
  return {{"vto", &M::vto}, {"vt0", &M::vto}, {"beta", &M::beta}, {"lambda", &M::lambda}, {"b", &M::b},
          {"rd", &M::rd},   {"rs", &M::rs},   {"cgs", &M::cgs},   {"cgd", &M::cgd},       {"pb", &M::pb},
          {"is", &M::is},   {"fc", &M::fc},   {"kf", &M::kf},     {"af", &M::af}};
}

void JunctionFetInstance::Setup(const JunctionFetModel& card, SimCircuit& circuit) {
  polarity = card.polarity;
  circuit.topology.RecordNodePair(nodes[kDrain], nodes[kSource]);
  circuit.states.Allocate(state);
  const Equation source = sourceResistance.Setup(circuit, *this, nodes[kSource], "source", card.rs);
  const Equation drain = drainResistance.Setup(circuit, *this, nodes[kDrain], "drain", card.rd);
  sourceResistance.Set(card.rs, area * m);
  drainResistance.Set(card.rd, area * m);

  // This order, vgs and then vgd, fixes the meaning of slope 0 and slope 1 throughout: the
  // variables in `Bias` and the voltages `at` in `Load` must follow it.
  const std::array controls = {NodePair::Oriented(polarity, nodes[kGate], source),
                               NodePair::Oriented(polarity, nodes[kGate], drain)};
  gateSource.Bind(circuit, controls[0], controls);
  gateDrain.Bind(circuit, controls[1], controls);
  channel.Bind(circuit, NodePair::Oriented(polarity, drain, source), controls);
}

// Values given by the user win; the others are taken from the terminals. Both are in the
// terminals' own sense, so `Bias` applies the polarity.
void JunctionFetInstance::SetInitialConditions(const SimCircuit& circuit) {
  icVds = icVds.value_or(TerminalVoltage<1, 3>(*this, circuit));
  icVgs = icVgs.value_or(TerminalVoltage<2, 3>(*this, circuit));
}

std::array<FetQuantity, 2> JunctionFetInstance::Bias(SimCircuit& circuit, WorkerThreadRecord& worker) {
  JunctionFetState& present = circuit.states[state];
  const BiasSource bias(circuit, off);
  const Real initialVgs = polarity * icVgs.value_or(0);
  Real vgs = bias.Voltage(gateSource.Path(), present.vgs, initialVgs, kGateGuess);
  // vgd = vgs - vds: initial values of -1 V and 5 V give -6 V.
  Real vgd = bias.Voltage(gateDrain.Path(), present.vgd, initialVgs - polarity * icVds.value_or(0), kGateGuess);
  // Only in a Newton step is the stored voltage an old one to limit against. A limited voltage is
  // not the one the solver proposed, so the iteration has to go on.
  if (bias.IsNewtonStep()) {
    bool limited = false;
    vgs = LimitGateVoltage(*this, vgs, present.vgs, limited);
    vgd = LimitGateVoltage(*this, vgd, present.vgd, limited);
    if (limited) worker.ReportNonConvergence();
  }
  present.vgs = vgs;
  present.vgd = vgd;
  return {FetQuantity::Variable(0, vgs), FetQuantity::Variable(1, vgd)};
}

void JunctionFetInstance::Load(const FetEvaluation& one, SimCircuit& circuit, WorkerThreadRecord& worker) {
  JunctionFetState& present = circuit.states[state];
  const std::array at = {present.vgs, present.vgd};
  // Must be read before the loads below, which replace the tangents of the last iteration.
  const Real foreseenGateDrain = gateDrain.ConductionAt(at);
  const Real foreseenGate = gateSource.ConductionAt(at) + foreseenGateDrain;
  const Real foreseenDrain = channel.ConductionAt(at) - foreseenGateDrain;

  // gmin lies inside the bracket, so that m devices act like m separate ones, each with its own
  // gmin across both junctions.
  const FetQuantity igs = m * (one.gateSource + circuit.gmin * FetQuantity::Variable(0, present.vgs));
  const FetQuantity igd = m * (one.gateDrain + circuit.gmin * FetQuantity::Variable(1, present.vgd));
  const FetQuantity ids = m * one.channel;
  gateSource.Load(worker, circuit, at, igs, m * one.gateSourceCharge, present.gateSource);
  gateDrain.Load(worker, circuit, at, igd, m * one.gateDrainCharge, present.gateDrain);
  channel.Load(worker, at, ids);

  // The device has converged when the tangents of the last load foresaw the currents of this one.
  if (BiasSource(circuit, off).IsNewtonStep() &&
      !(WasForeseen(foreseenGate, igs.value + igd.value, circuit.options) &&
        WasForeseen(foreseenDrain, ids.value - igd.value, circuit.options))) {
    worker.ReportNonConvergence();
  }
}

void JunctionFetInstance::AcLoad(const SimCircuit& circuit) const {
  drainResistance.AcLoad();
  sourceResistance.AcLoad();
  for (const NonlinearBranch<2>* branch : {&channel, &gateSource, &gateDrain}) branch->AcLoad(circuit);
}

void JunctionFetInstance::AddNoise(Real noiseConductance, Real kelvin, NoiseRecord& noise) const {
  const JunctionFetModel& card = ModelOf<JunctionFetModel>(*this);
  // Flicker noise follows the current of the drain terminal, which lacks the part that the gate
  // supplies, not that of the channel alone.
  const Real drainCurrent = channel.Conduction().value - gateDrain.Conduction().value;
  noise.AddSources(*this, {{".rd", drainResistance.Noise(noise, kelvin)},
                           {".rs", sourceResistance.Noise(noise, kelvin)},
                           {".sid", channel.ThermalNoise(noise, noiseConductance, kelvin)},
                           {".fid", channel.FlickerNoise(noise, card.kf, card.af, drainCurrent, m)}});
}

// With vgs held, a rise of vds is an equal fall of vgd, hence the minus in Gds; with vds held both
// voltages move together, hence the sum in Gm. For a square law with beta = 1e-4, a drive of 2 V
// and vds = 1 V, the slopes are 4e-4 and -2e-4, so both conductances are 2e-4.
void JunctionFetInstance::AddOpColumn(std::string_view title, const SimCircuit& circuit, OpTable& table) const {
  table.AddColumn(title, TableName(), TableModelName(),
                  {{"Id:", TerminalCurrent<kDrain, ReadCurrent>(*this, circuit)},
                   {"Vgs:", TerminalVoltage<2, 3>(*this, circuit)},
                   {"Vds:", TerminalVoltage<1, 3>(*this, circuit)},
                   {"Gm:", Transconductance()},
                   {"Gds:", 0 - channel.Conduction().slope[1]},
                   {"Cgs:", gateSource.Capacitance(0)},
                   {"Cgd:", gateDrain.Capacitance(1)}});
}

void AddJunctionFetProbes(DeviceType& type) {
  type.probes = {Probe<kDrain>("Id", "Vds", TerminalVoltage<1, 3>), Probe<kGate>("Ig", "Vgs", TerminalVoltage<2, 3>),
                 Probe<kSource>("Is")};
  type.terminalCurrents = kFetTerminalCurrents;
  type.isTransistor = true;
  // Voltages are taken against the source, so Id * Vds + Ig * Vgs is the whole power, and the
  // source needs no term.
  for (const Terminal terminal : {kDrain, kGate}) {
    type.dissipation.push_back({type.probes[terminal].current, type.probes[terminal].voltage});
  }
}

}  // namespace orvane::ORVANE_PRECISION
