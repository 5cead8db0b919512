// The parameters, the set-up and the temperature of the MOSFET frame.
#include "engine/devices/mos/mosfet.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/devices/card_values.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// "ic=vds[,vgs[,vbs]]"
bool SetIc(MosInstance& mos, ParamValue& value, RunLog&) {
  // The values go in the order vds, vgs, vbs, and a shorter list leaves the members after it as
  // they were: ic=5,2 sets icVds to 5 and icVgs to 2 and does not touch icVbs. An empty list or
  // one of more than three values is refused before anything is stored.
  MosConditions& conditions = mos.conditions.Edit();
  const std::array members = {&conditions.icVds, &conditions.icVgs, &conditions.icVbs};
  if (value.reals.empty() || value.reals.size() > members.size()) return false;
  for (size_t i = 0; i < value.reals.size(); ++i) *members[i] = value.reals[i];
  return true;
}

// By terminal.
std::array<Real, kMosTerminalCount> SeriesResistances(const MosModel& card, const MosInstance& mos) {
  // A resistance of its own wins over the sheet: with rd at 0, rsh at 20 and nrd at 3 the drain
  // gets 60 ohms, with rd at 5 it gets 5. The result is indexed by MosTerminal, so the order
  // drain, gate, source, bulk has to stay. The geometry must be settled first, since its optionals
  // are read unchecked.
  const auto choose = [&](Real ohms, Real squares) { return ohms != 0 ? ohms : card.rsh * squares; };
  return {choose(card.rd, *mos.geometry->nrd), choose(card.rg, *mos.geometry->nrg),
          choose(card.rs, *mos.geometry->nrs), choose(card.rb, *mos.geometry->nrb)};
}

// Decides whether Connect allocates any capacitances. For cbd and cbs it is enough that the card
// gives them, even as 0.
bool HoldsCharge(const MosModel& card) {
  return card.cox != 0 || card.cgso != 0 || card.cgdo != 0 || card.cgbo != 0 || card.tt != 0 || card.cbd || card.cbs ||
         card.cj != 0 || card.cjsw != 0;
}

// `bottom` comes in as a capacitance already, `perimeter` as a length that cjsw still has to
// multiply. The two layers share the potential and fc but grade by mj and mjsw.
JunctionLayers WarmLayers(const MosModel& card, const JunctionWarming& warming, Real bottom, Real perimeter) {
  return {{bottom * warming.bottomFactor, warming.potential, card.mj, card.fc},
          {perimeter * card.cjsw * warming.sidewallFactor, warming.potential, card.mjsw, card.fc}};
}

}  // namespace

ParamTable<MosModel> MosModelParams() {
  using M = MosModel;
  const ParamTable<M> own = {
      {"nmos", ParamType::kFlag, SetPolarity<M, 1>},
      {"pmos", ParamType::kFlag, SetPolarity<M, -1>},
      {"vto", &M::vto},
      {"gamma", &M::gamma},
      {"phi", &M::phi},
      {"rd", &M::rd},
      {"rs", &M::rs},
      {"rsh", &M::rsh},
      {"is", &M::is},
      {"js", &M::js},
      {"cbd", &M::cbd},
      {"cbs", &M::cbs},
      {"cj", &M::cj},
      {"cjsw", &M::cjsw},
      {"mj", &M::mj},
      {"mjsw", &M::mjsw},
      {"pb", &M::pb},
      {"fc", &M::fc},
      {"cgso", &M::cgso},
      {"cgdo", &M::cgdo},
      {"cgbo", &M::cgbo},
  };
  return own + MosRatingParams();
}

void RequireMeaningfulCard(const MosModel& card) {
  const std::string owner = card.DisplayName();
  RequireNotNegative(owner, {{"kp", card.kp.value_or(0)}, {"is", card.is}, {"js", card.js}, {"jssw", card.jssw}});
  // WarmJunctions divides by n times the thermal voltage, so n may not be 0.
  RequirePositive(owner, {{"n", card.n}});
  // A junction whose own capacitance is not above 0 takes that of its area instead.
  RequireCapacitance(owner, {{"cbd", card.cbd.value_or(0), card.cbd > 0},
                             {"cbs", card.cbs.value_or(0), card.cbs > 0},
                             {"cj", card.cj},
                             {"cjsw", card.cjsw},
                             {"cgso", card.cgso},
                             {"cgdo", card.cgdo},
                             {"cgbo", card.cgbo}});
}

