// The controlled sources E, F, G and H. Each is a law that turns its control, a voltage or a branch current, into a
// voltage or a current: a gain; for E and G also a table or a transfer function; for G also a square law.
#include "engine/devices/controlled/source_output.h"
#include "engine/devices/controlled/transfer_function.h"
#include "engine/netlist/expression/expr_math.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// One instance type serves all four kinds, and Kind() tells them apart. E and H drive through
// `voltage` and own a branch equation; F and G push a current and use `shunt` instead. Only the
// member that belongs to the kind is bound in the set-up, so the other must not be stamped or
// read.
struct ControlledSource : FilteredSource {
  // The control is the difference of two unknowns.
  Equation controlPlus = kGround;
  // Stays at ground for F and H, so that Control() yields the controlling branch current alone.
  Equation controlMinus = kGround;
  TransconductanceStamp coupling;
  // The AC load and the current probe read it too, so a load has to come before them. For a
  // constant gain the fixed load fills it.
  Linearised law;  // Of the last load.
  VoltageOutput voltage;
  OutputShunt shunt;

  // Optional, so that a gain of zero is told apart from a gain that was never given.
  std::optional<Real> gain;
  std::string control;
  ExprTable table;
  Real threshold = 0;
  // A positive value conducts above the threshold, a negative one below it.
  int direction = 0;  // Of the square law; 0: there is none.
  // A constant gain, whose stamps lie among the fixed ones.
  bool fixedGain = false;

  DeviceKind Kind() const { return model->type->kind; }
  bool DrivesVoltage() const { return Kind() == DeviceKind::kVcvs || Kind() == DeviceKind::kCcvs; }
  bool SensesCurrent() const { return Kind() == DeviceKind::kCccs || Kind() == DeviceKind::kCcvs; }
  Real Control(const SimCircuit& circuit) const { return circuit.Voltage(controlPlus, controlMinus); }
};

using ControlledSources = ModelList<DeviceModel, ControlledSource>;

// Takes the flat list x1 y1 x2 y2 and so on. Three numbers fail the first test as a broken pair
// and two fail the second, since a single point gives no slope to follow.
bool SetTable(ControlledSource& source, ParamValue& value, RunLog&) {
  const std::vector<double>& numbers = value.reals;
  if (numbers.empty() || numbers.size() % 2 != 0) {
    FatalError("%s: a table needs to be followed by pairs of numbers", source.DisplayName());
  }
  if (numbers.size() < 4) {
    FatalError("%s: a table needs to be followed by at least two pairs of numbers", source.DisplayName());
  }
  source.table = ExprTable::FromPairs(numbers);
  return true;
}

const ParamTable<ControlledSource> kCurrentControlledParams = {
    {"gain", &ControlledSource::gain},
    {"control", &ControlledSource::control, ParamType::kInstanceName},
};

const ParamTable<ControlledSource> kVoltageControlledParams = {
    {"gain", &ControlledSource::gain},
    {"table", ParamType::kRealVector, SetTable},
};

const ParamTable<ControlledSource> kSquareLawParams = {
    {"vto", &ControlledSource::threshold},
    {"dir", &ControlledSource::direction},
};

// A threshold and a direction alone do not count as a law: a G source with only those is refused
// for want of its transconductance.
void CheckHasLaw(const ControlledSource& source) {
  if (source.gain || source.laplace || !source.table.x.empty()) return;
  switch (source.Kind()) {
    case DeviceKind::kVccs: FatalError("Missing value of transconductance for \"%s\"", source.DisplayName());
    case DeviceKind::kCcvs: FatalError("%s: Missing transresistance value", source.DisplayName());
    default: FatalError("%s: Missing gain value", source.DisplayName());
  }
}

// MakeBranch creates the equation on the first call and returns the same one afterwards. A source
// that is asked for its branch before its own set-up therefore still ends up with one equation.
Equation ControlledSourceFindBranch(ControlledSource& source, SimCircuit& circuit) {
  return source.voltage.MakeBranch(source, circuit);
}

