// The bipolar transistor's checks, its nodes and branches, and its values at a temperature.
#include <algorithm>

#include "engine/devices/junction/bjt.h"
#include "foundation/format.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Readies the transistors in two passes. BjtSetup corrects and checks the models, then gives each
// instance its nodes, its state and its bound branches; BjtTemperature scales the card's values to
// the instance's temperature and writes them into those same parts. The second pass relies on the
// first, which settles how the junction capacitances are shared out and creates the epitaxial and
// parasitic parts that it looks for. NPN and PNP share the binding code, since the polarity goes
// into the orientation of the node pairs.
constexpr Real kLargestFc = 0.9999;
// A leakage given from here up is a multiple of the saturation current, and below it a current in
// amperes: with is=1e-16, 1000 becomes 1e-13 A while 1e-13 stays as it is. The margin under 1 lets
// a factor of 1 count despite rounding.
constexpr Real kLeastMultipleOfIs = 0.99999999;
// WarmParasitic divides by the resistance, so it has to stay above zero.
constexpr Real kLeastParasiticResistance = 1e-6;  // Ω

// Set-up.

void CheckModel(BjtModel& model, SimCircuit& circuit) {
  // Only a transient clears the value; in other analyses a negative phase stays in force.
  if (model.ptf < 0 && circuit.Transient()) {
    circuit.log.Notice(
        "BJT model %s: PTF(excess phase)=%g Negative values aren't allowed in .tran analysis.  Clearing to zero.\n",
        model.name, model.ptf);
    model.ptf = 0;
  }
  // WarmIntrinsic takes the reciprocals of bf and br, so a zero has to stop the run here.
  if (model.bf <= 0) FatalError("BJT %s: BF must be positive definate.\n", model.DisplayName());
  if (model.br <= 0) FatalError("BJT %s: BR must be positive definate.\n", model.DisplayName());
  // The part is dropped before its own values are checked, so a lateral device cannot fail on a p_
  // value that it will not use.
  if (model.parasitic && model.lateral) {
    circuit.log.Notice(
        "The parasitic PNP device of NPN transistors (The \"p_...\" parameters) are only supported for vertical "
        "devices "
        "-- ignoring.\n");
    model.parasitic.reset();
  }
  if (model.parasitic && model.parasitic->bf <= 0) FatalError("PP %s: P_BF must be positive definate.\n", model.DisplayName());
  const std::string owner = Format("BJT %s", model.DisplayName());
  // ns shapes only the substrate junction's current, so it is checked only where iss gives that
  // junction one.
  RequirePositive(
      owner,
      {{"nf", model.nf}, {"nr", model.nr}, {"ne", model.ne}, {"nc", model.nc}, {"ns", model.ns, model.iss != 0}});
  RequireNotNegative(owner, {{"is", model.is},
                             {"ibe", model.ibe.value_or(0)},
                             {"ibc", model.ibc.value_or(0)},
                             {"ise", model.ise},
                             {"isc", model.isc},
                             {"iss", model.iss}});
  // The layers take a capacitance below zero for none.
  RequireCapacitance(
      owner, {{"cje", model.cje, model.cje > 0}, {"cjc", model.cjc, model.cjc > 0}, {"cjs", model.cjs, model.cjs > 0}});
  if (model.parasitic) {
    const std::string parasitic = Format("PP %s", model.DisplayName());
    RequirePositive(parasitic,
                    {{"p_nf", model.parasitic->nf}, {"p_nc", model.parasitic->nc, model.parasitic->isc != 0}});
    RequireNotNegative(parasitic, {{"p_is", model.parasitic->is}, {"p_isc", model.parasitic->isc}});
  }
  // The usual depletion law holds powers of 1 - fc, which would reach zero at fc = 1.
  if (model.fc > kLargestFc) {
    circuit.log.Notice("BJT model %s, parameter Fc limited to 0.9999\n", model.DisplayName());
    model.fc = kLargestFc;
  }
}