ParamTable<MosInstance> MosInstanceParams() {
  using I = MosInstance;
  return {
      {"l", &I::geometry, &MosGeometry::l},
      {"w", &I::geometry, &MosGeometry::w},
      {"ad", &I::geometry, &MosGeometry::ad},
      {"as", &I::geometry, &MosGeometry::as},
      {"pd", &I::geometry, &MosGeometry::pd},
      {"ps", &I::geometry, &MosGeometry::ps},
      {"nrd", &I::geometry, &MosGeometry::nrd},
      {"nrs", &I::geometry, &MosGeometry::nrs},
      {"off", &I::off},
      {"icvds", &I::conditions, &MosConditions::icVds},
      {"icvgs", &I::conditions, &MosConditions::icVgs},
      {"icvbs", &I::conditions, &MosConditions::icVbs},
      {"temp", &I::conditions, &MosConditions::temp, kCelsius},
      {"ic", ParamType::kRealVector, SetIc},
  };
}

namespace {

// Fills the gaps of `given` from the card, and what the card leaves open from `defaults` (l, w, ad and as) or 0.
void SettleGaps(MosGeometry& given, const MosModel& card, const std::array<Real, 4>& defaults) {
  using G = MosGeometry;
  // The instance's value comes first, then the card's, then the fallback; a given 0 counts as
  // given. Afterwards no size is empty, which SeriesResistances and WarmJunctions rely on.
  const auto settle = [&](std::optional<Real> G::*size, Real fallback) {
    if (!(given.*size)) given.*size = (card.*size).value_or(fallback);
  };
  settle(&G::l, defaults[0]);
  settle(&G::w, defaults[1]);
  settle(&G::ad, defaults[2]);
  settle(&G::as, defaults[3]);
  for (const auto size : {&G::pd, &G::ps, &G::nrd, &G::nrs, &G::nrg, &G::nrb}) settle(size, 0);
}

}  // namespace

// An instance whose card gives no geometry settles as every other such instance of its model does: they show one
// group, which saves each of them the memory of its own and the set-up the time to fill and first touch it.
void MosInstance::SettleGeometry(const MosModel& card, const RunOptions& options) {
  const std::array<Real, 4> defaults{options.defl, options.defw, options.defad, options.defas};
  // One size of the instance's own is enough to give it a group of its own, which is then filled
  // in place.
  if (!geometry.Owns()) {
    auto& settled = card.settledGeometries;
    // The card is the same for the whole list, so only the defaults of the run can tell two
    // settled groups apart. The search and the insertion both work on the card, so its instances
    // have to settle one at a time.
    auto found = std::ranges::find(settled, defaults, &MosModel::SettledGeometry::defaults);
    if (found == settled.end()) {
      auto group = std::make_shared<MosGeometry>();
      SettleGaps(*group, card, defaults);
      found = settled.insert(settled.end(), {defaults, std::move(group)});
    }
    return geometry.Share(*found->geometry);
  }
  SettleGaps(geometry.Edit(), card, defaults);
}

void MosInstance::Connect(const MosModel& card, SimCircuit& circuit) {
  if (leff <= 0) FatalError("%s: effective channel length less than zero\n", DisplayName());
  if (weff <= 0) FatalError("%s: effective channel width less than zero\n", DisplayName());
  RequireFcBelowOne(*this, card.fc);
  MosHot& hot = HotPart();
  hot.polarity = card.polarity;
  circuit.topology.RecordNodePair(nodes[kDrain], nodes[kSource]);
  circuit.states.Allocate(hot.voltages);

  // A terminal without a series resistance keeps its outer node as its inner one.
  std::array<Equation, kMosTerminalCount>& innerNodes = hot.innerNodes;
  std::copy_n(nodes.begin(), kMosTerminalCount, innerNodes.begin());
  const std::array ohms = SeriesResistances(card, *this);
  // The array is made when at least one terminal has a resistance, and then Setup runs for all
  // four, also for those at 0 ohms. Without it `resistances` stays null, which WarmResistances
  // tests.
  if (ohms != decltype(ohms){}) {
    constexpr std::array kInnerNames = {"drain", "gate", "source", "bulk"};
    resistances = std::make_unique<std::array<TerminalResistance, kMosTerminalCount>>();
    for (const MosTerminal terminal : {kDrain, kSource, kGate, kBulk}) {
      innerNodes[terminal] =
          (*resistances)[terminal].Setup(circuit, *this, nodes[terminal], kInnerNames[terminal], ohms[terminal]);
    }
  }

  if (HoldsCharge(card)) {
    capacitances = std::make_unique<MosCapacitances>();
    // The oxide scales with the area, the source and drain overlaps with the width and the bulk
    // overlap with the length: cgso of 3e-10 at a width of 1e-5 gives 3e-15.
    capacitances->oxide = card.cox * leff * weff;
    capacitances->overlap = {card.cgso * weff, card.cgdo * weff, card.cgbo * leff};
    // A plain pointer into memory that the instance owns, so `capacitances` must not be replaced
    // without setting this again.
    hot.tangents = capacitances.get();
    hot.holdsCharges = true;
  }
  // The stamps bind to the inner nodes, so this has to follow the set-up of the resistances.
  hot.BindStamps(circuit);
}

