/*
 * Computes what the MOS levels 1 to 3 share beyond conduction: stored charges and their
 * displacement currents, noise, a convergence test for series and shunt resistances, and the
 * operating-point table. Prepare completes a model card, and Setup then sizes an instance and
 * reserves its charge state. During a load, WithDisplacementCurrents adds the charge currents to
 * those of the channel and junctions, and in a small-signal pass also keeps the charges in the
 * operating point. AddNoise and AddOpColumn read that operating point, while HasSettled and
 * AddOpColumn are handed the tangents of the last load.
 */
#include "engine/devices/mos/classic_mos.h"

#include "engine/devices/mos/gate_charge.h"
#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The values of `nlev` from 0 to 3, so their order matters. One number picks both the flicker
// formula and, at 3, another thermal one.
enum NoiseLevel { kFlickerByLength, kFlickerByArea, kFlickerByGm, kBiasDependentThermal };

JunctionPair JunctionCharges(const ClassicMosModel& model, const MosCapacitances& capacitances, const MosVoltages& at,
                             const JunctionPair& currents) {
  // Each junction holds its depletion charge plus `tt` times its current. The drain's voltage is
  // vbs - vds: with vbs = -1 and vds = 2 it is -3. As the currents carry slopes, the sums do too,
  // and these are the junction capacitances.
  return {capacitances.drainJunction.StoredCharge(at.vbs - at.vds) + model.tt * currents.drain,
          capacitances.sourceJunction.StoredCharge(at.vbs) + model.tt * currents.source};
}

MosTerminalValues StoredCharges(const ClassicMosModel& model, const MosHot& mos, const MosVoltages& at,
                                const JunctionPair& junctionCharges) {
  MosTerminalValues charges;
  // Without an oxide capacitance the channel adds no charge, but the overlaps and junctions below
  // still do.
  if (const Real oxide = mos.Capacitances()->oxide; oxide != 0) {
    charges = GateChargeModel(at.Forward(), oxide, model.k1, mos.phi);
    // The charge model saw drain and source exchanged, so what it calls the source is the real
    // drain, and Mirrored turns the results back.
    if (at.IsReversed()) charges = {Mirrored(charges[kSource]), Mirrored(charges.gate), Mirrored(charges.bulk)};
  }
  // Overlaps and junctions belong to real terminals, so they are added after the mirroring and at
  // the unexchanged voltages.
  AddGateCapacitors(charges, mos.Capacitances()->overlap, at);
  AddJunctions(charges, junctionCharges);
  return charges;
}

void AddDisplacementCurrents(MosTerminalValues& currents, const MosTerminalValues& charges, NodeCharges& state,
                             const SimCircuit& circuit) {
  // Only three terminals have a charge state; LimitTimeStep goes through the same three.
  currents.drain += DisplacementCurrent(circuit, state.drain, charges.drain);
  currents.gate += DisplacementCurrent(circuit, state.gate, charges.gate);
  currents.bulk += DisplacementCurrent(circuit, state.bulk, charges.bulk);
}

// That whose thermal noise the channel has.
Real NoiseConductance(const ClassicMosModel& model, const MosInstance& mos) {
  const Channel& channel = mos.operatingPoint->channel;
  if (model.nlev != kBiasDependentThermal) return 2 * std::abs(channel.current.slope[kByVgs]) / 3;
  // Must come before the formula below, whose absolute value would turn a negative overdrive into
  // noise.
  if (channel.region == ChannelRegion::kCutOff) return 0;
  const MosVoltages at = mos.operatingPoint->voltages.Forward();
  // Falls from 1 at vds = 0 to 0 in saturation, which takes `shape` from 3/2 to 1. At half of
  // vdsat, openness is 0.5 and shape 1.75 / 1.5, about 1.17.
  const Real openness = channel.region == ChannelRegion::kTriode ? 1 - QuotientOrZero(at.vds, channel.vdsat) : 0;
  const Real shape = (1 + openness + Square(openness)) / (1 + openness);
  return std::abs(2 * mos.HotPart().beta / 3 * (at.vgs - mos.threshold) * shape * model.gdsnoi);
}

// In A²/Hz.
Real FlickerDensity(const ClassicMosModel& model, const MosInstance& mos, Real frequency) {
  const MosOperatingPoint& point = *mos.operatingPoint;
  // A card without `cox` gets that of a usual oxide, as every formula below divides by it.
  const Real cox = model.cox != 0 ? model.cox : kOxidePermittivity / kUsualOxideThickness;
  const Real byCurrent = std::pow(std::abs(point.drainCurrent), model.af) / frequency;
  switch (model.nlev) {
    // Halving the length makes this density four times as large, while in the formula by area it
    // only doubles.
    case kFlickerByLength: return model.kf * byCurrent / (Square(mos.leff) * cox);
    case kFlickerByArea: return model.kf * byCurrent / (mos.weff * mos.leff * cox);
    case kFlickerByGm:
    case kBiasDependentThermal:
      // Here `af` is the exponent of the frequency, not of the current as in `byCurrent`.
      return model.kf * Square(point.channel.current.slope[kByVgs]) /
             (std::pow(frequency, model.af) * mos.weff * mos.leff * cox);
    default: FatalError("%s: nlev=%d\nnlev must be either 0, 1, 2 or 3\n", FormatInstanceName(model.DisplayName()), model.nlev);
  }
}

}  // namespace

