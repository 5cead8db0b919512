// The set-up of the BSIM4 kind: the model defaults and switch repairs, and each instance's defaults, nodes, states
// and matrix elements.
#include <numbers>

#include "engine/models/bsim4/bsim4.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Settles each model card and each instance so that the later passes can read plain values.
// Bsim4Setup first runs Bsim4ModelDefaults over the models, because the instances then take many
// of their own defaults from them. Within a model, RepairSwitches comes first and the remaining
// values follow in an order where a default may read those above it. Each instance then has its
// optionals filled and its switches copied to plain integers, which decide the inner nodes it
// gets. The matrix elements are bound last, over the finished node table.
constexpr Real kEps0 = 8.85418e-12;

// One row of the repair table: where the switch lives, the id that tells whether the card gave it,
// and what to do if it is absent or out of range.
struct SwitchRule {
  int Bsim4Model::*member;
  B4 id;
  int fallback;
  std::initializer_list<int> accepted;  // Empty: any value.
  // Printed only when a list of accepted values rejects the given one, so a row with an empty list
  // can leave it null and a row with a list cannot.
  const char* message;
};

// Walks the table once and leaves each listed switch either at a value the card gave or at its
// fallback. A capmod of 5, for example, is not in {0, 1, 2}, so it becomes 2 and the log says so.
void RepairSwitches(Bsim4Model& model, RunLog& log) {
  using M = Bsim4Model;
  const SwitchRule rules[] = {
      {&M::mobmod, B4::mobmod, 0, {0, 1, 2}, "Warning: mobMod has been set to its default value: 0.\n"},
      {&M::binunit, B4::binunit, 1, {}, nullptr},
      {&M::paramchk, B4::paramchk, 1, {}, nullptr},
      {&M::diomod, B4::diomod, 1, {0, 1, 2}, "Warning: dioMod has been set to its default value: 1.\n"},
      {&M::cvchargemod, B4::cvchargemod, 0, {}, nullptr},
      {&M::capmod, B4::capmod, 2, {0, 1, 2}, "Warning: capMod has been set to its default value: 2.\n"},
      {&M::rdsmod, B4::rdsmod, 0, {0, 1}, "Warning: rdsMod has been set to its default value: 0.\n"},
      {&M::rbodymod, B4::rbodymod, 0, {0, 1, 2}, "Warning: rbodyMod has been set to its default value: 0.\n"},
      {&M::rgatemod, B4::rgatemod, 0, {0, 1, 2, 3}, "Warning: rgateMod has been set to its default value: 0.\n"},
      {&M::permod, B4::permod, 1, {0, 1}, "Warning: perMod has been set to its default value: 1.\n"},
      {&M::geomod, B4::geomod, 0, {}, nullptr},
      {&M::fnoimod, B4::fnoimod, 1, {0, 1}, "Warning: fnoiMod has been set to its default value: 1.\n"},
      {&M::tnoimod, B4::tnoimod, 0, {0, 1}, "Warning: tnoiMod has been set to its default value: 0.\n"},
      {&M::trnqsmod, B4::trnqsmod, 0, {0, 1}, "Warning: trnqsMod has been set to its default value: 0.\n"},
      {&M::acnqsmod, B4::acnqsmod, 0, {0, 1}, "Warning: acnqsMod has been set to its default value: 0.\n"},
      {&M::mtrlmod, B4::mtrlmod, 0, {}, nullptr},
      {&M::igcmod, B4::igcmod, 0, {0, 1, 2}, "Warning: igcMod has been set to its default value: 0.\n"},
      {&M::igbmod, B4::igbmod, 0, {0, 1}, "Warning: igbMod has been set to its default value: 0.\n"},
      {&M::tempmod, B4::tempmod, 0, {0, 1, 2}, "Warning: tempMod has been set to its default value: 0.\n"},
  };
  for (const SwitchRule& rule : rules) {
    int& value = model.*rule.member;
    // An absent switch takes its fallback without a message; only a value that the card gave and
    // the list rejects is reported.
    if (!model.Given(rule.id)) {
      value = rule.fallback;
    } else if (rule.accepted.size() != 0 && std::ranges::find(rule.accepted, value) == rule.accepted.end()) {
      value = rule.fallback;
      log.Printf("%s", rule.message);
    }
  }
}

