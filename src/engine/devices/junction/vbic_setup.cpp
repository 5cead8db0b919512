// The VBIC transistor's parameters, its nodes and branches, and its values at a temperature.
#include "engine/devices/junction/vbic.h"
#include "foundation/format.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The constants of the model's own temperature laws.
constexpr Real kBoltzmannConstant = 1.380662e-23;  // J/K
// Divided into kBoltzmannConstant this gives about 8.61735e-5 V/K, so vtv is about 0.025865 V at
// 300.15 K. Both places that form vtv, Warm and VbicTemperature, must use this same pair, or the
// warmed currents and the exponents they stand before would disagree.
constexpr Real kCharge = 1.602189e-19;             // C
// What a small-signal run puts in for an outer resistance that the card leaves out.
constexpr Real kSmallSignalResistance = 0.001;  // Ω

// A flag of value 0 changes nothing, so "pnp=0" does not make the device an npn. Of several flags
// that are not 0, the one set last decides.
template <int kPolarity>
bool SetType(VbicModel& model, ParamValue& value, RunLog&) {
  if (value.integer != 0) model.polarity = kPolarity;
  return true;
}

template <Real VbicWarmParams::*kMember, bool VbicModel::*kGiven = nullptr>
bool SetResistance(VbicModel& model, ParamValue& value, RunLog&) {
  // Evaluate divides by rci, rbi and rbp, so a 0 on the card must not reach it: it becomes 0.1 Ω
  // here.
  model.*kMember = Max(value.real, VbicModel::kLeastResistance);
  if constexpr (kGiven != nullptr) model.*kGiven = true;
  return true;
}

bool SetNominalTemperature(VbicModel& model, ParamValue& value, RunLog&) {
  model.tnom = value.real;  // It stays in °C.
  return true;
}

// Setup.

Equation MakeNode(VbicInstance& vbic, SimCircuit& circuit, std::string_view suffix) {
  return circuit.unknowns.MakeInternalNode(vbic, suffix);
}

// The outer resistances come first, since they yield the nodes CX, BX, EI and SI that the voltages
// and branches are then built on. The model's ...InUse values must be settled before this runs.
void BindBranches(const VbicModel& model, VbicInstance& vbic, SimCircuit& circuit) {
  // This has to precede the reading of s below, so that Rs and the substrate junction of a
  // three-terminal device lead to ground.
  if (vbic.nodes[kVbicSubstrate] == kNoTerminal) vbic.nodes[kVbicSubstrate] = kGround;
  const Equation c = vbic.nodes[kVbicCollector];
  const Equation b = vbic.nodes[kVbicBase];
  const Equation e = vbic.nodes[kVbicEmitter];
  const Equation s = vbic.nodes[kVbicSubstrate];
  const Equation cx = vbic.rcx.Setup(circuit, vbic, c, "collector", model.rcxInUse);
  const Equation bx = vbic.rbx.Setup(circuit, vbic, b, "base", model.rbxInUse);
  const Equation ei = vbic.re.Setup(circuit, vbic, e, "emitter", model.reInUse);
  const Equation si = vbic.rs.Setup(circuit, vbic, s, "substrate", model.rs);
  // These three nodes are made for each device, because the resistances behind them are branches
  // of the equations, whose currents depend on other voltages too, and not plain terminal
  // resistances.
  const Equation ci = MakeNode(vbic, circuit, "collCI");
  const Equation bp = MakeNode(vbic, circuit, "baseBP");
  const Equation bi = MakeNode(vbic, circuit, "baseBI");

  // Turning the pairs by the polarity lets the load keep one set of equations, written for an npn.
  // BiasVoltages gives the card's initial voltages the same sign.
  const auto pair = [&](Equation plus, Equation minus) { return NodePair::Oriented(model.polarity, plus, minus); };
  std::array<NodePair, kVbicVoltages>& v = vbic.voltages;
  // The order is that of VbicVoltage, by which the load indexes this array. It also decides which
  // voltages are limited as junctions: the first five and Vbcp.
  v = {pair(bi, ei), pair(bx, ei), pair(bi, ci), pair(bi, cx), pair(bx, bp),
       pair(cx, ci), pair(bx, bi), pair(bp, cx), pair(si, bp)};
  // The controls in braces must stand in the order in which LoadBranches picks the voltages and
  // slopes of the same branch. Swapping two here would put each derivative in the other's place
  // without any error.
  vbic.be.Bind(circuit, v[kVbei], {v[kVbei], v[kVbci]});
  vbic.bex.Bind(circuit, v[kVbex]);
  // The transfer current flows between CI and EI, whose voltage is none of the nine, so the pair
  // is made on the spot and the controls are the two junction voltages. The same holds for ccp
  // between BX and SI.
  vbic.tz.Bind(circuit, pair(ci, ei), {v[kVbei], v[kVbci]});
  vbic.bc.Bind(circuit, v[kVbci], {v[kVbei], v[kVbci]});
  vbic.bcx.Bind(circuit, v[kVbcx]);
  vbic.bep.Bind(circuit, v[kVbep], {v[kVbep], v[kVbci]});
  vbic.rci.Bind(circuit, v[kVrci], {v[kVrci], v[kVbci], v[kVbcx]});
  // Vbei and Vbci are controls because the current is vrbi·qb/rbi, and qb follows both junctions.
  // In rbp, qbp brings in Vbep and Vbci likewise.
  vbic.rbi.Bind(circuit, v[kVrbi], {v[kVrbi], v[kVbei], v[kVbci]});
  vbic.rbp.Bind(circuit, v[kVrbp], {v[kVrbp], v[kVbep], v[kVbci]});
  vbic.bcp.Bind(circuit, v[kVbcp]);
  vbic.ccp.Bind(circuit, pair(bx, si), {v[kVbep], v[kVbci], v[kVbcp]});
  // An overlap of 0 stays unbound, which LoadOverlaps and ReloadBranches test before they touch
  // it. These two join the outer terminals b, e and c, not the nodes behind the resistances.
  if (model.cbeo != 0) vbic.beo.Bind(circuit, pair(b, e));
  if (model.cbco != 0) vbic.bco.Bind(circuit, pair(b, c));

  for (const auto& [one, other] : {std::pair{b, c}, {b, e}, {e, c}, {cx, ci}, {bx, bi}, {bp, cx}, {si, bp}}) {
    circuit.topology.RecordNodePair(one, other);
  }
  // VbicLoader takes a reference into this slot as it is constructed, so the slot must exist
  // before the first load.
  circuit.states.Allocate(vbic.state);
}