// Tells whether part of the base-collector capacitance ends at the collector terminal. An xcjc2
// that is not given counts as 1, so a true result also means that xcjc2 holds a value and may be
// read.
bool HasOuterCjcAtTerminal(const BjtModel& model) { return model.xcjc2.value_or(1) < 1; }

// The order counts: subs settles whether the device is lateral, CheckModel then drops the
// parasitic part of a lateral one, and only after that can the part's presence limit the substrate
// node.
void SetupModel(BjtModel& model, SimCircuit& circuit) {
  if (model.subs == 1 || model.subs == -1) model.lateral = model.subs == -1;
  CheckModel(model, circuit);
  // From here on, a value that cannot serve gives way to a default. nbvbe multiplies the thermal
  // voltage in the breakdown law, so it must be above zero.
  if (model.nbvcbo == 0) model.nbvcbo = 5;
  if (model.nbvbe <= 0) model.nbvbe = 1;
  if (model.ibvbe <= 0) model.ibvbe = 1e-10;

  // The larger of the card's and the run's request wins, and is then brought into range. With a
  // parasitic transistor the intrinsic collector is ruled out: a request of 0 becomes 1, the node
  // behind rc, and one of 5 becomes 2, the terminal.
  const auto asked = static_cast<SubstrateNode>(std::max(model.extsub, circuit.options.subs));
  const SubstrateNode innermost = model.parasitic ? SubstrateNode::kBehindRc : SubstrateNode::kIntrinsicCollector;
  model.substrateNode = std::clamp(asked, innermost, SubstrateNode::kCollectorTerminal);
  // Sharing out Cjs makes sense only where the substrate junction sits inside the collector
  // terminal; otherwise both parts would lie between the same two nodes.
  if (!model.lateral && model.substrateNode != SubstrateNode::kCollectorTerminal && model.cjs > 0) {
    model.innerCjsShare = Clamp(model.xcjs, 0, 1);
  }
  // The rest of Cjc goes to the outer base junction. An xcjc2 of 0.8 keeps 0.8 inside and leaves
  // 0.2 for the branch to the collector terminal; a negative one leaves all of it for that branch.
  model.innerCjcShare = HasOuterCjcAtTerminal(model) ? Max(*model.xcjc2, 0) : model.xcjc;
}

// The equations of one transistor's nodes. The collector's run inwards from the terminal through
// behindRc to innerCollector, and the last two are the same when rco is 0.
struct BjtNodes {
  Equation collector;
  Equation base;
  Equation substrate;
  Equation behindRc;
  Equation innerCollector;
  Equation innerBase;
  Equation innerEmitter;
};

BjtNodes MakeNodes(const BjtModel& model, BjtInstance& bjt, SimCircuit& circuit) {
  // The ground is written into the instance itself, so later readers of its nodes find it too. It
  // has to come before the nodes are copied below.
  if (bjt.nodes[kBjtSubstrate] == kNoTerminal) bjt.nodes[kBjtSubstrate] = kGround;
  // Only the first three members are filled here; the assignments below supply the others.
  BjtNodes nodes{bjt.nodes[kBjtCollector], bjt.nodes[kBjtBase], bjt.nodes[kBjtSubstrate]};
  // Set-up sees the card's resistance only to lay out the nodes; WarmResistances sets the value
  // that acts at a temperature.
  nodes.behindRc = bjt.collectorResistance.Setup(circuit, bjt, nodes.collector, "collector", model.rc);
  nodes.innerCollector = model.rco != 0 ? circuit.unknowns.MakeInternalNode(bjt, "quasi") : nodes.behindRc;
  nodes.innerBase = bjt.baseResistance.Setup(circuit, bjt, nodes.base, "base", model.rb);
  nodes.innerEmitter = bjt.emitterResistance.Setup(circuit, bjt, bjt.nodes[kBjtEmitter], "emitter", model.re);
  circuit.topology.RecordNodePair(nodes.behindRc, nodes.innerCollector);
  return nodes;
}