// A gate-tunnelling parameter of the source and the drain together, which stands for the binned ones of each.
struct TunnellingTriple {
  // The id tells whether the card gave the joint value; the members below say where it is read and
  // where it is written.
  B4 both;
  Real Bsim4Model::*value;
  std::array<Real Bsim4Model::*, 3> terms;  // By length, width and area.
  Real Bsim4Binned::*source;
  Real Bsim4Binned::*drain;
  // Chosen by the sign of the model's type: nFallback above zero, pFallback otherwise.
  Real nFallback;
  Real pFallback;
};

// When given, the joint value sets those of the source and the drain; else each takes its default. Its terms by
// size set theirs too, unless the card gives the source's or the drain's own value and not the joint one.
void SettleTunnellingTriple(Bsim4Model& model, const TunnellingTriple& triple) {
  Bsim4Card& card = model.card;
  const bool bothGiven = model.Given(triple.both);
  if (bothGiven) {
    // The joint value wins over a source or drain value on the same card, since it is written
    // without asking whether they were given.
    card.base.*triple.source = card.base.*triple.drain = model.*triple.value;
  } else {
    const Real fallback = model.type > 0 ? triple.nFallback : triple.pFallback;
    model.*triple.value = fallback;
    // Source and drain are defaulted one by one, so a card that gives only one of them keeps that
    // one and gets the fallback for the other.
    card.Default(triple.source, fallback);
    card.Default(triple.drain, fallback);
  }
  // This test comes after the defaults above and relies on Default not marking a parameter as
  // given. If a card gives only aigs, aigd takes the fallback and the joint l, w and p terms are
  // applied to neither side.
  if (!bothGiven && (card.Given(triple.source) || card.Given(triple.drain))) return;
  for (int i = 0; i < 3; ++i) {
    // Relies on the length, width and area enumerators having the values 1, 2 and 3, in the order
    // of the terms array.
    const auto term = static_cast<BinnedTerm>(i + 1);
    card.Value(triple.source, term) = card.Value(triple.drain, term) = model.*triple.terms[i];
  }
}

}  // namespace

