// The equations of the Mextram transistor, written for an npn.
#include "engine/core/limiters.h"
#include "engine/devices/junction/mextram.h"

namespace orvane::ORVANE_PRECISION {
namespace {

// The intrinsic transistor's quantities are functions of these four voltages.
using Quantity = Dual<4>;
// The positions of the derivatives in a Quantity. Stamp lists its voltages in this order, and the
// operating point reads slopes and capacitances by the same numbers, so a reordering has to reach
// all of them.
enum IntrinsicVoltage { kVb2e1, kVb2c1, kVb2c2, kVb1b2 };
// Those of the extrinsic regions and the substrate depend on one voltage each.
using Side = Dual<1>;

// Below this the hole density at the inner end of the epilayer counts as zero; it also sets how
// small a voltage passes for flat in Epilayer.
constexpr Real kLeastDensity = 4.248354255291589e-18;  // e^-40
// The least base charge the transport current and its noise value are divided by.
constexpr Real kLeastBaseCharge = 1e-12;
// In double precision e^x overflows a little above 709, so the junction laws leave the exponential
// before that.
constexpr Real kJunctionExponentCeiling = 700;
constexpr Real kPinchExponentCeiling = 20;
// Holds 1 − iclim/ihc at 1e-4 or more; Avalanche divides by its root and CollectorDepletion raises
// it to a power.
constexpr Real kCapOnIclim = 0.9999;
// As the peak field nears the average field, the general avalanche formula divides by their
// vanishing difference. Beyond this ratio the uniform-field formula takes over.
constexpr Real kNearestToUniformField = 0.9999999;

// The helpers of the load, over quantities that carry their derivatives.

template <int N>
Dual<N> MextramLimitedExp(const Dual<N>& x) {
  // Past the limit the result is a constant and carries no derivative, unlike the tangent form
  // that follows.
  return x.value <= kMextramLargestExponent ? Exp(x) : Dual<N>(kMextramLargestExp);
}

// e^x, continued on its tangent beyond the largest exponent.
template <int N>
Dual<N> MextramExpTangent(const Dual<N>& x) {
  // Value and slope both continue across the limit: one unit past it the result is 2·e^87.4237.
  if (x.value <= kMextramLargestExponent) return Exp(x);
  return std::exp(kMextramLargestExponent) * (1 + x - kMextramLargestExponent);
}
// Its slope, as a quantity of its own.
template <int N>
Dual<N> MextramExpTangentSlope(const Dual<N>& x) {
  return x.value <= kMextramLargestExponent ? Exp(x) : Dual<N>(std::exp(kMextramLargestExponent));
}

// e^x up to `cap`, and on a line of slope `cap` beyond.
template <int N>
Dual<N> MextramExpCapped(const Dual<N>& x, Real cap) {
  constexpr Real kLargest = 708;
  // The test on x comes first so that the exponential is not formed where it would overflow.
  if (x.value <= kLargest && std::exp(x.value) <= cap) return Exp(x);
  // Without a finite cap the line starts at 708 instead, with the slope the exponential has there.
  if (!(cap < kInfinity)) return std::exp(kLargest) * (1 + x - kLargest);
  // At x = ln(cap) this gives cap with slope cap, meeting the exponential without a step or a
  // kink; one unit further it gives 2·cap.
  return cap + (x - std::log(cap)) * cap;
}

// 0.5·(x + √(x² + 4e²)), without cancellation.
template <int N>
Dual<N> MextramHypMax(const Dual<N>& x, Real e) {
  const Dual<N> root = Sqrt(Square(x) + 4 * e * e);
  // For a strongly negative x the sum x + root would lose its digits, so the equal quotient is
  // used. At x = 0 the result is e, and it stays positive below that, which keeps the base charges
  // off zero.
  return x.value >= 0 ? 0.5 * (x + root) : 2 * e * e / (root - x);
}

template <int N>
Dual<N> MextramSmoothMax(const Dual<N>& x, Real a, Real c) {
  // The case is chosen so that the exponent is never positive, and Exp cannot overflow. Both forms
  // give a + c·ln 2 at x = a.
  if (x.value >= a) return x + c * Log(1 + Exp((a - x) / c));
  return a + c * Log(1 + Exp((x - a) / c));
}

// A smooth min(x, a), rounded over about c, which may depend on the bias too.
template <int N>
Dual<N> MextramSmoothMin(const Dual<N>& x, Real a, const Dual<N>& c) {
  // Here too the exponent stays at or below zero. At x = a the result lies c·ln 2 under a, and c
  // must not be zero.
  if (x.value >= a) return a - c * Log(1 + Exp((a - x) / c));
  return x - c * Log(1 + Exp((x - a) / c));
}
// Its slope by x.
template <int N>
Dual<N> MextramSmoothMinSlope(const Dual<N>& x, Real a, const Dual<N>& c) {
  // Goes from 1 far below a to 1/2 at a and 0 far above, with c held fixed. It is written out as a
  // quantity because the distributed charge multiplies this slope by another voltage and needs its
  // derivatives in turn.
  if (x.value >= a) {
    const Dual<N> power = Exp((a - x) / c);
    return power / (1 + power);
  }
  return 1 / (1 + Exp((x - a) / c));
}

// is·(e^(v/vt) − 1), continued on the tangent of slope gmax.
template <int N>
Dual<N> MextramDiodeCurrent(Real is, const Dual<N>& v, Real vt, Real gmax) {
  // An absent current returns zero before the logarithm of gmax·vt/is can be reached.
  if (is <= 0) return 0;
  const Real x = v.value / vt;
  if (x <= kJunctionExponentCeiling && is * std::exp(x) / vt <= gmax) return is * (Exp(v / vt) - 1);
  // v0 is where is·e^(v/vt)/vt equals gmax. The line starts there with the diode's own value and
  // slope, so the Newton iteration sees no jump.
  const Real v0 = vt * std::log(gmax * vt / is);
  return gmax * (v - v0) + is * (std::exp(v0 / vt) - 1);
}

// The voltage-step limit of the base-emitter and base-collector voltages that no junction law limits.
Real MextramLimitStep(Real vt, Real proposed, Real old, Real low, Real high, bool& limited) {
  // A voltage already beyond the low bound gets more room: with low = −2 and old = −3 the floor
  // moves to −3.5.
  const Real floor = old < low ? low - 1.5 * (low - old) : low;
  Real result = proposed;
  if (proposed > high) {
    // Steps of up to 2·vt pass unchanged, and what exceeds them is compressed by a logarithm. With
    // vt = 0.025, high = old = 0.7 and 1.7 proposed, the result is 0.7 + 0.05 + 0.025·ln 39, about
    // 0.84.
    if (proposed - old > 2 * vt) {
      result = old >= high - 2 * vt ? old + 2 * vt + vt * std::log1p((proposed - old - 2 * vt) / vt)
                                    : high + vt * std::log1p((proposed - high) / vt);
    }
  } else if (proposed < floor) {
    const Real w = vt * std::abs(floor / high);
    if (proposed - old < 2 * w) {
      result = old < floor - 2 * w ? old + 2 * w - w * std::log1p((2 * w - (proposed - old)) / w)
                                   : floor - w * std::log1p(std::abs(proposed - floor) / w);
    }
  }
  // The flag is set but not cleared, so it gathers over all voltages of the instance.
  if (result != proposed) limited = true;
  return result;
}

// A depletion charge over its zero-bias capacitance, with the factor (1 − Vj/Vd)^(1 − p) and the slope of the charge.
template <int N>
struct DepletionVoltage {
  // In volts, so the caller multiplies by its own share of the capacitance; the slope times that
  // share is a capacitance.
  Dual<N> charge;
  Dual<N> f;
  Dual<N> slope;  // By the voltage, as a quantity of its own.
};

// The emitter-base depletion charge over cje, of grading pe, with a linear continuation in forward bias.
template <int N>
DepletionVoltage<N> EmitterDepletion(const MextramModel& model, const MextramWarm& w, const Dual<N>& v) {
  const Dual<N> smoothing = 0.1 * w.vde;
  // vj follows v in reverse bias and levels off at vfe. From there on the charge grows through the
  // linear term 3·(v − vj).
  const Dual<N> vj = MextramSmoothMin(v, w.vfe, smoothing);
  const Dual<N> barrier = 1 - vj / w.vde;
  const Dual<N> f = Pow(barrier, 1 - model.pe);
  const Dual<N> vjSlope = MextramSmoothMinSlope(v, w.vfe, smoothing);
  // The first part of the slope is barrier^(−pe), written as f/barrier to save a second power. As
  // vjSlope falls to zero in forward bias, the slope tends to 3.
  return {w.vde * (1 - f) / (1 - model.pe) + 3 * (v - vj), f, f / barrier * vjSlope + 3 * (1 - vjSlope)};
}

// The extrinsic collector-base depletion charge, of cjc·(1 − xcjc) in all.
Side ExtrinsicDepletion(const MextramModel& model, const MextramWarm& w, const Side& v) {
  const Side vj = MextramSmoothMin(v, w.vfc, Side(0.1 * w.vdc));
  const Side f = Pow(1 - vj / w.vdc, 1 - model.pc);
  // The share xp keeps a constant capacitance and the rest depletes. The caller divides the result
  // between the inner and the outer region by xext.
  return w.cjc * (1 - model.xcjc) * ((1 - w.xp) * (w.vdc * (1 - f) / (1 - model.pc) + w.bjc * (v - vj)) + w.xp * v);
}

// The evaluation at one bias.
class MextramEvaluation {
 public:
  // Model, warm values and bias are kept as references, so they must outlive the evaluation, and
  // the bias must not change between Evaluate and the reading of the results.
  MextramEvaluation(const MextramModel& model, const MextramWarm& warm, Real gmax, const MextramState& bias)
      : model_(model), w_(warm), vt_(warm.vt), gmax_(gmax), bias_(bias) {}

