// The lossy line. In a transient its port currents are convolutions of the ports' past with the exact responses.
#include "engine/models/lines/ltra_history.h"
#include "engine/models/lines/ltra_response.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Only the classes with both L and C have a travel delay. An RC line responds at once, and an RG
// line has no memory, so it loads the same equations in DC and in a transient.
enum class LineClass { kLc, kRlc, kRc, kRg };

struct LtraModel : DeviceModel {
  // Per unit of length.
  std::optional<Real> r;
  // Like r and c, holds a value once ApplyDefaults has run, so the later functions dereference it
  // unchecked.
  std::optional<Real> l;
  std::optional<Real> c;
  Real g = 0;
  Real length = 1;
  Real stepRelTol = 1;
  Real stepAbsTol = 1;
  Real compactRelTol = 0;  // 0: the circuit's.
  Real compactAbsTol = 0;
  bool alwaysLimitsStep = true;
  bool truncDontCut = false;
  std::optional<LtraInterpolation> interpolation;

  LineClass lineClass = LineClass::kLc;
  Real delay = 0;  // These five are of LC and RLC lines.
  Real admittance = 0;
  Real alpha = 0;
  Real attenuation = 1;
  // Stays infinite unless the line is RLC and truncDontCut is off.
  Real maxSafeStep = kInfinity;

  LtraHistory history;
  // LtraWeighHistory fills these for RLC and RC lines; for an LC line they stay as constructed.
  LtraWeights weights;  // Of the present time point.
  // When the delay is shorter than the step, the share of the delayed values that is the one being solved for.
  Real presentShare = 0;

  bool HasDelay() const { return lineClass == LineClass::kLc || lineClass == LineClass::kRlc; }
};

struct LtraInstance : TwoPortLine {
  size_t historyLine = 0;
  CornerRelay corners;
};

using LtraModels = ModelList<LtraModel, LtraInstance>;

// Handles a flag whose presence is its whole meaning: the constant comes from the table entry and
// the parsed value is ignored.
template <auto Member, auto Value>
bool Select(LtraModel& model, ParamValue&, RunLog&) {
  model.*Member = Value;
  return true;
}

// steplimit and nosteplimit write one member, and the three interpolation flags another, so within
// each group the last one applied wins.
const ParamTable<LtraModel> kLtraModelParams = {
    {"ltra", ParamType::kFlag},
    {"r", &LtraModel::r},
    {"l", &LtraModel::l},
    {"g", &LtraModel::g},
    {"c", &LtraModel::c},
    {"len", &LtraModel::length},
    {"rel", &LtraModel::stepRelTol},
    {"abs", &LtraModel::stepAbsTol},
    {"nocontrol", ParamType::kFlag},
    {"steplimit", ParamType::kFlag, Select<&LtraModel::alwaysLimitsStep, true>},
    {"nosteplimit", ParamType::kFlag, Select<&LtraModel::alwaysLimitsStep, false>},
    {"lininterp", ParamType::kFlag, Select<&LtraModel::interpolation, LtraInterpolation::kLinear>},
    {"quadinterp", ParamType::kFlag, Select<&LtraModel::interpolation, LtraInterpolation::kQuadratic>},
    {"mixedinterp", ParamType::kFlag, Select<&LtraModel::interpolation, LtraInterpolation::kMixed>},
    {"truncnr", ParamType::kFlag},
    {"truncdontcut", &LtraModel::truncDontCut},
    {"compactrel", &LtraModel::compactRelTol},
    {"compactabs", &LtraModel::compactAbsTol},
};

