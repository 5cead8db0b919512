// The equations of the VBIC transistor, written for an npn, and its load.
#include "engine/devices/junction/vbic.h"
#include "engine/devices/pn_junction.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// A function of the nine voltages.
using Quantity = Dual<kVbicVoltages>;

// Beyond this exponent an exponential continues on its tangent, so that a bad Newton guess cannot overflow.
constexpr Real kLargestExponent = 100;
constexpr Real kLargestFc = 0.9999;

Quantity Exponential(const Quantity& x) {
  if (x.value <= kLargestExponent) return Exp(x);
  const Real edge = std::exp(kLargestExponent);
  return x.Chain(edge * (1 + x.value - kLargestExponent), edge);
}

// saturation·exp(v/nVt). Where its conductance would pass gmax it continues on its tangent, like every junction of
// the engine: a junction driven forward by volts then carries currents that the arithmetic can still balance.
Quantity Injection(Real saturation, const Quantity& v, Real nVt, Real gmax) {
  if (saturation == 0) return 0;
  Real edge = kLargestExponent;
  // The logarithm only for a junction that may be near its largest conductance.
  if (saturation > 0 && gmax > 0 && saturation * std::exp(Min(v.value / nVt, edge)) > gmax * nVt) {
    edge = Min(edge, std::log(gmax * nVt / saturation));
  }
  return TangentExponential(saturation, v, 1 / nVt, edge);
}

// saturation·(exp(v/nVt) − 1)
Quantity Diode(Real saturation, const Quantity& v, Real nVt, Real gmax) {
  return Injection(saturation, v, nVt, gmax) - saturation;
}

// The depletion charge of a junction over its zero-bias capacitance. Above fc·potential the capacitance grows on a
// straight line; with a positive `smoothing` it turns instead, over that many volts, to the constant that it has at
// fc·potential.
Quantity DepletionCharge(const Quantity& v, Real potential, Real grading, Real fc, Real smoothing) {
  const auto lower = [&](const Quantity& u) {  // Below the knee, less its value at 0.
    if (std::abs(1 - grading) < 1e-6) return -potential * Log(1 - u / potential);
    return potential * (1 - Pow(1 - u / potential, 1 - grading)) / (1 - grading);
  };
  const Real knee = fc * potential;
  if (smoothing <= 0) {
    if (v.value <= knee) return lower(v);
    const Real slope = std::pow(1 - fc, -1 - grading);
    const Quantity beyond = v - knee;
    return lower(Quantity(knee)) + beyond * (1 - fc + 0.5 * grading * beyond / potential) * slope;
  }
  const Real smoothingSquared = 4 * smoothing * smoothing;
  const Real atZero = 0.5 * (-knee - std::sqrt(knee * knee + smoothingSquared)) + knee;
  const Quantity dv = v - knee;
  const Quantity belowKnee = 0.5 * (dv - Sqrt(dv * dv + smoothingSquared)) + knee;  // A smooth min(v, knee).
  return lower(belowKnee) - lower(Quantity(atZero)) + std::pow(1 - fc, -grading) * (v - belowKnee + atZero);
}

// A collector-side junction whose depletion layer reaches through the epitaxial layer at −vrt: from there on its
// capacitance stays at the value it has at −vrt, the turn being rounded over about `art` volts. Not sure that the
// model defines the rounding so: this is a smooth form of the limit that it describes.
Quantity ReachThroughCharge(const Quantity& v, Real potential, Real grading, Real fc, Real smoothing, Real vrt,
                            Real art) {
  if (vrt <= 0) return DepletionCharge(v, potential, grading, fc, smoothing);
  const Quantity beyond = v + vrt;
  const Quantity limited = 0.5 * (beyond + Sqrt(Square(beyond) + art * art)) - vrt;  // A smooth max(v, −vrt).
  const Real capacitance = DepletionCharge(Quantity::Variable(0, -vrt), potential, grading, fc, smoothing).slope[0];
  return DepletionCharge(limited, potential, grading, fc, smoothing) + capacitance * (v - limited);
}

