// The resistor: a conductance with temperature coefficients and thermal noise.
#include "engine/core/device.h"
#include "engine/devices/thermal_model.h"

namespace orvane::ORVANE_PRECISION {
namespace {

struct ResistorModel : ThermalModel {
  Real sheetResistance = 0;
  Real narrow = 0;  // Taken off the length and the width.
  Real defaultWidth = 1e-5;
  Real scale = 1;  // Of a resistance that the card gives; 0 also means 1.
  Real tc1 = 0;
  Real tc2 = 0;
  Real tce = 0;  // %/K
};

// These are read without a test for whether the card gave any, so the defaults have to describe a
// plain resistor. The optional ones tell a given 0 from an absent value.
struct ResistorDetails {
  Real acResistance = 0;  // 0: as at DC.
  Real length = 0;
  std::optional<Real> width;
  std::optional<Real> temp;
  std::vector<Real> tc;
  std::optional<Real> tc1;
  std::optional<Real> tc2;
  Real tce = 0;
  bool noiseless = false;
};

struct ResistorInstance : DeviceInstance {
  // An explicit 0 is not the same as none: it ends in the error for a zero resistance, whereas
  // none falls back on the sheet resistance and the geometry.
  std::optional<Real> resistance;
  SeldomGiven<ResistorDetails> details;

  Real conductance = 0;  // Of all m, at their temperature.
  ConductanceStamp stamp;
};

using ResistorModels = ModelList<ResistorModel, ResistorInstance>;

// The last four entries name no member, so their values do not reach the instance.
const ParamTable<ResistorInstance> kResistorInstanceParams = {
    {"resistance", &ResistorInstance::resistance},
    {"tc", &ResistorInstance::details, &ResistorDetails::tc},
    {"temp", &ResistorInstance::details, &ResistorDetails::temp, kCelsius},
    {"l", &ResistorInstance::details, &ResistorDetails::length},
    {"w", &ResistorInstance::details, &ResistorDetails::width},
    {"tc1", &ResistorInstance::details, &ResistorDetails::tc1},
    {"tc2", &ResistorInstance::details, &ResistorDetails::tc2},
    {"tce", &ResistorInstance::details, &ResistorDetails::tce},
    {"ac", &ResistorInstance::details, &ResistorDetails::acResistance},
    {"noiseless", &ResistorInstance::details, &ResistorDetails::noiseless},
    {"tol", ParamType::kReal},
    {"pwr", ParamType::kReal},
    {"mfg", ParamType::kText},
    {"pn", ParamType::kText},
};

bool IgnoreDw(ResistorModel&, ParamValue&, RunLog& log) {
  log.Write("Ignoring RES parameter DW\n");
  return true;
}

bool IgnoreTc(ResistorModel&, ParamValue&, RunLog& log) {
  log.Write("Ignoring RES parameter TC\n");
  return true;
}

// "r" and "scale" write the same field. The two handlers at the end accept their parameter, note
// it in the log and change nothing in the model.
const ParamTable<ResistorModel> kResistorModelParams = {
    {"rsh", &ResistorModel::sheetResistance},
    {"narrow", &ResistorModel::narrow},
    {"defw", &ResistorModel::defaultWidth},
    {"r", &ResistorModel::scale},
    {"scale", &ResistorModel::scale},
    {"tc1", &ResistorModel::tc1},
    {"tc2", &ResistorModel::tc2},
    {"tce", &ResistorModel::tce},
    {"res", ParamType::kFlag},
    {"dev", ParamType::kReal},
    {"dw", ParamType::kReal, IgnoreDw},
    {"tc", ParamType::kReal, IgnoreTc},
};

void ResistorSetup(ResistorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const ResistorModel&, ResistorInstance& resistor) {
    resistor.stamp.Bind(circuit, resistor.nodes[0], resistor.nodes[1]);
    circuit.topology.RecordNodePair(resistor.nodes[0], resistor.nodes[1]);
  });
}

// A resistance on the card wins over the geometry, and only that one is scaled. Otherwise the
// sheet resistance is multiplied by the number of squares: 50 per square, a length of 10 µm, a
// width of 2 µm and a `narrow` of 1 µm give 50 · 9 / 1 = 450.
Real NominalResistance(const ResistorModel& model, const ResistorInstance& resistor) {
  if (resistor.resistance) return *resistor.resistance * (model.scale != 0 ? model.scale : 1);
  if (model.sheetResistance == 0 || resistor.details->length == 0) {
    FatalError("Missing resistance value for \"%s\"", resistor.DisplayName());
  }
  const Real width = resistor.details->width.value_or(model.defaultWidth);
  return model.sheetResistance * (resistor.details->length - model.narrow) / (width - model.narrow);
}

// Each percent-kelvin multiplies by 1.01, so 2 %/K over 10 K gives 1.01 to the power of 20, about
// 1.22. The result is positive, so it cannot change the sign of a resistance.
Real ExponentialFactor(Real percentPerKelvin, Real dT) {
  return percentPerKelvin == 0 ? 1 : std::pow(Real{1.01}, percentPerKelvin * dT);
}

