// The voltage-controlled switch S of level 2. Its conductance follows an arctangent of the control in its logarithm,
// and its current saturates. Voltage and current count from the second terminal to the first.
#include "engine/devices/switches/controlled_conductance.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// In amperes; it applies when ilimit is absent or not positive, so the tanh has a finite limit to
// scale by.
constexpr Real kDefaultCurrentLimit = 10;

// Parameters as read, together with the values Switch2Setup derives from them; Normalised and
// Steepness are usable only after that setup.
struct Switch2Model : DeviceModel {
  Real Normalised(Real control) const { return (control - centre) / halfWidth; }
  // The conductance over the current limit, in 1/V.
  Real Steepness(Real x) const { return std::exp(logMiddle + logGain * std::atan(x)); }

  Real halfWidth = 0;
  Real saturation = 0;
  // Middle and gain of ln steepness. With ron=1, roff=1e6 and a limit of 10 the logarithm runs
  // from -16.1 to -2.3, so the middle is -9.21 and the gain 4.40. At x=1 three quarters of the way
  // is covered, and the conductance is about 0.032 S.
  Real logMiddle = 0;
  Real logGain = 0;

  Real centre = 0;
  Real hysteresis = 0;
  Real ron = 1e-3;
  Real roff = 1e7;
  Real threshold = 0;
  Real currentLimit = 0;
  Real kneeWidth = 0;
  bool oneWay = false;
  bool noiseless = false;
};

// Written by each load: the control after limiting, from which the next iteration measures its
// step, and the steepness, which is 0 while the switch blocks.
struct Switch2State {
  Real control;
  Real steepness;
};

struct Switch2Instance : VoltageControlledSwitch {
  StateSlot<Switch2State> state;
  Real mtol = 0;
  // Acts in kModeInitFix only; in other modes the control decides.
  bool off = false;
};

using Switch2Models = ModelList<Switch2Model, Switch2Instance>;

const ParamTable<Switch2Instance> kSwitch2Params = {{"mtol", &Switch2Instance::mtol}, {"off", &Switch2Instance::off}};

bool SetOneWay(Switch2Model& model, ParamValue&, RunLog&) { return model.oneWay = true; }

const ParamTable<Switch2Model> kSwitch2ModelParams = {
    {"sw", ParamType::kFlag},
    {"vt", &Switch2Model::centre},
    {"vh", &Switch2Model::hysteresis},
    {"ron", &Switch2Model::ron},
    {"roff", &Switch2Model::roff},
    {"vser", &Switch2Model::threshold},
    {"ilimit", &Switch2Model::currentLimit},
    {"epsilon", &Switch2Model::kneeWidth},
    {"oneway", ParamType::kFlag, SetOneWay},
    {"noiseless", &Switch2Model::noiseless},
};

void Switch2Setup(Switch2Models& models, SimCircuit& circuit) {
  for (Switch2Model& model : models.models) {
    RefuseZeroResistance(model, "Voltage", model.ron, model.roff);
    // Only the magnitude of vh counts, but zero would make Normalised divide by zero.
    if (model.hysteresis == 0) FatalError("Missing negative hysteresis in model %s\n", model.DisplayName());
    model.halfWidth = std::abs(model.hysteresis);
    model.saturation = model.currentLimit > 0 ? model.currentLimit : kDefaultCurrentLimit;
    const Real logOff = -std::log(model.saturation * model.roff);
    const Real logOn = -std::log(model.saturation * model.ron);
    model.logMiddle = (logOn + logOff) / 2;
    model.logGain = (logOn - logOff) / kPi;
  }
  ForEachInstance(models, [&](const Switch2Model&, Switch2Instance& sw) {
    sw.Bind(circuit, true);
    circuit.states.Allocate(sw.state);
  });
}

// The current as a share of its limit, with its derivatives by the voltage and by the steepness.
struct Conduction {
  Real share = 0;
  Real byVoltage = 0;
  Real bySteepness = 0;
};

// voltageBySteepness is given when the voltage passed in depends on the steepness itself, as
// behind the knee; the product rule then adds its part to the last derivative.
Conduction Saturating(Real steepness, Real voltage, Real voltageBySteepness = 0) {
  const Real share = std::tanh(steepness * voltage);
  const Real slope = 1 - share * share;
  return {share, slope * steepness, slope * (voltage + steepness * voltageBySteepness)};
}

// A parabola leads from the threshold into the saturating curve, which is shifted to meet it in value and slope.
Conduction WithKnee(Real steepness, Real voltage, Real width) {
  // Equal slopes at the joint, 2·tanh(a)/width = steepness/cosh²(a), reduce to sinh(2a) =
  // steepness·width. For a product of 0.75, a is 0.347, and both curves have share 1/3 and slope
  // 0.667/width there.
  const Real atJoint = std::asinh(steepness * width) / 2;
  const Real atJointBySteepness = width / (2 * std::cosh(2 * atJoint));
  if (voltage >= width) {
    const Real lead = atJoint / steepness;
    return Saturating(steepness, voltage - width + lead, (atJointBySteepness - lead) / steepness);
  }
  const Real height = std::tanh(atJoint);
  const Real x = voltage / width;
  return {height * x * x, 2 * height * x / width, (1 - height * height) * atJointBySteepness * x * x};
}