// Must run before Classify and DeriveWaveValues: it gives r, l and c their values and settles the
// tolerances that the safe step is computed from.
void ApplyDefaults(LtraModel& model, SimCircuit& circuit) {
  const auto assumeZero = [&](std::optional<Real>& value, const char* what) {
    if (!value) circuit.log.Printf("%s: lossy line %s not given, assumed zero\n", model.DisplayName(), what);
    value = value.value_or(0);
  };
  // Written as a negation so that NaN, like zero or a negative length, also becomes 1.
  if (!(model.length > 0)) model.length = 1;
  if (model.compactRelTol == 0) model.compactRelTol = circuit.options.reltol;
  if (model.compactAbsTol == 0) model.compactAbsTol = circuit.options.abstol;
  assumeZero(model.r, "series resistance");
  // An interpolation chosen in the model outranks trytocompact; the option merely changes the
  // default from quadratic to linear.
  if (!model.interpolation && circuit.options.trytocompact) {
    circuit.log.Printf("%s: using linear interpolation because trytocompact option specified\n", model.DisplayName());
    model.interpolation = LtraInterpolation::kLinear;
  }
  model.interpolation = model.interpolation.value_or(LtraInterpolation::kQuadratic);
  assumeZero(model.l, "series inductance");
  assumeZero(model.c, "parallel capacitance");
}

// The order of the tests carries the logic. Once the three rejections are past, a nonzero G leaves
// only R beside it, a missing L leaves R and C, and what remains has L and C with or without R.
LineClass Classify(const LtraModel& model) {
  const std::string name = FormatInstanceName(model.DisplayName());
  const bool hasR = *model.r != 0;
  const bool hasL = *model.l != 0;
  const bool hasG = model.g != 0;
  const bool hasC = *model.c != 0;
  if (hasR && hasL && !hasG && !hasC) FatalError("%s: RL line not supported yet", name);
  if (hasG && (hasL || hasC)) FatalError("%s: Nonzero G (except RG) line not supported yet", name);
  if (hasR + hasL + hasG + hasC < 2) FatalError("%s: At least two of R,L,G,C must be specified and nonzero", name);
  if (hasG) return LineClass::kRg;
  if (!hasL) return LineClass::kRc;
  return hasR ? LineClass::kRlc : LineClass::kLc;
}

// Divides by L, so it is called for LC and RLC lines alone. With l = 250e-9, c = 100e-12, r = 10
// and length 2, the admittance is 0.02, the delay 10e-9, alpha 2e7 and the attenuation exp(-0.2),
// about 0.82. Without R, alpha is 0 and the attenuation 1.
void DeriveWaveValues(LtraModel& model) {
  model.admittance = std::sqrt(*model.c / *model.l);
  model.delay = std::sqrt(*model.l * *model.c) * model.length;
  model.alpha = *model.r / (2 * *model.l);
  model.attenuation = std::exp(-model.alpha * model.delay);
  // The search starts at nine delays and halves the step until a coarse and a finer trapezoid area
  // of the response agree within the compaction tolerances.
  if (model.lineClass == LineClass::kRlc && !model.truncDontCut) {
    model.maxSafeStep = LtraRlcSafeStep(model.delay, model.alpha, model.compactRelTol, model.compactAbsTol);
  }
}

// Each model is finished before its instances are visited. Every instance then takes its own
// number in the model's history, under which its samples are recorded and read.
void LtraSetup(LtraModels& models, SimCircuit& circuit) {
  for (LtraModel& model : models.models) {
    ApplyDefaults(model, circuit);
    model.lineClass = Classify(model);
    if (model.HasDelay()) DeriveWaveValues(model);
  }
  ForEachInstance(models, [&](LtraModel& model, LtraInstance& line) {
    line.Setup(circuit);
    line.historyLine = model.history.AddLine();
  });
}

void LtraLimitTransient(LtraModels& models, SimCircuit& circuit, TransientLimits& limits) {
  ForEachInstance(models,
                  [&](const LtraModel& model, const LtraInstance&) { LimitStepByDelay(circuit, model.delay, limits); });
}