// Temperature.

// A junction's built-in potential at the device's temperature, from that at the nominal one. `rT` is their ratio and
// `ea` the activation energy of the junction's current.
Real WarmPotential(Real potential, Real ea, Real rT, Real vtv) {
  // The potential is turned into an intrinsic one, moved to the new temperature and turned back.
  // The first and last steps are exact inverses, so at rT = 1 the potential returns unchanged.
  const Real nominalVt = vtv / rT;
  const Real intrinsic =
      2 * nominalVt * std::log(std::exp(0.5 * potential / nominalVt) - std::exp(-0.5 * potential / nominalVt));
  // With a potential of 0.75 V, ea = 1.12 and a rise from 300.15 K to 330.165 K (rT = 1.1), this
  // is 0.825 − 0.008 − 0.112, about 0.705 V.
  const Real warmIntrinsic = intrinsic * rT - 3 * vtv * std::log(rT) - ea * (rT - 1);
  // The added term is negligible while warmIntrinsic is many vtv above 0. When that falls below 0
  // at high temperature, the term keeps the sum positive, as the capacitance laws and
  // DepletionCharge need, since they divide by it.
  return warmIntrinsic + 2 * vtv * std::log(0.5 * (1 + std::sqrt(1 + 4 * std::exp(-warmIntrinsic / vtv))));
}