  void Evaluate() {
    // Starts each voltage with a slope of 1 in its own position; the derivatives that Stamp loads
    // follow from these by the arithmetic.
    vb2e1_ = Quantity::Variable(kVb2e1, bias_.vb2e1);
    vb2c1_ = Quantity::Variable(kVb2c1, bias_.vb2c1);
    vb2c2_ = Quantity::Variable(kVb2c2, bias_.vb2c2);
    vb1b2_ = Quantity::Variable(kVb1b2, bias_.vb1b2);
    vb1e1_ = Side::Variable(0, bias_.vb1e1);
    vb1c4_ = Side::Variable(0, bias_.vb1c4);
    vbc3_ = Side::Variable(0, bias_.vbc3);
    vsc1_ = Side::Variable(0, bias_.vsc1);

    // Adding is back gives is·e^(v/vt) without the −1. The reverse term is formed alike, so the
    // two cancel at zero bias.
    forward_ = w_.is + MextramDiodeCurrent(w_.is, vb2e1_, vt_, gmax_);
    // The order of the steps matters. Epilayer gives e2_, iclim_ and vxi0_ to the collector
    // depletion and the base charge; the base charge needs both depletion charges; the base
    // resistance and the avalanche need qBQ_; Zener needs the emitter depletion.
    Epilayer();
    reverse_ = w_.is * e2_;
    emitter_ = EmitterDepletion(model_, w_, vb2e1_);
    CollectorDepletion();
    BaseCharge();
    VariableBaseResistance();
    Avalanche();
    BaseCurrents();
    Zener();
    Extrinsic();
    substrateFailure_ = MextramDiodeCurrent(w_.iss, vsc1_, vt_, gmax_);
  }

