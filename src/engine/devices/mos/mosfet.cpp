// How the MOSFET frame meets the circuit: its voltages, its stamps and its probes.
#include "engine/devices/mos/mosfet.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Puts both bulk junctions in reverse where the search starts without initial conditions.
constexpr Real kBulkGuess = -1;  // V

// These index `type.probes`, so they must keep the order of the list in AddMosProbes. It is not
// the order of the terminals: the bulk comes before the source.
enum ProbeRow { kIdRow, kIgRow, kIbRow, kIsRow };
constexpr TerminalCurrentTerm kMosTerminalCurrents[] = {
    {kDrain, kIdRow, 1}, {kGate, kIgRow, 1}, {kSource, kIsRow, 1}, {kBulk, kIbRow, 1}};

// The current into a terminal for a unit voltage at each inner node.
std::array<Complex, kMosTerminalCount> Admittances(const MosInstance& mos, MosTerminal terminal, Real omega) {
  const std::array conductances = NodeSlopes(mos.operatingPoint->conduction[terminal]);
  const std::array capacitances = NodeSlopes(mos.operatingPoint->charges[terminal]);
  std::array<Complex, kMosTerminalCount> admittances;
  for (int node = 0; node < kMosTerminalCount; ++node) {
    // No polarity appears here: it would turn both the voltage and the current, and so cancels.
    admittances[node] = mos.m * Complex{conductances[node], omega * capacitances[node]};
  }
  return admittances;
}

template <MosTerminal kTerminal>
Real ProbeCurrent(const MosInstance& mos, const SimCircuit& circuit) {
  return mos.TerminalCurrent(kTerminal, circuit);
}

template <MosTerminal kTerminal>
Complex ProbeAcCurrent(const MosInstance& mos, const SimCircuit& circuit) {
  const std::array admittances = Admittances(mos, kTerminal, circuit.omega);
  Complex current = 0;
  const std::array<Equation, kMosTerminalCount>& innerNodes = mos.HotPart().innerNodes;
  // The four slopes of a row sum to 0, so voltages against the source suffice and the source's own
  // column drops out.
  for (const MosTerminal node : {kDrain, kGate, kBulk}) {
    current += admittances[node] * circuit.acSolution.Between(innerNodes[node], innerNodes[kSource]);
  }
  return current;
}

template <MosTerminal kTerminal>
PowerProbe MosProbe(std::string_view currentName, std::string_view voltageName) {
  return {currentName, &ProbeCurrent<kTerminal>, &ProbeAcCurrent<kTerminal>, voltageName,
          &TerminalVoltage<kTerminal + 1, kSource + 1>};
}

}  // namespace

MosVoltages MosInstance::StartingBias(SimCircuit& circuit, WorkerThreadRecord& worker, MosHot& hot) {
  MosVoltages& last = circuit.states[hot.voltages];
  const BiasSource source(circuit, off);
  const MosVoltages proposed = StartingVoltages(source, last, hot);
  // Only a Newton step is limited; any other bias is taken as it is and becomes the last voltages.
  if (!source.IsNewtonStep()) return last = proposed;
  return hot.LimitedBias(proposed, last, worker);
}

// Initial conditions are also where the search for an operating point starts.
MosVoltages MosInstance::StartingVoltages(const BiasSource& source, const MosVoltages& last, const MosHot& hot) const {
  const int polarity = hot.polarity;
  const MosVoltages initial = {polarity * conditions->icVgs.value_or(0), polarity * conditions->icVds.value_or(0),
                               polarity * conditions->icVbs.value_or(0)};
  // Initial conditions that are all 0 count as none; the guess then puts the gate at its
  // threshold.
  const bool hasInitial = initial.vgs != 0 || initial.vds != 0 || initial.vbs != 0;
  const MosVoltages guess = hasInitial ? initial : MosVoltages{threshold, 0, kBulkGuess};
  const auto toSource = [&](MosTerminal terminal) {
    return NodePair::Oriented(polarity, hot.innerNodes[terminal], hot.innerNodes[kSource]);
  };
  return {source.Voltage(toSource(kGate), last.vgs, initial.vgs, guess.vgs),
          source.Voltage(toSource(kDrain), last.vds, initial.vds, guess.vds),
          source.Voltage(toSource(kBulk), last.vbs, initial.vbs, guess.vbs)};
}

