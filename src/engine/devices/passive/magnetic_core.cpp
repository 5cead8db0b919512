/*
 * Turns a winding current into a field and moves the core's point on the B-H plane to it. With a
 * gap the field has to be searched for; without one it follows directly. The move then picks its
 * curve: a minor loop, the anhysteretic curve or a shifted major branch. A change of direction is
 * dealt with before the move, from the old field and density. Where the core ends up depends on
 * the path it took.
 */
#include "engine/devices/passive/magnetic_core.h"

namespace orvane::ORVANE_PRECISION {
namespace {

constexpr Real kMu0 = 4e-7 * kPi;
constexpr Real kRounding = 1e-14;
constexpr int kMostIterations = 100;

}  // namespace

// Members are initialised in the order of their declaration, so all that Anhysteretic(0) reads is
// ready by then. With Hc = 100, Bs = 0.4 and Br = 0.1 the shape is 300, and the rising branch at
// zero field gives 0.4 · -100 / 400 = -0.1, which is -Br.
MagneticCore::MagneticCore(const CoreGeometry& geometry, const CoreMaterial& material)
    : geometry_(geometry),
      material_(material),
      shape_(material.coercivity * (material.saturation / material.remanence - 1)),
      saturatedPermeability_(kMu0 * Max(material.saturatedRelativePermeability, 1)),
      point_(Anhysteretic(0)) {}

Real MagneticCore::Inductance() const {
  // From N·i = H·Lm + B·Lg/μ0, the current changes by dH · (Lm + Lg·μ/μ0) / N while the linkage
  // changes by N·A·μ·dH; this is their ratio.
  const Real mu = point_.permeability;
  return Square(geometry_.turns) * geometry_.area * mu / (geometry_.pathLength + geometry_.gapLength * mu / kMu0);
}

MagneticCore::CurvePoint MagneticCore::MajorBranch(int direction, Real field) const {
  const Real shifted = field - direction * material_.coercivity;
  const Real span = std::abs(shifted) + shape_;
  return {material_.saturation * shifted / span + saturatedPermeability_ * field,
          material_.saturation * shape_ / Square(span) + saturatedPermeability_};
}

MagneticCore::CurvePoint MagneticCore::Anhysteretic(Real field) const {
  const CurvePoint rising = MajorBranch(1, field);
  const CurvePoint falling = MajorBranch(-1, field);
  return {(rising.density + falling.density) / 2, (rising.permeability + falling.permeability) / 2};
}

// The major branch shifted to run into the origin, and the anhysteretic curve from there on.
MagneticCore::CurvePoint MagneticCore::InnerCurve(int direction, Real field) const {
  if (direction * field >= 0) return Anhysteretic(field);
  const CurvePoint branch = MajorBranch(direction, field);
  return {branch.density + direction * material_.remanence, branch.permeability};
}

// The field on one side of the origin at which the major loop has this width. It narrows steadily away from the origin.
Real MagneticCore::JoinField(int side, Real loopWidth) const {
  const auto isWider = [&](Real field) {
    return MajorBranch(-1, field).density - MajorBranch(1, field).density > loopWidth;
  };
  Real inside = 0;
  Real outside = material_.coercivity;
  for (int round = 0; round < kMostIterations && isWider(outside); ++round) {
    inside = outside;
    outside *= 1.5;
  }
  for (int round = 0; round < kMostIterations && outside - inside > kRounding * (outside + shape_); ++round) {
    const Real middle = (inside + outside) / 2;
    (isWider(middle) ? inside : outside) = middle;
  }
  return side * outside;
}

// Scales the inner curve so that it starts at the present point and still meets the anhysteretic
// curve at the join field. With a start of 0.1, a density of 0.2 and a join at 0.3 the scale is
// 0.5 and the offset 0.15, and 0.5 · 0.3 + 0.15 is 0.3 again. It must run before Reverse()
// overwrites branchOffset_, which still belongs to the old branch.
void MagneticCore::BuildMinorLoop() {
  const Real density = point_.density;
  const int side = density > Anhysteretic(field_).density ? 1 : -1;
  const Real joinField = JoinField(side, 2 * side * (MajorBranch(-side, field_).density - density));
  const Real joinDensity = Anhysteretic(joinField).density;
  const Real start = InnerCurve(side, field_).density;
  const Real scale = joinDensity != start ? (joinDensity - density) / (joinDensity - start) : 1;
  minor_ = {scale, density - scale * start, branchOffset_, joinField};
}

void MagneticCore::Reverse(int direction) {
  const Real offset = direction * (point_.density - MajorBranch(direction, field_).density);
  // A demagnetised core has an offset of just Br at zero field. The tolerance keeps rounding from
  // taking that for a minor loop.
  onMinorLoop_ = direction * field_ > 0 || offset > material_.remanence * (1 + 2 * kRounding);
  if (onMinorLoop_) BuildMinorLoop();
  branchOffset_ = onMinorLoop_ ? offset : Min(offset, material_.remanence);
  onAnhysteretic_ = false;
  direction_ = direction;
}

MagneticCore::CurvePoint MagneticCore::FollowMinorLoop(Real field) const {
  const CurvePoint inner = InnerCurve(direction_, field);
  const CurvePoint minor = {minor_.scale * inner.density + minor_.offset, minor_.scale * inner.permeability};
  CurvePoint bound = MajorBranch(-direction_, field);
  bound.density -= direction_ * minor_.boundOffset;
  return direction_ * (minor.density - bound.density) <= 0 ? minor : bound;
}

MagneticCore::CurvePoint MagneticCore::FollowShiftedBranch(Real field) {
  CurvePoint branch = MajorBranch(direction_, field);
  branch.density += direction_ * branchOffset_;
  const CurvePoint anhysteretic = Anhysteretic(field);
  // Once the shifted branch has crossed the anhysteretic curve, this flag keeps the core on that
  // curve until the next reversal.
  onAnhysteretic_ = direction_ * field >= 0 && direction_ * (branch.density - anhysteretic.density) > 0;
  return onAnhysteretic_ ? anhysteretic : branch;
}

void MagneticCore::MoveToField(Real field) {
  if (field == field_) return;
  // direction_ starts at 0, so the first move counts as a reversal too and sets the branch offset.
  if (const int direction = field > field_ ? 1 : -1; direction != direction_) Reverse(direction);
  onMinorLoop_ = onMinorLoop_ && direction_ * (field - minor_.joinField) < 0;
  point_ = onAnhysteretic_ ? Anhysteretic(field) : onMinorLoop_ ? FollowMinorLoop(field) : FollowShiftedBranch(field);
  field_ = field;
}

// With a gap the field solves N·i = H·Lm + B(H)·Lg/μ0. Newton's method alone would swing across the steep part of the
// curve for ever, so the solution is kept in a bracket.
void MagneticCore::MoveToCurrent(Real current) {
  const Real drive = geometry_.turns * current;
  if (geometry_.gapLength == 0) return MoveToField(drive / geometry_.pathLength);
  const Real gapReluctance = geometry_.gapLength / kMu0;
  const auto shortfall = [&] { return drive - field_ * geometry_.pathLength - gapReluctance * point_.density; };
  // Each trial starts from this copy. Otherwise an overshoot would leave a reversal in the history
  // that the current never made.
  const MagneticCore start = *this;
  // The field if the density stayed as it is. The density rises with the field, so the solution
  // lies between the present field and this one.
  const Real farthest = field_ + shortfall() / geometry_.pathLength;
  Real low = Min(field_, farthest);
  Real high = Max(field_, farthest);
  for (int round = 0; round < kMostIterations; ++round) {
    const Real correction = shortfall() / (geometry_.pathLength + gapReluctance * point_.permeability);
    const Real tolerance = kRounding * (std::abs(field_) + material_.coercivity);
    if (std::abs(correction) <= tolerance || high - low <= tolerance) return;
    (correction > 0 ? low : high) = field_;
    const Real guess = field_ + correction;
    *this = start;
    MoveToField(guess > low && guess < high ? guess : (low + high) / 2);
  }
}

}  // namespace orvane::ORVANE_PRECISION
