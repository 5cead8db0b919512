// The HiSIM_HV surface potentials: the Poisson residual, its damped Newton solution with the start values, and the
// sheet charges that follow from a potential.
#include <algorithm>
#include <cmath>

#include "engine/models/hisimhv/hisimhv_eval.h"

namespace orvane::ORVANE_PRECISION::hisimhv {

namespace {

constexpr Real kExpLimit = 230.25850929940458;  // ln(1e100)

// e^(−β·v)·(e^chi − 1 − chi), v the channel's quasi-Fermi potential against the body, so that the electrons follow
// e^(β·(ψ − V)) of their own level V, counted against their density at the flat band as the acceptors' term counts
// the holes against theirs. The −chi keeps the term from going below 0: a body above the source floods the
// surface with electrons at the flat band (near a per cent of the holes over 1e17 cm⁻³ at 0.7 V), and without it
// the charge under the gate came out negative on one side of the flat band, where the potential and the gate's
// charge stepped; elsewhere it is below 1e-15 of the acceptors' term. The exponent is capped at ln(1e100). The
// same exponential form holds below chi = 5: a series of e^chi there would break the residual at 5 once a forward
// body bias makes the electrons count at a small band bending (Unsure: the published model's polynomial below 5,
// whose coefficients we do not know; without forward body bias the electrons' term is there below 1e-11 of the
// acceptors', so the choice moves no charge, and only a current some 1e-12 of the threshold's).
template <class N>
N ElectronTerm(const N& chi, const N& beta, const N& v) {
  const N x = chi - beta * v;
  const N atFlatBand = Exp(-beta * v);
  return Exp(Min(x, N(kExpLimit))) - atFlatBand * (1 + chi);
}

// The acceptors' e^−chi + chi − 1, near the flat band as expm1(−chi) + chi: there the direct sum loses every digit
// (at chi = 1e-8 it is 5e-17 against a rounding of 1e-16), and with it the charge's slope; beyond |chi| = 0.1 it
// keeps thirteen.
template <class N>
N AcceptorTerm(const N& chi) {
  const Real m = std::abs(chi.value) < 0.1 ? std::expm1(-chi.value) : std::exp(-chi.value) - 1;
  return chi.Chain(m + chi.value, -m);
}

// The charge under the gate over Cox·fac1, squared: the acceptors' e^−chi + chi − 1 and the electrons' weight
// (nin/nsub)²·e^(−β·v)·(e^chi − 1), v the quasi-Fermi potential against the body. The published form drops e^−chi, which is below 1 % where a channel
// forms; keeping it lets one form hold through flat band into accumulation.
template <class N>
N ChargeSquare(const N& chi, const N& beta, const N& v, const N& ratio2) {
  if (ratio2.value == 0) return AcceptorTerm(chi);  // Majority carriers alone.
  return AcceptorTerm(chi) + ratio2 * ElectronTerm(chi, beta, v);
}

// The root of the charge square f with the sign of chi: in accumulation (chi < 0) the charge under the gate
// changes sign. At the flat band itself f is 0 and its root has no slope of its own; there the root is chi/√2, as
// the acceptors' e^−chi + chi − 1 gives on either side.
template <class N>
N SignedRoot(const N& f, const N& chi) {
  if (!(f.value > 1e-300)) return chi * 0.7071067811865476;
  const N root = Sqrt(f);
  return chi.value < 0 ? -root : root;
}

// The Poisson residual of the surface potential ps, with the channel's quasi-Fermi potential vch against the
// source: F = Vgp − ps − fac1·sqrt(f), chi = β·(ps − Vbs).
template <class N>
N Residual(const N& ps, const N& vgp, const N& vbs, const N& vch, const N& beta, const N& ratio2, const N& fac1) {
  const N chi = beta * (ps - vbs);
  return vgp - ps - fac1 * SignedRoot(ChargeSquare(chi, beta, vch - vbs, ratio2), chi);
}

}  // namespace

template <class N>
SurfaceOf<N> SolveSurface(Real start, Real floor, Real lowest, int passes, const N& vgp, const N& vbs, const N& vch,
                          const N& beta, const N& ratio2, const N& fac1) {
  using D = Dual<1>;
  const auto residual = [&](const D& x) {
    return Residual<D>(x, D(vgp.value), D(vbs.value), D(vch.value), D(beta.value), D(ratio2.value), D(fac1.value));
  };
  Real ps = Max(start, floor);
  bool converged = false;
  for (int pass = 0; pass < passes && !converged; ++pass) {
    const D f = residual(D::Variable(0, ps));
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
  // Slopes: dps = −(dF/dx)/(dF/dps) at the final iterate.
  const Real dfdps = residual(D::Variable(0, ps)).slope[0];
  const N fx = Residual<N>(N(ps), vgp, vbs, vch, beta, ratio2, fac1);
  N out = ps;
  if (dfdps != 0) {
    for (size_t i = 0; i < out.slope.size(); ++i) out.slope[i] = -fx.slope[i] / dfdps;
  }
  return {out, converged};
}

template SurfaceOf<C> SolveSurface(Real, Real, Real, int, const C&, const C&, const C&, const C&, const C&, const C&);

Real DepletionRoot(Real vgp, Real vbs, Real beta, Real fac1) {
  const Real f2 = fac1 * fac1;
  const Real tx = Max(1 + 4 * (beta * (vgp - vbs) - 1) / (f2 * beta * beta), 2.220446049250313e-15);
  return vgp + f2 * beta * 0.5 * (1 - std::sqrt(tx));
}

Real DepletionStart(Real vgp, Real vbs, Real beta, Real fac1) {
  const Real ps0A = DepletionRoot(vgp, vbs, beta, fac1);
  if (beta * (ps0A - vbs) >= 3) return ps0A;
  // Weak depletion: the root of the cubic that approximates the residual there.
  const Real ty = beta * (vgp - vbs);
  const Real t1 = 1 / (0.013094570021973102 * beta * fac1);
  const Real t2 = 81 + 3 * t1;
  const Real t3 = -2916 - 81 * t1 + 27 * t1 * ty;
  const Real t4 = Square(1458 - 81 * (54 + t1) + 27 * t1 * ty);
  const Real t5 = std::cbrt(t3 + std::sqrt(4 * t2 * t2 * t2 + t4));
  const Real tx = 3 - 1.259921049894873 * t2 / (3 * t5) + 0.26456684199469993 * t5;
  return tx / beta + vbs;
}

Real SourceStart(Real vgp, Real vbs, Real vgs, Real vth, Real beta, Real fac1, Real ratio2) {
  const Real ps0A = DepletionRoot(vgp, vbs, beta, fac1);
  const Real chi = beta * (ps0A - vbs);
  Real start = ps0A;
  if (chi < 3) {
    start = DepletionStart(vgp, vbs, beta, fac1);
  } else if (vgs > vth && vgp > 0) {
    // Strong inversion: where the electrons alone carry the gate's charge, (Vgp − ψ)² = fac1²·(nin/nsub)²·e^(βψ)
    // at the source, with ln(Vgp − ψ)² taken to first order in ψ; held smoothly below the depletion root.
    // Unsure: c1·c2 of the published estimate read as fac1²·(nin/nsub)², which is what this derivation gives; were
    // the published product another, only the start would move, as the Newton takes it to the same root.
    const Real c = fac1 * fac1 * ratio2;
    const Real ps0B = std::log(vgp * vgp / c) / (beta + 2 / vgp);
    const Real u = ps0B - ps0A - 8e-4;
    start = ps0B - (u + std::sqrt(u * u + 4 * ps0B * 8e-4)) / 2;
  }
  return Max(start, vbs + kPsConv / 2);
}

Real AccumulationStart(Real vgp, Real vbs, Real beta, Real fac1) {
  // With y = β·(Vbs − ψ)/√2 the holes' charge root √(e^x − x − 1), x = √2·y, is y·(1 + √2·y/6 + y²/18) to third
  // order, and β·(Vgp − Vbs) + √2·y = −β·fac1·root becomes y³ + 3√2·y² + (18 + √2·T1)·y + T1·TY = 0 with
  // T1 = 18/(β·fac1), TY = β·(Vgp − Vbs) < 0. The cubic rises everywhere, so its one real root is Cardano's: with
  // y = t − √2, t³ + p·t + q = 0, p = 12 + √2·T1 > 0, q = T1·TY − 2·T1 − 14√2. Unsure: the published closed form
  // is a cubic of this kind, and its constants 7√2, 3√2 and √2 come out here too, but whether its coefficients are
  // exactly the third-order expansion's we cannot say; the Newton that follows makes the result the same.
  constexpr Real kRoot2 = 1.4142135623730951;
  const Real t1 = 18 / (beta * fac1);
  const Real ty = beta * (vgp - vbs);
  const Real p = 12 + kRoot2 * t1;
  const Real halfQ = 9.899494936611664 + t1 - 0.5 * t1 * ty;  // −q/2, 7√2 at the flat band with no doping.
  const Real u = std::cbrt(halfQ + std::sqrt(halfQ * halfQ + p * p * p / 27));
  const Real y = Max(u - p / (3 * u) - kRoot2, 0.0);
  // Deep in accumulation the holes grow as e^(β·|ψ − Vbs|/2) and the cubic runs far too deep: 1.21 V instead of
  // 0.40 V at 60 V on 30 nm of oxide over 1e15 cm⁻³, from where the Newton climbs only 2/β a pass and stops short.
  // There the start is held at the strong-accumulation estimate (2/β)·ln(1 + |Vgp − Vbs|/fac1), a little deeper
  // than the exact potential (0.4015 V there); near the flat band that estimate is the deeper and the cubic stands.
  const Real held = 2 / beta * std::log1p(-ty / (beta * fac1));
  return vbs - Min(kRoot2 * y / beta, held);
}

template <class N>
N MajorityPotential(const N& vgp, const N& beta, const N& fac1) {
  const Real start = vgp.value < 0 ? AccumulationStart(vgp.value, 0, beta.value, fac1.value)
                                   : DepletionStart(vgp.value, 0, beta.value, fac1.value);
  const N zero = N(0);
  return SolveSurface(start, -1e10, -1e10, 21, vgp, zero, zero, beta, zero, fac1).ps;
}

template Dual<3> MajorityPotential(const Dual<3>&, const Dual<3>&, const Dual<3>&);

Real DrainStartDrop(Real ps0, Real pslLimit, Real vdseff) {
  const Real p = Max(pslLimit - ps0, 0.0);
  const Real u = 1.3 * p - (0.03 + vdseff);
  const Real pds = 1.3 * p - (u + std::sqrt(u * u + 4 * 1.3 * p * 0.03)) / 2;
  return std::clamp<Real>(std::min(pds, p), 0, vdseff);
}

Reuse ReuseOf(const M& model, const HisimHvPrevious& prev, int mode, const std::array<Real, 3>& forward, Real t) {
  Reuse reuse;
  if (!prev.valid) return reuse;
  Real distance = 0, older = 0;
  for (int i = 0; i < 3; ++i) {
    reuse.step[i] = forward[i] - prev.bias[i];
    distance += std::abs(reuse.step[i]);
    older += std::abs(prev.bias[i] - prev.older.bias[i]);
  }
  reuse.temperatureStep = t - prev.temperature;
  if (model.copprv > 0 && distance <= 0.101 && mode * prev.mode > 0) {
    reuse.level = 1;
    if (prev.older.valid && older > 2.220446049250313e-15 && older <= 0.101 && prev.mode * prev.older.mode > 0) {
      reuse.level = 2;
    }
  }
  return reuse;
}

std::optional<Real> Extrapolate(Reuse& reuse, const HisimHvPrevious& prev, Real value,
                                const std::array<Real, 3>& slopes, Real byT,
                                const std::array<Real, 3>& olderSlopes) {
  Real first = 0;
  for (int i = 0; i < 3; ++i) first += slopes[i] * reuse.step[i];
  Real start = value + first;
  const Real heat = byT * reuse.temperatureStep;
  if (std::abs(first + heat) < 0.1) start += heat;
  if (reuse.level == 2) {
    Real second = 0;
    for (int i = 0; i < 3; ++i) {
      const Real apart = prev.bias[i] - prev.older.bias[i];
      const Real curvature = std::abs(apart) > 2.220446049250313e-15 ? (slopes[i] - olderSlopes[i]) / apart : 0;
      second += 0.5 * reuse.step[i] * reuse.step[i] * curvature;
    }
    if (std::abs(second) < std::abs(first / 2)) {
      start += second;
    } else {
      reuse.level = 1;
    }
  }
  if (std::abs(start - value) > 0.1) return std::nullopt;
  return start;
}

SheetCharges SheetChargesAt(const C& ps, const C& vbs, const C& vch, const C& beta, const C& ratio2, const C& fac1,
                            const C& cox) {
  const C chi = beta * (ps - vbs);
  const C acceptors = AcceptorTerm(chi);
  const C dep = Max(acceptors, C(1e-300));
  const C electrons = ratio2 * ElectronTerm(chi, beta, vch - vbs);
  const C all = Max(dep + electrons, C(1e-300));
  SheetCharges q;
  q.bulk = -cox * fac1 * SignedRoot(acceptors, chi);
  // The electrons' share without the cancellation of a difference of roots, nor of all − dep: under a strong
  // reverse body bias the electrons' term falls below the rounding of the acceptors' and would come out 0.
  q.inversion = -cox * fac1 * electrons / (Sqrt(all) + Sqrt(dep));
  return q;
}

}  // namespace orvane::ORVANE_PRECISION::hisimhv