// The currents and charges of one device. Each is a function of the nine voltages, scaled to the area and m.
struct VbicEvaluation {
  Quantity ibe, ibex, itzf, itzr, ibc, ibep, irci, irbi, irbp, ibcp, iccp;
  Quantity qbe, qbex, qbc, qbcx, qbep, qbcp;
};

// Reciprocal or 0: a zero turns its effect off.
Real Inverse(Real value) { return value > 0 ? 1 / value : 0; }

// `gmax` is the largest conductance of a junction of the device; it is shared out over the area.
VbicEvaluation Evaluate(const VbicModel& model, const VbicInstance& vbic, const std::array<Real, kVbicVoltages>& at,
                        Real gmax) {
  const VbicWarmParams& p = vbic.warm;
  const Real vtv = vbic.vtv;
  const Real g = gmax / vbic.area;
  std::array<Quantity, kVbicVoltages> v;
  for (int i = 0; i < kVbicVoltages; ++i) v[i] = Quantity::Variable(i, at[i]);
  const Quantity &vbei = v[kVbei], &vbex = v[kVbex], &vbci = v[kVbci], &vbcx = v[kVbcx], &vbep = v[kVbep];
  const Quantity &vrci = v[kVrci], &vrbi = v[kVrbi], &vrbp = v[kVrbp], &vbcp = v[kVbcp];
  VbicEvaluation e;

  // The normalised depletion charges, for the capacitances and for the Early effect.
  // At fc = 1 the knee would lie at the potential itself, where the capacitance has no finite value.
  const Real fc = Min(model.fc, kLargestFc);
  const Quantity qdbe = DepletionCharge(vbei, p.pe, model.me, fc, model.aje);
  const Quantity qdbex = DepletionCharge(vbex, p.pe, model.me, fc, model.aje);
  const Quantity qdbc = ReachThroughCharge(vbci, p.pc, model.mc, fc, model.ajc, model.vrt, model.art);
  const Quantity qdbep = ReachThroughCharge(vbep, p.pc, model.mc, fc, model.ajc, model.vrt, model.art);
  const Quantity qdbcp = DepletionCharge(vbcp, p.ps, model.ms, fc, model.ajs);

  // The transfer current, over the normalised majority charge of the base.
  const Quantity ifi = Diode(p.is, vbei, p.nf * vtv, g);
  const Quantity iri = Diode(p.is * p.isrr, vbci, p.nr * vtv, g);
  const Quantity q1z = 1 + qdbe * Inverse(model.ver) + qdbc * Inverse(model.vef);
  // Kept above 0 however far the Early effect would take it.
  const Quantity q1 = 0.5 * (Sqrt(Square(q1z - 1e-4) + 1e-8) + q1z - 1e-4) + 1e-4;
  const Quantity q2 = ifi * Inverse(p.ikf) + iri * Inverse(model.ikr);
  // Not sure of the second form: a qbm of 1 or more is taken to select the classic Gummel-Poon base charge,
  // q1·(1 + (1 + 4·q2)^nkf)/2, in place of the model's own (q1 + (q1^(1/nkf) + 4·q2)^nkf)/2.
  const Quantity qb = model.qbm < 0.5
                          ? 0.5 * (q1 + Pow(Max(Pow(q1, 1 / model.nkf) + 4 * q2, Quantity(1e-30)), model.nkf))
                          : 0.5 * q1 * (1 + Pow(Max(1 + 4 * q2, Quantity(1e-30)), model.nkf));
  e.itzf = ifi / qb;
  e.itzr = iri / qb;

  // The base currents: ideal and non-ideal parts, shared between the intrinsic and the extrinsic base by wbe.
  const auto emitterDiode = [&](const Quantity& u) {
    Quantity current = Diode(p.ibei, u, model.nei * vtv, g) + Diode(p.iben, u, model.nen * vtv, g);
    // Not sure whether the breakdown current is shared by wbe like the rest; it is here.
    if (p.vbbe > 0) current -= Injection(model.ibbe, -(u + p.vbbe), p.nbbe * vtv, g) - model.ibbe * model.ebbe;
    return current;
  };
  e.ibe = model.wbe * emitterDiode(vbei);
  e.ibex = (1 - model.wbe) * emitterDiode(vbex);
  const Quantity ibcj = Diode(p.ibci, vbci, model.nci * vtv, g) + Diode(p.ibcn, vbci, model.ncn * vtv, g);
  e.ibc = ibcj;
  if (model.avc1 > 0) {  // Weak avalanche, which takes its carriers from the transfer current.
    const Quantity drop = p.pc - vbci;
    const Quantity depth = 0.5 * (Sqrt(Square(drop) + 0.01) + drop);
    const Quantity multiplication = model.avc1 * depth * Exp(-p.avc2 * Pow(depth, model.mc - 1));
    e.ibc -= (e.itzf - e.itzr - ibcj) * multiplication;
  }
  e.ibep = Diode(p.ibeip, vbep, model.nci * vtv, g) + Diode(p.ibenp, vbep, model.ncn * vtv, g);
  e.ibcp = Diode(p.ibcip, vbcp, model.ncip * vtv, g) + Diode(p.ibcnp, vbcp, model.ncnp * vtv, g);

  // The parasitic transistor, whose forward current comes from the extrinsic and, by 1 − wsp, the intrinsic side.
  Quantity ifp = 0;
  Quantity qbp = 1;
  if (p.isp != 0) {
    const Real nVt = model.nfp * vtv;
    ifp = Injection(p.isp * model.wsp, vbep, nVt, g) + Injection(p.isp * (1 - model.wsp), vbci, nVt, g) - p.isp;
    const Quantity irp = Diode(p.isp, vbcp, nVt, g);
    qbp = 0.5 * (1 + Sqrt(Max(1 + 4 * ifp * Inverse(model.ikp), Quantity(0))));
    e.iccp = (ifp - irp) / qbp;
  }

  // The epitaxial collector: its conductivity grows where the base injects carriers, and its drift velocity saturates.
  const Quantity kbci = Sqrt(1 + p.gamm * Exponential(vbci / vtv));
  const Quantity kbcx = Sqrt(1 + p.gamm * Exponential(vbcx / vtv));
  const Quantity iohm = (vrci + vtv * (kbci - kbcx - Log((kbci + 1) / (kbcx + 1)))) / p.rci;
  e.irci = iohm;
  if (p.vo > 0) {
    const Real ivo = 1 / p.vo;
    const Quantity derf = ivo * p.rci * iohm / (1 + 0.5 * ivo / model.hrcf * Sqrt(Square(vrci) + 0.01));
    e.irci = iohm / Sqrt(1 + Square(derf));
  }
  e.irbi = vrbi * qb / p.rbi;
  e.irbp = vrbp * qbp / p.rbp;

  // The charges. The forward transit time grows with the base charge, the current and vbci.
  Quantity forwardTime = model.tf * (1 + model.qtf * q1);
  if (ifi.value > 0 && model.xtf != 0) {
    const Quantity level = ifi * Inverse(model.itf);
    const Quantity share = level / (level + 1);
    forwardTime *= 1 + model.xtf * Exp(vbci * Inverse(model.vtf) / 1.44) * Square(share);
  }
  e.qbe = model.wbe * p.cje * qdbe + forwardTime * ifi / qb;
  e.qbex = (1 - model.wbe) * p.cje * qdbex;
  e.qbc = p.cjc * qdbc + model.tr * iri + model.qco * kbci;
  e.qbcx = model.qco * kbcx;
  e.qbep = p.cjep * qdbep + model.tr * ifp;
  // Not sure where the fixed collector-substrate capacitance lies; here it is across the substrate junction.
  e.qbcp = p.cjcp * qdbcp + model.ccso * vbcp;

  const Real scale = vbic.area * vbic.m;
  for (Quantity* quantity : {&e.ibe, &e.ibex, &e.itzf, &e.itzr, &e.ibc, &e.ibep, &e.irci, &e.irbi, &e.irbp, &e.ibcp,
                             &e.iccp, &e.qbe, &e.qbex, &e.qbc, &e.qbcx, &e.qbep, &e.qbcp}) {
    *quantity *= scale;
  }
  return e;
}