// Returns the nodes of vbe and vbc.
std::array<NodePair, 2> BindIntrinsic(IntrinsicBjt& bjt, int polarity, Equation collector, Equation base,
                                      Equation emitter, SimCircuit& circuit) {
  // The order, vbe and then vbc, is a contract: the branches below and the avalanche branch in
  // BjtSetup take the voltages in this order.
  const std::array junctions = {NodePair::Oriented(polarity, base, emitter),
                                NodePair::Oriented(polarity, base, collector)};
  bjt.transport.Bind(circuit, NodePair::Oriented(polarity, collector, emitter), junctions);
  // The emitter branch depends on both junction voltages, the collector branch only on its own.
  bjt.emitter.Bind(circuit, junctions[0], junctions);
  bjt.collector.Bind(circuit, junctions[1]);
  circuit.topology.RecordNodePair(base, emitter);
  circuit.topology.RecordNodePair(base, collector);
  return junctions;
}

// Binds the junctions outside the intrinsic transistor, each only where it has a charge or a
// current to carry. They get their nodes here and their values in the temperature pass.
void BindSideJunctions(const BjtModel& model, BjtInstance& bjt, const BjtNodes& nodes, SimCircuit& circuit) {
  const auto bind = [&](BjtSideJunction& junction, Equation anode, Equation cathode) {
    junction.branch.Bind(circuit, NodePair::Oriented(model.polarity, anode, cathode));
    circuit.states.Allocate(junction.state);
  };
  // An inner share of 1 leaves nothing for the outer base junction.
  if (model.cjc != 0 && model.innerCjcShare != 1) {
    bind(bjt.outerBase, nodes.base, HasOuterCjcAtTerminal(model) ? nodes.collector : nodes.innerCollector);
  }
  if (model.innerCjsShare != 1) bind(bjt.outerSubstrate, nodes.substrate, nodes.collector);
  // A lateral device has its substrate junction at the inner base, a vertical one at the collector
  // node that SetupModel chose.
  if (model.lateral) {
    if (model.HasSubstrateCurrent()) bind(bjt.substrate, nodes.innerBase, nodes.substrate);
  } else if (model.iss != 0 || model.cjs > 0) {
    // The order has to match the numbers of SubstrateNode, which index this array.
    const std::array collectors = {nodes.innerCollector, nodes.behindRc, nodes.collector};
    bind(bjt.substrate, nodes.substrate, collectors[static_cast<int>(model.substrateNode)]);
  }
  if (model.iss != 0) circuit.topology.RecordNodePair(nodes.substrate, nodes.base);
}

void BindEpitaxialLayer(const BjtModel& model, BjtInstance& bjt, const BjtNodes& nodes, SimCircuit& circuit) {
  // BjtTemperature later takes this pointer as the sign that the layer exists.
  BjtEpitaxialLayer& layer = *(bjt.epitaxial = std::make_unique<BjtEpitaxialLayer>());
  // The base-collector voltage at each end of the layer; the drift current depends on both. The
  // first is read from the intrinsic collector branch, so BindIntrinsic must have run before.
  const std::array ends = {bjt.intrinsic.collector.Path(),
                           NodePair::Oriented(model.polarity, nodes.innerBase, nodes.behindRc)};
  layer.drift.Bind(circuit, NodePair::Oriented(model.polarity, nodes.behindRc, nodes.innerCollector), ends);
  layer.innerCharge.Bind(circuit, ends[0]);
  layer.outerCharge.Bind(circuit, ends[1]);
  circuit.states.Allocate(layer.state);
}

