// The equations of the bipolar transistor, written for an npn.
#include "engine/devices/junction/bjt.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// A function of vbe and vbc.
using Quantity = Dual<2>;

// Keeps the ionization below 1, so that 1 - ionization can't reach 0. With an exponent of 4 the
// multiplication is capped near 2.5e6.
constexpr Real kNearestToAvalanche = 0.9999999;

// A function of the first or the second of two voltages, as a function of both.
Quantity OfFirst(const Dual<1>& f) { return Quantity::Variable(0, 0).Chain(f.value, f.slope[0]); }
// The 0 is only a placeholder: Chain puts in the value of f and multiplies the unit slope by that
// of f.
Quantity OfSecond(const Dual<1>& f) { return Quantity::Variable(1, 0).Chain(f.value, f.slope[0]); }

// The currents of one intrinsic transistor.
struct GummelPoon {
  // Evaluates one device of the instance's area at the given voltages, with derivatives; the
  // callers multiply by m.
  GummelPoon(const IntrinsicBjt& bjt, const BjtJunctionVoltages& voltages)
      : vbe(Dual<1>::Variable(0, voltages.vbe)),
        vbc(Dual<1>::Variable(0, voltages.vbc)),
        forward(bjt.forward.Current(vbe)),
        reverse(bjt.reverse.Current(vbc)),
        baseEmitter(forward * bjt.inverseBf + bjt.emitterLeakage.Current(vbe) + bjt.emitterBreakdown.Current(vbe)),
        baseCollector(reverse * bjt.inverseBr + bjt.collectorLeakage.Current(vbc)),
        inverseBaseCharge(InverseBaseCharge(bjt)),
        transport((OfFirst(forward) - OfSecond(reverse)) * inverseBaseCharge) {}

  // The majority charge of the base, relative to that at no bias, grows with the Early effect and with high injection.
  Quantity InverseBaseCharge(const IntrinsicBjt& bjt) const {
    // An inverse Early voltage of 0 drops its term. With vaf = 50 V, a vbc of -5 V gives 1.1, so
    // the transport current rises by 10 %.
    const Quantity early = 1 - OfFirst(vbe * bjt.inverseVar) - OfSecond(vbc * bjt.inverseVaf);
    if (bjt.inverseIkf == 0 && bjt.inverseIkr == 0) return early;
    // With a forward current of twice ikf this is 1 + 4·2 = 9. Its root is 3, so the result is
    // early · 2/(1 + 3), half of what low injection gives.
    const Quantity injection = 1 + 4 * (OfFirst(forward * bjt.inverseIkf) + OfSecond(reverse * bjt.inverseIkr));
    // A negative junction current can bring the argument to 0 or below, where the root and its
    // slope have no use; the knee is then left out.
    if (injection.value <= 0) return early;
    return 2 * early / (1 + (bjt.nk == 0.5 ? Sqrt(injection) : Pow(injection, bjt.nk)));
  }

  // The order of these members is the order in which the constructor sets them. InverseBaseCharge
  // reads the first four, and transport reads the inverse charge, so they must stay in this
  // sequence.
  Dual<1> vbe;
  Dual<1> vbc;
  Dual<1> forward;
  Dual<1> reverse;
  Dual<1> baseEmitter;
  Dual<1> baseCollector;
  Quantity inverseBaseCharge;
  Quantity transport;
};

// One load of one instance.
class BjtLoader {
 public:
  // state_ refers to the circuit's own record, so what the loader writes there becomes the old
  // value of the next iteration.
  BjtLoader(const BjtModel& model, BjtInstance& bjt, SimCircuit& circuit, WorkerThreadRecord& worker)
      : model_(model),
        bjt_(bjt),
        circuit_(circuit),
        worker_(worker),
        state_(circuit.states[bjt.state]),
        bias_(circuit, bjt.off) {}

