// The parameters, the set-up and the temperature of the vertical MOSFET.
#include "engine/devices/card_values.h"
#include "engine/devices/mos/vdmos.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using I = VdmosInstance;
using M = VdmosModel;

// `l`, `w` and `temp` stay unset when the card omits them, and the model or the circuit then
// supplies the value. `ic=5,2` sets icvds to 5 and icvgs to 2; a single value leaves icvgs as it
// was.
const ParamTable<I> kVdmosInstanceParams = {
    {"l", &I::l},
    {"w", &I::w},
    {"m", &I::m},
    {"off", &I::off},
    {"icvds", &I::icVds},
    {"icvgs", &I::icVgs},
    {"temp", &I::temp, kCelsius},
    {"ic", ParamType::kRealVector, SetInitialVoltages<I, &I::icVds, &I::icVgs>},
};

// Here `m` is the grading exponent of the body diode, whereas on the instance card it is the
// multiplier. Spellings such as `vto` and `vt0` write the same field.
const ParamTable<M> kVdmosModelParams = {
    {"vdmos", ParamType::kFlag},
    {"nchannel", ParamType::kFlag, SetPolarity<M, 1>},
    {"nchan", ParamType::kFlag, SetPolarity<M, 1>},
    {"nvdmos", ParamType::kFlag, SetPolarity<M, 1>},
    {"pchannel", ParamType::kFlag, SetPolarity<M, -1>},
    {"pchan", ParamType::kFlag, SetPolarity<M, -1>},
    {"pvdmos", ParamType::kFlag, SetPolarity<M, -1>},
    {"l", &M::l},
    {"w", &M::w},
    {"vto", &M::vto},
    {"vt0", &M::vto},
    {"kp", &M::kp},
    {"phi", &M::phi},
    {"lambda", &M::lambda},
    {"theta", &M::theta},
    {"mtriode", &M::mtriode},
    {"subthres", &M::subthres},
    {"ksubthres", &M::ksubthres},
    {"oneway", &M::oneway},
    {"rd", &M::rd},
    {"rs", &M::rs},
    {"rg", &M::rg},
    {"rds", &M::rds},
    {"cgs", &M::cgs},
    {"cgso", &M::cgs},
    {"cgdmin", &M::cgdmin},
    {"cgdmax", &M::cgdmax},
    {"a", &M::a},
    {"is", &M::is},
    {"n", &M::n},
    {"rb", &M::rb},
    {"cjo", &M::cjo},
    {"cj0", &M::cjo},
    {"vj", &M::vj},
    {"m", &M::mj},
    {"fc", &M::fc},
    {"tt", &M::tt},
    {"eg", &M::eg},
    {"xti", &M::xti},
    {"bv", &M::bv},
    {"ibv", &M::ibv},
    {"nbv", &M::nbv},
    {"tnom", &M::tnom, kCelsius},
    {"kf", ParamType::kReal},
    {"af", ParamType::kReal},
};

void VdmosPrepare(VdmosModels& models, SimCircuit&) {
  for (VdmosModel& model : models.models) {
    // TransitionWidth divides lambda by this, so it must not stay 0.
    if (model.mtriode <= 0) model.mtriode = 1;
    // Only 0 is replaced. A negative vj passes through to the set-up, which stops the run with the
    // instance's name.
    if (model.vj == 0) model.vj = 1;
    if (model.ibv <= 0) model.ibv = 1e-10;
    if (model.nbv <= 0) model.nbv = 1;
    RequireNotNegative(model.DisplayName(), {{"kp", model.kp}, {"is", model.is}});
    RequirePositive(model.DisplayName(), {{"n", model.n, model.is != 0}});
    RequireCapacitance(model.DisplayName(),
                       {{"cgs", model.cgs}, {"cgdmin", model.cgdmin}, {"cgdmax", model.cgdmax}, {"cjo", model.cjo}});
  }
}