// Both temperatures are in kelvin. The model is only read, so devices that share a card can each
// have their own temperature.
VbicWarmParams Warm(const VbicModel& model, Real tdev, Real tnomKelvin) {
  const Real vtv = kBoltzmannConstant * tdev / kCharge;
  const Real rT = tdev / tnomKelvin;
  const Real dT = tdev - tnomKelvin;
  // A saturation current with the exponent `xi` and the activation energy `ea`, in a junction of emission `n`.
  const auto saturation = [&](Real current, Real xi, Real ea, Real n) {
    // The root 1/n covers the power as well as the exponential. From 300.15 K to 330.165 K, with
    // xi = 3 and ea = 1.12, a current of n = 1 grows about 68 times (1.331·51.2), and one of n = 2
    // about 8.3 times.
    return current * std::pow(std::pow(rT, xi) * std::exp(-ea * (1 - rT) / vtv), 1 / n);
  };
  const auto resistance = [&](Real ohms, Real exponent) {
    return TerminalResistance::Warmed(ohms, std::pow(rT, exponent));
  };

  VbicWarmParams warm;
  warm.rcx = resistance(model.rcxInUse, model.xrcx);
  warm.rci = resistance(model.rci, model.xrci);
  warm.rbx = resistance(model.rbxInUse, model.xrbx);
  warm.rbi = resistance(model.rbi, model.xrbi);
  warm.re = resistance(model.reInUse, model.xre);
  warm.rs = resistance(model.rs, model.xrs);
  warm.rbp = resistance(model.rbp, model.xrbp);
  warm.vo = model.vo * std::pow(rT, model.xvo);
  // This is the law of a saturation current without the root 1/n. A gamm of 0 stays 0, and kbci
  // and kbcx in the load are then 1.
  warm.gamm = model.gamm * std::pow(rT, model.xis) * std::exp(-model.ea * (1 - rT) / vtv);
  warm.is = saturation(model.is, model.xis, model.ea, model.nf);
  // isrr is a ratio: Evaluate multiplies the warmed is by it to get the reverse saturation
  // current. With xisr and dear at 0 it does not change with temperature.
  warm.isrr = saturation(model.isrr, model.xisr, model.dear, model.nr);
  warm.isp = saturation(model.isp, model.xis, model.eap, model.nfp);
  warm.ibei = saturation(model.ibei, model.xii, model.eaie, model.nei);
  warm.iben = saturation(model.iben, model.xin, model.eane, model.nen);
  warm.ibci = saturation(model.ibci, model.xii, model.eaic, model.nci);
  warm.ibcn = saturation(model.ibcn, model.xin, model.eanc, model.ncn);
  // The parasitic base-emitter diode borrows the exponents, energies and emission coefficients of
  // the base-collector one. Evaluate uses the same nci and ncn for it, and the two places must
  // agree.
  warm.ibeip = saturation(model.ibeip, model.xii, model.eaic, model.nci);
  warm.ibenp = saturation(model.ibenp, model.xin, model.eanc, model.ncn);
  warm.ibcip = saturation(model.ibcip, model.xii, model.eais, model.ncip);
  warm.ibcnp = saturation(model.ibcnp, model.xin, model.eans, model.ncnp);
  warm.nf = model.nf * (1 + dT * model.tnf);
  warm.nr = model.nr * (1 + dT * model.tnf);
  warm.avc2 = model.avc2 * (1 + dT * model.tavc);
  // This is 1 + tvbbe1·dT + tvbbe2·dT². If it brings vbbe to 0 or below, the load leaves the
  // breakdown current out.
  warm.vbbe = model.vbbe * (1 + dT * (model.tvbbe1 + dT * model.tvbbe2));
  warm.nbbe = model.nbbe * (1 + dT * model.tnbbe);
  warm.ikf = model.ikf * std::pow(rT, model.xikf);

  // The potentials must be warmed before the capacitances below, which divide by them.
  warm.pe = WarmPotential(model.pe, model.eaie, rT, vtv);
  warm.pc = WarmPotential(model.pc, model.eaic, rT, vtv);
  warm.ps = WarmPotential(model.ps, model.eais, rT, vtv);
  // The capacitance grows as the potential falls: from 0.75 V to 0.705 V with me = 0.33 it gains
  // about 2 %.
  warm.cje = model.cje * std::pow(model.pe / warm.pe, model.me);
  warm.cjc = model.cjc * std::pow(model.pc / warm.pc, model.mc);
  // cjep goes with pc and mc because the load takes the charge of the parasitic emitter junction
  // from those too.
  warm.cjep = model.cjep * std::pow(model.pc / warm.pc, model.mc);
  warm.cjcp = model.cjcp * std::pow(model.ps / warm.ps, model.ms);
  return warm;
}

}  // namespace

ParamTable<VbicInstance> VbicInstanceParams() {
  using I = VbicInstance;
  // "ic" fills the same two fields as "icvbe" and "icvce", Vbe first.
  return {
      {"area", &I::area},
      {"off", &I::off},
      {"ic", ParamType::kRealVector, SetInitialVoltages<I, &I::icVbe, &I::icVce>},
      {"icvbe", &I::icVbe},
      {"icvce", &I::icVce},
      {"temp", &I::temp, kCelsius},
      {"m", &I::m},
  };
}

