// The parameters of the BSIM3 cards and instances.
#include "engine/models/bsim3/bsim3.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using M = Bsim3Model;
using I = Bsim3Instance;

// Densities given per cubic metre are taken for ones per cubic centimetre.
CardAdjustment AdjustmentOf(std::string_view name) {
  if (name == "nch") return ChannelDopingPerCm3;
  if (name == "ngate") return HeavyDopingPerCm3;
  return nullptr;
}

constexpr BinnedAlias kAliases[] = {{"npeak", "nch"}, {"vtho", "vth0"}};

// Parameters of other programs' cards that this model has no use for; the log says so.
template <const char* kName>
bool Ignore(M&, ParamValue&, RunLog& log) {
  // The value is dropped unread, and true is returned so that the card is still accepted; SetIc
  // returns false for a value it refuses.
  log.Printf("Ignoring BSIM parameter %s\n", kName);
  return true;
}

// Named arrays are needed because a string literal cannot be a template argument. Each one makes a
// separate Ignore function with the plain setter signature, so no name has to be passed at run
// time.
constexpr char kXl[] = "XL", kXw[] = "XW", kAcm[] = "ACM", kLdif[] = "LDIF", kHdif[] = "HDIF", kTlev[] = "TLEV",
               kTlevc[] = "TLEVC", kCta[] = "CTA", kCtp[] = "CTP", kPta[] = "PTA", kPtp[] = "PTP",
               kCalcacm[] = "CALCACM", kSfvtflag[] = "SFVTFLAGl", kVfbflag[] = "VFBFLAG", kCgson12a[] = "CGSON12A";

// The text is moved out, so value.text must not be read after this call. A card without a version
// leaves the field empty, and Bsim3CheckModel then compares the supported version with itself.
bool SetVersion(M& model, ParamValue& value, RunLog&) {
  model.version = std::move(value.text);
  return true;
}

// The card gives degrees Celsius and the model keeps kelvin, so 27 becomes about 300.15. The rows
// tnom and t_measured both end here and overwrite the same field.
bool SetTnom(M& model, ParamValue& value, RunLog&) {
  model.tnom = value.real + kZeroCelsius;
  return true;
}

// A flag given as 0 leaves the polarity as it was. If a card sets both nmos and pmos, the one
// applied last decides.
template <int kPolarity>
bool SetType(M& model, ParamValue& value, RunLog&) {
  if (value.integer != 0) model.polarity = kPolarity;
  return true;
}

// "ic=vds[,vgs[,vbs]]"
bool SetIc(I& mos, ParamValue& value, RunLog&) {
  // The order of this array is the order of the values on the card. The count is tested before
  // anything is written, so an empty list or one of four values changes nothing. With ic=1.2,0.8
  // icVds becomes 1.2, icVgs becomes 0.8 and icVbs keeps its value.
  const std::array members = {&I::icVds, &I::icVgs, &I::icVbs};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) mos.*members[i] = value.reals[i];
  return true;
}

}  // namespace

