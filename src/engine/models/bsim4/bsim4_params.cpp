// The parameter tables of the BSIM4 kind and their setters. They store what they are given and check no range.
#include "engine/models/bsim4/bsim4.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// Negative targets mark rows that name no stored switch or real. Ids from B4 index the member
// tables from zero, so one int can carry either, provided the negative ones are handled before any
// indexing.
constexpr int kVersionRow = -1;
constexpr int kIgnoredRow = -2;
constexpr int kNmosRow = -3;
constexpr int kPmosRow = -4;

using RealMember = Real Bsim4Model::*;
using SwitchMember = int Bsim4Model::*;

// Each name in the list expands to +1, so a list of two switches gives 0 +1 +1 = 2.
constexpr int kSwitchCount = 0
#define BSIM4_COUNT(name) +1
    BSIM4_SWITCHES(BSIM4_COUNT)
#undef BSIM4_COUNT
    ;

// A switch's B4 id is its index here, and a real's id less kSwitchCount is its index in the next
// table. The enumeration must therefore hold the switches first, then the reals, both in list
// order; otherwise a value lands in another member.
const SwitchMember kSwitchMembers[] = {
#define BSIM4_MEMBER(name) &Bsim4Model::name,
    BSIM4_SWITCHES(BSIM4_MEMBER)
#undef BSIM4_MEMBER
};
const RealMember kRealMembers[] = {
#define BSIM4_MEMBER(name) &Bsim4Model::name,
    BSIM4_REALS(BSIM4_MEMBER)
#undef BSIM4_MEMBER
};

void StoreReal(Bsim4Model& model, B4 id, Real value) {
  // The card gives this temperature in degrees Celsius, and the model holds it in kelvin.
  if (id == B4::tnom) value += kZeroCelsius;
  model.*kRealMembers[static_cast<int>(id) - kSwitchCount] = value;
  model.given[static_cast<int>(id)] = true;
}

// Dopings are held per cm³; a value this large can only have been written per m³.
CardAdjustment AdjustmentOf(std::string_view name) {
  if (name == "ndep") return ChannelDopingPerCm3;
  if (name == "nsd" || name == "ngate") return HeavyDopingPerCm3;
  return nullptr;
}

constexpr BinnedAlias kAliases[] = {{"vtho", "vth0"}};

}  // namespace

ParamRows<DeviceModel> Bsim4ModelParams() {
  using M = Bsim4Model;
  ParamTable<M> table = std::initializer_list<ParamTable<M>::Row>{};
  const auto add = [&table](std::string_view name, ParamType type, int target) {
    // The target is captured by value because the table keeps the setter after this call has
    // returned.
    table.Add({name, type}, [target](M& model, ParamValue& value, RunLog&) {
      switch (target) {
        case kIgnoredRow: return true;
        case kVersionRow:
          model.version = value.text;
          model.given[static_cast<int>(B4::kVersion)] = true;
          return true;
        case kNmosRow:
        case kPmosRow:
          // A zero flag leaves the polarity and its given mark alone; of several nonzero flags,
          // the last one set decides.
          if (value.integer != 0) {
            model.type = target == kNmosRow ? 1 : -1;
            model.given[static_cast<int>(B4::kType)] = true;
          }
          return true;
        default: break;
      }
      if (target < kSwitchCount) {
        model.*kSwitchMembers[target] = value.integer;
        // The model's rgeomod only gives the instances their default.
        if (target != static_cast<int>(B4::rgeomod)) model.given[target] = true;
        return true;
      }
      StoreReal(model, static_cast<B4>(target), value.real);
      return true;
    });
  };
  // Targets are either B4 enumerators or the negative int constants, and the cast brings both to
  // int.
  const auto targetOf = [](auto target) { return static_cast<int>(target); };
  using enum B4;
#define BSIM4_ROW(name, type, target) add(#name, ParamType::type, targetOf(target));
  BSIM4_ROWS(BSIM4_ROW)
#undef BSIM4_ROW
  AddBinnedRows(table, &M::card, kAliases, AdjustmentOf);
  return table;
}

namespace {

// The order is VDS, VGS, VBS, and a shorter list leaves the rest untouched: two values 1, 0.5 set
// VDS to 1 and VGS to 0.5. An empty list or more than three values is refused before anything is
// written.
bool SetIc(Bsim4Instance& instance, ParamValue& value, RunLog&) {
  const std::array members = {&instance.icVDS, &instance.icVGS, &instance.icVBS};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) *members[i] = value.reals[i];
  return true;
}

// The flag tells a multiplier that was written from the default, even where the two are equal.
bool SetMultiplier(Bsim4Instance& instance, ParamValue& value, RunLog&) {
  instance.m = value.real;
  instance.mGiven = true;
  return true;
}

}  // namespace

ParamRows<DeviceInstance> Bsim4InstanceParams() {
  using I = Bsim4Instance;
  return ParamTable<I>{
      {"l", &I::l},
      {"w", &I::w},
      {"nf", &I::nf},
      {"sa", &I::sa},
      {"sb", &I::sb},
      {"sd", &I::sd},
      {"sca", &I::sca},
      {"scb", &I::scb},
      {"scc", &I::scc},
      {"sc", &I::sc},
      {"min", &I::min},
      {"ad", &I::ad},
      {"as", &I::as},
      {"pd", &I::pd},
      {"ps", &I::ps},
      {"nrd", &I::nrd},
      {"nrs", &I::nrs},
      {"off", &I::off},
      {"rbdb", &I::rbdb},
      {"rbsb", &I::rbsb},
      {"rbpb", &I::rbpb},
      {"rbps", &I::rbps},
      {"rbpd", &I::rbpd},
      {"delvto", &I::delvto},
      {"xgw", &I::xgw},
      {"ngcon", &I::ngcon},
      {"trnqsmod", &I::trnqsmod},
      {"acnqsmod", &I::acnqsmod},
      {"rbodymod", &I::rbodymod},
      {"rgatemod", &I::rgatemod},
      {"geomod", &I::geomod},
      {"rgeomod", &I::rgeomod},
      {"ic", ParamType::kRealVector, SetIc},
      {"m", ParamType::kReal, SetMultiplier},
  };
}

}  // namespace orvane::ORVANE_PRECISION