void ControlledSourceSetup(ControlledSources& sources, SimCircuit& circuit) {
  ForEachInstance(sources, [&](const DeviceModel&, ControlledSource& source) {
    CheckHasLaw(source);
    source.controlPlus =
        source.SensesCurrent() ? FindControllingBranch(source, source.control, circuit) : source.nodes[2];
    source.controlMinus = source.SensesCurrent() ? kGround : source.nodes[3];
    if (source.DrivesVoltage()) {
      // Has to precede the coupling, because Branch() is ground until the branch has been made.
      source.voltage.Bind(source, circuit);
      // The coupling enters the branch row as the negative end of a transconductance, so the gain
      // is subtracted on the left: V(+, −) − gain · control = offset.
      source.coupling.Bind(circuit, kGround, source.voltage.Branch(), source.controlPlus, source.controlMinus);
    } else {
      source.shunt.BindDefault(source, circuit);
      source.coupling.Bind(circuit, source.nodes[0], source.nodes[1], source.controlPlus, source.controlMinus);
    }
    if (source.laplace) source.transfer = std::make_unique<TransferFunction>(source, std::nullopt, circuit);
    // CheckHasLaw has made sure that a gain, a Laplace expression or a table exists. With the last
    // two ruled out here, a fixed gain implies that `gain` is set, and the fixed load may
    // dereference it.
    source.fixedGain = !source.laplace && source.direction == 0 && source.table.x.empty();
    // Only ever switched on: one source of constant gain is enough, and a later source without one
    // must not clear it.
    circuit.fixedStampsScaleGains = circuit.fixedStampsScaleGains || source.fixedGain;
  });
}

// The gain of a convolution changes with the step in a way of its own.
bool ControlledSourceIsNonlinear(ControlledSources& sources) {
  // Serves as `hasLoad` as well. One source with such a law makes the whole list load, and the
  // load then skips those of fixed gain.
  return AnyInstance(sources, [](const DeviceModel&, const ControlledSource& source) {
    return source.laplace || source.direction != 0 || !source.table.x.empty();
  });
}

bool ControlledSourceHasTransfer(ControlledSources& sources) {
  return AnyInstance(sources, [](const DeviceModel&, const ControlledSource& source) { return source.laplace; });
}

void ControlledSourceFixedLoad(ControlledSources& sources, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(sources, worker, [&](const DeviceModel&, ControlledSource& source) {
    // Added for each source, whatever its law: the incidence of the branch or the shunt does not
    // change with the control.
    source.DrivesVoltage() ? source.voltage.AddFixed(worker) : source.shunt.AddFixed(worker);
    if (!source.fixedGain) return;
    // Kept in `law` as well as stamped, since the ordinary load skips this source and the probes
    // and the AC load still need its gain.
    source.law = {*source.gain * circuit.ControlledSourceFactor(), 0};
    source.coupling.Add(worker, source.law.gain);
  });
}

// The current is gain · overdrive · |overdrive|, returned as its tangent at the present control.
// With a gain of 0.5, a threshold of 1, direction 1 and a control of 3, the overdrive is 2, the
// slope 2 and the offset 2 · (1 − 3) = −4; the line then gives 2 · 3 − 4 = 2, which is 0.5 · 2².
Linearised SquareLaw(const ControlledSource& source, Real control) {
  const Real overdrive = control - source.threshold;
  // On the side that does not conduct, and at the threshold itself, both gain and offset are zero.
  if (overdrive * source.direction <= 0) return {};
  const Real slope = 2 * source.gain.value_or(0) * std::abs(overdrive);
  return {slope, slope * (overdrive / 2 - control)};
}

// When several laws are given, the transfer function goes before the square law and the square law
// before the table.
Linearised LineariseLaw(ControlledSource& source, const SimCircuit& circuit) {
  if (source.transfer) return source.transfer->Linearise(circuit);
  if (source.direction != 0) return SquareLaw(source, source.Control(circuit));
  if (source.table.x.empty()) return {*source.gain * circuit.ControlledSourceFactor(), 0};
  const Real control = source.Control(circuit);
  const TableLookup<Real> entry = LookUpExprTable(source.table, control);
  // The offset makes the line pass through the looked-up point: a value of 5 and a slope of 2 at a
  // control of 3 give −1, and 2 · 3 − 1 is 5 again.
  return {entry.slope, entry.value - entry.slope * control};
}