// The chain matrix of a line of resistance and conductance, which is the same at every frequency.
template <class T>
std::array<PortEquation<T>, 2> RgEquations(const LtraModel& model, Real gmin) {
  constexpr Real kNegligible = 1e-10;
  const Real r = *model.r;
  // For r = 2, g = 0.5 and length 1, decay is 1, series is sinh(1) * 2 = 2.35 and shunt is sinh(1)
  // * 0.5 = 0.59.
  const Real decay = model.length * std::sqrt(r * model.g);
  // For small x, sinh(x) is about x, so the product tends to length * r as g goes to zero. Taking
  // that limit directly avoids dividing by zero; shunt does the same for a vanishing r.
  const Real series = model.g <= kNegligible ? model.length * r : std::sinh(decay) * std::sqrt(r / model.g);
  const Real shunt = r <= kNegligible ? model.length * model.g : std::sinh(decay) * std::sqrt(model.g / r);
  // The first equation gives port 0's voltage from port 1's voltage and current, the second port
  // 0's current from the same two.
  return {{{.own = {1, 0}, .other = {-std::cosh(decay), (1 + gmin) * series}},
           {.own = {-(1 + gmin) * shunt, std::cosh(decay)}, .other = {0, 1}}}};
}

// The resistance lies between the positive terminals; the negative ones only carry the return current.
void ForEachSeriesResistanceFactor(const LtraModel& model, const LtraInstance& line, auto add) {
  // One row makes the two port currents sum to zero, the other sets the voltage between the ports
  // to the drop over the whole resistance.
  const auto& [currentSum, voltageDrop] = line.couplings;
  add(currentSum[0].current, 1);
  add(currentSum[1].current, 1);
  add(voltageDrop[0].positive, 1);
  add(voltageDrop[1].positive, -1);
  // For an LC line this is zero, and the row simply makes both positive terminals equal.
  add(voltageDrop[0].current, -*model.r * model.length);
}

// Holds the terms in the unknowns of the present time; PortSource supplies all that is already
// known. h1 weighs the port's own voltage, h2 the other port's current and h3 its voltage.
PortEquation<Real> TransientEquation(const LtraModel& model) {
  const auto& [h1, h2, h3] = model.weights;
  if (model.HasDelay()) {
    const Real share = model.presentShare;
    // With a share of 0 the other port drops out of the matrix and acts through the source alone.
    return {.own = {model.admittance * (1 + h1.first), -1},
            .other = {-share * model.admittance * (model.attenuation + h3.first), -share * (model.attenuation + h2.first)}};
  }
  // Without a delay the other port's present values act at once. The RC weights already contain
  // the factor sqrt(C/R), so no admittance appears here.
  return {.own = {h1.first, -1}, .other = {-h3.first, -h2.first}};
}

// What the stored samples add to a convolution, counted from the initial value.
Real PastSum(const ConvolutionWeights& weights, std::span<const LineState> samples, int port,
             Real PortState::*quantity) {
  const Real initial = samples.front()[port].*quantity;
  Real sum = 0;
  // Sample 0 is the initial value itself and would add nothing. The bound is the number of
  // weights, since for an RLC line the transfer weights cover just the samples that have had time
  // to arrive.
  for (size_t i = 1; i < weights.past.size(); ++i) sum += weights.past[i] * (samples[i][port].*quantity - initial);
  return sum;
}

