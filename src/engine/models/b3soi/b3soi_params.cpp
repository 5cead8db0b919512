// The parameters of the silicon-on-insulator cards and instances.
#include "engine/devices/mos/mos_common.h"
#include "engine/models/b3soi/b3soi.h"

namespace orvane::ORVANE_PRECISION {
namespace {

using M = B3soiModel;
using I = B3soiInstance;

// Densities given per cubic metre are taken for ones per cubic centimetre.
CardAdjustment AdjustmentOf(std::string_view name) {
  // The name picks a function that later reworks the card's value. "nch" and "ngate" have separate
  // ones, and a null result means that the value is taken as written.
  if (name == "nch") return ChannelDopingPerCm3;
  if (name == "ngate") return HeavyDopingPerCm3;
  return nullptr;
}

constexpr BinnedAlias kAliases[] = {{"vtho", "vth0"}};

// A flag acts only when it is not zero: "nmos=0" leaves the type as it was and does not turn the
// device into the other kind.
template <int kType>
bool SetType(M& model, ParamValue& value, RunLog&) {
  if (value.integer != 0) model.type = kType;
  return true;
}

// "ic=vds[,vgs[,vbs[,ves[,vps]]]]"
bool SetIc(I& mos, ParamValue& value, RunLog&) {
  // The position in the list picks the member, so "ic=1.2,0.6" sets icVds and icVgs and leaves the
  // other three as they were.
  const std::array members = {&I::icVds, &I::icVgs, &I::icVbs, &I::icVes, &I::icVps};
  // The length is tested before the first write, so a refused list changes nothing.
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) mos.*members[i] = value.reals[i];
  return true;
}

// Gives a known name a row whose every value is turned down, through the same false result that
// SetIc returns for a bad list.
bool Refuse(M&, ParamValue&, RunLog&) { return false; }

}  // namespace

ParamTable<B3soiModel> B3soiModelParams() {
  // The names igmod, igbmod and igcmod write one and the same field. The two flags store 1 or -1,
  // the sign by which the later voltage formulas are multiplied.
  ParamTable<M> table = {
      {"capmod", &M::capmod},
      {"mobmod", &M::mobmod},
      {"paramchk", &M::paramchk},
      {"binunit", &M::binunit},
      {"tnom", &M::tnom, kCelsius},
      {"shmod", &M::shmod},
      {"ddmod", ParamType::kInteger, Refuse},
      {"fnoimod", &M::fnoimod},
      {"tnoimod", &M::tnoimod},
      {"igmod", &M::igmod},
      {"igbmod", &M::igmod},
      {"igcmod", &M::igcmod},
      {"soimod", &M::soimod},
      {"rgatemod", &M::rgatemod},
      {"nmos", ParamType::kFlag, SetType<1>},
      {"pmos", ParamType::kFlag, SetType<-1>},
  };
  for (size_t field = 0; field < B3soiPlainCard::kCount; ++field) {
    // The index is captured by value because the row is used after the loop has ended. The value
    // goes in through Set, on the card that the set-up later asks whether a field was given.
    table.Add({B3soiPlainCard::kFields[field].name, ParamType::kReal}, [field](M& model, ParamValue& value, RunLog&) {
      model.plain.Set(field, value.real);
      return true;
    });
  }
  AddBinnedRows(table, &M::card, kAliases, AdjustmentOf);
  // The width term of xrcrg2 is spelled with a capital W, and names are compared as they stand: "wxrcrg2" on a card is
  // not this row.
  table.Respell("wxrcrg2", "Wxrcrg2");
  return table + MosRatingParams();
}

ParamTable<B3soiInstance> B3soiInstanceParams() {
  const ParamTable<I> own = {
      {"ic", ParamType::kRealVector, SetIc},
      {"bjtoff", &I::bjtoff},
      {"debug", &I::debug},
      {"rth0", &I::rth0},
      {"cth0", &I::cth0},
      {"nrb", &I::nrb},
      {"frbody", &I::frbody},
      {"soimod", &I::soimod},
      {"nbc", &I::nbc},
      {"nseg", &I::nseg},
      {"pdbcp", &I::pdbcp},
      {"psbcp", &I::psbcp},
      {"agbcp", &I::agbcp},
      {"aebcp", &I::aebcp},
      {"vbsusr", &I::vbsusr},
      {"tnodeout", &I::tnodeout},
      {"rgatemod", &I::rgatemod},
  };
  return MosGeometryParams<I>() + own + MultiplierParams();
}

}  // namespace orvane::ORVANE_PRECISION
