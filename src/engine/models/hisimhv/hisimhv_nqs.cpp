// The non-quasi-static charges of HiSIM_HV devices: the inversion and the bulk charge of the channel reach their
// quasi-static values through first-order delays, each held by an inner node ("qi_nqs", "qb_nqs") whose value is
// the charge over the gate's capacitance Cox·W·L. The node's row is C·dx/dt + (C·x − Q)/τ; the drain takes its
// quasi-static share of the delayed inversion charge. With dlyov the gate's charge over the drain's overlap, whose
// carriers come through the drift region, is delayed the same way on a third node ("qov_nqs").
#include <cmath>
#include <iterator>

#include "engine/devices/nonlinear_branch.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

namespace {

using N = HisimHvNqsQuantity;
constexpr int kRows[] = {kHvDp, kHvGp, kHvSp, kHvBp, kHvQi, kHvQb, kHvQov};
constexpr int kRowCount = std::size(kRows);
constexpr Real kShortest = 1e-18;  // s: a charge that follows its value at once.

// The scale of the nodes' values: the gate's capacitance.
Real NodeCapacitance(const I& mos) { return mos.d.cox * mos.d.weffCNf * mos.d.leff; }

// The relaxation times, of the inversion and of the bulk charge. Unsure: the published times in dly1, dly2 and
// dly3 are not known to us in full. What is built: the inversion charge relaxes at the sum of the rate 1/dly1 and
// the rate of its transit, Ids/(dly2·|Qi|); the bulk charge in dly3·Cox.
std::pair<N, N> RelaxationTimes(const M& model, const I& mos, const Evaluation& e) {
  const Q rate = 1 / (model.dly1 + 1e-50) + Abs(e.ids) / (model.dly2 * Abs(e.inversionCharge) + 1e-50);
  const Q inversion = Max(1 / rate, Q(kShortest));
  const Real bulk = Max(model.scaled.dly3 * mos.d.cox, kShortest);
  return {Widened<kHvNqsControlCount>(inversion), N(bulk)};
}

}  // namespace

void SetupNqs(const M& model, I& mos, SimCircuit& circuit, const std::array<Equation, kHvNodeCount>& nodes) {
  HisimHvNqs& nqs = mos.nqs;
  nqs.on = model.conqs != 0;
  if (!nqs.on) return;
  nqs.overlapDelayed = model.dlyov > 0 && model.coadov == 1;
  std::array<Equation, kHvNqsNodeCount> all{};
  std::copy(nodes.begin(), nodes.end(), all.begin());
  all[kHvQi] = circuit.unknowns.MakeInternalNode(mos, "qi_nqs");
  all[kHvQb] = circuit.unknowns.MakeInternalNode(mos, "qb_nqs");
  all[kHvQov] = nqs.overlapDelayed ? circuit.unknowns.MakeInternalNode(mos, "qov_nqs") : kGround;
  for (const int node : {kHvQi, kHvQb, kHvQov}) circuit.topology.RecordNodePair(all[node], kGround);
  using Stamps = decltype(nqs.stamps);
  std::array<Stamps::Control, kHvNqsControlCount> controls;
  for (int i = 0; i < kHvControlCount; ++i) controls[i] = {kHvControlNodes[i].first, kHvControlNodes[i].second};
  controls[kHvVqi] = {kHvQi, Stamps::kNoNode};
  controls[kHvVqb] = {kHvQb, Stamps::kNoNode};
  controls[kHvVqov] = {kHvQov, Stamps::kNoNode};
  nqs.stamps.Bind(circuit, all, controls, {kHvDp, kHvGp, kHvSp, kHvBp, kHvQi, kHvQb, kHvQov});
}