  // The steps share state_ and the GummelPoon record. The voltages are settled first, then the
  // currents are evaluated once, and the transport is delayed before any branch takes it. A
  // voltage that was limited differs from the one the solution asked for, so the iteration can't
  // count as converged.
  void Load() {
    // Must be read before BiasJunctions, which overwrites the state.
    const Real oldVbc = state_.voltages.vbc;
    BiasJunctions(bjt_.intrinsic, state_.voltages, {InitialVbe(), InitialVbc()});
    if (bjt_.bvcbo > 0 && bias_.IsNewtonStep()) LimitAvalancheStep(oldVbc);

    GummelPoon one(bjt_.intrinsic, state_.voltages);
    if (model_.ptf != 0 && model_.tf != 0) DelayTransport(one);
    LoadIntrinsic(one);
    if (bjt_.baseResistance.IsPresent()) LoadBaseResistance(one);
    if (bjt_.avalanche.IsBound()) LoadAvalanche(one);
    if (bjt_.outerBase.branch.IsBound()) LoadSideJunction(bjt_.outerBase, InitialVbc(), 0);
    if (bjt_.substrate.branch.IsBound()) LoadSideJunction(bjt_.substrate, 0, circuit_.gmin);
    if (bjt_.outerSubstrate.branch.IsBound()) LoadSideJunction(bjt_.outerSubstrate, 0, 0);
    if (bjt_.epitaxial) LoadEpitaxialLayer(*bjt_.epitaxial);
    if (bjt_.parasitic) LoadParasitic(*bjt_.parasitic);
    if (limited_) worker_.ReportNonConvergence();
  }

 private:
  Real InitialVbe() const { return model_.polarity * bjt_.icVbe.value_or(0); }
  Real InitialVce() const { return model_.polarity * bjt_.icVce.value_or(0); }
  // For a pnp with icVbe = -0.7 and icVce = -5 the npn values are 0.7 and 5, so vbc starts at
  // -4.3.
  Real InitialVbc() const { return InitialVbe() - InitialVce(); }

  void BiasJunctions(const IntrinsicBjt& bjt, BjtJunctionVoltages& state, const BjtJunctionVoltages& initial) {
    Real vbe = bias_.Voltage(bjt.emitter.Path(), state.vbe, initial.vbe, bjt.forward.vcrit);
    Real vbc = bias_.Voltage(bjt.collector.Path(), state.vbc, initial.vbc, 0);
    if (bias_.IsNewtonStep()) {
      // The diffusion current limits the step first and the leakage then limits what is left of
      // it. Both compare with the old voltage, so the state is replaced only at the end.
      vbe = bjt.emitterLeakage.Limit(bjt.forward.Limit(vbe, state.vbe, limited_), state.vbe, limited_);
      if (bjt.emitterBreakdown.IsNear(vbe)) vbe = bjt.emitterBreakdown.Limit(vbe, state.vbe, limited_);
      vbc = bjt.collectorLeakage.Limit(bjt.reverse.Limit(vbc, state.vbc, limited_), state.vbc, limited_);
    }
    state = {vbe, vbc};
  }

  // The multiplication has a pole at bvcbo and is flat beyond it, so Newton's method would not find back from there.
  void LimitAvalancheStep(Real oldVbc) {
    constexpr Real kCloseEnoughToPass = 0.999;
    Real& vbc = state_.voltages.vbc;
    // Only a step that crosses the pole from a clear distance is shortened, to a quarter of that
    // distance. With bvcbo = 50, a step from -30 to -60 ends at -50 + 20/4 = -45. Once the old
    // voltage is within 0.1 % of the pole, beyond -49.95, the step may pass, so a solution on the
    // far side can still be reached.
    if (vbc > -bjt_.bvcbo || oldVbc < -kCloseEnoughToPass * bjt_.bvcbo) return;
    vbc = -bjt_.bvcbo + (oldVbc + bjt_.bvcbo) / 4;
    limited_ = true;
  }