// The part of a quantity that depends on the chosen voltages, in their order.
template <VbicVoltage... kControls>
Dual<sizeof...(kControls)> Of(const Quantity& quantity) {
  Dual<sizeof...(kControls)> result = quantity.value;
  int i = 0;
  ((result.slope[i++] = quantity.slope[kControls]), ...);
  return result;
}

// One load of one instance.
class VbicLoader {
 public:
  VbicLoader(const VbicModel& model, VbicInstance& vbic, SimCircuit& circuit, WorkerThreadRecord& worker)
      : model_(model),
        vbic_(vbic),
        circuit_(circuit),
        worker_(worker),
        state_(circuit.states[vbic.state]),
        bias_(circuit, vbic.off) {}

  void Load() {
    if (CanBypass()) return ReloadBranches();
    std::array<Real, kVbicVoltages>& at = state_.voltages;
    BiasVoltages(at);
    const VbicEvaluation e = Evaluate(model_, vbic_, at, circuit_.options.gmax);
    LoadBranches(e, at);
    LoadOverlaps();
    if (limited_ && !(circuit_.InMode(kModeInitFix) && vbic_.off)) worker_.ReportNonConvergence();
  }

 private:
  void BiasVoltages(std::array<Real, kVbicVoltages>& at) {
    const Real icVbe = model_.polarity * vbic_.icVbe.value_or(0);
    const Real icVbc = icVbe - model_.polarity * vbic_.icVce.value_or(0);
    std::array<Real, kVbicVoltages> initial{};
    std::array<Real, kVbicVoltages> guess{};
    initial[kVbei] = initial[kVbex] = icVbe;
    initial[kVbci] = initial[kVbcx] = icVbc;
    guess[kVbei] = guess[kVbex] = vbic_.vcrit;
    guess[kVbcp] = -vbic_.vcrit;
    for (int i = 0; i < kVbicVoltages; ++i) {
      const Real proposed = bias_.Voltage(vbic_.voltages[i], at[i], initial[i], guess[i]);
      const bool isJunction = i <= kVbep || i == kVbcp;
      at[i] = bias_.IsNewtonStep() && isJunction
                  ? LimitJunctionVoltage(proposed, at[i], vbic_.vt, vbic_.vcrit, limited_)
                  : proposed;
    }
  }

