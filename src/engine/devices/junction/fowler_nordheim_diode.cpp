// The Fowler-Nordheim diode: the tunnelling current through a thin oxide, and that oxide's capacitance.
#include "engine/devices/card_values.h"
#include "engine/devices/nonlinear_branch.h"
#include "engine/devices/pn_junction.h"
#include "engine/devices/thermal_model.h"
#include "engine/run/op_table.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kOxidePermittivity = 3.453133e-11;  // F/m
constexpr Real kAngstrom = 1e-10;                  // m
// Turns the card's V/cm into V/m: the default ef of 1e8 becomes 1e10.
constexpr Real kPerCentimetre = 100;               // 1/m

// The reverse values er and jr follow ef and jf when not given, so the diode is symmetric by
// default.
struct TunnelModel : ThermalModel {
  Real ef = 1e8;  // The critical fields, in V/cm.
  std::optional<Real> er;
  Real jf = 1e-10;  // A/V²
  std::optional<Real> jr;
  Real tox = 100;  // Å
  Real length = 0;
  Real width = 0;
  Real xw = 0;  // Added to both.
};

struct TunnelInstance : DeviceInstance {
  NonlinearBranch<1> oxide;
  StateSlot<Charge> charge;
  // In m², with the multiplier included. Set by the set-up and used for both current and charge.
  Real totalArea = 0;

  std::optional<Real> length;
  std::optional<Real> width;
  std::optional<Real> ic;
  Real n = 1;  // In series.
};

using TunnelModels = ModelList<TunnelModel, TunnelInstance>;

const ParamTable<TunnelInstance> kTunnelInstanceParams = {
    {"l", &TunnelInstance::length}, {"w", &TunnelInstance::width}, {"n", &TunnelInstance::n},
    {"ic", &TunnelInstance::ic},    {"off", ParamType::kFlag},     {"temp", ParamType::kReal},
};

const ParamTable<TunnelModel> kTunnelModelParams = {
    {"ef", &TunnelModel::ef},   {"er", &TunnelModel::er},    {"jf", &TunnelModel::jf},   {"jr", &TunnelModel::jr},
    {"tox", &TunnelModel::tox}, {"l", &TunnelModel::length}, {"w", &TunnelModel::width}, {"xw", &TunnelModel::xw},
    {"kf", ParamType::kReal},   {"af", ParamType::kReal},    {"d", ParamType::kFlag},
};

void FowlerNordheimDiodeSetup(TunnelModels& models, SimCircuit& circuit) {
  for (const TunnelModel& model : models.models) {
    // The thickness divides the voltage into the field, and the current takes the sign of its coefficient.
    RequirePositive(model.DisplayName(), {{"tox", model.tox}});
    // Checks the reverse coefficient that will really be used, jf standing in for a missing jr.
    RequireNotNegative(model.DisplayName(), {{"jf", model.jf}, {"jr", model.jr.value_or(model.jf)}});
  }
  ForEachInstance(models, [&](const TunnelModel& model, TunnelInstance& diode) {
    // The devices in series share the voltage: a count that is not positive leaves no field.
    RequirePositive(diode.DisplayName(), {{"n", diode.n}});
    diode.oxide.Bind(circuit, {diode.nodes[0], diode.nodes[1]});
    circuit.topology.RecordNodePair(diode.nodes[0], diode.nodes[1]);
    circuit.states.Allocate(diode.charge);
    // A length or width given on the instance wins even when it is 0, which then leads to the unit
    // area below.
    Real length = diode.length.value_or(model.length);
    Real width = diode.width.value_or(model.width);
    // One missing dimension replaces both: l = 2e-6 with w = 0 gives 1 m by 1 m, not a strip. The
    // test comes before xw is added, so xw alone does not count as a size.
    if (length == 0 || width == 0) length = width = 1;
    diode.totalArea = (length + model.xw) * (width + model.xw) * diode.m;
  });
}

// In A/m², for a field in V/m.
Dual<1> CurrentDensity(const TunnelModel& model, const Dual<1>& field) {
  // The exponent below divides by the field. Current and slope both tend to zero there, so
  // returning 0 leaves no step.
  if (field.value == 0) return 0;
  const bool forward = field.value > 0;
  const Real critical = kPerCentimetre * (forward ? model.ef : model.er.value_or(model.ef));
  // The field enters squared and loses its sign, so the reverse current gets its sign from the
  // coefficient.
  const Real coefficient = forward ? model.jf : -model.jr.value_or(model.jf);
  const Real transmission = std::exp(-critical / std::abs(field.value));
  // The derivative of E²·exp(-c/|E|) is the exponential times 2E + c forward and 2E - c in
  // reverse. The negative coefficient makes the reverse slope positive again, so the conductance
  // is positive both ways.
  const Real slope = 2 * field.value + (forward ? critical : -critical);
  // At 1e9 V/m with the default ef and jf, the exponential is exp(-10) = 4.54e-5, and the density
  // is 1e-10 · 4.54e-5 · 1e18, about 4540 A/m².
  return coefficient * transmission * field.Chain(Square(field.value), slope);
}

