// The parameter names of the Mextram transistor.
#include "engine/devices/junction/mextram.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// An area or a multiplier that is not positive counts as 1.
template <auto kMember>
bool SetPositive(MextramInstance& instance, ParamValue& value, RunLog&) {
  // The test is "greater than 0", so 0 and negative entries both become 1. WarmInstance multiplies
  // area by m and divides the resistances by the product, so a 0 let through here would end as a
  // division by zero.
  instance.*kMember = value.real > 0 ? value.real : 1;
  return true;
}

// The reference temperature is in °C, and never below absolute zero.
bool SetReferenceTemperature(MextramModel& model, ParamValue& value, RunLog&) {
  // An entry of -300 would be about -26.85 K and is stored as 0. MextramClampTemperatures raises
  // that to kColdest before WarmInstance divides by it.
  model.tref = Max(value.real + kZeroCelsius, 0);
  return true;
}

// The switches are on for any positive value.
template <int MextramModel::*kMember>
bool SetSwitch(MextramModel& model, ParamValue& value, RunLog&) {
  // Entries of -1 and 0 both store 0, and 3 stores 1, so a switch set from a card is exactly 0 or
  // 1.
  model.*kMember = value.integer > 0 ? 1 : 0;
  return true;
}

}  // namespace

// The vector "ic" and the single names "icvbe" and "icvce" write the same two members. A "temp"
// that is not given stays empty, and WarmInstance then takes the circuit's temperature.
ParamTable<MextramInstance> MextramInstanceParams() {
  using I = MextramInstance;
  return {
      {"off", &I::off},
      {"icvbe", &I::icVbe},
      {"icvce", &I::icVce},
      {"area", ParamType::kReal, SetPositive<&I::area>},
      {"ic", ParamType::kRealVector, SetInitialVoltages<I, &I::icVbe, &I::icVce>},
      {"m", ParamType::kReal, SetPositive<&I::m>},
      {"temp", &I::temp, kCelsius},
  };
}

ParamTable<MextramModel> MextramModelParams() {
  using M = MextramModel;
  // The lateral types have the polarity of their names.
  const ParamTable<M> types = {
      {"npn", ParamType::kFlag, SetPolarity<M, 1>},
      {"pnp", ParamType::kFlag, SetPolarity<M, -1>},
      {"lnpn", ParamType::kFlag, SetPolarity<M, 1>},
      {"lpnp", ParamType::kFlag, SetPolarity<M, -1>},
  };
  // "tref" and "tnom" are two names for one member. "dta" is a difference that WarmInstance adds
  // to the device temperature, so it needs no shift from °C: 10 means 10 K warmer.
  const ParamTable<M> switches = {
      {"tref", ParamType::kReal, SetReferenceTemperature},
      {"tnom", ParamType::kReal, SetReferenceTemperature},
      {"dta", &M::dta},
      {"exmod", ParamType::kInteger, SetSwitch<&M::exmod>},
      {"exphi", ParamType::kInteger, SetSwitch<&M::exphi>},
      {"exavl", ParamType::kInteger, SetSwitch<&M::exavl>},
  };
  // These are stored as given. LimitModel later pulls many of them into range, so a bf of 0
  // becomes 1e-4 and an xcjc of 1.5 becomes 1. A new entry that ends up in a divisor, a root or a
  // power needs its bound there.
  const ParamTable<M> values = {
      {"is", &M::is},       {"ik", &M::ik},       {"ver", &M::ver},     {"vef", &M::vef},   {"bf", &M::bf},
      {"ibf", &M::ibf},     {"mlf", &M::mlf},     {"xibi", &M::xibi},   {"izeb", &M::izeb}, {"nzeb", &M::nzeb},
      {"bri", &M::bri},     {"ibr", &M::ibr},     {"vlr", &M::vlr},     {"xext", &M::xext}, {"wavl", &M::wavl},
      {"vavl", &M::vavl},   {"sfh", &M::sfh},     {"re", &M::re},       {"rbc", &M::rbc},   {"rbv", &M::rbv},
      {"rcc", &M::rcc},     {"rcblx", &M::rcblx}, {"rcbli", &M::rcbli}, {"rcv", &M::rcv},   {"scrcv", &M::scrcv},
      {"ihc", &M::ihc},     {"axi", &M::axi},     {"cje", &M::cje},     {"vde", &M::vde},   {"pe", &M::pe},
      {"xcje", &M::xcje},   {"cbeo", &M::cbeo},   {"cjc", &M::cjc},     {"vdc", &M::vdc},   {"pc", &M::pc},
      {"xp", &M::xp},       {"mc", &M::mc},       {"xcjc", &M::xcjc},   {"cbco", &M::cbco}, {"mtau", &M::mtau},
      {"taue", &M::taue},   {"taub", &M::taub},   {"tepi", &M::tepi},   {"taur", &M::taur}, {"deg", &M::deg},
      {"xrec", &M::xrec},   {"aqbo", &M::aqbo},   {"ae", &M::ae},       {"ab", &M::ab},     {"dais", &M::dais},
      {"aepi", &M::aepi},   {"aex", &M::aex},     {"ac", &M::ac},       {"acbl", &M::acbl}, {"dvgbf", &M::dvgbf},
      {"dvgbr", &M::dvgbr}, {"vgb", &M::vgb},     {"vgc", &M::vgc},     {"vgj", &M::vgj},   {"vgzeb", &M::vgzeb},
      {"avgeb", &M::avgeb}, {"tvgeb", &M::tvgeb}, {"dvgte", &M::dvgte}, {"af", &M::af},     {"kf", &M::kf},
      {"kfn", &M::kfn},     {"kavl", &M::kavl},   {"iss", &M::iss},     {"iks", &M::iks},   {"cjs", &M::cjs},
      {"vds", &M::vds},     {"ps", &M::ps},       {"vgs", &M::vgs},     {"as", &M::as},
  };
  // No name occurs in two of the tables, so the order of this sum does not decide which entry a
  // name finds.
  return types + switches + values;
}

}  // namespace orvane::ORVANE_PRECISION
