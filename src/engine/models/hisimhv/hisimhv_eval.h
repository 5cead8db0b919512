// The HiSIM_HV evaluation, shared by the files of the kind: the temperature group, the surface potentials, the
// currents and charges, and the load.
#pragma once

#include <array>
#include <optional>

#include "engine/models/hisimhv/hisimhv.h"

namespace orvane::ORVANE_PRECISION {
void HisimHvSetup(HisimHvModels& models, SimCircuit& circuit);
ParamTable<HisimHvModel> HisimHvModelParams();
ParamTable<HisimHvInstance> HisimHvInstanceParams();
void HisimHvRangeWarning(RunLog& log, Real value, Real low, Real high, const char* name);
// The range checks of set-up: of the binned values of each instance, and of the model's own.
void HisimHvCheckBinned(RunLog& log, const HisimHvModel& model, const HisimHvBinned& p);
void HisimHvCheckModel(RunLog& log, const HisimHvModel& m);
}  // namespace orvane::ORVANE_PRECISION

namespace orvane::ORVANE_PRECISION::hisimhv {

using M = HisimHvModel;
using I = HisimHvInstance;
using B = HisimHvBinned;
using Q = HisimHvQuantity;

inline constexpr Real kQ = 1.6021918e-19;
inline constexpr Real kK = 1.3806226e-23;
inline constexpr Real kEpsSi = 1.034943e-10;
inline constexpr Real kEps0 = 8.8541878e-12;
inline constexpr Real kPsConv = 1e-12;
inline constexpr Real kGsConv = 1e-8;

using TempGroup = HisimHvTemperatureGroup;

// The channel's quantities depend only on the intrinsic voltages, the junctions' and the temperature rise, the first
// controls; they are duals of those alone and are widened where they meet the terms of the external voltages.
inline constexpr int kHvChannelControls = kHvVdse;
using C = Dual<kHvChannelControls>;
inline C Narrowed(const Q& x) {
  C c = x.value;
  for (int i = 0; i < kHvChannelControls; ++i) c.slope[i] = x.slope[i];
  return c;
}
inline Q Wide(const C& x) { return Widened<kHvControlCount>(x); }

// The members of the temperature group that the channel reads, as channel duals.
struct ChannelTemperature {
  C beta, nin, ratio2, pb2, muephT, vmaxT, ninvd, stiNin2;
};

TempGroup TemperatureGroup(const M& model, const I& mos, const Q& t);

// The stress of the diffusion lengths sa, sb, sd: the mean distance Ds of the gate from the diffusion edges over
// the fingers (0 when the instance gives none), and the same of the reference saref, sbref.
struct DiffusionLength {
  Real ds = 0, dref = 0;
};
DiffusionLength DiffusionLengthOf(const M& model, const I::Values& v);
// The factor by which the stress scales a quantity of coefficients x1, x2, x3 against its value at the reference.
Real LodFactor(const DiffusionLength& lod, Real x1, Real x2, Real x3);

// Geometry and the values at the ambient temperature. Every pass starts from the binned values of set-up, so a
// sweep that comes back to a temperature repeats its result.
void Temperature(HisimHvModels& models, SimCircuit& circuit);

// The symmetry offset vzadd0/((e^x − 1)/x), x = vds/vzadd0, the series taken to its seventh term: vzadd0 at no
// drain voltage, falling away as the drain rises (0 below 1e-12, and with no vzadd0). vds + 2·offset is then an even,
// smooth function of the drain voltage that never reaches 0.
template <class D>
D SymmetryOffset(const D& vds, Real vzadd0) {
  if (!(vzadd0 > 0)) return D(0);
  const D x = vds / vzadd0;
  const D series = 1 + x * (1.0 / 2 + x * (1.0 / 6 + x * (1.0 / 24 + x * (1.0 / 120 + x * (1.0 / 720 + x / 5040)))));
  const D offset = vzadd0 / series;
  return offset.value < 1e-12 ? D(0) : offset;
}

// The bias of the channel: the forward internal voltages, the body bias clamped below its built-in limits, and the
// voltages of the frame that the symmetry offset widens: the source lowered and the drain raised by the offset.
struct ChannelBias {
  C vgs, vds, vbs;
  C vbsc;
  C vgsz, vdsz, vbsz;
};
ChannelBias ChannelBiasOf(const M& model, const I& mos, const C& vgs, const C& vds, const C& vbs);

// The threshold and what the Poisson equation takes from it.
struct Threshold {
  C cox;   // The oxide capacitance per area, with the quantum correction.
  C fac1;  // sqrt(2·q·εSi·nsub/β)/Cox: the depletion charge per root of β(ψ − Vbs) − 1, over Cox.
  C vth;
  C vgp;   // The effective gate voltage: Vgs − vfbc less every shift of the threshold.
};
Threshold ThresholdOf(const M& model, const I& mos, const ChannelTemperature& g, const ChannelBias& b);

template <class N>
struct SurfaceOf {
  N ps;
  bool converged;
};
using Surface = SurfaceOf<C>;

// Damped Newton for one end of the channel, and the slopes by the implicit function; in the channel's duals, or in
// those of the few quantities that an overlap's potential depends on.
template <class N>
SurfaceOf<N> SolveSurface(Real start, Real floor, Real lowest, int passes, const N& vgp, const N& vbs, const N& vch,
                          const N& beta, const N& ratio2, const N& fac1);

// The potential at which the depletion charge alone carries the gate's: the pinch-off potential of the channel.
Real DepletionRoot(Real vgp, Real vbs, Real beta, Real fac1);
// The closed-form potential above the flat band with the electrons left out: the cubic root in weak depletion
// (chi < 3), the depletion root beyond.
Real DepletionStart(Real vgp, Real vbs, Real beta, Real fac1);
// The start of the source end's Newton: the cubic root in weak depletion, the depletion root up to the threshold,
// the strong-inversion estimate beyond it.
Real SourceStart(Real vgp, Real vbs, Real vgs, Real vth, Real beta, Real fac1, Real ratio2);
// The closed-form accumulation potential below the flat band (Vgp < Vbs): the root of the cubic that the holes'
// charge to third order in the band bending gives, exact at the flat band in value, slope and curvature, and
// deeper than the exact potential in strong accumulation, where the holes grow faster than any cubic; there it is
// held at the strong-accumulation estimate.
Real AccumulationStart(Real vgp, Real vbs, Real beta, Real fac1);
// The surface potential of a region under the gate whose majority carriers alone answer it, at the gate voltage
// vgp over the region's flat band (positive depletes, negative accumulates): the closed forms above and below the
// flat band, taken to the exact root by the channel's Newton. For duals of the few quantities that it depends on.
template <class N>
N MajorityPotential(const N& vgp, const N& beta, const N& fac1);
// The start of the potential drop along the channel, from the room below the pinch-off potential and Vdseff.
Real DrainStartDrop(Real ps0, Real pslLimit, Real vdseff);

// How far the previous bias point may start this one: level 0 (not at all), 1 (to first order in the bias and
// temperature steps) or 2 (with the second-order term from the slopes of the point before).
struct Reuse {
  int level = 0;
  std::array<Real, 3> step{};  // Forward vgs, vds, vbs against the previous point.
  Real temperatureStep = 0;
};
Reuse ReuseOf(const M& model, const HisimHvPrevious& prev, int mode, const std::array<Real, 3>& forward, Real t);
// The previous value moved along its slopes; the level drops where the terms are too large to trust, and the
// return is empty where the start would move by more than 0.1 V.
std::optional<Real> Extrapolate(Reuse& reuse, const HisimHvPrevious& prev, Real value,
                                const std::array<Real, 3>& slopes, Real byT,
                                const std::array<Real, 3>& olderSlopes);

// The charges per area at one end of the channel (both negative for electrons over acceptors).
struct SheetCharges {
  C bulk, inversion;
};
SheetCharges SheetChargesAt(const C& ps, const C& vbs, const C& vch, const C& beta, const C& ratio2, const C& fac1,
                            const C& cox);

// The external drain, gate and bulk voltages against the external source.
struct ExternalBias {
  Q vdse, vgse, vbse;
  Q vsubs = 0;  // The substrate node against the external source.
};
struct SeriesPair {
  Q drain, source;  // Per device, of the physical drain and source.
};
// The series resistances of the drift region at this bias (corsrd 1, 3), or at the temperature only where no
// parameter makes them follow the bias.
SeriesPair SeriesResistances(const M& model, const I& mos, const TempGroup& g, const ExternalBias& e);
// The drain's drift resistance that the channel current folds in (corsrd 2, 3), from the forward external bias.
Q DriftResistance(const M& model, const I& mos, const ExternalBias& forward);

struct Evaluation {
  Q ids;
  Q qd, qg, qs, qb;  // Intrinsic and overlap charges of the forward device.
  Q ibd, ibs, qbd, qbs;
  Q isub;       // Impact ionisation: from the (forward) drain into the body.
  bool isubAtDrain = true;
  Q igd, igs, igb, igidl, igisl;  // Gate and gate-induced leakage, of the real drain and source.
  Q inversionCharge, bulkCharge, drainShare;  // Of the channel; the share is the forward drain's.
  Q driftOverlap;  // The gate's charge over the real drain's overlap, without the fringe.
  Q rd, rs;          // Series resistances, per device.
  Q power;
  Real rth = 0;
  HisimHvResult result;
  HisimHvPrevious previous;
};

// Currents, charges, junctions, series resistances, power and noise coefficients of one bias point.
Evaluation Evaluate(const M& model, const I& mos, const std::array<Real, kHvControlCount>& at, bool reversed,
                    Real gmin, RunLog& log);

// The voltages that a state holds, in the order of the controls.
std::array<Real, kHvControlCount> StateVoltages(const HisimHvState& state);

// The stamps read every control type-normalised and put the row's polarity on it; the temperature rise and the
// row of the temperature node carry no polarity, so where exactly one of row and control is thermal the slope and
// its tangent point take the type once more.
template <int N>
Dual<N> ForStamp(const Dual<N>& current, int type, bool thermalRow, std::array<Real, size_t(N)>& point,
                 const std::array<Real, size_t(N)>& at) {
  Dual<N> out = current;
  for (int i = 0; i < N; ++i) {
    const int f = (thermalRow != (i == kHvDeltaT)) ? type : 1;
    out.slope[i] = f * current.slope[i];
    point[i] = f * at[i];
  }
  return out;
}

void Load(const M& model, I& mos, SimCircuit& circuit, WorkerThreadRecord& worker);
void AddNoise(const M& model, const I& mos, const SimCircuit& circuit, NoiseRecord& noise);

}  // namespace orvane::ORVANE_PRECISION::hisimhv
