// The Mextram transistor's ranges, its nodes and branches, and its values at a temperature.
#include <utility>

#include "engine/devices/card_values.h"
#include "engine/devices/junction/mextram.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// k/q of the model, V/K; the junction limits use the engine's own.
constexpr Real kBoltzmannOverCharge = 1.3806226e-23 / 1.6021918e-19;
constexpr Real kHottest = 1300;  // K
// Far below any real temperature, but it keeps the ratios finite.
constexpr Real kColdest = 1;  // K
// What a resistance that is 0, or that its temperature law takes to 0, becomes: all but a short.
constexpr Real kLeastResistance = 1e-4;  // Ω

// Every value in its range; out-of-range values take the bound, without a word.
void LimitModel(MextramModel& m) {
  const auto atLeast = [](Real& value, Real low) { value = Max(value, low); };
  const auto within = [](Real& value, Real low, Real high) { value = Clamp(value, low, high); };
  atLeast(m.is, 0);
  atLeast(m.ik, 1e-12);
  atLeast(m.ver, 0.01);
  atLeast(m.vef, 0.01);
  atLeast(m.bf, 1e-4);
  atLeast(m.ibf, 0);
  atLeast(m.mlf, 0.1);
  within(m.xibi, 0, 1);
  atLeast(m.izeb, 0);
  atLeast(m.nzeb, 0);
  atLeast(m.bri, 1e-10);
  atLeast(m.ibr, 0);
  within(m.xext, 0, 1);
  atLeast(m.wavl, 1e-9);
  atLeast(m.vavl, 0.01);
  atLeast(m.sfh, 0);
  atLeast(m.rcblx, 0);
  atLeast(m.rcbli, 0);
  atLeast(m.rcv, 0.001);
  atLeast(m.scrcv, 0.001);
  atLeast(m.ihc, 1e-12);
  atLeast(m.axi, 0.02);
  atLeast(m.cje, 0);
  atLeast(m.vde, 0.05);
  within(m.pe, 0.01, 0.99);
  within(m.xcje, 0, 1);
  atLeast(m.cbeo, 0);
  atLeast(m.cjc, 0);
  atLeast(m.vdc, 0.05);
  within(m.pc, 0.01, 0.99);
  within(m.xp, 0, 0.99);
  within(m.mc, 0, 1);
  within(m.xcjc, 0, 1);
  atLeast(m.cbco, 0);
  atLeast(m.mtau, 0.1);
  atLeast(m.taue, 0);
  atLeast(m.taub, 0);
  atLeast(m.tepi, 0);
  atLeast(m.taur, 0);
  atLeast(m.xrec, 0);
  atLeast(m.vgb, 0.1);
  atLeast(m.vgc, 0.1);
  atLeast(m.vgj, 0.1);
  atLeast(m.vgzeb, 0.1);
  atLeast(m.af, 0.01);
  atLeast(m.kf, 0);
  atLeast(m.kfn, 0);
  within(m.kavl, 0, 1);
  atLeast(m.iss, 0);
  atLeast(m.iks, 1e-12);
  atLeast(m.cjs, 0);
  atLeast(m.vds, 0.05);
  within(m.ps, 0.01, 0.99);
  atLeast(m.vgs, 0.1);
}

NodePair Pair(const MextramModel& model, Equation plus, Equation minus) {
  return NodePair::Oriented(model.polarity, plus, minus);
}