  // In a transient or a small-signal pass.
  void EvaluateCharges() {
    // Needs the results of Evaluate. The slope ce is kept as a quantity beside qe because the
    // distributed charge below multiplies it by Vb1b2.
    const Quantity qe = w_.qte0 > 0 ? w_.qte0 * (MextramExpTangent(vb2e1_ / (model_.mtau * vt_)) - 1) : 0;
    const Quantity ce =
        w_.qte0 > 0 ? w_.qte0 * MextramExpTangentSlope(vb2e1_ / (model_.mtau * vt_)) / (model_.mtau * vt_) : 0;
    // The sidewall takes the share xcje of the emitter capacitance and follows Vb1e1; the rest
    // follows Vb2e1.
    const Real cjeInner = (1 - model_.xcje) * w_.cje;
    const Quantity qte = cjeInner * emitter_.charge;
    if (model_.xcje * w_.cje > 0) sidewallCharge_ = model_.xcje * w_.cje * EmitterDepletion(model_, w_, vb1e1_).charge;
    Quantity qbe = w_.qb0 * nE_ * q1Q_ / 2;
    Quantity qbc = w_.qb0 * nB_ * q1Q_ / 2;
    // The stored charge of the epilayer grows with the injected width and with the hole densities
    // at its two ends.
    const Quantity qepi = w_.qepi0 * xiW_ * (p0_ + pW_ + 2) / 2;
    const Quantity qtc = model_.xcjc * w_.cjc * vtc_;

    if (w_.cjs > 0) {
      const Side vj = MextramSmoothMin(vsc1_, w_.vfs, Side(0.1 * w_.vds));
      const Side f = Pow(1 - vj / w_.vds, 1 - model_.ps);
      // In forward bias vj levels off at vfs, and the capacitance tends to 2·cjs.
      substrateCharge_ = w_.cjs * (2 * (vsc1_ - vj) + w_.vds * (1 - f) / (1 - model_.ps));
    }

    const auto diffusion = [&](const Side& v, const Side& density) {
      const Side ex = MextramExpTangent((v - w_.vdc) / vt_);
      // The term with ex is twice the hole density that solves p·(1 + p) = ex, the same form as
      // p0_ in Epilayer.
      return w_.reverseTransit * (w_.qb0 * density + w_.qepi0 * 4 * ex / (1 + Sqrt(1 + 4 * ex))) / 2;
    };
    // The part xext of the extrinsic region lies outside the collector resistance.
    const Real innerShare = HasOuterExtrinsic() ? 1 - model_.xext : 1;
    extrinsicCharge_ =
        (1 - model_.xext) * ExtrinsicDepletion(model_, w_, vb1c4_) + innerShare * diffusion(vb1c4_, nBex_);
    // The depletion charge is split by xext even without the outer transistor; the diffusion
    // charge is split only with it.
    outerCharge_ = model_.xext * ExtrinsicDepletion(model_, w_, vbc3_);
    if (HasOuterExtrinsic()) outerCharge_ += fex_ * model_.xext * diffusion(vbc3_, xnBex_);

    if (model_.exphi == 1) {
      // The charge of the emitter side that the base current's spread over the emitter width delays.
      const Quantity cbe = w_.qb0 / 2 * q1Q_ * dnE_;
      const Quantity cte = cjeInner * emitter_.slope;
      distributedCharge_ = 0.2 * (cbe + cte + ce) * vb1b2_;
      // A third of qbe moves to the collector side and two thirds remain, so the total is
      // unchanged. qbc must be raised before qbe is reduced.
      qbc += qbe / 3;
      qbe = 2 * qbe / 3;
    }
    emitterCharge_ = qte + qbe + qe;
    collectorCharge_ = qtc + qbc + qepi;
  }

  // The currents, the charges and the factor fex_ all follow this one test, so that the inner and
  // outer shares add up.
  bool HasOuterExtrinsic() const { return model_.exmod == 1 && model_.xext != 0; }

  // The currents.
  Quantity forward_, reverse_, transport_, ic1c2_, ib1b2_, iavl_, ib1_, ib2_, izteb_;
  Side ib1s_, ib3_, iex_, isub_, xiex_, xisub_, substrateFailure_;
  // A plain value, since it is kept for the noise and enters no derivative.
  Real gem_ = 0;
  Quantity qBI_, qBQ_;

  // The charges.
  Quantity emitterCharge_, collectorCharge_, distributedCharge_;
  Side sidewallCharge_, extrinsicCharge_, outerCharge_, substrateCharge_;