// The right-hand side of a port's equation. Over all time the responses pass the initial current unchanged and turn
// the initial voltages into no current at all.
Real PortSource(const LtraModel& model, std::span<const LineState> samples, const LineState& delayed, int port) {
  const int other = OtherPort(port);
  const auto& [h1, h2, h3] = model.weights;
  const LineState& initial = samples.front();
  // The matrix applies h1.first to the full present voltage, while the convolution counts from the
  // initial one; the last term makes up the difference. The next two lines do the same for h2 and
  // h3.
  const Real ownPast = PastSum(h1, samples, port, &PortState::voltage) - h1.first * initial[port].voltage;
  const Real currentPast = PastSum(h2, samples, other, &PortState::current) - h2.first * initial[other].current;
  const Real voltagePast = PastSum(h3, samples, other, &PortState::voltage) - h3.first * initial[other].voltage;
  if (!model.HasDelay()) return -ownPast + currentPast + initial[other].current + voltagePast;

  const Real loss = model.alpha > 0 ? 1 : 0;  // The responses of a lossless line have no tails.
  const Real own = ownPast - loss * initial[port].voltage;
  // A line at rest must return its initial current. With attenuation 0.8, h2.first 0.1 and a
  // current of 1, the terms are 0.9 - 0.1 + 0.2 = 1.
  const Real current = (model.attenuation + h2.first) * delayed[other].current + currentPast +
                       loss * (1 - model.attenuation) * initial[other].current;
  const Real voltage = (model.attenuation + h3.first) * delayed[other].voltage + voltagePast -
                       loss * model.attenuation * initial[other].voltage;
  return model.admittance * (voltage - own) + current;
}

// The weights are shared by the lines of a model, so they are computed before the threads start.
void LtraWeighHistory(LtraModels& models, SimCircuit& circuit, WorkerThreadRecord&) {
  // Later iterations of a time point reuse the weights, which depend on times and not on the
  // solution.
  if (!StartsTimePoint(circuit)) return;
  for (LtraModel& model : models.models) {
    const std::span<const Real> times = model.history.Times();
    const Real departure = circuit.time - model.delay;
    // A value that departed after the last sample lies between that sample and the unknown present
    // one. With now = 10, last sample 6 and delay 1, it departed at 9, so the present share is (9
    // - 6) / (10 - 6) = 0.75.
    model.presentShare = model.HasDelay() && !times.empty() && departure > times.back()
                             ? (departure - times.back()) / (circuit.time - times.back())
                             : 0;
    if (model.lineClass == LineClass::kRlc) {
      LtraRlcCoeffs(model.delay, model.alpha, circuit.time, times, model.weights);
    } else if (model.lineClass == LineClass::kRc) {
      LtraRcCoeffs(*model.c / *model.r, *model.r * *model.c * Square(model.length), circuit.time, times, model.weights);
    }
  }
}

void LoadTransient(const LtraModel& model, LtraInstance& line, const SimCircuit& circuit, WorkerThreadRecord& worker) {
  // The sources depend on accepted samples alone, so they are computed once per time point and
  // kept in the instance for its further iterations.
  if (StartsTimePoint(circuit)) {
    // For an RC line this value goes unused, because PortSource returns before it reads the
    // delayed state.
    LineState delayed = model.history.At(line.historyLine, circuit.time - model.delay, *model.interpolation);
    if (model.presentShare > 0) {
      // The rest is the present state, which the equations hold.
      delayed = model.history.Samples(line.historyLine).back();
      // In the example of share 0.75, the last sample counts for 0.25 here and TransientEquation
      // puts 0.75 on the unknowns.
      for (PortState& port : delayed) port = {(1 - model.presentShare) * port.voltage, (1 - model.presentShare) * port.current};
    }
    for (const int port : {0, 1})
      line.sources[port] = PortSource(model, model.history.Samples(line.historyLine), delayed, port);
  }
  for (const int port : {0, 1}) line.LoadEquation(worker, port, TransientEquation(model));
  line.LoadSources(worker);
}

void LtraLoad(LtraModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const LtraModel& model, LtraInstance& line) {
    line.LoadTerminals(worker);
    // Tested before the DC mode, as these equations hold in either analysis and need neither
    // history nor sources.
    if (model.lineClass == LineClass::kRg) {
      const auto equations = RgEquations<Real>(model, circuit.gmin);
      for (const int port : {0, 1}) line.LoadEquation(worker, port, equations[port]);
    } else if (circuit.InMode(kModeDc)) {
      ForEachSeriesResistanceFactor(model, line,
                                    [&](const ElementStamp& element, Real value) { element.Add(worker, value); });
    } else {
      LoadTransient(model, line, circuit, worker);
    }
  });
}

