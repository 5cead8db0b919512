// The HiSIM_HV surface potentials: the Poisson residual, its damped Newton solution, and the sheet charges that
// follow from a potential.
#include <cmath>

#include "engine/models/hisimhv/hisimhv_eval.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

// The Poisson residual of the surface potential ps, with the channel's quasi-Fermi potential vch against the
// source: F = Vgp - ps - fac1·sqrt(f(ps)/beta), f of the published charge-sheet form in chi = beta·(ps - vbs).
template <class N>
N Residual(const N& ps, const N& vgp, const N& vbs, const N& vch, const N& beta, const N& ratio2, Real fac1) {
  const N chi = beta * (ps - vbs);
  const N f = Exp(-chi) + chi - 1 + ratio2 * (Exp(chi - beta * (vch - vbs)) - Exp(-beta * (vch - vbs)));
  // In accumulation (chi < 0) the charge under the gate changes sign.
  const Real sign = chi.value < 0 ? -1 : 1;
  return vgp - ps - sign * fac1 * Sqrt(Max(f, N(1e-300)) / beta);
}
Surface SolveSurface(Real start, Real floor, Real lowest, int passes, const Q& vgp, const Q& vbs, const Q& vch,
                     const Q& beta, const Q& ratio2, Real fac1) {
  using D = Dual<1>;
  Real ps = Max(start, floor);
  bool converged = false;
  for (int pass = 0; pass < passes && !converged; ++pass) {
    const D x = D::Variable(0, ps);
    const D f = Residual<D>(x, D(vgp.value), D(vbs.value), D(vch.value), D(beta.value), D(ratio2.value), fac1);
    const Real slope = f.slope[0];
    Real step = slope != 0 ? -f.value / slope : 0;
    const Real limit = 0.05 * (1 + Max(1.0, std::abs(ps)));
    if (std::abs(step) > limit) step = step >= 0 ? limit : -limit;
    Real next = Max(ps + step, floor);
    if (next < lowest) next = lowest;
    step = next - ps;
    ps = next;
    converged = std::abs(step) <= kPsConv && std::abs(f.value) <= kGsConv;
  }
  // Slopes: dps = -(dF/dx)/(dF/dps) at the final iterate.
  const D x = D::Variable(0, ps);
  const Real dfdps =
      Residual<D>(x, D(vgp.value), D(vbs.value), D(vch.value), D(beta.value), D(ratio2.value), fac1).slope[0];
  const Q fx = Residual<Q>(Q(ps), vgp, vbs, vch, beta, ratio2, fac1);
  Q out = ps;
  if (dfdps != 0) {
    for (int i = 0; i < kHvControlCount; ++i) out.slope[i] = -fx.slope[i] / dfdps;
  }
  return {out, converged};
}

Q InversionCharge(const Q& ps, const Q& vbs, const Q& vch, const Q& beta, const Q& ratio2, Real fac1, Real cox) {
  const Q chi = beta * (ps - vbs);
  const Q dep = Max(Exp(-chi) + chi - 1, Q(1e-300));
  const Q all = dep + ratio2 * (Exp(chi - beta * (vch - vbs)) - Exp(-beta * (vch - vbs)));
  return -cox * fac1 * (all - dep) / (Sqrt(beta) * (Sqrt(Max(all, Q(1e-300))) + Sqrt(dep)));
}

Q BulkCharge(const Q& ps, const Q& vbs, const Q& beta, Real fac1, Real cox) {
  const Q chi = beta * (ps - vbs);
  const Real sign = chi.value < 0 ? -1 : 1;
  return -sign * cox * fac1 * Sqrt(Max(Exp(-chi) + chi - 1, Q(1e-300)) / beta);
}
}  // namespace orvane::ORVANE_PRECISION::hisimhv