  // Excess phase: the forward current passes a second-order Bessel filter, integrated by backward Euler.
  void DelayTransport(GummelPoon& one) {
    // Only the forward part is delayed; the reverse part of the transport current stays as it is.
    const Quantity undelayed = OfFirst(one.forward) * one.inverseBaseCharge;
    Real& previous = circuit_.states.Previous(state_.delayedCurrent);
    Real& older = circuit_.states.Previous(state_.delayedCurrent, 2);
    // Outside a transient this stores the undelayed current, and the first transient step fills
    // the history with it, so the filter starts in its steady state.
    state_.delayedCurrent = undelayed.value;
    if (!circuit_.InMode(kModeTransient)) return;
    if (circuit_.InMode(kModeInitTransient)) previous = older = undelayed.value;

    // Load comes here only if ptf and tf are both nonzero, so the delay is not 0.
    const Real steps = circuit_.integrator.step / model_.ExcessPhaseDelay();
    const Real damping = 3 * steps;
    const Real drive = steps * damping;
    const Real history = circuit_.PredictState(state_.delayedCurrent) + damping * previous;
    // A constant current passes unchanged, as the weights in the numerator add up to the divisor.
    // With a step equal to the delay, damping and drive are both 3 and the divisor is 7, so a jump
    // from 0 to 1 shows 3/7 at first.
    const Quantity delayed = (history + drive * undelayed) / (1 + drive + damping);
    state_.delayedCurrent = delayed.value;
    // Adds the difference with its derivatives, so the Newton slopes shrink in the same ratio as
    // the current does.
    one.transport += delayed - undelayed;
  }

  // The forward transit time grows with the current and with vbc.
  Quantity ForwardDiffusionCharge(const GummelPoon& one) const {
    // Without forward bias the charge is just tf times the current, and the bias-dependent terms
    // are skipped.
    if (model_.tf == 0 || one.vbe.value <= 0) return OfFirst(model_.tf * one.forward);
    Quantity growth = model_.xtf;
    // A vtf or itf of 0 switches its factor off instead of dividing by it. At a current of itf
    // times the area the factor below is (1/2)² = 0.25.
    if (model_.xtf != 0 && model_.vtf != 0) growth *= OfSecond(Exp(one.vbc / (1.44 * model_.vtf)));
    if (model_.xtf != 0 && model_.itf != 0)
      growth *= OfFirst(Square(one.forward / (one.forward + model_.itf * bjt_.area)));
    return OfFirst(model_.tf * one.forward) * (1 + growth) * one.inverseBaseCharge;
  }

  // These two return what the junctions of all m conduct.
  Quantity EmitterConduction(const GummelPoon& one) const {
    // The junction current is that of one device and is multiplied by m, while gmin is added once
    // for the instance.
    return OfFirst(bjt_.m * one.baseEmitter + circuit_.gmin * one.vbe);
  }
  Dual<1> CollectorConduction(const GummelPoon& one) const {
    return bjt_.m * one.baseCollector + circuit_.gmin * one.vbc;
  }

  void LoadTransport(IntrinsicBjt& bjt, const GummelPoon& one) {
    bjt.transport.Load(worker_, {one.vbe.value, one.vbc.value}, bjt_.m * one.transport);
    // These leave gmin out and serve the noise analysis, which reads them after the load. The
    // collector current uses the transport as delayed.
    bjt.collectorCurrent = bjt_.m * (one.transport.value - one.baseCollector.value);
    bjt.baseCurrent = bjt_.m * (one.baseEmitter.value + one.baseCollector.value);
  }