 private:
  // The epilayer current with quasi-saturation, the hole densities at its ends and the width of its injected part.
  void Epilayer() {
    const Real vdc = w_.vdc;
    const Quantity e0 = MextramExpTangent((vb2c1_ - vdc) / vt_);
    k0_ = Sqrt(1 + 4 * e0);
    // The positive root of p·(1 + p) = e0, in a form that keeps its digits when e0 is small: for
    // e0 = 2, k0 is 3 and p0 is 1.
    p0_ = 2 * e0 / (1 + k0_);
    const Quantity eW = MextramExpTangent((vb2c2_ - vdc) / vt_);
    const Quantity kW = Sqrt(1 + 4 * eW);
    const Quantity ec = vt_ * (kW - k0_ - Log((1 + kW) / (1 + k0_)));
    vc1c2_ = vb2c2_ - vb2c1_;
    // At equal junction voltages both terms are zero, and so is the current.
    ic1c2_ = (ec + vc1c2_) / w_.rcv;

    const Real ihc = w_.ihc;
    // Forward current can push the epilayer into quasi-saturation. It then needs the densities
    // worked out from the current; in reverse they come straight from Vb2c2.
    if (ic1c2_.value > 0) {
      const Quantity vqsThreshold = vdc + 2 * vt_ * Log(ic1c2_ * w_.rcv / (2 * vt_) + 1) - vb2c1_;
      // Keeps the voltage positive whatever the threshold, since the current iqs_ formed from it
      // is a divisor below.
      const Quantity vqs = MextramHypMax(vqsThreshold, 0.1 * vdc);
      // For a small vqs this is the ohmic vqs/rcv, and for a large one it tends to vqs/scrcv, the
      // space-charge limit.
      iqs_ = vqs * (vqs + ihc * w_.scrcv) / (w_.scrcv * (vqs + ihc * w_.rcv));
      const Real onsetNorm = 1 / (1 + model_.axi * std::log1p(std::exp(-1 / model_.axi)));
      // The norm makes alpha exactly 1 at zero current. yi is then 1 as well, and xiW_ begins at
      // p0/(1 + p0).
      const Quantity alpha = MextramSmoothMax(ic1c2_ / iqs_, 1, model_.axi) * onsetNorm;
      const Quantity vyi = vqs / (ihc * w_.scrcv);
      const Quantity yi = (1 + Sqrt(1 + 4 * alpha * vyi * (1 + vyi))) / (2 * alpha * (1 + vyi));
      xiW_ = 1 - yi / (1 + p0_ * yi);
      const Quantity g = ic1c2_ * w_.rcv * xiW_ / (2 * vt_);
      const Quantity h = (g - 1) / 2;
      const Quantity d = 2 * g + p0_ * (p0_ + g + 1);
      const Quantity root = Sqrt(Square(h) + d);
      // The positive root of p² − 2·h·p − d = 0. For h ≤ 0 the quotient avoids subtracting two
      // nearly equal numbers.
      pW_ = h.value <= 0 ? d / (root - h) : h + root;
      if (pW_.value < kLeastDensity) pW_ = 0;
      // Replaces e^(Vb2c2/Vt) by the value that follows from the density, so that the reverse
      // current and the base charge agree with the epilayer current.
      e2_ = w_.expVdc * pW_ * (1 + pW_);
      vxi0_ = vdc * (0.1 + 2 * ic1c2_ / (ic1c2_ + iqs_));
      // Approaches ihc from below: with ihc and the current both at 4 mA it is 2 mA. The cap on
      // the next line also covers the limit reached by rounding.
      iclim_ = ihc * ic1c2_ / (ihc + ic1c2_);
      if (iclim_.value > kCapOnIclim * ihc) iclim_ = kCapOnIclim * ihc;
      return;
    }
    pW_ = 2 * eW / (1 + kW);
    e2_ = eW * w_.expVdc;
    const bool nearlyFlat =
        std::abs(vc1c2_.value) / vt_ < 1e-5 || std::abs(ec.value) / vt_ < (k0_.value + kW.value) * kLeastDensity;
    // Here ec and the total voltage may both vanish, and their quotient would be 0/0; the average
    // density gives the width instead.
    if (nearlyFlat) {
      const Quantity average = (p0_ + pW_) / 2;
      xiW_ = average / (1 + average);
    } else {
      xiW_ = ec / (ec + vc1c2_);
    }
    iqs_ = 0;
    vxi0_ = 0.1 * vdc;
    // Not positive here, so 1 − iclim/ihc is at least 1 and needs no cap.
    iclim_ = ic1c2_;
  }

  // The collector-base depletion charge over cjc, with its modulation by the current through the epilayer.
  void CollectorDepletion() {
    const Real ihc = w_.ihc, scrcv = w_.scrcv;
    Quantity vsc = vc1c2_;
    if (ic1c2_.value > 0) {
      const Quantity half = 0.5 * scrcv * (ic1c2_ - ihc);
      // The positive root of a quadratic: about rcv·Ic at low current and ihc·√(scrcv·rcv) at Ic =
      // ihc. With 4 mA, 1250 Ω and 150 Ω that is 1.73 V.
      vsc = half + Sqrt(Square(half) + scrcv * w_.rcv * ihc * ic1c2_);
    }
    const Quantity vjunc = vb2c1_ + vsc;
    const Quantity fI = Pow(1 - iclim_ / ihc, model_.mc);
    const Quantity vj = MextramSmoothMin(vjunc, w_.vfc, vxi0_);
    const Quantity f = Pow(1 - vj / w_.vdc, 1 - model_.pc);
    // The current changes the depleting part through fI and leaves the constant share xp alone,
    // which follows Vb2c1 directly.
    vtc_ = (1 - w_.xp) * (w_.vdc * (1 - fI * f) / (1 - model_.pc) + fI * w_.bjc * (vjunc - vj)) + w_.xp * vb2c1_;
  }