  // With the option "bypass", a device whose voltages and currents have hardly moved since the iteration before is not
  // evaluated again.
  bool CanBypass() const {
    if (!circuit_.options.bypass || !circuit_.InMode(kModeInitFloat) || circuit_.newtonIteration == 0) return false;
    const RunOptions& options = circuit_.options;
    for (int i = 0; i < kVbicVoltages; ++i) {
      const Real now = vbic_.voltages[i].Voltage(circuit_);
      const Real before = state_.voltages[i];
      if (std::abs(now - before) >= options.reltol * MaxMagnitude(now, before) + options.vntol) return false;
    }
    bool holds = true;
    ForEachEvaluatedBranch([&](const auto& branch) {
      const Real predicted = branch.PresentConduction(circuit_);
      const Real stored = branch.Conduction().value;
      holds =
          holds && std::abs(predicted - stored) <= options.reltol * MaxMagnitude(predicted, stored) + options.abstol;
    });
    return holds;
  }

  void ForEachEvaluatedBranch(auto visit) const {
    const VbicInstance& d = vbic_;
    visit(d.be), visit(d.bex), visit(d.tz), visit(d.bc), visit(d.bcx), visit(d.bep), visit(d.rci), visit(d.rbi);
    visit(d.rbp), visit(d.bcp), visit(d.ccp);
  }