void Connect(const VdmosModel& model, VdmosInstance& mos, SimCircuit& circuit) {
  // The slots are handed out in call order: gate, drain, source, body. Reordering the calls below
  // would change which slot holds which resistance.
  auto resistance = mos.resistances.begin();
  const auto behind = [&](MosTerminal terminal, std::string_view innerName, Real ohms) {
    const Equation inner = resistance->Setup(circuit, mos, mos.nodes[terminal], innerName, ohms);
    // Must follow Setup, because Set yields 0 until the stamp is bound. With 0.02 ohms and m = 2
    // the conductance is 100; with 0 ohms there is no inner node and it stays 0.
    resistance++->Set(ohms, mos.m);
    return inner;
  };
  const Equation gate = behind(kGate, "gate", model.rg);
  const Equation drain = behind(kDrain, "drain", model.rd);
  const Equation source = behind(kSource, "source", model.rs);
  // The body node hangs off the drain terminal itself, so the diode's current bypasses rd.
  const Equation body = behind(kDrain, "body", model.rb);

  const auto pair = [&](Equation plus, Equation minus) { return NodePair::Oriented(model.polarity, plus, minus); };
  // The gate voltage is the first control and the drain voltage the second; the voltages and
  // slopes given to a load must keep that order.
  mos.channel.Bind(circuit, pair(drain, source), {pair(gate, source), pair(drain, source)});
  mos.gateSource.Bind(circuit, pair(gate, source));
  mos.drainGate.Bind(circuit, pair(drain, gate));
  mos.diode.Bind(circuit, pair(mos.nodes[kSource], body));
  circuit.topology.RecordNodePair(mos.nodes[kSource], mos.nodes[kDrain]);
}

void VdmosSetup(VdmosModels& models, SimCircuit& circuit) {
  ForEachListedInstance(models, [&](const VdmosModel& model, VdmosInstance& mos) {
    // Leaves before any state is allocated or any stamp bound, and before the checks below.
    if (mos.m == 0) return circuit.log.Notice(kZeroMultiplierNotice, mos.DisplayName());
    if (mos.l.value_or(model.l) <= 0) FatalError("%s: l must be greater than zero", mos.DisplayName());
    if (model.vj < 0) FatalError("%s: vj must not be negative", mos.DisplayName());
    RequireFcBelowOne(mos, model.fc);

    const Real width = mos.w.value_or(model.w);
    mos.polarity = model.polarity;
    // A width of 0 counts as 1 here, so cgs is then the capacitance of the whole device.
    mos.cgs = mos.m * model.cgs * (width != 0 ? width : 1);
    mos.shuntConductance = QuotientOrZero(mos.m, model.rds);
    circuit.states.Allocate(mos.state);
    Connect(model, mos, circuit);
  });
}

// The current 1 V below the threshold of a tail that leaves the square law gain·v²/2 smoothly at `current`.
Real VdmosSubthresholdTarget(Real gain, Real current) {
  // The square law reaches `current` at this drive, capped at 1 V. Its logarithmic slope there is
  // 2/drive, and the tail keeps that slope down to 1 V below the threshold, a distance of 1 +
  // drive. With gain 2 and current 0.01, drive is 0.1 and the result 0.01·exp(-22), about 2.8e-12.
  const Real drive = Min(std::sqrt(2 * current / gain), 1);
  return gain * Square(drive) / 2 * std::exp(-2 * (1 + drive) / drive);
}

// The width whose smoothed gate drive gives `target` 1 V below the threshold. That drive grows with the width.
Real VdmosSolveTransitionWidth(Real gain, Real target) {
  constexpr int kBisections = 50;
  const Real drive = std::sqrt(2 * target / gain);
  Real narrow = 0;
  // Wide enough for any target of VdmosSubthresholdTarget: the drive sought is at most exp(-2),
  // about 0.135, while a width of 1 gives about 0.313.
  Real wide = 1;
  for (int step = 0; step < kBisections; ++step) {
    // For a drive of 0.135, the first width of 0.5 gives about 0.063, which is too little, so
    // `narrow` becomes 0.5.
    const Real width = (narrow + wide) / 2;
    (width * std::log1p(std::exp(-1 / width)) < drive ? narrow : wide) = width;
  }
  return narrow;
}