void FowlerNordheimDiodeLoad(TunnelModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  // The second case needs both flags together: a transient start without the use of initial
  // conditions reads the circuit's voltage.
  const bool fromIc = circuit.InMode(kModeInitJunction) || circuit.InAllModes(kModeInitTransient | kModeUseIc);
  ForEachInstance(models, worker, [&](const TunnelModel& model, TunnelInstance& diode) {
    const Real voltage = fromIc ? diode.ic.value_or(0) : diode.oxide.Path().Voltage(circuit);
    // The slope is kept with respect to the whole voltage, so the conductance and capacitance
    // derived from it include n. Across 100 Å, 10 V make 1e9 V/m; with n = 2 each oxide sees half
    // of that.
    const Dual<1> field = Dual<1>::Variable(0, voltage) / (diode.n * model.tox * kAngstrom);
    // Charge is area times permittivity times field, linear in the voltage: 1 µm² of 100 Å oxide
    // with n = 1 has about 3.45 fF.
    diode.oxide.Load(worker, circuit, {voltage}, diode.totalArea * CurrentDensity(model, field),
                     diode.totalArea * kOxidePermittivity * field, circuit.states[diode.charge]);
  });
}

void FowlerNordheimDiodeSetInitialConditions(TunnelModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const TunnelModel&, TunnelInstance& diode) {
    // A value from the card is kept; otherwise the present voltage is taken. Afterwards ic is set
    // for every instance, so the load's fallback to 0 no longer applies.
    diode.ic = diode.ic.value_or(diode.oxide.Path().Voltage(circuit));
  });
}

void FowlerNordheimDiodeTruncError(TunnelModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const TunnelModel&, const TunnelInstance& diode) {
    // The charge is the only state with a history. The current follows the voltage at once and
    // sets no limit on the step.
    TruncationTimestep(circuit.states[diode.charge], circuit, worker);
  });
}

void FowlerNordheimDiodeAcLoad(TunnelModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const TunnelModel&, const TunnelInstance& diode) { diode.oxide.AcLoad(circuit); });
}

void FowlerNordheimDiodeNoise(TunnelModels& models, const SimCircuit&, NoiseRecord& noise) {
  ForEachInstance(models, [&](const TunnelModel&, const TunnelInstance& diode) {
    // The same current passes through n oxides whose noise is independent. Each contributes 1/n²
    // of its noise density to the string, and n of them make 1/n: four in series leave a quarter.
    noise.AddSources(diode, {{".sid", diode.oxide.ShotNoise(noise, diode.oxide.Conduction().value) / diode.n}});
  });
}

Real OxideCurrent(const TunnelInstance& diode, const SimCircuit& circuit) { return diode.oxide.Current(circuit); }
Complex OxideAcCurrent(const TunnelInstance& diode, const SimCircuit& circuit) {
  return diode.oxide.AcCurrent(circuit);
}

void FowlerNordheimDiodePrintOperatingPoint(TunnelModels& models, const SimCircuit& circuit, OpTable& table) {
  ForEachInstance(models, [&](const TunnelModel&, const TunnelInstance& diode) {
    // The current is that of all parallel devices, and the voltage is that over the whole series
    // string, not over one oxide.
    table.AddColumn("F-N Diodes", diode.TableName(), diode.TableModelName(),
                    {{"Id:", OxideCurrent(diode, circuit)},
                     {"Vd:", TerminalVoltage<1, 2>(diode, circuit)},
                     {"CAP:", diode.oxide.Capacitance()}});
  });
}

}  // namespace

// Neither the current nor the charge takes a temperature, so all derived values come from the
// set-up. The setup entry must run before the load, which needs the bound branch, the allocated
// charge and totalArea.
DeviceType FowlerNordheimDiodeType() {
  return {
      .kind = DeviceKind::kFowlerNordheimDiode,
      .makeList = TunnelModels::Make,
      .instanceParams = kTunnelInstanceParams + MultiplierParams(),
      .modelParams = kTunnelModelParams + ThermalModelParams(),
      .setup = FowlerNordheimDiodeSetup,
      .isNonlinear = AlwaysNonlinear,
      .load = FowlerNordheimDiodeLoad,
      .printOperatingPoint = FowlerNordheimDiodePrintOperatingPoint,
      .setInitialConditions = FowlerNordheimDiodeSetInitialConditions,
      .truncError = FowlerNordheimDiodeTruncError,
      .acLoad = FowlerNordheimDiodeAcLoad,
      .noise = FowlerNordheimDiodeNoise,
      .probes = {{"I", OxideCurrent, OxideAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{OxideCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