  void LoadIntrinsic(const GummelPoon& one) {
    IntrinsicBjt& bjt = bjt_.intrinsic;
    LoadTransport(bjt, one);
    // The diffusion part depends on both junction voltages, so the emitter branch takes two, while
    // the collector's charge needs vbc alone.
    const Quantity qbe = ForwardDiffusionCharge(one) + OfFirst(bjt_.emitterLayer.StoredCharge(one.vbe));
    const Dual<1> qbc = model_.tr * one.reverse + bjt_.collectorLayer.StoredCharge(one.vbc);
    bjt.emitter.Load(worker_, circuit_, {one.vbe.value, one.vbc.value}, EmitterConduction(one), bjt_.m * qbe,
                     state_.emitter);
    bjt.collector.Load(worker_, circuit_, {one.vbc.value}, CollectorConduction(one), bjt_.m * qbc, state_.collector);
  }

  // The share of rb − rbm that is left when the base current crowds to the edge of the emitter.
  Real CrowdingFactor(Real baseCurrent) const {
    // The floor keeps the angle and the root of the level above 0, since both are divided by, and
    // it also takes care of a negative base current.
    const Real level = Max(baseCurrent / (model_.irb * bjt_.area), 1e-9);
    // As the level goes to 0 the factor goes to 1. At a level of 1 the angle is about 1.21 and its
    // tangent 2.67, which makes the factor about 0.5, so irb is the current at which half of rb -
    // rbm is left.
    const Real angle = (std::sqrt(1 + 14.59025 * level) - 1) * 0.4112349385203767 / std::sqrt(level);
    const Real tangent = std::tan(angle);
    return 3 * (tangent - angle) / (angle * Square(tangent));
  }

  // It enters the matrix, and so the small-signal model, as a plain resistance of its present value.
  void LoadBaseResistance(const GummelPoon& one) {
    // Without irb the share follows the base charge instead. With rb = 100, rbm = 20 and a share
    // of 0.5 the resistance is 60 and the factor 0.6.
    const Real share =
        model_.irb != 0 ? CrowdingFactor(one.baseEmitter.value + one.baseCollector.value) : one.inverseBaseCharge.value;
    const Real factor = (bjt_.rbm + (bjt_.rb - bjt_.rbm) * share) / bjt_.rb;
    bjt_.baseResistance.Set(TerminalResistance::Warmed(bjt_.rb, factor), bjt_.area * bjt_.m);
    bjt_.baseResistance.Load(worker_);
  }

  void LoadAvalanche(const GummelPoon& one) {
    // The branch is loaded even when this stays 0, so that nothing of an earlier load remains in
    // it.
    Quantity current = 0;
    if (bjt_.bvcbo > 0 && one.vbc.value < 0) {
      const Dual<1> ionization = Pow(Min(-one.vbc / bjt_.bvcbo, kNearestToAvalanche), model_.nbvcbo);
      // The multiplied collector current less the current itself. At half of bvcbo with an
      // exponent of 4 the ionization is 0.0625 and the added share 0.0625/0.9375, about 6.7 %. The
      // test for vbc < 0 keeps the base of the power positive.
      current = OfSecond(ionization / (1 - ionization)) * (one.transport - OfSecond(one.baseCollector));
    }
    bjt_.avalanche.Load(worker_, {one.vbe.value, one.vbc.value}, bjt_.m * current);
  }

  void LoadSideJunction(BjtSideJunction& junction, Real initial, Real gmin) {
    BjtSideJunction::State& state = circuit_.states[junction.state];
    const Real proposed = bias_.Voltage(junction.branch.Path(), state.voltage, initial, 0);
    // The limit needs the old voltage, so the state is replaced in this one statement, and the
    // current and charge below are taken at the limited value.
    state.voltage = bias_.IsNewtonStep() ? junction.diffusion.Limit(proposed, state.voltage, limited_) : proposed;
    const auto voltage = Dual<1>::Variable(0, state.voltage);
    junction.branch.Load(worker_, circuit_, {state.voltage},
                         bjt_.m * junction.diffusion.Current(voltage) + gmin * voltage,
                         bjt_.m * junction.depletion.StoredCharge(voltage), state.charge);
  }