Conduction Switch2Evaluate(const Switch2Model& model, Real steepness, Real voltage) {
  // A knee, a positive threshold or oneway makes the switch block up to the threshold; without
  // them it conducts in both directions.
  if (model.kneeWidth <= 0 && model.threshold <= 0 && !model.oneWay) return Saturating(steepness, voltage);
  const Real excess = voltage - model.threshold;
  if (excess <= 0) return {};
  return model.kneeWidth > 0 ? WithKnee(steepness, excess, model.kneeWidth) : Saturating(steepness, excess);
}

Real Switch2LimitControl(const Switch2Model& model, Real control, Real before) {
  const Real to = model.Normalised(control);
  const Real from = model.Normalised(before);
  // Steps of up to half a half-width pass, as do longer ones on one side of the centre that stay
  // clear of it, such as from 0.5 to 2.
  if (std::abs(to - from) <= 0.5 || to * from >= 1) return control;
  const Real nearer = Min(std::abs(to), std::abs(from));
  // Both ends lie beyond 2 on opposite sides. The result falls within half a half-width of the
  // centre: from -4 to 8 gives 4/16 = 0.25.
  if (nearer > 2) return model.centre + model.halfWidth * (to + from) / (2 * MaxMagnitude(to, from));
  // A crossing that starts or ends near the centre advances by only a hundredth of the half-width
  // per iteration.
  if (to * from < 0) return before + std::copysign(model.halfWidth / 100, to - from);
  // On one side, close in, the target is the mean of both steepnesses, and the tangent inverts
  // Steepness to find its control. With the numbers given at logMiddle, a step from 0 to 1 stops
  // near 0.74.
  const Real halfway = std::log((model.Steepness(from) + model.Steepness(to)) / 2);
  return model.centre + model.halfWidth * std::tan((halfway - model.logMiddle) / model.logGain);
}

void Switch2Load(Switch2Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const Switch2Model& model, Switch2Instance& sw) {
    Switch2State& state = circuit.states[sw.state];
    // The stamp counts from the first terminal to the second, hence the sign.
    Real voltage = -sw.stamp.Voltage(circuit);
    Real control = sw.Control(circuit);
    if (circuit.InMode(kModeInitJunction)) {
      voltage = control = 0;
    } else if (circuit.InMode(kModeInitFix) && sw.off) {
      voltage = 0;
      control = model.centre - 2 * model.halfWidth;
    } else if (circuit.InMode(kModeInitFix | kModeInitFloat)) {
      control = Switch2LimitControl(model, control, state.control);
      // The limiter returns an accepted control unchanged, so exact comparison detects a cut.
      if (control != sw.Control(circuit)) worker.ReportNonConvergence();
    }

    const Real x = model.Normalised(control);
    const Real steepness = model.Steepness(x);
    const Conduction conduction = Switch2Evaluate(model, steepness, voltage);
    // Both are tested because at zero voltage a conducting switch has no share either, but still a
    // slope. The stored 0 keeps the control of a blocking switch from shortening time steps.
    state = {control, conduction.share == 0 && conduction.byVoltage == 0 ? 0 : steepness};
    const Real byVoltage = model.saturation * conduction.byVoltage;
    // Chain rule through the arctangent: d(steepness)/d(control) =
    // steepness·logGain/(halfWidth·(1+x²)).
    const Real byControl =
        model.saturation * conduction.bySteepness * steepness * model.logGain / (model.halfWidth * (1 + x * x));
    sw.noisyConductance = byVoltage + circuit.gmin;
    sw.companion = {sw.noisyConductance, -byControl,
                    byVoltage * voltage + byControl * control - model.saturation * conduction.share};
    sw.Stamp(worker);
  });
}

void Switch2TruncError(Switch2Models& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const Switch2Model&, const Switch2Instance& sw) {
    const Real& now = circuit.states[sw.state].steepness;
    const Real before = circuit.states.Previous(now);
    if (sw.mtol <= 0 || now == before) return;
    // With mtol=10 and reltol=1e-3, a steepness that doubles gives 10·0.0316·2 = 0.63, so the step
    // shrinks to 63%. One call asks for no less than a fifth.
    const Real allowed = sw.mtol * std::sqrt(circuit.options.reltol) * Max(now, before) / std::abs(now - before);
    const Real step = circuit.integrator.step * Max(0.2, allowed);
    if (allowed < 1 && step > 10 * circuit.minBreak) worker.LimitStep(step);
  });
}

}  // namespace

DeviceType Switch2Type() {
  return {
      .kind = DeviceKind::kSwitch2,
      .makeList = Switch2Models::Make,
      .instanceParams = kSwitch2Params,
      .modelParams = kSwitch2ModelParams,
      .setup = Switch2Setup,
      .isNonlinear = AlwaysNonlinear,
      .load = Switch2Load,
      .truncError = Switch2TruncError,
      .acLoad = SwitchAcLoad<Switch2Models>,
      .noise = SwitchNoise<Switch2Models>,
      .probes = {{"I", SwitchCurrent, SwitchAcCurrent, "V", TerminalVoltage<2, 1>}},
      .terminalCurrents = kReversedTerminalCurrents,
      .dissipation = {{SwitchCurrent, TerminalVoltage<2, 1>}},
  };
}

}  // namespace orvane::ORVANE_PRECISION