  // The Early effect and high injection in the base.
  void BaseCharge() {
    const Quantity q0Q = 1 + emitter_.charge / w_.ver + vtc_ / w_.vef;
    // Without a band-gap gradient one charge serves the transport and the base resistance alike.
    // With one, q0I weighs the two depletion charges exponentially and still equals 1 when both
    // are zero.
    Quantity q0I = q0Q;
    if (w_.deg != 0) {
      const Real a = w_.deg / vt_;
      q0I = (MextramLimitedExp(a * (1 + emitter_.charge / w_.ver)) - MextramLimitedExp(-a * vtc_ / w_.vef)) *
            w_.inverseGradingDivisor;
    }
    // Keeps the charge above zero under strong reverse bias. A q0 of 1 becomes about 1.0025, a q0
    // of 0 becomes 0.05.
    q1Q_ = MextramHypMax(q0Q, 0.05);
    const Quantity q1I = MextramHypMax(q0I, 0.05);

    if (w_.injectionScale > 0) {
      // f1 leaves the exponential where its slope reaches (3·gmax/Vt)², or at 700 Vt.
      const Real knee = Min(kJunctionExponentCeiling, std::log(Square(3 * gmax_ / vt_) * vt_ / w_.injectionScale));
      Quantity f1, f1Slope;
      if (bias_.vb2e1 / vt_ <= knee) {
        f1 = w_.injectionScale * Exp(vb2e1_ / vt_);
        f1Slope = f1 / vt_;
      } else {
        const Real atKnee = w_.injectionScale * std::exp(knee);
        // Value and slope match the exponential at the knee.
        f1 = atKnee + atKnee / vt_ * (vb2e1_ - knee * vt_);
        f1Slope = atKnee / vt_;
      }
      const Quantity root = Sqrt(1 + f1);
      // Equal to √(1 + f1) − 1 without its loss of digits at low injection; f1 = 3 gives 1. The
      // slope in dnE_ is the derivative of that root.
      nE_ = f1 / (1 + root);
      dnE_ = f1Slope / (2 * root);
    }
    const Quantity f2 = w_.injectionScale * e2_;
    nB_ = f2 / (1 + Sqrt(1 + f2));

    qBI_ = q1I * (1 + (nE_ + nB_) / 2);
    qBQ_ = q1Q_ * (1 + (nE_ + nB_) / 2);
    transport_ =
        qBI_.value < kLeastBaseCharge ? (forward_ - reverse_) / kLeastBaseCharge : (forward_ - reverse_) / qBI_;
  }

  // The pinched base under the emitter, with its current crowding.
  void VariableBaseResistance() {
    const Quantity x = vb1b2_ / vt_;
    // The line meets e^x at 20 with the same value and slope, since x − 19 is 1 there.
    const Quantity eb =
        x.value <= kPinchExponentCeiling ? Exp(x) : std::exp(kPinchExponentCeiling) * (x - (kPinchExponentCeiling - 1));
    // Near zero the bracket is 3·Vb1b2, so the resistance is Rbv/qBQ; the exponential then lowers
    // it as the current crowds.
    ib1b2_ = (2 * vt_ * (eb - 1) + vb1b2_) * qBQ_ / (3 * w_.rbv);
  }

  // Weak avalanche in the epilayer.
  void Avalanche() {
    // Reset first, so that a bias without avalanche returns with zero current and zero gem.
    iavl_ = 0;
    gem_ = 0;
    // What follows divides by the current and takes the root of 1 − Vb2c1/Vdc, so both conditions
    // must hold.
    if (ic1c2_.value <= 0 || bias_.vb2c1 >= w_.vdc) return;
    const Real wavl = model_.wavl, ihc = w_.ihc;
    const Quantity unclaimed = 1 - iclim_ / ihc;
    const Quantity wd = wavl * std::sqrt(w_.vdc / model_.vavl) * Sqrt(1 - vb2c1_ / w_.vdc) / Sqrt(unclaimed);
    const Quantity weff = model_.exavl == 0 ? Quantity(wavl) : wavl * Square(1 - xiW_ / 2);
    // Lies below the smaller of the two widths; two equal widths give their value over √2.
    const Quantity wdep = wd * weff / Sqrt(Square(wd) + Square(weff));
    const Quantity e0 = (w_.vdc - vb2c1_) / wdep;
    const Real fieldSlope = model_.vavl / Square(wavl);
    Quantity em = e0 + fieldSlope * unclaimed * wdep;
    if (model_.exavl == 1) {
      const Real spreading = (1 + model_.sfh) / (1 + 2 * model_.sfh);
      const Quantity ew = e0 - (spreading - ic1c2_ / (ihc * (1 + 2 * model_.sfh * (1 + 2 * xiW_)))) * fieldSlope * wdep;
      // A smooth maximum of the field at the two ends. The term with iclim rounds the corner where
      // they are equal.
      em = (em + ew + Sqrt(Square(ew - em) + 0.1 * Square(e0) * iclim_ / ihc)) / 2;
    }
    Quantity gem;
    // With almost the same field over the whole width the generation is a simple product, and the
    // division by em − e0 is avoided.
    if (kNearestToUniformField * em.value <= e0.value) {
      gem = w_.an * weff * Exp(-w_.bn / em);
    } else {
      const Quantity lambda = wdep * em / (2 * (em - e0));
      gem = w_.an / w_.bn * em * lambda * (Exp(-w_.bn / em) - Exp(-(w_.bn / em) * (1 + weff / lambda)));
    }
    const Quantity outerResistance = w_.re + vt_ / ic1c2_;
    // With an enormous qBQ_ the variable base resistance is as good as zero and is left out of the
    // sum.
    const Quantity gsb = qBQ_.value / (3 * w_.rbv) >= 1e88
                             ? outerResistance / w_.rbc + qBI_ / w_.bf
                             : outerResistance / (w_.rbc + 3 * w_.rbv / qBQ_) + qBI_ / w_.bf;
    // The denominator holds the avalanche below the epilayer current: as gem grows, iavl_ tends to
    // Ic/(1 + 1/gsb).
    iavl_ = ic1c2_ * gem / (1 + gem + gem / gsb);
    gem_ = gem.value;
  }

