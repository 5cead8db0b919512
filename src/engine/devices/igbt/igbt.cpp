// The IGBT. Its set-up expands it into ordinary elements, and it then only answers its probes.
#include "engine/core/device.h"
#include "engine/devices/igbt/igbt_cards.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The numbers index both the nodes of an instance and the probes of the type, so the order of the
// probes in IgbtType has to follow them.
enum Terminal { kDrain, kGate, kSource };
constexpr TerminalCurrentTerm kIgbtTerminalCurrents[] = {{kDrain, 0, 1}, {kGate, 1, 1}, {kSource, 2, 1}};

struct IgbtModel : DeviceModel {
  IgbtValues values;
  bool isPType = false;
};

// A probe of one of the generated elements.
struct PartCurrent {
  // May be null, in which case TerminalCurrent leaves the part out of its sum.
  const DeviceInstance* element = nullptr;
  // Index into the probes of the element's own type.
  int row = 0;
  // −1 where the element counts its current against the direction of the terminal's.
  Real sign = 1;
};

struct IgbtInstance : DeviceInstance {
  std::vector<PartCurrent> drainParts;
  std::vector<PartCurrent> gateParts;

  // An override that is left unset falls back to the model's value, or for the temperature to the
  // circuit's.
  std::optional<Real> temp;
  std::optional<Real> area;
  std::optional<Real> agd;
  std::optional<Real> kp;
  std::optional<Real> tau;
  std::optional<Real> wb;
};

using IgbtModels = ModelList<IgbtModel, IgbtInstance>;

template <double IgbtValues::*kMember>
ParamTable<IgbtModel>::Row ValueRow(std::string_view name) {
  // The member is a template argument, not a capture, so the lambda carries no state.
  return {name, ParamType::kReal, [](IgbtModel& model, ParamValue& value, RunLog&) {
            model.values.*kMember = value.real;
            return true;
          }};
}

using V = IgbtValues;
const ParamTable<IgbtModel> kIgbtModelParams = {
    {"nigbt", ParamType::kFlag},  {"pigbt", &IgbtModel::isPType}, ValueRow<&V::area>("area"),
    ValueRow<&V::agd>("agd"),     ValueRow<&V::wb>("wb"),         ValueRow<&V::nb>("nb"),
    ValueRow<&V::tau>("tau"),     ValueRow<&V::mun>("mun"),       ValueRow<&V::mup>("mup"),
    ValueRow<&V::jsne>("jsne"),   ValueRow<&V::bvf>("bvf"),       ValueRow<&V::bvn>("bvn"),
    ValueRow<&V::kp>("kp"),       ValueRow<&V::kf>("kf"),         ValueRow<&V::vt>("vt"),
    ValueRow<&V::theta>("theta"), ValueRow<&V::cgs>("cgs"),       ValueRow<&V::coxd>("coxd"),
    ValueRow<&V::vtd>("vtd"),
};

const ParamTable<IgbtInstance> kIgbtInstanceParams = {
    {"area", &IgbtInstance::area}, {"agd", &IgbtInstance::agd}, {"kp", &IgbtInstance::kp},
    {"tau", &IgbtInstance::tau},   {"wb", &IgbtInstance::wb},   {"temp", &IgbtInstance::temp, kCelsius},
    {"mfactor", &IgbtInstance::m}, {"off", ParamType::kFlag},   {"ic-vce", ParamType::kReal},
    {"ic-vge", ParamType::kReal},
};

// Of the m devices together.
IgbtValues ValuesOf(const IgbtModel& model, const IgbtInstance& igbt) {
  // Works on a copy, as other instances share the model's values. An instance's own figure
  // replaces the model's before the scaling. Area, agd and kp grow with m, while tau and wb do
  // not: with m = 2, an area of 0.1 becomes 0.2 and tau stays as it is.
  IgbtValues values = model.values;
  values.area = igbt.m * igbt.area.value_or(values.area);
  values.agd = igbt.m * igbt.agd.value_or(values.agd);
  values.kp = igbt.m * igbt.kp.value_or(values.kp);
  values.tau = igbt.tau.value_or(values.tau);
  values.wb = igbt.wb.value_or(values.wb);
  return values;
}