// Fills in what the card left out. The order of the lines matters: a default that reads another
// field, such as toxp from toxe or cjswgd from cjswgs, must stand below the line that settles that
// field.
void Bsim4ModelDefaults(Bsim4Model& m, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  // Has to come before the mobility defaults, which depend on mobmod: an unrepaired value would
  // pick the wrong branch for ua, uc and uc1.
  RepairSwitches(m, log);
  const bool n = m.type > 0;
  // Carries the sign of the channel type into defaults that are voltages, so vth0 falls back to
  // 0.7 for n-channel and -0.7 for p-channel.
  const Real t = n ? 1 : -1;
// D assigns the field and nothing else, so Given still separates the card's values from defaults.
// The temperature pass depends on that for toxe, toxp, dlc and the overlap capacitances.
#define D(name, value) \
  if (!m.Given(B4::name)) m.name = (value)
  using B = Bsim4Binned;
  Bsim4Card& card = m.card;
// The counterpart of D for the binned parameters, which live in the card and are named by member
// pointer instead of by id.
#define DB(name, value) card.Default(&B::name, value)
  // Oxide and material.
  D(toxref, 3e-9);
  D(eot, 1.5e-9);
  D(vddeot, 1.5 * t);
  D(ados, 1);
  D(bdos, 1);
  D(toxe, 3e-9);
  D(toxp, m.toxe);
  D(toxm, m.toxe);
  D(dtox, 0);
  D(epsrox, 3.9);
  D(phig, 4.05);
  D(epsrgate, 11.7);
  D(easub, 4.05);
  D(epsrsub, 11.7);
  D(ni0sub, 1.45e10);
  D(bg0sub, 1.16);
  D(tbgasub, 7.02e-4);
  D(tbgbsub, 1108);
  // Threshold and subthreshold.
  DB(dsub, card.base.drout);
  DB(vth0, 0.7 * t);
  D(voffl, 0);
  D(voffcvl, 0);
  // Mobility.
  DB(eu, n ? 1.67 : 1.0);
  // The mobility modes give these coefficients different units, hence defaults many orders of
  // magnitude apart.
  DB(ua, m.mobmod == 2 ? 1e-15 : 1e-9);
  DB(uc, m.mobmod == 1 ? -0.0465 : -4.65e-11);
  DB(uc1, m.mobmod == 1 ? -0.056 : -5.6e-11);
  DB(u0, n ? 0.067 : 0.025);
  // Output conductance and resistance.
  D(pditsl, 0);
  D(rdswmin, 0);
  D(rdwmin, 0);
  D(rswmin, 0);
  // Impact ionisation and gate-induced leakage.
  // GISL takes GIDL's values and terms by size where the card gives none of its own.
  for (const auto& [gisl, gidl] : {std::pair{&B::agisl, &B::agidl}, std::pair{&B::bgisl, &B::bgidl},
                                   std::pair{&B::cgisl, &B::cgidl}, std::pair{&B::egisl, &B::egidl}}) {
    // Each term is defaulted on its own: a card that gives agisl but no size terms for it keeps
    // its agisl and still takes the size terms of agidl.
    for (const BinnedTerm term : {BinnedTerm::kValue, BinnedTerm::kLength, BinnedTerm::kWidth, BinnedTerm::kArea}) {
      card.Default(gisl, card.Value(gidl, term), term);
    }
  }
  // Gate tunnelling.
  DB(aigc, n ? 0.0136 : 0.0098);
  DB(bigc, n ? 0.00171 : 7.59e-4);
  DB(cigc, n ? 0.075 : 0.03);
  using M = Bsim4Model;
  const TunnellingTriple triples[] = {
      {B4::aigsd, &M::aigsd, {&M::laigsd, &M::waigsd, &M::paigsd}, &B::aigs, &B::aigd, 0.0136, 0.0098},
      {B4::bigsd, &M::bigsd, {&M::lbigsd, &M::wbigsd, &M::pbigsd}, &B::bigs, &B::bigd, 0.00171, 7.59e-4},
      {B4::cigsd, &M::cigsd, {&M::lcigsd, &M::wcigsd, &M::pcigsd}, &B::cigs, &B::cigd, 0.075, 0.03}};
  for (const TunnellingTriple& triple : triples) SettleTunnellingTriple(m, triple);
  // Gate resistance, diode limits, noise, ballistic transport.
  D(ijthsfwd, 0.1);
  // The drain side falls back to the source side here and in many pairs below. A card that gives
  // only ijthsfwd = 0.05 thus gets 0.05 for ijthdfwd too, which is why the source line comes
  // first.
  D(ijthdfwd, m.ijthsfwd);
  D(ijthsrev, 0.1);
  D(ijthdrev, m.ijthsrev);
  D(tnoia, 1.5);
  D(tnoib, 3.5);
  D(rnoia, 0.577);
  D(rnoib, 0.5164);
  D(ntnoi, 1);
  D(lc, 5e-9);
  D(lintnoi, 0);
  D(xjbvs, 1);
  D(xjbvd, m.xjbvs);
  D(bvs, 10);
  D(bvd, m.bvs);
  D(gbmin, 1e-12);
  // Body network.
  D(rbdb, 50);
  D(rbpb, 50);
  D(rbsb, 50);
  D(rbps, 50);
  D(rbpd, 50);
  D(rbps0, 50);
  D(rbpd0, 50);
  D(rbpbx0, 100);
  D(rbpby0, 100);
  D(rbsbx0, 100);
  D(rbsby0, 100);
  D(rbdbx0, 100);
  D(rbdby0, 100);
  // The l, w and nf exponents of the body resistances default to 0, as the zero-filled record has them.
  // Capacitance.
  DB(ckappad, card.base.ckappas);
  // Layout.
  D(dmcg, 0);
  D(dmci, m.dmcg);
  D(dmdg, 0);
  D(dmcgt, 0);
  D(xgw, 0);
  D(xgl, 0);
  D(rshg, 0.1);
  D(ngcon, 1);
  // The reference temperature for the scaling in the temperature pass; a card without its own
  // follows the circuit.
  D(tnom, circuit.nominalTemperature);
  // Length and width.
  D(lint, 0);
  D(ll, 0);
  // The C-V coefficients follow their I-V counterparts unless the card separates them, so llc, lwc
  // and lwlc copy ll, lw and lwl.
  D(llc, m.ll);
  D(lln, 1);
  D(lw, 0);
  D(lwc, m.lw);
  D(lwn, 1);
  D(lwl, 0);
  D(lwlc, m.lwl);
  D(lmin, 0);
  D(lmax, 1);
  D(wint, 0);
  D(wl, 0);
  D(wlc, m.wl);
  D(wln, 1);
  D(ww, 0);
  D(wwc, m.ww);
  D(wwn, 1);
  D(wwl, 0);
  D(wwlc, m.wwl);
  D(wmin, 0);
  D(wmax, 1);
  // dwc and dlc take the I-V offsets, and dwj further down takes dwc. Giving wint alone therefore
  // moves all three widths together.
  D(dwc, m.wint);
  D(dlc, m.lint);
  D(xl, 0);
  D(xw, 0);
  D(dlcig, m.lint);
  D(dlcigd, m.Given(B4::dlcig) ? m.dlcig : m.lint);
  D(dwj, m.dwc);
  // Fringe capacitance per metre of width, from the oxide's permittivity and thickness. With the
  // defaults epsrox = 3.9 and toxe = 3e-9 the logarithm is ln(134.3) = 4.90, and cf comes to about
  // 1.08e-10 F/m.
  DB(cf, 2 * m.epsrox * kEps0 / std::numbers::pi * std::log(1 + 4e-7 / m.toxe));
  D(xpart, 0);
  D(rsh, 0);
  // Junctions.
  D(cjs, 5e-4);
  D(cjd, m.cjs);
  D(cjsws, 5e-10);
  D(cjswd, m.cjsws);
  // The gate-edge capacitance follows the plain sidewall one: cjsws alone sets cjswd, cjswgs and
  // cjswgd. The saturation currents below differ, for jswgs falls back to 0 and not to jsws.
  D(cjswgs, m.cjsws);
  D(cjswgd, m.cjswgs);
  D(jss, 1e-4);
  D(jsd, m.jss);
  D(jsws, 0);
  D(jswd, m.jsws);
  D(jswgs, 0);
  D(jswgd, m.jswgs);
  D(pbs, 1);
  D(pbd, m.pbs);
  D(pbsws, 1);
  D(pbswd, m.pbsws);
  D(pbswgs, m.pbsws);
  D(pbswgd, m.pbswgs);
  D(mjs, 0.5);
  D(mjd, m.mjs);
  D(mjsws, 0.33);
  D(mjswd, m.mjsws);
  D(mjswgs, m.mjsws);
  D(mjswgd, m.mjswgs);
  D(njs, 1);
  D(njd, m.njs);
  D(xtis, 3);
  D(xtid, m.xtis);
  // Trap-assisted tunnelling.
  D(jtss, 0);
  D(jtsd, m.jtss);
  D(jtssws, 0);
  D(jtsswd, m.jtssws);
  D(jtsswgs, 0);
  D(jtsswgd, m.jtsswgs);
  D(njts, 20);
  D(njtssw, 20);
  D(njtsswg, 20);
  D(njtsd, m.Given(B4::njts) ? m.njts : 20);
  D(njtsswd, m.Given(B4::njtssw) ? m.njtssw : 20);
  D(njtsswgd, m.Given(B4::njtsswg) ? m.njtsswg : 20);
  D(xtss, 0.02);
  D(xtsd, m.xtss);
  D(xtssws, 0.02);
  D(xtsswd, m.xtssws);
  D(xtsswgs, 0.02);
  D(xtsswgd, m.xtsswgs);
  D(tnjts, 0);
  D(tnjtssw, 0);
  D(tnjtsswg, 0);
  D(tnjtsd, m.Given(B4::tnjts) ? m.tnjts : 0);
  D(tnjtsswd, m.Given(B4::tnjtssw) ? m.tnjtssw : 0);
  D(tnjtsswgd, m.Given(B4::tnjtsswg) ? m.tnjtsswg : 0);
  D(vtss, 10);
  D(vtsd, m.vtss);
  D(vtssws, 10);
  D(vtsswd, m.vtssws);
  D(vtsswgs, 10);
  D(vtsswgd, m.vtsswgs);
  // Noise.
  D(noia, n ? 6.25e41 : 6.188e40);
  D(noib, n ? 3.125e26 : 1.5e25);
  D(noic, 8.75e9);
  D(em, 4.1e7);
  D(ef, 1);
  D(af, 1);
  D(kf, 0);
  // Stress and well proximity.
  D(saref, 1e-6);
  D(sbref, 1e-6);
  D(lodk2, 1);
  D(lodeta0, 1);
  D(scref, 1e-6);
#undef D
#undef DB
  // Kept as plain flags beside the values, because a defaulted value alone cannot show whether the
  // card asked for the effect.
  m.lambdaGiven = card.Given(&B::lambda);
  m.vtlGiven = card.Given(&B::vtl);
  m.pigcdGiven = card.Given(&B::pigcd);
  if (m.Given(B4::wpemod) && m.wpemod != 0 && m.wpemod != 1) {
    m.wpemod = 0;
    log.Printf("Warning: wpemod has been set to its default value: 0.\n");
  }
  // These need dmcg, dmci, dmdg and dmcgt settled above, and NeedsSeriesNode uses them for the
  // diffusion resistance. With dmcg = 1e-7 and dmcgt = 2e-8, dmcgEff is 8e-8; dmci is taken over
  // unreduced.
  m.dmcgEff = m.dmcg - m.dmcgt;
  m.dmciEff = m.dmci;
  m.dmdgEff = m.dmdg - m.dmcgt;
}