// The new time goes in first, then one state for every line, and compaction comes last: it indexes
// the samples of all lines by the shared time axis, so they must be equally long.
void LtraAccept(LtraModels& models, SimCircuit& circuit) {
  for (LtraModel& model : models.models) model.history.AddTime(circuit.time);
  ForEachInstance(models, [&](LtraModel& model, LtraInstance& line) {
    const LineState state = circuit.time == 0 ? line.StartingState(circuit) : line.State(circuit);
    model.history.Record(line.historyLine, state);
    if (model.HasDelay()) line.corners.Accept(circuit, model.delay, state);
  });
  if (!circuit.options.trytocompact) return;
  for (LtraModel& model : models.models) model.history.Compact(circuit.options);
}

bool IncidentWaveBends(const LtraModel& model, const LtraInstance& line, const SimCircuit& circuit) {
  const std::span<const Real> times = model.history.Times();
  // Two slopes need two stored samples besides the present state.
  if (times.size() < 2) return false;
  const std::span<const LineState> samples = model.history.Samples(line.historyLine);
  const LineState present = line.State(circuit);
  return std::ranges::any_of(std::array{0, 1}, [&](int port) {
    const auto wave = [&](const LineState& state) {
      return model.attenuation * (model.admittance * state[port].voltage + state[port].current);
    };
    // The present point must not be in the history yet, or this would divide by zero.
    const Real slope = (wave(present) - wave(samples.back())) / (circuit.time - times.back());
    const Real earlierSlope = (wave(samples.back()) - wave(samples.end()[-2])) / (times.back() - times.end()[-2]);
    return WaveBends(slope, earlierSlope, model.stepRelTol, model.stepAbsTol);
  });
}

void LtraTruncError(LtraModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const LtraModel& model, const LtraInstance& line) {
    if (!model.HasDelay()) return;
    // When the model always limits its step, the wave is not examined at all.
    if (model.alwaysLimitsStep || IncidentWaveBends(model, line, circuit)) worker.LimitStep(model.delay);
    worker.LimitStep(model.maxSafeStep);
  });
}

void LtraAcLoad(LtraModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const LtraModel& model, const LtraInstance& line) {
    if (model.lineClass == LineClass::kRg) return line.AcLoad(RgEquations<Complex>(model, circuit.gmin));
    // At zero frequency the general form fails: an LC line would divide zero by zero, and an RC
    // line would give both ports the same equation, leaving the matrix singular.
    if (circuit.omega == 0) {
      line.AcLoad({});
      return ForEachSeriesResistanceFactor(model, line,
                                           [](const ElementStamp& element, Real value) { element.AddAc(value); });
    }
    const Complex series(*model.r, circuit.omega * *model.l);
    const Complex admittance = std::sqrt(Complex(0, circuit.omega * *model.c) / series);
    // The admittance times the series impedance is the propagation constant per unit length.
    const Complex transfer = std::exp(-admittance * series * model.length);
    // The line is symmetric, so one equation serves both ports with own and other exchanged.
    const PortEquation<Complex> equation{{admittance, -1}, {-admittance * transfer, -transfer}};
    line.AcLoad({equation, equation});
  });
}

}  // namespace

// serialLoad fills the weights and present share that load then reads through a const model.
DeviceType LtraType() {
  return {
      .kind = DeviceKind::kLtra,
      .makeList = LtraModels::Make,
      .instanceParams = TwoPortInitialConditions(),
      .modelParams = kLtraModelParams,
      .setup = LtraSetup,
      .isNonlinear = AlwaysNonlinear,
      .serialLoad = LtraWeighHistory,
      .load = LtraLoad,
      .limitTransient = LtraLimitTransient,
      .truncError = LtraTruncError,
      .accept = LtraAccept,
      .acLoad = LtraAcLoad,
      .probes = TwoPortProbes(),
      .terminalCurrents = kTwoPortCurrents,
  };
}

}  // namespace orvane::ORVANE_PRECISION