  void BaseCurrents() {
    const Real xibi = model_.xibi, xrec = model_.xrec;
    // Both parts vanish at zero bias, because is is taken off each of the two currents. xibi moves
    // a share to the sidewall, and xrec a share to recombination that depends on the reverse
    // current too.
    ib1_ = (1 - xibi) / w_.bf *
           ((1 - xrec) * (forward_ - w_.is) + xrec * (forward_ + reverse_ - 2 * w_.is) * (1 + vtc_ / w_.vef));
    ib1s_ = MextramDiodeCurrent(xibi * w_.is / w_.bf, vb1e1_, vt_, gmax_);
    ib2_ = MextramDiodeCurrent(w_.ibf, vb2e1_, model_.mlf * vt_, gmax_);
  }

  // Tunnelling through the reverse-biased emitter junction; it flows from E1 to B2.
  // Written as the model's equations have it; the tunnelling factor Dz has not been checked against measurements.
  void Zener() {
    izteb_ = 0;
    // The powers of −u below need a strictly negative voltage.
    if (w_.izeb <= 0 || bias_.vb2e1 >= 0) return;
    const Real pe = model_.pe;
    const Quantity u = vb2e1_ / w_.vde;
    const Real c = std::pow(Real{2}, 2 - pe);
    const Quantity dz =
        -Pow(-u, -3 - pe) * u * (pe * (3 * (1 - pe) * u + 1 - pe * pe) - 6 * Square(u) * (pe - 1 + u)) / 6;
    const Quantity a = MextramExpTangent(w_.nzeb * (1 - c / (2 * emitter_.f)));
    const Quantity b = MextramExpTangent(c * w_.nzeb * vb2e1_ / (w_.vgzeb * dz));
    izteb_ = 2 * w_.izeb * emitter_.f * a / (w_.vde * c) * (-w_.vgzeb * dz * (1 - b) / (c * w_.nzeb) - vb2e1_);
  }

  Side ExtrinsicDensity(const Side& v) const {
    if (w_.injectionScale <= 0) return 0;
    const Side fx = w_.injectionScale * MextramExpCapped(v / vt_, 0.001 * gmax_ * gmax_ * gmax_);
    // The same root as for nE_, with the exponential capped so that a wild iterate stays finite.
    return fx / (1 + Sqrt(1 + fx));
  }
  Side SubstrateInjection(const Side& v) const {
    if (w_.iss <= 0) return 0;
    const Side es = MextramExpCapped(v / vt_, 100 * gmax_ * gmax_ * gmax_);
    // Zero at v = 0, where es is 1. At high injection the root makes it grow as e^(v/2Vt).
    return 2 * w_.iss * (es - 1) / (1 + Sqrt(1 + 4 * (w_.is / w_.iks) * es));
  }

  // The reverse base current and the extrinsic base under the base contact, with its substrate transistor.
  void Extrinsic() {
    ib3_ = 0;
    if (w_.ibr > 0) {
      // The exponent is halved and squared again in the next line: the current follows e^(v/Vt)
      // while e3 is small against expVlr and e^(v/2Vt) beyond it.
      const Side e3 = MextramExpCapped(vb1c4_ / (2 * vt_), gmax_ / w_.ibr);
      ib3_ = w_.ibr * (Square(e3) - 1) / (e3 + w_.expVlr);
    }
    nBex_ = ExtrinsicDensity(vb1c4_);
    // ik·nBex/2 comes close to is at zero bias, so the current starts near zero.
    iex_ = (w_.ik * nBex_ / 2 - w_.is) / w_.bri;
    isub_ = SubstrateInjection(vb1c4_);
    xiex_ = xisub_ = 0;
    // A factor of 1 stands for no saturation; EvaluateCharges reads it as well.
    fex_ = 1;
    if (!HasOuterExtrinsic()) return;
    const Real xext = model_.xext;
    iex_ *= 1 - xext;
    isub_ *= 1 - xext;
    xnBex_ = ExtrinsicDensity(vbc3_);
    const Side ximex = xext * (w_.ik * xnBex_ / 2 - w_.is) / w_.bri;
    const Side ximsub = xext * SubstrateInjection(vbc3_);
    // Beside the collector resistance, the outer part of the extrinsic region saturates.
    const Real s = xext * w_.rcc * (w_.iss + w_.is / w_.bri);
    if (w_.is > 0 && s > 0) {
      const Real vex = vt_ * (2 - std::log(s / vt_));
      // A smooth positive part of Vbc3 − vex, rounded over 0.11 V: at Vbc3 = vex it is 0.055 V.
      const Side vBex = 0.5 * ((vbc3_ - vex) + Sqrt(Square(vbc3_ - vex) + 0.0121));
      // Falls from near 1 as the drop of the outer currents across rcc grows against vBex, which
      // holds these currents back.
      fex_ = vBex / ((ximex + ximsub) * w_.rcc + s + vBex);
    }
    xiex_ = fex_ * ximex;
    xisub_ = fex_ * ximsub;
  }