// Several names share one member: jssw with jsw, n with nj, php with pbsw, ld with lint, wd with
// wint. Members held as optionals stay empty when the card omits them, which SetModelDefaults
// relies on to tell a given value from a missing one.
ParamTable<Bsim3Model> Bsim3ModelParams() {
  ParamTable<M> table = {
      {"capmod", &M::capMod},
      {"mobmod", &M::mobMod},
      {"noimod", &M::noiMod},
      {"acnqsmod", &M::acnqsMod},
      {"paramchk", &M::paramChk},
      {"binunit", &M::binUnit},
      {"version", ParamType::kText, SetVersion},
      {"tox", &M::tox},
      {"toxm", &M::toxm},
      {"tnom", ParamType::kReal, SetTnom},
      {"t_measured", ParamType::kReal, SetTnom},
      {"cgso", &M::cgso},
      {"cgdo", &M::cgdo},
      {"cgbo", &M::cgbo},
      {"xpart", &M::xpart},
      {"rsh", &M::rsh},
      {"js", &M::js},
      {"jsw", &M::jsw},
      {"jssw", &M::jsw},
      {"pb", &M::pb},
      {"nj", &M::nj},
      {"n", &M::nj},
      {"xti", &M::xti},
      {"mj", &M::mj},
      {"pbsw", &M::pbsw},
      {"php", &M::pbsw},
      {"mjsw", &M::mjsw},
      {"pbswg", &M::pbswg},
      {"mjswg", &M::mjswg},
      {"cj", &M::cj},
      {"cjsw", &M::cjsw},
      {"cjswg", &M::cjswg},
      {"tpb", &M::tpb},
      {"tcj", &M::tcj},
      {"tpbsw", &M::tpbsw},
      {"tcjsw", &M::tcjsw},
      {"tpbswg", &M::tpbswg},
      {"tcjswg", &M::tcjswg},
      {"lintnoi", &M::lintnoi},
      {"lint", &M::lint},
      {"ld", &M::lint},
      {"ll", &M::ll},
      {"llc", &M::llc},
      {"lln", &M::lln},
      {"lw", &M::lw},
      {"lwc", &M::lwc},
      {"lwn", &M::lwn},
      {"lwl", &M::lwl},
      {"lwlc", &M::lwlc},
      {"wint", &M::wint},
      {"wd", &M::wint},
      {"wl", &M::wl},
      {"wlc", &M::wlc},
      {"wln", &M::wln},
      {"ww", &M::ww},
      {"wwc", &M::wwc},
      {"wwn", &M::wwn},
      {"wwl", &M::wwl},
      {"wwlc", &M::wwlc},
      {"dwc", &M::dwc},
      {"dlc", &M::dlc},
      {"ijth", &M::ijth},
      {"noia", &M::noia},
      {"noib", &M::noib},
      {"noic", &M::noic},
      {"em", &M::em},
      {"ef", &M::ef},
      {"af", &M::af},
      {"kf", &M::kf},
      {"nmos", ParamType::kFlag, SetType<1>},
      {"pmos", ParamType::kFlag, SetType<-1>},
      {"nqsmod", &M::nqsMod},
      {"rd", &M::rd},
      {"rs", &M::rs},
      {"xl", ParamType::kReal, Ignore<kXl>},
      {"xw", ParamType::kReal, Ignore<kXw>},
      {"acm", ParamType::kInteger, Ignore<kAcm>},
      {"ldif", ParamType::kReal, Ignore<kLdif>},
      {"hdif", ParamType::kReal, Ignore<kHdif>},
      {"tlev", ParamType::kInteger, Ignore<kTlev>},
      {"tlevc", ParamType::kInteger, Ignore<kTlevc>},
      {"cta", ParamType::kReal, Ignore<kCta>},
      {"ctp", ParamType::kReal, Ignore<kCtp>},
      {"pta", ParamType::kReal, Ignore<kPta>},
      {"ptp", ParamType::kReal, Ignore<kPtp>},
      {"calcacm", ParamType::kInteger, Ignore<kCalcacm>},
      {"sfvtflag", ParamType::kInteger, Ignore<kSfvtflag>},
      {"vfbflag", ParamType::kInteger, Ignore<kVfbflag>},
      {"cgson12a", ParamType::kReal, Ignore<kCgson12a>},
      {"nlev", &M::nlev},
      {"gdsnoi", &M::gdsnoi},
      {"tt", &M::tt},
      {"dtoxcv", &M::dtoxcv},
  };
  // Parameters that vary with the size, such as vth0, nch or k1, have no row in the list above.
  // They live in model.card and get their rows here, together with the aliases and the density
  // conversion.
  AddBinnedRows(table, &M::card, kAliases, AdjustmentOf);
  return table + MosRatingParams();
}

// The switches nqsmod and acnqsmod exist on the model card too. A value given here wins for this
// one device; SetUpInstance copies the model's value where the device has none.
ParamTable<Bsim3Instance> Bsim3InstanceParams() {
  const ParamTable<I> own = {
      {"nqsmod", &I::nqsMod},
      {"acnqsmod", &I::acnqsMod},
      {"ic", ParamType::kRealVector, SetIc},
  };
  return MosGeometryParams<I>() + own + MultiplierParams();
}

}  // namespace orvane::ORVANE_PRECISION