ParamTable<ClassicMosModel> ClassicMosModelParams() {
  using M = ClassicMosModel;
  const ParamTable<M> own = {
      {"l", &M::l},   {"w", &M::w},       {"ad", &M::ad},         {"as", &M::as},     {"pd", &M::pd},
      {"ps", &M::ps}, {"nrd", &M::nrd},   {"nrs", &M::nrs},       {"nrg", &M::nrg},   {"nrb", &M::nrb},
      {"rg", &M::rg}, {"rb", &M::rb},     {"rds", &M::rds},       {"kp", &M::kp},     {"k1", &M::k1},
      {"wd", &M::wd}, {"n", &M::n},       {"tt", &M::tt},         {"jssw", &M::jssw}, {"kf", &M::kf},
      {"af", &M::af}, {"nlev", &M::nlev}, {"gdsnoi", &M::gdsnoi},
  };
  return own + ProcessModelParams();
}

ParamTable<MosInstance> ClassicMosInstanceParams() {
  using I = MosInstance;
  return MosInstanceParams() + ParamTable<I>{{"nrg", &I::geometry, &MosGeometry::nrg}, {"nrb", &I::geometry, &MosGeometry::nrb}, {"m", &I::m}};
}

bool ClassicMosModel::Prepare(const MosLevel& level, SimCircuit& circuit) {
  // Only a warning, and a `tox` of 0 draws none.
  if (tox != 0 && tox < level.thinnestOxide) {
    circuit.log.Printf("Model \"%s\": Oxide thickness thinner than recommended for a level %d MOSFET.\n", name,
                       level.number);
  }
  // An `rds` of 0 means no shunt, not a short circuit: the conductance becomes 0.
  shuntConductance = QuotientOrZero(1, rds);
  // Here a capacitance of 0 leaves the junction to `cj`.
  if (cbd <= 0) cbd.reset();
  if (cbs <= 0) cbs.reset();
  // Last, so that Derive finds the capacitances above already cleared.
  return Derive(circuit);
}

void ClassicMosInstance::Setup(const ClassicMosModel& card, const MosLevel& level, SimCircuit& circuit) {
  // The load multiplies by this copy, not by the instance's own `m`, so it is written even when
  // the multiplier is 0.
  HotOf(*this).m = m;
  // A device with multiplier 0 gets a notice and no further set-up, so later code must not count
  // on its nodes; AddOpColumn tests for this.
  if (m == 0) return circuit.log.Notice(level.zeroMultiplierNotice, DisplayName());
  // Has to precede the rest, which uses the capacitances and the effective sizes.
  SetUpProcessMos(card, *this, circuit);
  if (capacitances) circuit.states.Allocate(capacitances->charges);
  if (leff < level.shortestChannel) {
    circuit.log.Printf("Instance \"%s\": Length shorter than recommended for a level %d MOSFET.\n", name, level.number);
  }
  if (weff < level.narrowestChannel) {
    circuit.log.Printf("Instance \"%s\": Width narrower than recommended for a level %d MOSFET.\n", name, level.number);
  }
}

// Out of line, and by value, so that a load without charges keeps its currents in registers.
MosTerminalValues ClassicMosInstance::WithDisplacementCurrents(const ClassicMosModel& card, ClassicMosHot& hot,
                                                               const MosVoltages& at, const JunctionPair& junctions,
                                                               MosTerminalValues currents, bool linearises,
                                                               SimCircuit& circuit) {
  const JunctionPair junctionCharges = JunctionCharges(card, *hot.Capacitances(), at, junctions);
  const MosTerminalValues stored = StoredCharges(card, hot, at, junctionCharges);
  AddDisplacementCurrents(currents, stored, circuit.states[hot.Capacitances()->charges], circuit);
  if (linearises) {
    // Load has called KeepOperatingPoint before this when `linearises` is set, so there is a
    // record to complete.
    operatingPoint->charges = stored;
    operatingPoint->junctionCharges = junctionCharges;
  }
  return currents;
}