void BindBranches(const MextramModel& model, MextramInstance& q, SimCircuit& circuit) {
  Equation& s = q.nodes[kMextramSubstrate];
  if (s == kNoTerminal) s = kGround;
  const Equation c = q.nodes[kMextramCollector], b = q.nodes[kMextramBase], e = q.nodes[kMextramEmitter];
  const Equation e1 = q.emitterResistance.Setup(circuit, q, e, "e1", model.re);
  const Equation c3 = q.collectorResistance.Setup(circuit, q, c, "c3", model.rcc);
  const Equation b1 = q.baseResistance.Setup(circuit, q, b, "b1", model.rbc);
  const Equation c4 = q.outerBuriedLayer.Setup(circuit, q, c3, "c4", model.rcblx);
  const Equation c1 = q.innerBuriedLayer.Setup(circuit, q, c4, "c1", model.rcbli);
  // Without a variable base resistance the pinched base is the outer one.
  const Equation b2 = model.rbv > 0 ? circuit.unknowns.MakeInternalNode(q, "b2") : b1;
  const Equation c2 = circuit.unknowns.MakeInternalNode(q, "c2");

  const std::array intrinsic = {Pair(model, b2, e1), Pair(model, b2, c1), Pair(model, b2, c2), Pair(model, b1, b2)};
  q.b2c1 = intrinsic[1];
  q.emitterBase.Bind(circuit, intrinsic[0], intrinsic);
  q.collectorBase.Bind(circuit, intrinsic[2], intrinsic);
  q.transport.Bind(circuit, Pair(model, c2, e1), intrinsic);
  q.epilayer.Bind(circuit, Pair(model, c1, c2), intrinsic);
  q.pinchedBase.Bind(circuit, intrinsic[3], intrinsic);
  q.sidewall.Bind(circuit, Pair(model, b1, e1));
  q.extrinsic.Bind(circuit, Pair(model, b1, c4));
  q.injection.Bind(circuit, Pair(model, b1, s), {Pair(model, b1, c4), Pair(model, b1, s)});
  q.outer.Bind(circuit, Pair(model, b, c3));
  q.outerInjection.Bind(circuit, Pair(model, b, s), {Pair(model, b, c3), Pair(model, b, s)});
  q.substrate.Bind(circuit, Pair(model, s, c1));
  if (model.cbco > 0) q.overlapBc.Bind(circuit, Pair(model, b, c));
  if (model.cbeo > 0) q.overlapBe.Bind(circuit, Pair(model, b, e));

  for (const auto& [from, to] : {std::pair{b, c}, {b, e}, {e, c}, {b2, e1}, {b2, c2}, {c1, c2}, {b1, b2}}) {
    circuit.topology.RecordNodePair(from, to);
  }
  if (model.iss > 0) circuit.topology.RecordNodePair(s, b);
}

// The update of the model's own temperature laws. `t` is the temperature ratio, `inverseVdt` 1/Vt − 1/Vt(tref).
struct Warming {
  Real Power(Real exponent) const { return MextramSafePow(t, exponent); }
  Real Activation(Real voltage) const { return MextramLimitedExp(-voltage * inverseVdt); }
  // A diffusion voltage at the temperature, never below 0.05 V.
  Real Diffusion(Real atReference, Real bandGap) const {
    return MextramSmoothMax(-3 * vt * std::log(t) + atReference * t + (1 - t) * bandGap, 0.05, vt);
  }

  Real t;
  Real vt;
  Real inverseVdt;
};

// The device and the reference temperature, in kelvin, within what the laws can take.
std::pair<Real, Real> MextramClampTemperatures(Real device, Real reference) {
  return {Clamp(device, kColdest, kHottest), Clamp(reference, kColdest, kHottest)};
}

// A resistance at the temperature, for all M. One that its law takes to 0 is all but a short rather than an open
// circuit; so are those that divide a current, rbv and rcv.
Real Floored(Real resistance) { return Max(resistance, kLeastResistance); }