  const MextramModel& model_;
  const MextramWarm& w_;
  const Real vt_;
  const Real gmax_;
  const MextramState& bias_;

  Quantity vb2e1_, vb2c1_, vb2c2_, vb1b2_;
  Side vb1e1_, vb1c4_, vbc3_, vsc1_;
  // Left by Epilayer and CollectorDepletion for the steps after them, the charges included.
  Quantity k0_, p0_, pW_, e2_, xiW_, iqs_, vxi0_, iclim_, vc1c2_, vtc_;
  DepletionVoltage<4> emitter_;
  Quantity q1Q_, nE_, dnE_, nB_;
  Side nBex_, xnBex_, fex_ = 1;
};

// One load of one instance.
class MextramLoader {
 public:
  // The loader writes into the instance and, by reference, into the circuit's state, where the
  // voltages stay as the old values of the next load.
  MextramLoader(const MextramModel& model, MextramInstance& q, SimCircuit& circuit, WorkerThreadRecord& worker)
      : model_(model),
        q_(q),
        w_(q.warm),
        circuit_(circuit),
        worker_(worker),
        state_(circuit.states[q.state]),
        bias_(circuit, q.off) {}

  void Load() {
    ReadBias();
    MextramEvaluation one(model_, w_, circuit_.options.gmax, state_);
    one.Evaluate();
    one.EvaluateCharges();
    Stamp(one);
    KeepNoiseValues(one);
    // After limiting, the currents belong to other voltages than the solved ones, so this iterate
    // must not pass as converged.
    if (limited_) worker_.ReportNonConvergence();
  }

 private:
  void ReadBias() {
    const int p = model_.polarity;
    const Real vbe = p * q_.icVbe.value_or(0);
    // Vbc is Vbe − Vce. For a pnp with −0.7 V and −5 V, vbe becomes 0.7 and vbc −4.3, as an npn
    // sees them.
    const Real vbc = p * (q_.icVbe.value_or(0) - q_.icVce.value_or(0));
    const Real guess = w_.vcritE;
    MextramState& s = state_;
    // Copied before the voltages are overwritten, because Limit measures its steps from the old
    // ones.
    const MextramState old = s;
    s.vb2e1 = bias_.Voltage(q_.emitterBase.Path(), s.vb2e1, vbe, guess);
    s.vb2c1 = bias_.Voltage(q_.b2c1, s.vb2c1, vbc, guess);
    s.vb2c2 = bias_.Voltage(q_.collectorBase.Path(), s.vb2c2, vbc, guess);
    s.vb1b2 = bias_.Voltage(q_.pinchedBase.Path(), s.vb1b2, 0, 0);
    s.vb1e1 = bias_.Voltage(q_.sidewall.Path(), s.vb1e1, vbe, guess);
    s.vb1c4 = bias_.Voltage(q_.extrinsic.Path(), s.vb1c4, vbc, guess);
    s.vbc3 = bias_.Voltage(q_.outer.Path(), s.vbc3, vbc, guess);
    s.vsc1 = bias_.Voltage(q_.substrate.Path(), s.vsc1, 0, 0);
    s.vbe = q_.overlapBe.IsBound() ? bias_.Voltage(q_.overlapBe.Path(), s.vbe, vbe, 0) : 0;
    s.vbc = q_.overlapBc.IsBound() ? bias_.Voltage(q_.overlapBc.Path(), s.vbc, vbc, 0) : 0;
    if (bias_.IsNewtonStep()) Limit(old);
  }

  void Limit(const MextramState& old) {
    MextramState& s = state_;
    const Real vt = w_.vt;
    s.vb1e1 = MextramLimitStep(vt, s.vb1e1, old.vb1e1, w_.lowestVer, 0.7, limited_);
    s.vb1b2 = MextramLimitStep(vt, s.vb1b2, old.vb1b2, w_.lowestVer, 0.7, limited_);
    s.vb1c4 = MextramLimitStep(vt, s.vb1c4, old.vb1c4, w_.lowestVef, w_.vdc, limited_);
    s.vbc3 = MextramLimitStep(vt, s.vbc3, old.vbc3, w_.lowestVef, w_.vdc, limited_);
    if (w_.vcritE > 0) {
      s.vb2c2 = LimitJunctionVoltage(s.vb2c2, old.vb2c2, vt, w_.vcritE, limited_);
      s.vb2c1 = LimitJunctionVoltage(s.vb2c1, old.vb2c1, vt, w_.vcritE, limited_);
      s.vb2e1 = LimitJunctionVoltage(s.vb2e1, old.vb2e1, vt, w_.vcritE, limited_);
    }
    // Without a saturation current this junction carries only gmin and needs no limit.
    if (w_.iss > 0) s.vsc1 = LimitJunctionVoltage(s.vsc1, old.vsc1, vt, w_.vcritS, limited_);
    // A limited step must not leave the two base voltages pulling apart.
    if (limited_ && (s.vb1e1 - s.vb2e1) * s.vb1b2 < 0) {
      // In a consistent solution Vb1e1 − Vb2e1 equals Vb1b2. With 0.8, 0.7 and −0.05 V the signs
      // disagree, so the drop over the base is set to zero.
      s.vb1e1 = s.vb2e1;
      s.vb1b2 = 0;
    }
  }