void LoadNqs(const M& model, I& mos, SimCircuit& circuit, WorkerThreadRecord& worker, const Evaluation& e,
             const std::array<Real, kHvControlCount>& at, bool withCharges) {
  HisimHvNqs& nqs = mos.nqs;
  HisimHvState& state = circuit.states[mos.state];
  const int type = model.type;
  std::array<Real, kHvNqsControlCount> point{};
  std::copy(at.begin(), at.end(), point.begin());
  point[kHvVqi] = nqs.stamps.Voltage(circuit.solution, kHvVqi, type);
  point[kHvVqb] = nqs.stamps.Voltage(circuit.solution, kHvVqb, type);
  point[kHvVqov] = nqs.stamps.Voltage(circuit.solution, kHvVqov, type);
  const Real c = NodeCapacitance(mos);
  const N inversion = c * N::Variable(kHvVqi, point[kHvVqi]);
  const N bulk = c * N::Variable(kHvVqb, point[kHvVqb]);
  const N lagI = inversion - Widened<kHvNqsControlCount>(e.inversionCharge);
  const N lagB = bulk - Widened<kHvNqsControlCount>(e.bulkCharge);
  const auto [tauI, tauB] = RelaxationTimes(model, mos, e);
  std::array<N, kRowCount> conduction{}, charge{};
  conduction[4] = lagI / tauI;
  conduction[5] = lagB / tauB;
  // What the lag adds to the intrinsic charges of the terminals.
  const N share = Widened<kHvNqsControlCount>(e.drainShare);
  N drain = lagI * share, source = lagI * (1 - share);
  if (e.result.mode < 0) std::swap(drain, source);
  charge = {drain, -(lagI + lagB), source, lagB, inversion, bulk, N(0)};
  // The drain's overlap: its charge relaxes in dlyov, in seconds (Unsure: the published delay may scale dlyov by
  // the drift region's resistance and the overlap's capacitance; here it is the time itself).
  if (nqs.overlapDelayed) {
    const N overlap = c * N::Variable(kHvVqov, point[kHvVqov]);
    const N lagOv = overlap - Widened<kHvNqsControlCount>(e.driftOverlap);
    conduction[6] = lagOv / Max(model.dlyov, kShortest);
    charge[0] -= lagOv;
    charge[1] += lagOv;
    charge[6] = overlap;
  }
  if (circuit.InMode(kModeInitSmallSignal)) {
    for (int i = 0; i < kRowCount; ++i) {
      nqs.acConduction[i] = conduction[i].slope;
      nqs.acCharge[i] = charge[i].slope;
    }
    return;
  }
  std::array<N, kRowCount> current = conduction;
  if (withCharges) {
    Charge* slots[] = {&state.qdDelay, &state.qgDelay, nullptr,       &state.qbDelay,
                       &state.qiNqs,   &state.qbNqs,   &state.qovNqs};
    for (int i : {0, 1, 3, 4, 5, 6}) {
      if (i == 6 && !nqs.overlapDelayed) continue;
      const N displacement = DisplacementCurrent(circuit, *slots[i], charge[i]);
      current[i] += displacement;
      if (i < 4) current[2] -= displacement;
    }
  }
  for (int i = 0; i < kRowCount; ++i) {
    std::array<Real, kHvNqsControlCount> tangent;
    nqs.stamps.Add(worker, kRows[i], ForStamp(current[i], type, false, tangent, point), tangent, mos.m, type);
  }
}

void AcLoadNqs(const M& model, const I& mos, const SimCircuit& circuit) {
  const HisimHvNqs& nqs = mos.nqs;
  for (int r = 0; r < kRowCount; ++r) {
    std::array<Complex, kHvNqsControlCount> y{};
    for (int i = 0; i < kHvNqsControlCount; ++i) {
      const int f = i == kHvDeltaT ? model.type : 1;
      y[i] = Real(f) * Complex{nqs.acConduction[r][i], circuit.omega * nqs.acCharge[r][i]};
    }
    nqs.stamps.AddAc(kRows[r], y, mos.m);
  }
}

}  // namespace orvane::ORVANE_PRECISION::hisimhv