void BindParasitic(const BjtModel& model, BjtInstance& bjt, const BjtNodes& nodes, SimCircuit& circuit) {
  ParasiticBjt& parasitic = *(bjt.parasitic = std::make_unique<ParasiticBjt>());
  // With renode 0 the resistance gets no node of its own, and WarmParasitic lets it act as a limit
  // on the junction's conductance instead.
  const Real resistance = model.parasitic->renode != 0 ? model.ParasiticResistance() : 0;
  const Equation emitter = parasitic.emitterResistance.Setup(circuit, bjt, nodes.base, "internal", resistance);
  // The parasitic transistor has the opposite polarity. Its collector is the substrate, its base
  // the main collector behind rc, and its emitter the main base, perhaps through the resistance.
  BindIntrinsic(parasitic.intrinsic, -model.polarity, nodes.substrate, nodes.behindRc, emitter, circuit);
  circuit.states.Allocate(parasitic.state);
}

// Temperature.

Real LeakageCurrent(Real given, Real is) { return given >= kLeastMultipleOfIs ? given * is : given; }

// Fills the intrinsic transistor's laws for one temperature. Currents grow with the area, and the
// values that the load would divide by are stored as reciprocals, so that 0 can stand for an
// effect that is absent.
void WarmIntrinsic(const BjtModel& model, BjtInstance& bjt, const JunctionTemperature& temperature,
                   const RunOptions& options) {
  const Real dT = temperature.Rise();
  // The gains grow by this factor and the leakages shrink by it. With a temperature ratio of 1.1
  // and xtb = 1.5 it is about 1.154.
  const Real betaFactor = std::pow(temperature.Ratio(), model.xtb);
  const Real isFactor = bjt.area * temperature.SaturationFactor(model.eg, model.xti);
  const auto leakage = [&](Real current, Real n) {
    const Real warm = bjt.area * current * temperature.SaturationFactor(model.eg, model.xti, n) / betaFactor;
    return ExponentialJunction(warm, n * temperature.Vt(), options);
  };

  IntrinsicBjt& intrinsic = bjt.intrinsic;
  // Each direction falls back to is when the card gives no saturation current of its own.
  intrinsic.forward = {model.ibe.value_or(model.is) * isFactor, model.nf * temperature.Vt(), options};
  intrinsic.reverse = {model.ibc.value_or(model.is) * isFactor, model.nr * temperature.Vt(), options};
  intrinsic.emitterLeakage = leakage(LeakageCurrent(model.ise, model.is), model.ne);
  intrinsic.collectorLeakage = leakage(LeakageCurrent(model.isc, model.is), model.nc);
  intrinsic.emitterBreakdown = {std::abs(model.bvbe), model.ibvbe, model.nbvbe * temperature.Vt(), options};
  intrinsic.inverseBf = 1 / (model.bf * betaFactor);
  intrinsic.inverseBr = 1 / (model.br * betaFactor);
  // vaf = 0 means no Early effect, which the zero reciprocal gives. The floor keeps a temperature
  // factor that has turned negative from reversing the effect.
  intrinsic.inverseVaf = Max(QuotientOrZero(1, model.vaf * TemperatureFactor(model.tvaf1, model.tvaf2, dT)), 0);
  intrinsic.inverseVar = Max(QuotientOrZero(1, model.var * TemperatureFactor(model.tvar1, model.tvar2, dT)), 0);
  // The knee is a current, so it scales with the area: area 2 halves the reciprocal. No knee gives
  // 0.
  intrinsic.inverseIkf = QuotientOrZero(1, bjt.area * model.ikf * TemperatureFactor(model.tikf1, model.tikf2, dT));
  intrinsic.inverseIkr = QuotientOrZero(1, bjt.area * model.ikr);
  intrinsic.nk = model.nk;
  intrinsic.transport.smallSignalDelay = bjt.avalanche.smallSignalDelay = model.ExcessPhaseDelay();
  // iss does not pass through LeakageCurrent, so it is a current whatever its size.
  bjt.substrate.diffusion = leakage(model.iss, model.ns);
  bjt.bvcbo = model.bvcbo * TemperatureFactor(model.tbvcbo1, model.tbvcbo2, dT);
}