void WarmInstance(const MextramModel& model, MextramInstance& q, const SimCircuit& circuit) {
  MextramWarm& w = q.warm;
  w = {};
  w.kelvin = q.temp.value_or(circuit.temperature);
  const auto [tk, trk] = MextramClampTemperatures(w.kelvin + model.dta, model.tref);
  const Real vtr = kBoltzmannOverCharge * trk;
  w.vt = kBoltzmannOverCharge * tk;
  w.inverseVt = 1 / w.vt;
  const Warming at{tk / trk, w.vt, 1 / w.vt - 1 / vtr};
  const Real multiplicity = w.multiplicity = q.area * q.m;

  w.ihc = model.ihc * multiplicity;
  w.scrcv = model.scrcv / multiplicity;
  w.cbeo = model.cbeo * multiplicity;
  w.cbco = model.cbco * multiplicity;
  w.kf = model.kf * MextramSafePow(multiplicity, 1 - model.af);
  w.kfn = model.kfn * MextramSafePow(multiplicity, 1 - (2 * (model.mlf - 1) + model.af * (2 - model.mlf)));

  // The resistances that the node set-up kept are floored; rbv is one even when the card gives 0.
  w.re = model.re * at.Power(model.ae) / multiplicity;
  w.rbc = model.rbc * at.Power(model.aex) / multiplicity;
  w.rbv = Floored(model.rbv * at.Power(model.ab) / at.Power(model.aqbo) / multiplicity);
  w.rcc = model.rcc * at.Power(model.ac) / multiplicity;
  w.rcv = Floored(model.rcv * at.Power(model.aepi) / multiplicity);
  const Real buriedLayer = at.Power(model.acbl) / multiplicity;
  q.emitterResistance.Set(Floored(w.re), 1);
  q.baseResistance.Set(Floored(w.rbc), 1);
  q.collectorResistance.Set(Floored(w.rcc), 1);
  q.outerBuriedLayer.Set(Floored(model.rcblx * buriedLayer), 1);
  q.innerBuriedLayer.Set(Floored(model.rcbli * buriedLayer), 1);

  w.vde = at.Diffusion(model.vde, model.vgb);
  w.vdc = at.Diffusion(model.vdc, model.vgc);
  w.vds = at.Diffusion(model.vds, model.vgs);

  const Real emitterRatio = MextramSafePow(model.vde / w.vde, model.pe);
  const Real collectorRatio = (1 - model.xp) * MextramSafePow(model.vdc / w.vdc, model.pc) + model.xp;
  w.cje = model.cje * emitterRatio;
  w.cjc = model.cjc * collectorRatio;
  w.xp = model.xp / collectorRatio;
  w.cjs = model.cjs * MextramSafePow(model.vds / w.vds, model.ps);

  w.ver = model.ver * at.Power(model.aqbo) / emitterRatio;
  w.vef = model.vef * at.Power(model.aqbo) / collectorRatio;

  const Real baseLaw = at.Power(model.ab) * at.Power(model.aqbo);
  w.bf = model.bf * at.Power(model.ae) / baseLaw * at.Activation(model.dvgbf);
  w.bri = model.bri * at.Activation(model.dvgbr);
  w.is = model.is * at.Power(4) * at.Power(model.dais) / baseLaw * at.Activation(model.vgb);
  w.ik = model.ik * at.t / at.Power(model.ab);
  w.ibf = model.ibf * at.Power(6 - 2 * model.mlf) * at.Activation(model.vgj / model.mlf);
  w.ibr = model.ibr * at.Power(2) * at.Activation(model.vgc / 2);

  if (model.izeb > 0) {
    const auto bandGap = [&](Real kelvin) { return model.avgeb * Square(kelvin) / (kelvin + model.tvgeb); };
    const Real atReference = MextramSmoothMax(model.vgzeb + bandGap(trk), 0.05, 0.1);
    w.vgzeb = MextramSmoothMax(atReference - bandGap(tk), 0.05, 0.1);
    const Real r = emitterRatio * (w.vde / model.vde) / std::sqrt(w.vgzeb / model.vgzeb);
    w.nzeb = w.vgzeb * model.nzeb / (model.vgzeb * r);
    w.izeb = (w.vde / model.vde) * model.izeb * r * MextramLimitedExp(model.nzeb - w.nzeb);
  }

  w.taue = model.taue * at.Power(model.ab) / at.Power(2) * at.Activation(model.dvgte);
  w.taub = model.taub * at.Power(model.aqbo) * at.Power(model.ab) / at.t;
  w.tepi = model.tepi * at.Power(model.aepi) / at.t;
  w.taur = model.taub + model.tepi > 0 ? model.taur * (w.taub + w.tepi) / (model.taub + model.tepi) : model.taur;
  w.deg = model.deg * at.Power(model.aqbo);

  const Real substrateLaw = at.Power(1 - model.as);
  w.iss = model.iss * substrateLaw * at.Power(3) * at.Activation(model.vgs);
  w.iks = model.is != 0 && w.iss != 0 ? model.iks * substrateLaw * (w.is / model.is) * (model.iss / w.iss)
                                      : model.iks * substrateLaw;

  for (Real* current : {&w.is, &w.ik, &w.ibf, &w.ibr, &w.izeb, &w.iss, &w.iks, &w.cje, &w.cjc, &w.cjs}) {
    *current *= multiplicity;
  }

  // Impact ionisation of electrons or holes, with its temperature law.
  const Real rise = tk - 300;
  const Real ionisation = rise >= 225 ? 1.081 : 1 + 7.2e-4 * rise - 1.6e-6 * Square(rise);
  w.an = model.polarity > 0 ? 7.03e7 : 1.58e8;
  w.bn = (model.polarity > 0 ? 1.23e8 : 2.04e8) * ionisation;

  w.injectionScale = 4 * w.is / w.ik;
  w.expVdc = MextramLimitedExp(w.vdc / w.vt);
  w.qte0 = w.taue * w.ik * MextramSafePow(w.is / w.ik, 1 / model.mtau);
  w.qb0 = w.taub * w.ik;
  w.qepi0 = 4 * w.tepi * w.vt / w.rcv;
  w.reverseTransit = w.taub + w.tepi > 0 ? w.taur / (w.taub + w.tepi) : 0;
  w.expVlr = MextramLimitedExp(model.vlr / (2 * w.vt));
  w.vfe = w.vde * (1 - MextramSafePow(3, -1 / model.pe));
  w.bjc = (2 - w.xp) / (1 - w.xp);
  w.vfc = w.vdc * (1 - MextramSafePow(w.bjc, -1 / model.pc));
  w.vfs = w.vds * (1 - MextramSafePow(2, -1 / model.ps));
  w.inverseGradingDivisor = w.deg != 0 ? 1 / (MextramLimitedExp(w.deg / w.vt) - 1) : 0;
  w.lowestVer = Max(-w.ver, -10);
  w.lowestVef = Max(-w.vef, -10);

  // The junction limits take the device temperature without dta, and the engine's k/q.
  const Real vt2 = ThermalVoltage(w.kelvin);
  const Real zcrit = circuit.options.zcrit;
  w.vcritE = w.is > 0 ? vt2 * std::log(vt2 / (zcrit * w.is)) : 0;
  w.vcritS = w.iss > 0 ? vt2 * std::log(vt2 / (zcrit * w.iss)) : 0;
}

}  // namespace

void MextramSetup(MextramModels& models, SimCircuit& circuit) {
  for (MextramModel& model : models.models) {
    LimitModel(model);
    // The ranges leave the capacitances no lower bound but 0.
    RequireCapacitance(
        model.DisplayName(),
        {{"cje", model.cje}, {"cjc", model.cjc}, {"cjs", model.cjs}, {"cbeo", model.cbeo}, {"cbco", model.cbco}});
  }
  ForEachInstance(models, [&](const MextramModel& model, MextramInstance& q) {
    circuit.states.Allocate(q.state);
    BindBranches(model, q, circuit);
  });
}

void MextramTemperature(MextramModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const MextramModel& model, MextramInstance& q) { WarmInstance(model, q, circuit); });
}

}  // namespace orvane::ORVANE_PRECISION