  void ReloadBranches() {
    ForEachEvaluatedBranch([&](const auto& branch) { branch.Reload(worker_); });
    for (const NonlinearBranch<1>* overlap : {&vbic_.beo, &vbic_.bco}) {
      if (overlap->IsBound()) overlap->Reload(worker_);
    }
  }

  // gmin across each junction, and across the epitaxial collector.
  Quantity Leak(VbicVoltage voltage) const {
    return circuit_.gmin * Quantity::Variable(voltage, state_.voltages[voltage]);
  }

  void LoadBranches(const VbicEvaluation& e, const std::array<Real, kVbicVoltages>& at) {
    VbicInstance& d = vbic_;
    VbicState& s = state_;
    const auto pick = [&](auto... controls) { return std::array<Real, sizeof...(controls)>{at[controls]...}; };
    vbic_.forwardTransfer = e.itzf.value;

    d.be.Load(worker_, circuit_, pick(kVbei, kVbci), Of<kVbei, kVbci>(e.ibe + Leak(kVbei)), Of<kVbei, kVbci>(e.qbe),
              s.qbe);
    d.bex.Load(worker_, circuit_, pick(kVbex), Of<kVbex>(e.ibex + Leak(kVbex)), Of<kVbex>(e.qbex), s.qbex);
    d.tz.Load(worker_, pick(kVbei, kVbci), Of<kVbei, kVbci>(e.itzf - e.itzr));
    d.bc.Load(worker_, circuit_, pick(kVbei, kVbci), Of<kVbei, kVbci>(e.ibc + Leak(kVbci)), Of<kVbei, kVbci>(e.qbc),
              s.qbc);
    d.bcx.Load(worker_, circuit_, pick(kVbcx), 0, Of<kVbcx>(e.qbcx), s.qbcx);
    d.bep.Load(worker_, circuit_, pick(kVbep, kVbci), Of<kVbep, kVbci>(e.ibep + Leak(kVbep)), Of<kVbep, kVbci>(e.qbep),
               s.qbep);
    d.rci.Load(worker_, pick(kVrci, kVbci, kVbcx), Of<kVrci, kVbci, kVbcx>(e.irci + Leak(kVrci)));
    d.rbi.Load(worker_, pick(kVrbi, kVbei, kVbci), Of<kVrbi, kVbei, kVbci>(e.irbi));
    d.rbp.Load(worker_, pick(kVrbp, kVbep, kVbci), Of<kVrbp, kVbep, kVbci>(e.irbp));
    d.bcp.Load(worker_, circuit_, pick(kVbcp), Of<kVbcp>(e.ibcp + Leak(kVbcp)), Of<kVbcp>(e.qbcp), s.qbcp);
    d.ccp.Load(worker_, pick(kVbep, kVbci, kVbcp), Of<kVbep, kVbci, kVbcp>(e.iccp));
  }

  // The fixed overlap capacitances between the terminals.
  void LoadOverlaps() {
    const auto load = [&](NonlinearBranch<1>& branch, Real capacitance, Charge& state) {
      if (!branch.IsBound()) return;
      const Real voltage = branch.Path().Voltage(circuit_);
      const Dual<1> charge = vbic_.m * vbic_.area * capacitance * Dual<1>::Variable(0, voltage);
      branch.Load(worker_, circuit_, {voltage}, 0, charge, state);
    };
    load(vbic_.beo, model_.cbeo, state_.qbeo);
    load(vbic_.bco, model_.cbco, state_.qbco);
  }

  const VbicModel& model_;
  VbicInstance& vbic_;
  SimCircuit& circuit_;
  WorkerThreadRecord& worker_;
  VbicState& state_;
  const BiasSource bias_;
  bool limited_ = false;
};

}  // namespace

void VbicLoad(VbicModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker,
                  [&](const VbicModel& model, VbicInstance& vbic) { VbicLoader(model, vbic, circuit, worker).Load(); });
}

}  // namespace orvane::ORVANE_PRECISION