ParamTable<VbicModel> VbicModelParams() {
  using M = VbicModel;
  using W = VbicWarmParams;
  // An entry through W sets the card's nominal value in the model's inherited part. The equations
  // read the warmed copy in the device instead, so a change here takes effect only after
  // VbicTemperature has run again.
  return {
      {"npn", ParamType::kFlag, SetType<1>},
      {"pnp", ParamType::kFlag, SetType<-1>},
      // The lateral types come here too; this model knows no lateral device, so they keep only their polarity.
      {"lnpn", ParamType::kFlag, SetType<1>},
      {"lpnp", ParamType::kFlag, SetType<-1>},
      {"tnom", ParamType::kReal, SetNominalTemperature},
      {"rcx", ParamType::kReal, SetResistance<&W::rcx, &M::rcxGiven>},
      {"rci", ParamType::kReal, SetResistance<&W::rci>},
      {"vo", &W::vo},
      {"gamm", &W::gamm},
      {"hrcf", &M::hrcf},
      {"rbx", ParamType::kReal, SetResistance<&W::rbx, &M::rbxGiven>},
      {"rbi", ParamType::kReal, SetResistance<&W::rbi>},
      {"re", ParamType::kReal, SetResistance<&W::re, &M::reGiven>},
      {"rs", ParamType::kReal, SetResistance<&W::rs>},
      {"rbp", ParamType::kReal, SetResistance<&W::rbp>},
      {"is", &W::is},
      {"nf", &W::nf},
      {"nr", &W::nr},
      {"fc", &M::fc},
      {"cbeo", &M::cbeo},
      {"cje", &W::cje},
      {"pe", &W::pe},
      {"me", &M::me},
      {"aje", &M::aje},
      {"cbco", &M::cbco},
      {"cjc", &W::cjc},
      {"qco", &M::qco},
      {"cjep", &W::cjep},
      {"pc", &W::pc},
      {"mc", &M::mc},
      {"ajc", &M::ajc},
      {"cjcp", &W::cjcp},
      {"ps", &W::ps},
      {"ms", &M::ms},
      {"ajs", &M::ajs},
      {"ibei", &W::ibei},
      {"wbe", &M::wbe},
      {"nei", &M::nei},
      {"iben", &W::iben},
      {"nen", &M::nen},
      {"ibci", &W::ibci},
      {"nci", &M::nci},
      {"ibcn", &W::ibcn},
      {"ncn", &M::ncn},
      {"avc1", &M::avc1},
      {"avc2", &W::avc2},
      {"isp", &W::isp},
      {"wsp", &M::wsp},
      {"nfp", &M::nfp},
      {"ibeip", &W::ibeip},
      {"ibenp", &W::ibenp},
      {"ibcip", &W::ibcip},
      {"ncip", &M::ncip},
      {"ibcnp", &W::ibcnp},
      {"ncnp", &M::ncnp},
      {"vef", &M::vef},
      {"ver", &M::ver},
      {"ikf", &W::ikf},
      {"ikr", &M::ikr},
      {"ikp", &M::ikp},
      {"tf", &M::tf},
      {"qtf", &M::qtf},
      {"xtf", &M::xtf},
      {"vtf", &M::vtf},
      {"itf", &M::itf},
      {"tr", &M::tr},
      {"td", &M::td},
      {"kfn", &M::kfn},
      {"afn", &M::afn},
      {"bfn", &M::bfn},
      {"xre", &M::xre},
      {"xrbi", &M::xrbi},
      {"xrci", &M::xrci},
      {"xrs", &M::xrs},
      {"xvo", &M::xvo},
      {"ea", &M::ea},
      {"eaie", &M::eaie},
      {"eaic", &M::eaic},
      {"eais", &M::eais},
      {"eane", &M::eane},
      {"eanc", &M::eanc},
      {"eans", &M::eans},
      {"xis", &M::xis},
      {"xii", &M::xii},
      {"xin", &M::xin},
      {"tnf", &M::tnf},
      {"tavc", &M::tavc},
      {"rth", &M::rth},
      {"cth", &M::cth},
      {"vrt", &M::vrt},
      {"art", &M::art},
      {"ccso", &M::ccso},
      {"qbm", &M::qbm},
      {"nkf", &M::nkf},
      {"xikf", &M::xikf},
      {"xrcx", &M::xrcx},
      {"xrbx", &M::xrbx},
      {"xrbp", &M::xrbp},
      {"isrr", &W::isrr},
      {"xisr", &M::xisr},
      {"dear", &M::dear},
      {"eap", &M::eap},
      {"vbbe", &W::vbbe},
      {"nbbe", &W::nbbe},
      {"ibbe", &M::ibbe},
      {"tvbbe1", &M::tvbbe1},
      {"tvbbe2", &M::tvbbe2},
      {"tnbbe", &M::tnbbe},
      {"ebbe", &M::ebbe},
      {"dtemp", &M::dtemp},
      {"vers", &M::vers},
      {"vref", &M::vref},
  };
}