  // Returns the density of carriers at one end of the epitaxial layer, which is 1 when none are injected.
  Dual<1> LoadEpitaxialEnd(const BjtEpitaxialLayer& layer, NonlinearBranch<1>& branch, Real voltage, Charge& state) {
    const Dual<1> density = Sqrt(1 + layer.injection.Injection(Dual<1>::Variable(0, voltage)));
    // The last term removes the charge at 0 V, where the root is about 1 + gamma/2.
    const Dual<1> charge = model_.qco * bjt_.area * bjt_.m * (density - 1 - layer.injection.saturationCurrent / 2);
    // The conduction is 0: this branch only carries the charge, and the layer's current flows in
    // the drift branch.
    branch.Load(worker_, circuit_, {voltage}, 0, charge, state);
    return density;
  }

  // Kull's model. Here the quantities are functions of vbc and vbcx.
  void LoadEpitaxialLayer(BjtEpitaxialLayer& layer) {
    BjtEpitaxialLayer::State& state = circuit_.states[layer.state];
    const ExponentialJunction& collector = bjt_.intrinsic.reverse;
    const Real proposed = bias_.Voltage(layer.outerCharge.Path(), state.vbcx, InitialVbc(), -collector.vcrit / 2);
    state.vbcx = bias_.IsNewtonStep() ? collector.Limit(proposed, state.vbcx, limited_) : proposed;
    // This is the voltage that BiasJunctions has already limited, so the layer must be loaded
    // after it.
    const Real vbc = state_.voltages.vbc;

    const Quantity inner = OfFirst(LoadEpitaxialEnd(layer, layer.innerCharge, vbc, state.inner));
    const Quantity outer = OfSecond(LoadEpitaxialEnd(layer, layer.outerCharge, state.vbcx, state.outer));
    const Quantity drop = Quantity::Variable(0, vbc) - Quantity::Variable(1, state.vbcx);
    // With equal voltages at both ends the densities are equal too, and the drive is 0.
    const Quantity drive = drop + layer.injection.vt * (inner - outer - Log((1 + inner) / (1 + outer)));
    // Carriers approach their greatest speed, so the resistance has doubled when the drop reaches
    // the saturation voltage.
    const Quantity resistance = layer.resistance * (1 + Abs(drop) / layer.saturationVoltage);
    layer.drift.Load(worker_, {vbc, state.vbcx}, bjt_.area * bjt_.m * drive / resistance + circuit_.gmin * drop);
  }

  void LoadParasitic(ParasiticBjt& parasitic) {
    IntrinsicBjt& bjt = parasitic.intrinsic;
    BjtJunctionVoltages& voltages = circuit_.states[parasitic.state];
    // Its emitter is at B and its base at C', so in its own polarity its vbe starts as the main
    // vbc. Its vbc starts as -vce, which takes the substrate to be at the emitter's potential.
    BiasJunctions(bjt, voltages, {InitialVbc(), -InitialVce()});
    const GummelPoon one(bjt, voltages);
    LoadTransport(bjt, one);
    // The parasitic junctions store no charge, so they are loaded without one, and the state holds
    // just the two voltages.
    bjt.emitter.Load(worker_, {voltages.vbe, voltages.vbc}, EmitterConduction(one));
    bjt.collector.Load(worker_, {voltages.vbc}, CollectorConduction(one));
  }

  const BjtModel& model_;
  BjtInstance& bjt_;
  SimCircuit& circuit_;
  WorkerThreadRecord& worker_;
  BjtState& state_;
  const BiasSource bias_;
  bool limited_ = false;
};

}  // namespace

// Each instance gets a fresh loader, so the mark of a limited step doesn't carry over from one
// transistor to the next.
void BjtLoad(BjtModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker,
                  [&](const BjtModel& model, BjtInstance& bjt) { BjtLoader(model, bjt, circuit, worker).Load(); });
}

}  // namespace orvane::ORVANE_PRECISION