void FindProbedParts(IgbtInstance& igbt, const SimCircuit& circuit) {
  constexpr int kGateRow = 1;
  // Builds the name from the part and the IGBT, so m1 of an instance z1 is looked up as m1:z1. The
  // part names here have to match those that IgbtCards writes.
  const auto part = [&](const char* name) { return circuit.devices.FindInstance(Format("%s:%s", name, igbt.name)); };
  igbt.drainParts = {{part("b§rit"), 0, -1}, {part("cjbe2"), 0, -1}};
  // The gate current of m1 is in the second row of its probes; the other parts are read from their
  // first.
  igbt.gateParts = {{part("m1"), kGateRow, 1}, {part("cdgmin"), 0, 1}, {part("cdg"), 0, -1}};
}

void ExpandIgbt(IgbtModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const IgbtModel& model, IgbtInstance& igbt) {
    if (model.isPType) FatalError("%s: p-type IGBTs are not supported", igbt.DisplayName());
    const IgbtValues values = ValuesOf(model, igbt);
    // Without an area no elements are made. The part lists stay empty, and each terminal current
    // then reads as zero.
    if (values.area <= 0) return;
    const auto node = [&](Terminal terminal) { return circuit.unknowns.Name(igbt.nodes[terminal]); };
    const double kelvin = igbt.temp.value_or(circuit.temperature);
    circuit.topology.RecordNodePair(igbt.nodes[kDrain], igbt.nodes[kSource]);
    // Unknowns are numbered in the order in which they are made, so those from this number on came
    // from the cards. With 10 before and 14 after, numbers 10 to 13 are the inner ones.
    const Equation firstInner = circuit.unknowns.size();
    for (const std::string& card : IgbtCards({igbt.name, node(kDrain), node(kGate), node(kSource)}, values, kelvin)) {
      // A card need not yield an element, hence the test before it is marked.
      if (DeviceInstance* element = circuit.AddCard(card)) element->unsaved = true;
    }
    for (Equation inner = firstInner; inner < circuit.unknowns.size(); ++inner) {
      circuit.netlist.protectedNodes.push_back(inner);
    }
    // Has to follow the cards, since it finds the generated elements by name.
    FindProbedParts(igbt, circuit);
  });
}

// `kRead` picks the real or the small-signal probe.
template <Terminal kTerminal, class Value, auto PowerProbe::*kRead>
Value TerminalCurrent(const IgbtInstance& igbt, const SimCircuit& circuit) {
  const auto sum = [&](const std::vector<PartCurrent>& parts) {
    Value current = 0;
    // Each part is read through the probe of its own type, so the same sum serves any kind of
    // element, for real and for complex currents.
    for (const auto& [element, row, sign] : parts) {
      if (element) current += sign * (element->model->type->probes[row].*kRead)(*element, circuit);
    }
    return current;
  };
  // What enters at drain and gate leaves at the source, so the three terminal currents add up to
  // zero.
  if (kTerminal == kSource) return -(sum(igbt.drainParts) + sum(igbt.gateParts));
  return sum(kTerminal == kDrain ? igbt.drainParts : igbt.gateParts);
}

// The voltage may be left out, as it is for the source, to which the other two voltages refer.
template <Terminal kTerminal>
PowerProbe IgbtProbe(std::string_view currentName, std::string_view voltageName = {}, ProbeSlot voltage = {}) {
  return {currentName, &TerminalCurrent<kTerminal, Real, &PowerProbe::current>,
          &TerminalCurrent<kTerminal, Complex, &PowerProbe::acCurrent>, voltageName, voltage};
}

}  // namespace

DeviceType IgbtType() {
  // There is no load function: the generated elements do the stamping, and this type contributes
  // only its set-up and probes.
  DeviceType type{.kind = DeviceKind::kIgbt,
                  .makeList = IgbtModels::Make,
                  .instanceParams = kIgbtInstanceParams,
                  .modelParams = kIgbtModelParams,
                  .setup = ExpandIgbt};
  type.probes = {IgbtProbe<kDrain>("Id", "Vds", TerminalVoltage<1, 3>),
                 IgbtProbe<kGate>("Ig", "Vgs", TerminalVoltage<2, 3>), IgbtProbe<kSource>("Is")};
  type.terminalCurrents = kIgbtTerminalCurrents;
  type.isTransistor = true;
  // With the source as the reference, two products cover the whole device: 10 A at 2 V and 1 mA at
  // 15 V make 20.015 W.
  type.dissipation = {{type.probes[kDrain].current, type.probes[kDrain].voltage},
                      {type.probes[kGate].current, type.probes[kGate].voltage}};
  return type;
}

}  // namespace orvane::ORVANE_PRECISION