// The checks and the ...InUse values are finished for the models before any device is bound, since
// BindBranches hands those resistances on.
void VbicSetup(VbicModels& models, SimCircuit& circuit) {
  // The outer resistances that a card leaves out are all but shorts in a small-signal run.
  const bool smallSignalFloor = circuit.IsSmallSignalRun() && !circuit.options.noachack;
  for (VbicModel& model : models.models) {
    // A condition in third place limits a check to the cases where the value matters: nbbe, for
    // one, is used only with vbbe above 0.
    RequirePositive(model.DisplayName(), {{"nf", model.nf},
                                          {"nr", model.nr},
                                          {"nei", model.nei, model.ibei != 0},
                                          {"nen", model.nen, model.iben != 0},
                                          {"nci", model.nci, model.ibci != 0},
                                          {"ncn", model.ncn, model.ibcn != 0},
                                          {"nfp", model.nfp, model.isp != 0},
                                          {"ncip", model.ncip, model.ibcip != 0},
                                          {"ncnp", model.ncnp, model.ibcnp != 0},
                                          {"nbbe", model.nbbe, model.vbbe > 0}});
    // Injection applies its gmax limit only to a saturation current above 0, so a negative one
    // would escape it.
    RequireNotNegative(model.DisplayName(), {{"is", model.is},
                                             {"isrr", model.isrr},
                                             {"ibei", model.ibei},
                                             {"iben", model.iben},
                                             {"ibci", model.ibci},
                                             {"ibcn", model.ibcn},
                                             {"isp", model.isp},
                                             {"ibeip", model.ibeip},
                                             {"ibenp", model.ibenp},
                                             {"ibcip", model.ibcip},
                                             {"ibcnp", model.ibcnp},
                                             {"ibbe", model.ibbe, model.vbbe > 0}});
    RequireCapacitance(model.DisplayName(), {{"cje", model.cje},
                                             {"cjc", model.cjc},
                                             {"cjep", model.cjep},
                                             {"cjcp", model.cjcp},
                                             {"cbeo", model.cbeo},
                                             {"cbco", model.cbco}});
    // An rcx that the card omits is 0.1 Ω in other runs and 0.001 Ω in a small-signal run, unless
    // noachack is set. The result goes to a separate field, so the card's value survives for the
    // next set-up.
    const auto inUse = [&](bool given, Real ohms) {
      return given || !smallSignalFloor ? ohms : kSmallSignalResistance;
    };
    model.rcxInUse = inUse(model.rcxGiven, model.rcx);
    model.rbxInUse = inUse(model.rbxGiven, model.rbx);
    model.reInUse = inUse(model.reGiven, model.re);
  }
  ForEachInstance(models, [&](const VbicModel& model, VbicInstance& vbic) { BindBranches(model, vbic, circuit); });
}

// Set-up must come first, for the resistances in use and for the terminal resistances that are
// given their values at the end.
void VbicTemperature(VbicModels& models, SimCircuit& circuit) {
  ForEachInstance(models, [&](const VbicModel& model, VbicInstance& vbic) {
    vbic.kelvin = vbic.temp.value_or(circuit.temperature);
    // Only the card's tnom needs the conversion, 27 °C becoming 300.15 K; the circuit's nominal
    // temperature is already in kelvin.
    const Real nominal = model.tnom ? *model.tnom + kZeroCelsius : circuit.nominalTemperature;
    const Real tdev = vbic.kelvin + model.dtemp;
    vbic.warm = Warm(model, tdev, nominal);
    // The load takes these as the temperature made them, which the card's own check cannot see.
    RequirePositive(Format("%s at %g°C", vbic.DisplayName(), tdev - kZeroCelsius),
                    {{"nf", vbic.warm.nf}, {"nr", vbic.warm.nr}, {"nbbe", vbic.warm.nbbe, vbic.warm.vbbe > 0}});
    vbic.vt = ThermalVoltage(vbic.kelvin);
    vbic.vtv = kBoltzmannConstant * tdev / kCharge;
    // Scaled by area and m because the currents of the load are as well. At 0, vcrit is also 0,
    // and so are the first guesses that BiasVoltages takes from it.
    const Real saturation = model.is * vbic.area * vbic.m;  // Without one, no step is limited.
    vbic.vcrit = saturation > 0 ? CriticalVoltage(vbic.vt, saturation, circuit.options.zcrit) : 0;
    const Real scale = vbic.area * vbic.m;
    // Only the four terminal resistances are set here. The load reads rci, rbi and rbp from warm
    // itself and scales their currents by the same area·m.
    vbic.rcx.Set(vbic.warm.rcx, scale);
    vbic.rbx.Set(vbic.warm.rbx, scale);
    vbic.re.Set(vbic.warm.re, scale);
    vbic.rs.Set(vbic.warm.rs, scale);
  });
}

}  // namespace orvane::ORVANE_PRECISION