// A small resistance carries much more current for a change that the test of the node voltages lets pass.
bool ClassicMosInstance::HasSettled(const ClassicMosModel& card, const SimCircuit& circuit,
                                    const MosTerminalValues& lines) const {
  // Compares the current at the solution that was loaded with that at the new one. `besides` is
  // the part held fixed in both. Across 10 ohms, a change of 1 mV is already 0.1 mA.
  const auto settled = [&](Real conductance, Equation a, Equation b, Real besides) {
    return JunctionCurrentHasSettled(conductance * circuit.Voltage(a, b) + besides,
                                     conductance * circuit.NewVoltage(a, b) + besides, circuit.options);
  };
  const std::array<Equation, kMosTerminalCount>& innerNodes = HotPart().innerNodes;
  const auto terminalSettled = [&](MosTerminal terminal) {
    return !resistances || settled((*resistances)[terminal].Conductance(), nodes[terminal], innerNodes[terminal], 0);
  };
  if (!terminalSettled(kBulk)) return false;
  // A separate inner drain node means a series resistance there, and its test then decides; the
  // shunt is tested only without one.
  if (nodes[kDrain] != innerNodes[kDrain]) return terminalSettled(kDrain);
  const Real shunt = m * card.shuntConductance;
  // The terminal current without the shunt's share, so that the tolerance applies to the whole.
  // With 1 mA in total, of which the shunt goes from 0.2 to 0.25 mA, `besides` is 0.8 and the test
  // compares 1 with 1.05 mA.
  const Real besides =
      TerminalCurrent(kDrain, circuit, lines) - shunt * circuit.Voltage(nodes[kDrain], innerNodes[kSource]);
  return settled(shunt, nodes[kDrain], innerNodes[kSource], besides);
}

void ClassicMosHot::LimitTimeStep(const SimCircuit& circuit, WorkerThreadRecord& worker) const {
  // Callers must first check that the device holds charges, as the pass over the hot parts does.
  const NodeCharges& state = circuit.states[Capacitances()->charges];
  for (const Charge* charge : {&state.bulk, &state.gate, &state.drain}) TruncationTimestep(*charge, circuit, worker);
}

void ClassicMosInstance::AddNoise(const ClassicMosModel& card, NoiseRecord& noise) const {
  const Real gain = ChannelNoiseGain(noise);
  // The channel's two sources are scaled by `gain`. For a gm of 1.5 mS the usual thermal
  // conductance is 1 mS, which at 300 K gives about 1.66e-23 A²/Hz before the gain.
  noise.AddSources(*this, {{".rd", ResistanceNoise(kDrain, noise)},
                           {".rs", ResistanceNoise(kSource, noise)},
                           {".rg", ResistanceNoise(kGate, noise)},
                           {".rb", ResistanceNoise(kBulk, noise)},
                           {".sid", gain * 4 * kBoltzmann * kelvin * NoiseConductance(card, *this)},
                           {".fid", gain * FlickerDensity(card, *this, noise.frequency)}});
}

void ClassicMosInstance::AddOpColumn(const SimCircuit& circuit, OpTable& table, const MosTerminalValues& lines) const {
  // A device without an operating point still gets its column, from a default one.
  const MosOperatingPoint point = operatingPoint ? *operatingPoint : MosOperatingPoint{};
  const Channel& channel = point.channel;
  const MosHot& hot = HotPart();
  GateCapacitances overlap;
  GateCapacitances meyer;
  if (capacitances) {
    overlap = capacitances->overlap;
    // Worked out at the forward voltages and then turned to the real terminals. These serve the
    // table, whereas the loads use the charges of GateChargeModel.
    meyer = Oriented(MeyerGateCapacitances(point.voltages.Forward(), channel, capacitances->oxide, hot.phi),
                     point.voltages);
  }
  const auto toSource = [&](MosTerminal terminal) {
    return m != 0 ? circuit.Voltage(nodes[terminal], nodes[kSource]) : 0;
  };
  // Id is already that of all `m` devices, while slopes and capacitances are per device and
  // multiplied here. The polarity gives Vth and Vdsat their outside sign; the voltages above them
  // come from the circuit and have it already. Cbd and Cbs include the part from `tt`.
  table.AddColumn(kMosfetTableTitle, TableName(), TableModelName(),
                  {{"Id:", TerminalCurrent(kDrain, circuit, lines)},
                   {"Vgs:", toSource(kGate)},
                   {"Vds:", toSource(kDrain)},
                   {"Vbs:", toSource(kBulk)},
                   {"Vth:", hot.polarity * channel.von},
                   {"Vdsat:", hot.polarity * channel.vdsat},
                   {"Gm:", m * channel.current.slope[kByVgs]},
                   {"Gds:", m * channel.current.slope[kByVds]},
                   {"Gmb:", m * channel.current.slope[kByVbs]},
                   {"Cbd:", m * point.junctionCharges.drain.slope[0]},
                   {"Cbs:", m * point.junctionCharges.source.slope[0]},
                   {"Cgsov:", m * overlap.source},
                   {"Cgdov:", m * overlap.drain},
                   {"Cgbov:", m * overlap.bulk},
                   {"Cgs:", m * meyer.source},
                   {"Cgd:", m * meyer.drain},
                   {"Cgb:", m * meyer.bulk}});
}

}  // namespace orvane::ORVANE_PRECISION