// The general road, kept out of line: `Stamp` takes it only when the worker batches and
// `ownersAdd` is not set. It tests for the batch itself, so it can also be called without one.
void MosHot::StampTangents(WorkerThreadRecord& worker, const MosTerminalValues& lines, Real count) const {
  if (worker.batch == nullptr) [[likely]] {
    StampRows<kAtOnce>(lines, count, worker);
  } else {
    StampRows<kEach>(lines, count, worker);
  }
}

void MosInstance::LoadResistances(WorkerThreadRecord& worker) const {
  if (!resistances) return;
  for (const TerminalResistance& resistance : *resistances) resistance.Load(worker);
}

Real MosInstance::CurrentOnLine(const MosQuantity& tangent, const SimCircuit& circuit) const {
  const MosHot& hot = HotPart();
  // The line's value is the current at no voltage. A tangent of 0.5 mA/V through 2 mA at 1 V has
  // the value 1.5 mA; at 1.2 V it gives 2.1 mA, and with m = 2 on a p-channel device -4.2 mA.
  return hot.polarity * m * (tangent.value + hot.VoltagesIn(circuit.solution).Change(tangent));
}

void MosInstance::KeepOperatingPoint(const MosVoltages& at, const Channel& channel, const MosTerminalValues& conduction,
                                     const JunctionPair& junctions) {
  operatingPoint = std::make_unique<MosOperatingPoint>(at, channel, conduction);
  // This is for one device in n-channel terms: neither m nor the polarity is in it.
  operatingPoint->drainCurrent = ChannelAndJunctions(at, channel, junctions).drain.value;
}

void MosInstance::AcLoad(const SimCircuit& circuit) const {
  for (const MosTerminal row : {kDrain, kGate, kSource, kBulk}) {
    if (resistances) (*resistances)[row].AcLoad();
    const std::array admittances = Admittances(*this, row, circuit.omega);
    for (const MosTerminal column : {kDrain, kGate, kSource, kBulk}) {
      // Ground has no element. Where the bulk shares the source's node, the rows and columns of
      // both reach the same element and add up there.
      if (const ElementStamp* element = HotPart().StampAt(row, column)) element->AddAc(admittances[column]);
    }
  }
}

Real MosInstance::ResistanceNoise(MosTerminal terminal, const NoiseRecord& noise) const {
  return resistances ? (*resistances)[terminal].Noise(noise, kelvin) : 0;
}

Real MosInstance::ChannelNoiseGain(const NoiseRecord& noise) const {
  // The m devices make their noise independently, so their densities add: the gain grows with m,
  // not with its square.
  return m * noise.NoiseGainSquared(HotPart().innerNodes[kDrain], HotPart().innerNodes[kSource]);
}

void AddMosProbes(DeviceType& type) {
  type.probes = {MosProbe<kDrain>("Id", "Vds"),
                 MosProbe<kGate>("Ig", "Vgs"),
                 MosProbe<kBulk>("Ib", "Vbs"),
                 {"Is", &ProbeCurrent<kSource>, &ProbeAcCurrent<kSource>, {}, {}}};
  type.terminalCurrents = kMosTerminalCurrents;
  type.isTransistor = true;
  // The source is left out: the voltages are taken against it, so its own product would be 0.
  for (const ProbeRow row : {kIdRow, kIgRow, kIbRow}) {
    type.dissipation.push_back({type.probes[row].current, type.probes[row].voltage});
  }
}

}  // namespace orvane::ORVANE_PRECISION