void WarmResistances(const BjtModel& model, BjtInstance& bjt, Real dT) {
  const auto warmed = [&](Real resistance, Real tc1, Real tc2) {
    return TerminalResistance::Warmed(resistance, TemperatureFactor(tc1, tc2, dT));
  };
  // Unlike re and rc, the base resistance is not set here: both of its values are only stored in
  // the instance.
  bjt.rb = warmed(model.rb, model.trb1, model.trb2);
  // Without rbm the card's rb serves, but still with rbm's own coefficients, so the two can part
  // as the temperature changes.
  bjt.rbm = warmed(model.rbm.value_or(model.rb), model.trm1, model.trm2);
  bjt.emitterResistance.Set(warmed(model.re, model.tre1, model.tre2), bjt.area * bjt.m);
  bjt.collectorResistance.Set(warmed(model.rc, model.trc1, model.trc2), bjt.area * bjt.m);
}

// Unlike the diode, this model takes the card's potentials to hold the shift of the device's own temperature.
void WarmDepletionLayers(const BjtModel& model, BjtInstance& bjt, const JunctionTemperature& temperature) {
  // Area and temperature scale the capacitance first; one below zero then counts as none.
  const auto layer = [&](Real capacitance, Real potential, Real grading) {
    const WarmJunction warm(bjt.area * capacitance, potential, grading, temperature,
                            temperature.PotentialShift(temperature.kelvin));
    return DepletionLayer(Max(warm.capacitance, 0), warm.potential, grading, model.fc);
  };
  bjt.emitterLayer = layer(model.cje, model.vje, model.mje);
  // The two shares add up to the whole: cjc = 2 pF with an inner share of 0.75 gives 1.5 pF here
  // and 0.5 pF in the outer base junction.
  bjt.collectorLayer = layer(model.cjc * model.innerCjcShare, model.vjc, model.mjc);
  bjt.outerBase.depletion = layer(model.cjc * (1 - model.innerCjcShare), model.vjc, model.mjc);

  const Real cjs = bjt.area * Max(model.cjs, 0);
  // Both substrate layers keep the card's capacitance and potential at every temperature; only the
  // area scales them.
  bjt.substrate.depletion = {cjs * model.innerCjsShare, model.vjs, model.mjs, 0};
  bjt.outerSubstrate.depletion = {cjs * (1 - model.innerCjsShare), model.vjs, model.mjs, 0};
}

void WarmEpitaxialLayer(const BjtModel& model, BjtEpitaxialLayer& layer, const JunctionTemperature& temperature,
                        Real zcrit) {
  // The layer's carrier density goes with the root of this law, so this ceiling is far beyond any real current.
  constexpr Real kSteepestInjection = 1e20;  // 1/V
  Real gamma = model.gamma;
  layer.resistance = model.rco;
  layer.saturationVoltage = model.vo;
  // Only quasimod 1 makes the layer depend on temperature; otherwise the card's values hold
  // throughout.
  if (model.quasimod == 1) {
    const Real mobilityExponent = model.cn.value_or(model.polarity > 0 ? 2.42 : 2.2);
    const Real velocityExponent = model.d.value_or(model.polarity > 0 ? 0.87 : 0.52);
    gamma *= temperature.SaturationFactor(model.vg, 3);
    layer.resistance *= std::pow(temperature.Ratio(), mobilityExponent);
    // The voltage follows the difference of the exponents. With the NPN defaults and a ratio of
    // 1.1, the resistance grows by 1.1^2.42, about 1.26, and this voltage by 1.1^1.55, about 1.16.
    layer.saturationVoltage *= std::pow(temperature.Ratio(), mobilityExponent - velocityExponent);
  }
  layer.injection = {gamma, temperature.Vt(), kSteepestInjection, zcrit};
}