Real InstanceFactor(const ResistorInstance& resistor, Real dT, RunLog& log) {
  // The vector counts only beside a resistance on the card, where giving tc1 or tc2 as well is an
  // error, even with a value of 0. Without that resistance, tc1 and tc2 are used.
  const bool hasPolynomial = resistor.resistance && !resistor.details->tc.empty();
  if (hasPolynomial && (resistor.details->tc1 || resistor.details->tc2)) {
    FatalError("%s: Either specify resistor instance tc as a vector or tc1 and tc2", resistor.DisplayName());
  }
  const Real factor = hasPolynomial
                          ? TemperatureFactor(resistor.details->tc, dT)
                          : TemperatureFactor(resistor.details->tc1.value_or(0), resistor.details->tc2.value_or(0), dT);
  // Only a warning: the negative factor is kept and makes the conductance negative.
  if (factor < 0) {
    log.Printf("WARNING: Resistance changed sign due to its tempco(s).  Resistor:%s\n", resistor.DisplayName());
  }
  return factor * ExponentialFactor(resistor.details->tce, dT);
}

Real ModelFactor(const ResistorModel& model, const ResistorInstance& resistor, Real dT, RunLog& log) {
  // The model's sign is judged apart from the instance's. If both factors are negative there are
  // two warnings, though the product is positive again.
  const Real factor = TemperatureFactor(model.tc1, model.tc2, dT);
  if (factor < 0) {
    log.Printf("WARNING: Resistance changed sign due to its tempco(s).  Resistor:%s Model:%s\n", resistor.DisplayName(),
               FormatInstanceName(model.DisplayName()));
  }
  return factor * ExponentialFactor(model.tce, dT);
}

// The instance's and the model's factors both apply, one on top of the other. The test for zero
// follows them because either can bring the resistance to 0, and it must precede the division. Two
// resistors of 100 in parallel, m = 2, give 0.02.
void ResistorTemperature(ResistorModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const ResistorModel& model, ResistorInstance& resistor) {
    const Real dT = model.InstanceTemperature(resistor.details->temp, circuit) - model.NominalTemperature(circuit);
    Real resistance = NominalResistance(model, resistor);
    resistance *= InstanceFactor(resistor, dT, circuit.log);
    resistance *= ModelFactor(model, resistor, dT, circuit.log);
    if (resistance == 0) FatalError("%s: Resistance must not be zero.", resistor.DisplayName());
    resistor.conductance = resistor.m / resistance;
  });
}

void ResistorLoad(ResistorModels& models, SimCircuit&, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const ResistorModel&, const ResistorInstance& resistor) {
    // The conductance does not depend on the solution, so the load reads nothing from the circuit.
    // It is the value that ResistorTemperature() left.
    resistor.stamp.Add(worker, resistor.conductance);
  });
}

// The AC load, the noise, the port and the AC current all go through here, so they agree with each
// other. A separate AC resistance is taken as given, without the scale or the temperature factors;
// only m applies. With m = 2 and 50 the result is 0.04.
Real AcConductance(const ResistorInstance& resistor) {
  return resistor.details->acResistance != 0 ? resistor.m / resistor.details->acResistance : resistor.conductance;
}

void ResistorAcLoad(ResistorModels& models, SimCircuit&) {
  ForEachInstance(models, [](const ResistorModel&, const ResistorInstance& resistor) {
    resistor.stamp.AddAc(AcConductance(resistor));
  });
}

void ResistorNoise(ResistorModels& models, const SimCircuit& circuit, NoiseRecord& noise) {
  ForEachInstance(models, [&](const ResistorModel& model, const ResistorInstance& resistor) {
    if (resistor.details->noiseless) return;
    // Worked out in the same way as in ResistorTemperature(), so that the noise and the
    // conductance refer to one temperature.
    const Real kelvin = model.InstanceTemperature(resistor.details->temp, circuit);
    noise.AddSource(resistor,
                    noise.ThermalNoiseDensity(resistor.nodes[0], resistor.nodes[1], AcConductance(resistor), kelvin));
  });
}

SmallSignalPort ResistorPort(const ResistorInstance& resistor) {
  // The resistance of all m together: 25 for two resistors with an AC resistance of 50.
  return {.positive = resistor.nodes[0], .negative = resistor.nodes[1], .resistance = 1 / AcConductance(resistor)};
}

// Uses the DC conductance even when the card gives an AC resistance, as ResistorLoad() does. The
// current would otherwise not match the solved voltages.
Real ResistorCurrent(const ResistorInstance& resistor, const SimCircuit& circuit) {
  return resistor.conductance * resistor.stamp.Voltage(circuit);
}

Complex ResistorAcCurrent(const ResistorInstance& resistor, const SimCircuit& circuit) {
  return AcConductance(resistor) * resistor.stamp.AcVoltage(circuit);
}

}  // namespace

// `setup` binds the stamps and `temperature` fills in the conductance. The loads, the noise and
// the probes read one or both, so they depend on those two having run.
DeviceType ResistorType() {
  return {
      .kind = DeviceKind::kResistor,
      .makeList = ResistorModels::Make,
      .instanceParams = kResistorInstanceParams + MultiplierParams(),
      .modelParams = kResistorModelParams + ThermalModelParams(),
      .setup = ResistorSetup,
      .temperature = ResistorTemperature,
      .fixedLoad = ResistorLoad,
      .acLoad = ResistorAcLoad,
      .noise = ResistorNoise,
      .smallSignalPort = ResistorPort,
      .probes = {{"I", ResistorCurrent, ResistorAcCurrent, "V", TerminalVoltage<1, 2>}},
      .terminalCurrents = kTwoTerminalCurrents,
      .dissipation = {{ResistorCurrent, TerminalVoltage<1, 2>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