Real TransitionWidth(const VdmosModel& model, Real beta) {
  // A width given on the card wins over one derived from subthres.
  if (model.ksubthres > 0) return model.ksubthres;
  const Real gain = (1 + model.lambda / model.mtriode) * beta;
  // The gain is a divisor in both functions below, so a kp of 0 has to end here.
  if (model.subthres <= 0 || gain <= 0) return 0;
  return VdmosSolveTransitionWidth(gain, VdmosSubthresholdTarget(gain, model.subthres));
}

void WarmBodyDiode(const VdmosModel& model, VdmosInstance& mos, const JunctionTemperature& temperature,
                   SimCircuit& circuit) {
  const WarmJunction warm(model.cjo, model.vj, model.mj, temperature, temperature.PotentialShift(temperature.nominal));
  if (warm.potentialWasRaised) circuit.log.Printf("%s: Temperature adjusted diode Vj too small.\n", mos.DisplayName());
  mos.layer = {mos.m * warm.capacitance, warm.potential, model.mj, model.fc};

  const Real is = Max(model.is, 0) * temperature.SaturationFactor(model.eg, model.xti, model.n);
  // Currents and capacitances grow with m, but the junction's voltages do not.
  mos.junction = {mos.m * is, model.n * temperature.Vt(), circuit.options};
  constexpr Real kSteepJunction = 0.5;
  // Has to follow the assignment above, which sets vcrit afresh. An n of 0.25 halves it.
  if (model.n < kSteepJunction) mos.junction.vcrit *= std::sqrt(model.n);
  // The sign of bv does not matter: -60 and 60 mean the same breakdown.
  mos.breakdown = {std::abs(model.bv), mos.m * model.ibv, model.nbv * temperature.Vt(), circuit.options};
}

void VdmosTemperature(VdmosModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const VdmosModel& model, VdmosInstance& mos) {
    const JunctionTemperature temperature{mos.temp.value_or(circuit.temperature), model.NominalTemperature(circuit)};
    // The polarity turns a p-channel threshold into the n-channel sense: before the thermal shift,
    // a vto of -3 becomes 3.
    mos.threshold = model.polarity * (model.vto + WarmSurface(model.phi, model.polarity, temperature).thresholdShift);
    const Real beta = model.kp * MobilityFactor(temperature) * mos.w.value_or(model.w) / mos.l.value_or(model.l);
    mos.beta = mos.m * beta;
    // Takes the beta of a single device, so subthres is the current of one of the m and the width
    // does not depend on m.
    mos.transitionWidth = TransitionWidth(model, beta);
    WarmBodyDiode(model, mos, temperature, circuit);
  });
}

void VdmosSetInitialConditions(VdmosModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const VdmosModel&, VdmosInstance& mos) {
    // A value from the card is kept and only a missing one is read from the nodes. Both are set
    // afterwards, so a second call would change nothing.
    mos.icVds = mos.icVds.value_or(TerminalVoltage<1, 3>(mos, circuit));
    mos.icVgs = mos.icVgs.value_or(TerminalVoltage<2, 3>(mos, circuit));
  });
}

}  // namespace

// The temperature step divides by l and mtriode, which the set-up checks and the preparation
// corrects, so it relies on both having run.
void AddVdmosSetup(DeviceType& type) {
  type.instanceParams = kVdmosInstanceParams;
  type.modelParams = kVdmosModelParams + MosRatingParams();
  type.prepare = VdmosPrepare;
  type.setup = VdmosSetup;
  type.temperature = VdmosTemperature;
  type.setInitialConditions = VdmosSetInitialConditions;
}

}  // namespace orvane::ORVANE_PRECISION
