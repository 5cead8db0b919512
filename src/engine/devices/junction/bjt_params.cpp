// The parameter names of the bipolar transistor.
#include "engine/devices/junction/bjt.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Maps the names that a transistor instance and its model card accept to the fields that hold
// their values. Most rows pair a name with a member pointer; the others name a type, mostly with a
// function that stores what one plain field cannot. SetType turns a type name into a polarity and
// a lateral flag at once, and ParasiticParam makes the optional parasitic model when a name first
// needs it. The model's rows are built in themed tables and joined at the end with the thermal
// ones.
template <int kPolarity, bool kLateral>
bool SetType(BjtModel& model, ParamValue&, RunLog&) {
  model.polarity = kPolarity;
  model.lateral = kLateral;
  return true;
}

// Any of its parameters gives the model a parasitic transistor.
template <auto kMember>
ParamTable<BjtModel>::Row ParasiticParam(std::string_view name, ParamType type = ParamType::kReal) {
  // The member is a template argument, so the lambda captures nothing and each name gets a
  // function of its own.
  return {name, type, [](BjtModel& model, ParamValue& value, RunLog&) {
            // Only the first p_ name makes the part; a second emplace would put the p_ values
            // already read back to their defaults.
            if (!model.parasitic) model.parasitic.emplace();
            param_member::Take(*model.parasitic.*kMember, value);
            return true;
          }};
}

}  // namespace

ParamTable<BjtInstance> BjtInstanceParams() {
  using I = BjtInstance;
  // "ic" fills the same two fields as "icvbe" and "icvce", so the three names share one pair of
  // values.
  return {
      {"off", &I::off},
      {"area", &I::area},
      {"m", &I::m},
      {"temp", &I::temp, kCelsius},
      {"icvbe", &I::icVbe},
      {"icvce", &I::icVce},
      {"ic", ParamType::kRealVector, SetInitialVoltages<I, &I::icVbe, &I::icVce>},
  };
}

ParamTable<BjtModel> BjtModelParams() {
  using M = BjtModel;
  using P = ParasiticBjtModel;
  // SetupModel can still overrule the lateral flag chosen here, when subs is 1 or -1.
  const ParamTable<M> types = {
      {"npn", ParamType::kFlag, SetType<1, false>},
      {"pnp", ParamType::kFlag, SetType<-1, false>},
      {"lnpn", ParamType::kFlag, SetType<1, true>},
      {"lpnp", ParamType::kFlag, SetType<-1, true>},
  };
  const ParamTable<M> currents = {
      {"is", &M::is},
      {"ibe", &M::ibe},
      {"ibc", &M::ibc},
      {"bf", &M::bf},
      {"br", &M::br},
      {"nf", &M::nf},
      {"nr", &M::nr},
      {"ise", &M::ise},
      {"isc", &M::isc},
      {"ne", &M::ne},
      {"nc", &M::nc},
      {"vaf", &M::vaf},
      {"var", &M::var},
      {"ikf", &M::ikf},
      {"ikr", &M::ikr},
      {"nk", &M::nk},
      {"bvcbo", &M::bvcbo},
      {"nbvcbo", &M::nbvcbo},
      {"bvbe", &M::bvbe},
      {"ibvbe", &M::ibvbe},
      {"nbvbe", &M::nbvbe},
      {"rb", &M::rb},
      {"rbm", &M::rbm},
      {"irb", &M::irb},
      {"re", &M::re},
      {"rc", &M::rc},
      {"kf", &M::kf},
      {"af", &M::af},
      {"noiseless", &M::noiseless},
  };
  const ParamTable<M> charges = {
      {"cje", &M::cje}, {"vje", &M::vje},   {"mje", &M::mje},     {"cjc", &M::cjc}, {"vjc", &M::vjc},
      {"mjc", &M::mjc}, {"xcjc", &M::xcjc}, {"xcjc2", &M::xcjc2}, {"fc", &M::fc},   {"tf", &M::tf},
      {"xtf", &M::xtf}, {"vtf", &M::vtf},   {"itf", &M::itf},     {"ptf", &M::ptf}, {"tr", &M::tr},
  };
  const ParamTable<M> substrate = {
      {"subs", &M::subs}, {"extsub", &M::extsub}, {"iss", &M::iss}, {"ns", &M::ns},
      {"cjs", &M::cjs},   {"vjs", &M::vjs},       {"mjs", &M::mjs}, {"xcjs", &M::xcjs},
  };
  // rco is the switch of this group: set-up makes the extra collector node and the layer only
  // where it is not 0.
  const ParamTable<M> quasiSaturation = {
      {"rco", &M::rco},           {"qco", &M::qco}, {"gamma", &M::gamma}, {"vo", &M::vo},
      {"quasimod", &M::quasimod}, {"cn", &M::cn},   {"d", &M::d},         {"vg", &M::vg},
  };
  const ParamTable<M> temperature = {
      {"eg", &M::eg},       {"xti", &M::xti},         {"xtb", &M::xtb},         {"tvaf1", &M::tvaf1},
      {"tvaf2", &M::tvaf2}, {"tvar1", &M::tvar1},     {"tvar2", &M::tvar2},     {"tikf1", &M::tikf1},
      {"tikf2", &M::tikf2}, {"tbvcbo1", &M::tbvcbo1}, {"tbvcbo2", &M::tbvcbo2}, {"trb1", &M::trb1},
      {"trb2", &M::trb2},   {"trm1", &M::trm1},       {"trm2", &M::trm2},       {"tre1", &M::tre1},
      {"tre2", &M::tre2},   {"trc1", &M::trc1},       {"trc2", &M::trc2},
  };
  // These write the fields of the main names, with their rules. Thus c2=1000 lands in ise, and
  // with is=1e-16 LeakageCurrent reads it as a multiple of is: 1e-13 A.
  const ParamTable<M> synonyms = {
      {"va", &M::vaf}, {"vb", &M::var}, {"ik", &M::ikf}, {"c2", &M::ise},     {"c4", &M::isc},
      {"pe", &M::vje}, {"me", &M::mje}, {"pc", &M::vjc}, {"mc", &M::mjc},     {"ccs", &M::cjs},
      {"ps", &M::vjs}, {"ms", &M::mjs}, {"pt", &M::xti}, {"trbm1", &M::trm1}, {"trbm2", &M::trm2},
  };
  const ParamTable<M> parasitic = {
      ParasiticParam<&P::is>("p_is"),
      ParasiticParam<&P::bf>("p_bf"),
      ParasiticParam<&P::nf>("p_nf"),
      ParasiticParam<&P::vaf>("p_vaf"),
      ParasiticParam<&P::ikf>("p_ikf"),
      ParasiticParam<&P::tikf1>("p_tikf1"),
      ParasiticParam<&P::tikf2>("p_tikf2"),
      ParasiticParam<&P::isc>("p_isc"),
      ParasiticParam<&P::nc>("p_nc"),
      ParasiticParam<&P::xtb>("p_xtb"),
      ParasiticParam<&P::eg>("p_eg"),
      ParasiticParam<&P::xti>("p_xti"),
      ParasiticParam<&P::renode>("p_renode", ParamType::kInteger),
  };
  // These rows have a name and a type but no field of the model behind them.
  const ParamTable<M> ratings = {{"vceo", ParamType::kReal}, {"icrating", ParamType::kReal}, {"mfg", ParamType::kText}};
  // A new table has to join this sum, or its names stay out of the model's list.
  return types + currents + charges + substrate + quasiSaturation + temperature + synonyms + parasitic + ratings +
         ThermalModelParams();
}

}  // namespace orvane::ORVANE_PRECISION