void ControlledSourceLoad(ControlledSources& sources, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(sources, worker, [&](const DeviceModel&, ControlledSource& source) {
    if (source.fixedGain) return;
    source.law = LineariseLaw(source, circuit);
    source.coupling.Add(worker, source.law.gain);
    if (source.DrivesVoltage()) {
      // The offset stands on the right of the branch equation, whereas for a current source it is
      // a constant current between the two output nodes.
      worker.AddRhs(source.voltage.Branch(), source.law.offset);
    } else {
      worker.AddCurrent(source.nodes[0], source.nodes[1], source.law.offset);
    }
  });
}

void ControlledSourceAccept(ControlledSources& sources, SimCircuit& circuit) {
  ForEachInstance(sources, [&](const DeviceModel&, ControlledSource& source) {
    // Hands on the control of the accepted solution, which the convolution needs as its history;
    // the other laws keep none.
    if (source.transfer) source.transfer->Accept(circuit, source.Control(circuit));
  });
}

// The small signal sees only the slope of the law, so the offset is left out. A transfer function
// is evaluated at the frequency itself instead of through its last load.
Complex AcGain(const ControlledSource& source, Real omega) {
  return source.transfer ? source.transfer->Response(omega) : source.law.gain;
}

void ControlledSourceAcLoad(ControlledSources& sources, SimCircuit& circuit) {
  ForEachInstance(sources, [&](const DeviceModel&, const ControlledSource& source) {
    source.DrivesVoltage() ? source.voltage.AddAc() : source.shunt.AddAc();
    source.coupling.AddAc(AcGain(source, circuit.omega));
  });
}

Real ControlledSourceCurrent(const ControlledSource& source, const SimCircuit& circuit) {
  // The branch current is an unknown of its own, so it is read from the solution instead of being
  // worked out from the law.
  if (source.DrivesVoltage()) return circuit.solution[source.voltage.Branch()];
  return source.law.At(source.Control(circuit)) + source.shunt.Current(circuit);
}

Complex ControlledSourceAcCurrent(const ControlledSource& source, const SimCircuit& circuit) {
  if (source.DrivesVoltage()) return circuit.acSolution[source.voltage.Branch()];
  const Complex control = circuit.acSolution.Between(source.controlPlus, source.controlMinus);
  return AcGain(source, circuit.omega) * control + source.shunt.AcCurrent(circuit);
}

DeviceType ControlledSourceType(DeviceKind kind, const ParamTable<ControlledSource>& params) {
  DeviceType type = {
      .kind = kind,
      .makeList = ControlledSources::Make,
      .instanceParams = params,
      .setup = ControlledSourceSetup,
      .isNonlinear = ControlledSourceIsNonlinear,
      .fixedLoad = ControlledSourceFixedLoad,
      .load = ControlledSourceLoad,
      .hasLoad = ControlledSourceIsNonlinear,
      .accept = ControlledSourceAccept,
      .hasAccept = ControlledSourceHasTransfer,
      .acLoad = ControlledSourceAcLoad,
      .probes = {{"I", ControlledSourceCurrent, ControlledSourceAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{ControlledSourceCurrent, TerminalVoltage<1, 2>}},
  };
  // F and G have no branch equation to offer, so the entry stays unset for them.
  if (kind == DeviceKind::kVcvs || kind == DeviceKind::kCcvs) type.findBranch = ControlledSourceFindBranch;
  return type;
}

}  // namespace

DeviceType VcvsType() {
  return ControlledSourceType(DeviceKind::kVcvs, kVoltageControlledParams + TransferFunctionParams());
}

// Of the four kinds only this one takes the parameters of the square law, so `direction` stays 0
// in the others.
DeviceType VccsType() {
  return ControlledSourceType(DeviceKind::kVccs,
                              kVoltageControlledParams + kSquareLawParams + TransferFunctionParams());
}

DeviceType CccsType() { return ControlledSourceType(DeviceKind::kCccs, kCurrentControlledParams); }

DeviceType CcvsType() { return ControlledSourceType(DeviceKind::kCcvs, kCurrentControlledParams); }

}  // namespace orvane::ORVANE_PRECISION