  // Lifts a function of one voltage to two, with no slope by the second.
  static Dual<2> OfFirst(const Side& f) { return Dual<2>::Variable(0, 0).Chain(f.value, f.slope[0]); }

  void Stamp(const MextramEvaluation& one) {
    MextramState& s = state_;
    const Real gmin = circuit_.gmin;
    const std::array<Real, 4> at = {s.vb2e1, s.vb2c1, s.vb2c2, s.vb1b2};
    const Quantity vb2e1 = Quantity::Variable(kVb2e1, s.vb2e1), vb2c1 = Quantity::Variable(kVb2c1, s.vb2c1),
                   vb2c2 = Quantity::Variable(kVb2c2, s.vb2c2), vb1b2 = Quantity::Variable(kVb1b2, s.vb1b2);
    const auto side = [](Real v) { return Side::Variable(0, v); };

    // The Zener current counts against the others because it flows from E1 to B2. gmin lies across
    // the branches throughout, which keeps a conductance where the device itself has none.
    q_.emitterBase.Load(worker_, circuit_, at, one.ib1_ + one.ib2_ - one.izteb_ + gmin * vb2e1, one.emitterCharge_,
                        s.emitter);
    q_.collectorBase.Load(worker_, circuit_, at, -one.iavl_ + gmin * vb2c2, one.collectorCharge_, s.collector);
    // Vb2e1 − Vb2c2 is Vc2e1, the voltage along this branch. The next line forms Vc1c2 in the same
    // way.
    q_.transport.Load(worker_, at, one.transport_ + gmin * (vb2e1 - vb2c2));
    q_.epilayer.Load(worker_, at, one.ic1c2_ + gmin * (vb2c2 - vb2c1));
    q_.pinchedBase.Load(worker_, circuit_, at, one.ib1b2_ + gmin * vb1b2, one.distributedCharge_, s.distributed);

    q_.sidewall.Load(worker_, circuit_, {s.vb1e1}, one.ib1s_ + gmin * side(s.vb1e1), one.sidewallCharge_, s.sidewall);
    q_.extrinsic.Load(worker_, circuit_, {s.vb1c4}, one.iex_ + one.ib3_ + gmin * side(s.vb1c4), one.extrinsicCharge_,
                      s.extrinsic);
    q_.outer.Load(worker_, circuit_, {s.vbc3}, one.xiex_ + gmin * side(s.vbc3), one.outerCharge_, s.outer);
    q_.substrate.Load(worker_, circuit_, {s.vsc1}, one.substrateFailure_ + gmin * side(s.vsc1), one.substrateCharge_,
                      s.substrate);

    // The substrate currents are driven by the base-collector voltages; gmin lies across the base and the substrate.
    const auto injection = [&](NonlinearBranch<2>& branch, Real drive, const Side& current) {
      // Read straight from the circuit and not kept in the state, as it drives nothing but the
      // gmin term.
      const Real vbs = branch.Path().Voltage(circuit_);
      branch.Load(worker_, {drive, vbs}, OfFirst(current) + gmin * Dual<2>::Variable(1, vbs));
    };
    injection(q_.injection, s.vb1c4, one.isub_);
    injection(q_.outerInjection, s.vbc3, one.xisub_);

    if (q_.overlapBe.IsBound()) {
      // A linear capacitance without conduction, loaded only when bound.
      q_.overlapBe.Load(worker_, circuit_, {s.vbe}, 0, w_.cbeo * side(s.vbe), s.overlapBe);
    }
    if (q_.overlapBc.IsBound()) {
      q_.overlapBc.Load(worker_, circuit_, {s.vbc}, 0, w_.cbco * side(s.vbc), s.overlapBc);
    }
  }

  // The evaluation ends with this load, so what MextramNoise needs is copied into the instance.
  void KeepNoiseValues(const MextramEvaluation& one) {
    MextramNoiseValues& n = q_.noise;
    n.baseConductance = one.qBQ_.value / (3 * w_.rbv);
    n.gem = one.gem_;
    // Forward and reverse add up here, while the transport current is their difference: both carry
    // noise even where they balance.
    n.transport = (one.forward_.value + one.reverse_.value) / Max(one.qBI_.value, kLeastBaseCharge);
    n.iavl = one.iavl_.value;
    n.ib1 = one.ib1_.value;
    n.ib2 = one.ib2_.value;
    n.ib3 = one.ib3_.value;
    n.ib1s = one.ib1s_.value;
    n.iex = one.iex_.value;
    n.isub = one.isub_.value;
    n.xiex = one.xiex_.value;
    n.xisub = one.xisub_.value;
    n.izteb = one.izteb_.value;
  }

  const MextramModel& model_;
  MextramInstance& q_;
  const MextramWarm& w_;
  SimCircuit& circuit_;
  WorkerThreadRecord& worker_;
  MextramState& state_;
  const BiasSource bias_;
  bool limited_ = false;
};

}  // namespace

void MextramLoad(MextramModels& models, SimCircuit& circuit, WorkerThreadRecord& worker) {
  ForEachInstance(models, worker, [&](const MextramModel& model, MextramInstance& q) {
    // A new loader for each instance, so its limiting flag begins cleared.
    MextramLoader(model, q, circuit, worker).Load();
  });
}

}  // namespace orvane::ORVANE_PRECISION
