// The HiSIM_HV drift region: the series resistances of drain and source with their dependence on the bias, and the
// drain's drift resistance that the channel current folds in.
#include <cmath>

#include "engine/models/hisimhv/hisimhv_eval.h"
#include "engine/models/hisimhv/hisimhv_periphery.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

namespace {

// (x + sqrt(x² + 4w²))/2: x held smoothly above 0 with a corner of width w.
Q Floored(const Q& x, Real w) { return (x + Sqrt(x * x + 4 * w * w)) / 2; }

// A power of the drift region's voltage: of (v + 1e-12) from 2e-11 on, below that the quadratic that meets it there
// in value and slope and takes the power's value at 0.
Q DriftPower(const Q& v, Real exponent) {
  constexpr Real v0 = 2e-11;
  if (v.value >= v0) return Pow(v + 1e-12, exponent);
  const Real at0 = std::pow(1e-12, exponent);
  const Real top = std::pow(v0 + 1e-12, exponent);
  const Real slope = exponent * std::pow(v0 + 1e-12, exponent - 1);
  const Real c = (at0 + slope * v0 - top) / (v0 * v0);
  const Real b = slope - 2 * c * v0;
  return at0 + v * (b + c * v);
}

}  // namespace

SeriesPair SeriesResistances(const M& model, const I& mos, const TempGroup& g, const ExternalBias& e) {
  const I::Derived& d = mos.d;
  const B& p = mos.atTemperature;
  const Real scale = d.weffLd * mos.v.nf;
  SeriesPair out;
  if (!mos.seriesVaries) {
    out.drain = Max(g.rd0 / scale + d.rdSheet, Q(1e-4));
    out.source = Max(g.rs0 / scale + d.rsSheet, Q(1e-4));
    return out;
  }
  // The bias of the form is referred to the lower of drain and source.
  const bool forward = e.vdse.value >= 0;
  const Q vds = forward ? e.vdse : -e.vdse;
  const Q vgs = forward ? e.vgse : e.vgse - e.vdse;
  const Q vbs = forward ? e.vbse : e.vbse - e.vdse;
  // The gate voltage takes the symmetry offset, which fades as the drain rises.
  const Q offset = SymmetryOffset(vds, model.vzadd0);
  // The gate accumulates the overlap part and lowers the resistance towards rdvg12; a reverse body bias depletes
  // the drift region and raises it. Unsure: how the published form combines the parts; here
  // (r0 + rOv)·gate factor·body factor.
  const Q gate = Floored(1 + p.rdvg11 * (1 - (vgs + offset) / (model.rdvg12 + 1e-50)), 1e-4);
  const Q body = Floored(1 - p.rdvb * vbs, 1e-6);
  const auto full = [&](const Q& r0, const Q& ov) { return Floored((r0 + ov) * gate * body, 5e-7); };
  // The drain's drift region takes the full form; the source keeps its own resistance unless cosym asks for the
  // same form on both. Each side keeps its treatment when the drain falls below the source, so that neither
  // resistance steps where the orientation flips (the voltages of the form agree there).
  Q rDrain = full(g.rd0, g.rdOv);
  // A substrate node under the drift region raises the drain side's resistance.
  if (mos.hasSubstrateNode && model.cosym == 0) {
    rDrain = rDrain * SubstrateFactor(model, mos, vds, forward ? e.vsubs : e.vsubs - e.vdse);
  }
  const Q rSource = model.cosym == 1 ? full(g.rs0, g.rsOv) : g.rs0;
  out.drain = Max(rDrain / scale + d.rdSheet, Q(1e-4));
  out.source = Max(rSource / scale + d.rsSheet, Q(1e-4));
  return out;
}

Q DriftResistance(const M& model, const I& mos, const ExternalBias& forward) {
  const I::Derived& d = mos.d;
  const B& p = mos.atTemperature;
  const Q vdse = Max(forward.vdse, Q(0));
  // With rd20 > 0 the resistance falls with the gate voltage by rd24 from rd23·(1 + rd20) to rd23 above rd25.
  Q r23 = d.rd23Eff;
  if (model.rd20 > 0) {
    const Q up = Floored(p.rd24 * (forward.vgse - model.rd25), 1e-4);
    const Real span = d.rd23Eff * model.rd20;
    const Q u = span - 1e-4 - up;
    const Q lowered = span - (u + Sqrt(u * u + 4 * span * 1e-4)) / 2;
    r23 = d.rd23Eff * (1 + model.rd20) - lowered;
  }
  const Q r = r23 * (1 + p.rd22 * forward.vbse * DriftPower(vdse, model.rd22d)) * DriftPower(vdse, model.rd21) /
              d.weffNf;
  return Max(r, Q(0));
}

}  // namespace orvane::ORVANE_PRECISION::hisimhv