void WarmParasitic(const BjtModel& model, BjtInstance& bjt, const JunctionTemperature& temperature,
                   const RunOptions& options) {
  const ParasiticBjtModel& card = *model.parasitic;
  ParasiticBjt& parasitic = *bjt.parasitic;
  const Real dT = temperature.Rise();
  // The parasitic resistance takes its temperature coefficients from rbm.
  const Real resistance =
      Max(model.ParasiticResistance() * TemperatureFactor(model.trm1, model.trm2, dT), kLeastParasiticResistance);
  parasitic.emitterResistance.Set(resistance, bjt.area * bjt.m);
  // Without a node of its own, the resistance acts as the ceiling of the emitter junction's conductance.
  constexpr Real kCeilingBehindResistance = 1e6;
  // A resistance of 100 Ω without a node limits the conductance to 0.01 S. With a node, the
  // resistance itself limits the current, and the ceiling rises to 1e4 S.
  const Real ceiling = (parasitic.emitterResistance.IsPresent() ? kCeilingBehindResistance : 1) / resistance;

  // The band gap and the exponent fall back to the main transistor's when the p_ values are not
  // given.
  const auto saturation = [&](Real current, Real n) {
    return bjt.area * current *
           temperature.SaturationFactor(card.eg.value_or(model.eg), card.xti.value_or(model.xti), n);
  };
  const Real betaFactor = std::pow(temperature.Ratio(), card.xtb);
  IntrinsicBjt& intrinsic = parasitic.intrinsic;
  // The limits are passed one by one, because the ceiling may have to replace the run's gmax.
  intrinsic.forward = {saturation(card.is, 1), card.nf * temperature.Vt(), Min(ceiling, options.gmax), options.zcrit};
  intrinsic.reverse = {saturation(card.is, 1), temperature.Vt(), options};
  intrinsic.collectorLeakage = {saturation(LeakageCurrent(card.isc, card.is), card.nc) / betaFactor,
                                card.nc * temperature.Vt(), options};
  intrinsic.inverseBf = 1 / (card.bf * betaFactor);
  intrinsic.inverseVaf = QuotientOrZero(1, card.vaf);
  intrinsic.inverseIkf = QuotientOrZero(1, bjt.area * card.ikf * TemperatureFactor(card.tikf1, card.tikf2, dT));
}

}  // namespace

void BjtSetup(BjtModels& models, SimCircuit& circuit) {
  // All models come first: the instances read the shares, the substrate node and the parasitic
  // part that this settles.
  for (BjtModel& model : models.models) SetupModel(model, circuit);
  ForEachInstance(models, [&](const BjtModel& model, BjtInstance& bjt) {
    const BjtNodes nodes = MakeNodes(model, bjt, circuit);
    circuit.states.Allocate(bjt.state);
    const std::array junctions = BindIntrinsic(bjt.intrinsic, model.polarity, nodes.innerCollector, nodes.innerBase,
                                               nodes.innerEmitter, circuit);
    // The avalanche current runs from collector to base, so its path is the vbc pair turned round.
    if (model.bvcbo != 0) bjt.avalanche.Bind(circuit, {junctions[1].minus, junctions[1].plus}, junctions);
    BindSideJunctions(model, bjt, nodes, circuit);
    if (model.rco != 0) BindEpitaxialLayer(model, bjt, nodes, circuit);
    if (model.parasitic) BindParasitic(model, bjt, nodes, circuit);
  });
}

// Works out each instance at its own temperature. It builds nothing, so it may run again at
// another temperature, but only after BjtSetup has made the parts it fills.
void BjtTemperature(BjtModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const BjtModel& model, BjtInstance& bjt) {
    bjt.kelvin = model.InstanceTemperature(bjt.temp, circuit);
    const JunctionTemperature temperature{bjt.kelvin, model.NominalTemperature(circuit)};
    WarmIntrinsic(model, bjt, temperature, circuit.options);
    WarmResistances(model, bjt, temperature.Rise());
    WarmDepletionLayers(model, bjt, temperature);
    if (bjt.epitaxial) WarmEpitaxialLayer(model, *bjt.epitaxial, temperature, circuit.options.zcrit);
    if (bjt.parasitic) WarmParasitic(model, bjt, temperature, circuit.options);
  });
}

}  // namespace orvane::ORVANE_PRECISION