namespace {

// Leaves the optional filled in every case. The fallback is the model's value, which
// RepairSwitches has already brought into range, and the message is itself the format string, so
// it must hold exactly one %d.
void SettleInstanceSwitch(std::optional<int>& value, int modelValue, std::initializer_list<int> accepted,
                          const char* message, RunLog& log) {
  if (!value) {
    value = modelValue;
  } else if (std::ranges::find(accepted, *value) == accepted.end()) {
    value = modelValue;
    log.Printf(message, modelValue);
  }
}

// Whether one side of the device has a series resistance, and so a node of its own.
bool NeedsSeriesNode(const Bsim4Model& model, const Bsim4Instance& instance, const std::optional<Real>& squares,
                     bool squaresGiven, int side, bool noiseRun, RunLog& log) {
  // Either condition forces a node on both sides, whatever the squares or the geometry say. The
  // noise condition makes the node count depend on the kind of analysis.
  if (model.rdsmod != 0 || (model.tnoimod != 0 && noiseRun)) return true;
  if (model.rsh <= 0) return false;
  // Squares given on the instance decide alone, so an explicit 0 means no node even if rgeo is
  // set. The flag is needed because the optional itself has been filled with 1 by now.
  if (squaresGiven) return *squares > 0;
  // With rgeo at 0 the geometry is not evaluated at all, and there is no node.
  return instance.rgeo != 0 && Bsim4RdseffGeo(instance.Nf(), instance.geo, instance.rgeo, instance.minSide, *instance.w,
                                              model.rsh, model.dmcgEff, model.dmciEff, model.dmdgEff, side, log) > 0;
}

}  // namespace

