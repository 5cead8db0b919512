// The HiSIM_HV card: the tables of the model's and the instance's parameters and their setters.
#include "engine/models/hisimhv/hisimhv_eval.h"

namespace orvane::ORVANE_PRECISION {

namespace {

using M = HisimHvModel;
using I = HisimHvInstance;

// The values are taken in the order Vds, Vgs, Vbs, unlike the Vgs-first order used in Load. A
// short list is accepted: 5 and 2 set Vds and Vgs and leave Vbs unset, which Load reads as 0. An
// empty list or one with more than three values is refused before anything is written.
bool SetIc(I& mos, ParamValue& value, RunLog&) {
  const std::array members = {&I::icVds, &I::icVgs, &I::icVbs};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) mos.*members[i] = value.reals[i];
  return true;
}

bool SetNmos(M& model, ParamValue& value, RunLog&) {
  // A flag of 0 is accepted and changes nothing; it does not select the other polarity. If both
  // flags are set, the later one decides.
  if (value.integer != 0) {
    model.type = 1;
    model.typeGiven = true;
  }
  return true;
}
bool SetPmos(M& model, ParamValue& value, RunLog&) {
  if (value.integer != 0) {
    // Load multiplies voltages by this -1, so that a PMOS is evaluated as a forward NMOS.
    model.type = -1;
    model.typeGiven = true;
  }
  return true;
}
bool SetVersion(M& model, ParamValue& value, RunLog&) {
  model.version = value.text;
  model.versionGiven = true;
  return true;
}

}  // namespace

ParamTable<HisimHvModel> HisimHvModelParams() {
  ParamTable<M> table = {{"nmos", ParamType::kFlag, SetNmos},
                         {"pmos", ParamType::kFlag, SetPmos},
                         {"version", ParamType::kText, SetVersion}};
// The one name serves as card keyword, model member and suffix of the index, so the three must
// agree. For `show` the row writes model.show and marks intGiven[kHvInt_show], which lets Load
// tell a given value from a default.
#define ORVANE_ROW(name, value)                                              \
  table.Add({#name, ParamType::kInteger}, [](M& model, ParamValue& v, RunLog&) { \
    model.name = v.integer;                                                  \
    model.intGiven[kHvInt_##name] = true;                                    \
    return true;                                                             \
  });
  // Expands to one table row per list entry; the entry's second argument is not used here.
  ORVANE_HISIMHV_INTEGERS(ORVANE_ROW)
#undef ORVANE_ROW
#define ORVANE_ROW(name, value)                                           \
  table.Add({#name, ParamType::kReal}, [](M& model, ParamValue& v, RunLog&) { \
    model.name = v.real;                                                  \
    model.realGiven[kHvReal_##name] = true;                               \
    return true;                                                          \
  });
  ORVANE_HISIMHV_REALS(ORVANE_ROW)
#undef ORVANE_ROW
  AddBinnedRows(table, &M::card, {});
  return table;
}

ParamTable<HisimHvInstance> HisimHvInstanceParams() {
  // Most names bind straight to a member. `ic` needs a setter because its one vector fills three
  // members.
  return {{"coselfheat", &I::coselfheat}, {"cosubnode", &I::cosubnode}, {"l", &I::l},
          {"w", &I::w},                   {"ad", &I::ad},               {"as", &I::as},
          {"pd", &I::pd},                 {"ps", &I::ps},               {"nrd", &I::nrd},
          {"nrs", &I::nrs},               {"dtemp", &I::dtemp},         {"off", &I::off},
          {"ic", ParamType::kRealVector, SetIc},
          {"corbnet", &I::corbnet},       {"rbpb", &I::rbpb},           {"rbpd", &I::rbpd},
          {"rbps", &I::rbps},             {"rbdb", &I::rbdb},           {"rbsb", &I::rbsb},
          {"corg", &I::corg},             {"ngcon", &I::ngcon},         {"xgw", &I::xgw},
          {"xgl", &I::xgl},               {"nf", &I::nf},               {"sa", &I::sa},
          {"sb", &I::sb},                 {"sd", &I::sd},               {"nsubcdfm", &I::nsubcdfm},
          {"subld1", &I::subld1},         {"subld2", &I::subld2},       {"lover", &I::lover},
          {"lovers", &I::lovers},         {"loverld", &I::loverld},     {"ldrift1", &I::ldrift1},
          {"ldrift2", &I::ldrift2},       {"ldrift1s", &I::ldrift1s},   {"ldrift2s", &I::ldrift2s}};
}

}  // namespace orvane::ORVANE_PRECISION