// The stamps form a full grid of the rows and columns present: three of each take 9 places, four
// of each take 16.
int MosHot::StampCount() const {
  int rows = 0;
  int columns = 0;
  for (const MosTerminal terminal : {kDrain, kGate, kSource, kBulk}) {
    rows += HasRow(terminal);
    columns += HasColumn(terminal);
  }
  return rows * columns;
}

// Finds a stamp by its place in the grid, row by row, in the order in which BindStamps fills it;
// the two must change together. With all four terminals present, row gate and column source give 2
// columns before plus 1 row of 4, so index 6. A bulk tied to the source is looked up as the
// source, and a row or column that is absent gives null.
const ElementStamp* MosHot::StampAt(MosTerminal row, MosTerminal column) const {
  if (BulkIsSource()) {
    if (row == kBulk) row = kSource;
    if (column == kBulk) column = kSource;
  }
  if (!HasRow(row) || !HasColumn(column)) return nullptr;
  int columns = 0;
  int before = 0;  // Of the rows before, and of the columns before in this one.
  for (const MosTerminal terminal : {kDrain, kGate, kSource, kBulk}) {
    columns += HasColumn(terminal);
    if (terminal < column) before += HasColumn(terminal);
  }
  for (const MosTerminal terminal : {kDrain, kGate, kSource, kBulk}) {
    if (terminal < row) before += HasRow(terminal) * columns;
  }
  return stamps + before;
}

void MosHot::BindStamps(SimCircuit& circuit) {
  stamps = circuit.arena.Make<ElementStamp>(StampCount()).data();
  ElementStamp* next = stamps;
  for (const MosTerminal row : {kDrain, kGate, kSource, kBulk}) {
    if (!HasRow(row)) continue;
    for (const MosTerminal column : {kDrain, kGate, kSource, kBulk}) {
      if (HasColumn(column)) (next++)->Bind(circuit, innerNodes[row], innerNodes[column]);
    }
  }
}

void MosInstance::WarmJunctions(const MosModel& card, const JunctionWarming& warming, const RunOptions& options) {
  const Real ad = *geometry->ad;
  const Real as = *geometry->as;
  const Real pd = *geometry->pd;
  const Real ps = *geometry->ps;
  // Both areas must be nonzero. If just one is 0, both junctions fall back to `is`, not only the
  // one without an area.
  const bool byArea = card.js != 0 && ad != 0 && as != 0;
  const Real vt = card.n * warming.vt;
  const auto junction = [&](Real area, Real perimeter) {
    const Real saturationCurrent = byArea ? area * card.js + perimeter * card.jssw : card.is;
    return ExponentialLaw(Max(saturationCurrent, 0) * warming.saturationFactor, vt, options.gmax, options.zcrit);
  };
  const MosJunctionLaws laws = {junction(ad, pd), junction(as, ps), vt, 1 / vt};
  // Instances in a row with the same laws share one entry. Only the last entry is compared, so
  // laws that alternate between two sets are stored each time. The container must be one that
  // keeps its elements in place when it grows, as a deque does at its end, because instances hold
  // pointers to them.
  std::deque<MosJunctionLaws>& shared = card.junctionLaws;
  if (shared.empty() || std::memcmp(&shared.back(), &laws, sizeof(laws)) != 0) shared.push_back(laws);
  HotPart().junctions = &shared.back();
  if (!capacitances) return;
  // A cbd on the card replaces only the bottom part, cj times the area. The sidewall part from the
  // perimeter is added in either case.
  capacitances->drainJunction = WarmLayers(card, warming, card.cbd.value_or(card.cj * ad), pd);
  capacitances->sourceJunction = WarmLayers(card, warming, card.cbs.value_or(card.cj * as), ps);
}

void MosInstance::WarmResistances(const MosModel& card, Real factor) {
  if (!resistances) return;
  // Starts again from the card's ohms and not from the last warmed ones, so that repeated
  // temperature changes do not pile up.
  const std::array ohms = SeriesResistances(card, *this);
  for (int terminal = 0; terminal < kMosTerminalCount; ++terminal) {
    (*resistances)[terminal].Set(TerminalResistance::Warmed(ohms[terminal], factor), m);
  }
}

void MosInstance::SetInitialConditions(const SimCircuit& circuit) {
  // Conditions that were given stay, and the gaps take the present voltages of the circuit. As
  // this leaves none empty, a second call changes nothing. The template arguments count terminals
  // from 1: drain, gate, source, bulk.
  MosConditions& given = conditions.Edit();
  given.icVds = given.icVds.value_or(TerminalVoltage<1, 3>(*this, circuit));
  given.icVgs = given.icVgs.value_or(TerminalVoltage<2, 3>(*this, circuit));
  given.icVbs = given.icVbs.value_or(TerminalVoltage<4, 3>(*this, circuit));
}

}  // namespace orvane::ORVANE_PRECISION