void Bsim4Setup(Bsim4Models& models, SimCircuit& circuit) {
  RunLog& log = circuit.log;
  // The analysis itself, whatever the letter case of its command.
  const bool noiseRun = std::holds_alternative<NoiseJob>(circuit.netlist.jobs.back().settings);
  // All models are finished before any instance is looked at, since the instances copy model
  // values below.
  for (Bsim4Model& model : models.models) Bsim4ModelDefaults(model, circuit);
  for (auto& block : models.blocks) {
    const Bsim4Model& model = *block.model;
    for (Bsim4Instance& b4 : block.instances) {
      circuit.topology.RecordNodePair(b4.nodes[2], b4.nodes[0]);
      // Written as a negated comparison so that NaN is replaced by 1 as well as zero and negative
      // multipliers.
      if (!(b4.m > 0)) b4.m = 1;
      circuit.states.Allocate(b4.state);
      const auto settle = [](std::optional<Real>& value, Real fallback) {
        if (!value) value = fallback;
      };
      // What the netlist gave must be noted before settle fills the optionals; afterwards a
      // default of 1 looks like a given 1.
      const bool nrdGiven = b4.nrd.has_value(), nrsGiven = b4.nrs.has_value();
      b4.nrdGiven = nrdGiven;
      b4.nrsGiven = nrsGiven;
      b4.adGiven = b4.ad.has_value();
      b4.asGiven = b4.as.has_value();
      b4.pdGiven = b4.pd.has_value();
      b4.psGiven = b4.ps.has_value();
      settle(b4.l, kCompactDefaultChannel.length);
      settle(b4.w, kCompactDefaultChannel.width);
      settle(b4.nf, 1);
      if (!b4.min) b4.min = 0;
      settle(b4.ad, 0);
      settle(b4.pd, 0);
      settle(b4.nrd, 1);
      settle(b4.as, 0);
      settle(b4.ps, 0);
      settle(b4.nrs, 1);
      settle(b4.rbdb, model.rbdb);
      settle(b4.rbsb, model.rbsb);
      settle(b4.rbpb, model.rbpb);
      settle(b4.rbps, model.rbps);
      settle(b4.rbpd, model.rbpd);
      settle(b4.delvto, 0);
      settle(b4.xgw, model.xgw);
      settle(b4.ngcon, model.ngcon);
      settle(b4.sa, 0);
      settle(b4.sb, 0);
      settle(b4.sd, 2 * model.dmcg);
      b4.minSide = *b4.min;
      SettleInstanceSwitch(b4.rbodymod, model.rbodymod, {0, 1, 2},
                           "Warning: rbodyMod has been set to its global value %d.\n", log);
      SettleInstanceSwitch(b4.rgatemod, model.rgatemod, {0, 1, 2, 3},
                           "Warning: rgateMod has been set to its global value %d.\n", log);
      if (!b4.geomod) b4.geomod = model.geomod;
      if (!b4.rgeomod) b4.rgeomod = model.rgeomod;
      SettleInstanceSwitch(b4.trnqsmod, model.trnqsmod, {0, 1},
                           "Warning: trnqsMod has been set to its global value %d.\n", log);
      SettleInstanceSwitch(b4.acnqsmod, model.acnqsmod, {0, 1},
                           "Warning: acnqsMod has been set to its global value %d.\n", log);
      // The plain copies must be set before the nodes are chosen: NeedsSeriesNode reads geo, rgeo
      // and minSide, and the lines below it read rgate, rbody and trnqs.
      b4.rbody = *b4.rbodymod;
      b4.rgate = *b4.rgatemod;
      b4.geo = *b4.geomod;
      b4.rgeo = *b4.rgeomod;
      b4.trnqs = *b4.trnqsmod;
      b4.acnqs = *b4.acnqsmod;

      auto& node = b4.node;
      node[kB4d] = b4.nodes[0];
      node[kB4g] = b4.nodes[1];
      node[kB4s] = b4.nodes[2];
      node[kB4b] = b4.nodes[3];
      // Creates a node on each call, so it is called only in the branch that needs one.
      const auto make = [&](std::string_view suffix) { return circuit.unknowns.MakeInternalNode(b4, suffix); };
      // Without a series resistance the inner drain shares the index of the terminal, so the same
      // elements work with or without a separate node. The source is treated alike, as side 1.
      node[kB4dP] = NeedsSeriesNode(model, b4, b4.nrd, nrdGiven, 0, noiseRun, log) ? make("drain") : node[kB4d];
      node[kB4sP] = NeedsSeriesNode(model, b4, b4.nrs, nrsGiven, 1, noiseRun, log) ? make("source") : node[kB4s];
      node[kB4gP] = b4.rgate >= 1 ? make("gate") : node[kB4g];
      // Only mode 3 has a middle gate node. In modes 1 and 2 this slot names the outer gate,
      // although the inner gate is a node of its own.
      node[kB4gM] = b4.rgate == 3 ? make("midgate") : node[kB4g];
      if (b4.rbody == 1 || b4.rbody == 2) {
        node[kB4dB] = make("dbody");
        node[kB4bP] = make("body");
        node[kB4sB] = make("sbody");
      } else {
        // With no body network the three inner body slots collapse onto the bulk terminal.
        node[kB4dB] = node[kB4bP] = node[kB4sB] = node[kB4b];
      }
      // Ground stands in for the charge node when the transient charge-deficit switch is off.
      node[kB4q] = b4.trnqs != 0 ? make("charge") : kGround;
      // The inner nodes conduct to their terminals at DC, and the charge node to ground.
      for (const auto& [inner, terminal] : {std::pair{kB4dP, kB4d}, std::pair{kB4sP, kB4s}, std::pair{kB4gP, kB4g},
                                            std::pair{kB4gM, kB4g}, std::pair{kB4bP, kB4b}, std::pair{kB4dB, kB4b},
                                            std::pair{kB4sB, kB4b}}) {
        circuit.topology.RecordNodePair(node[inner], node[terminal]);
      }
      circuit.topology.RecordNodePair(node[kB4q], kGround);

      std::vector<Bsim4Element> elements;
      const auto bind = [&](std::span<const Bsim4Element> more, bool wanted) {
        if (wanted) elements.insert(elements.end(), more.begin(), more.end());
      };
      bind(kBsim4Elements, true);
      // The gate and body groups use the same switches that created their nodes, so the two
      // conditions have to change together.
      bind(kBsim4GateElements, b4.rgate != 0);
      bind(kBsim4BodyElements, b4.rbody == 1 || b4.rbody == 2);
      bind(kBsim4SeriesElements, model.rdsmod != 0);
      // Bind takes the node table, so all slots must hold their final index before this call.
      b4.stamps.Bind(circuit, node, kBsim4Controls, elements);
    }
  }
}

}  // namespace orvane::ORVANE_PRECISION
