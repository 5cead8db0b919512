// A magnetic core with hysteresis and an air gap: where it is on the B-H plane, and how it goes on from there.
// All quantities are SI.
#pragma once

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

struct CoreGeometry {
  Real area;
  Real pathLength;
  Real gapLength;
  Real turns;
};

struct CoreMaterial {
  Real coercivity;  // Hc
  Real saturation;  // Bs
  Real remanence;   // Br
  Real saturatedRelativePermeability;
};

// A value, so that a trial is made on a copy.
class MagneticCore {
 public:
  // Demagnetised.
  MagneticCore(const CoreGeometry& geometry, const CoreMaterial& material);

  void MoveToCurrent(Real current);
  Real FluxLinkage() const { return geometry_.turns * geometry_.area * point_.density; }
  Real Inductance() const;  // Incremental.

 private:
  // The flux density of a curve at some field, and its slope there.
  struct CurvePoint {
    Real density;
    Real permeability;
  };

  // A scaled copy of the inner curve that leads from a reversal to the anhysteretic curve.
  struct MinorLoop {
    Real scale = 0;
    Real offset = 0;
    Real boundOffset = 0;  // Of the branch before the reversal, which the loop must not cross.
    Real joinField = 0;
  };

  // `direction` is 1 for rising and -1 for falling.
  CurvePoint MajorBranch(int direction, Real field) const;
  CurvePoint Anhysteretic(Real field) const;
  CurvePoint InnerCurve(int direction, Real field) const;
  Real JoinField(int side, Real loopWidth) const;

  void BuildMinorLoop();
  void Reverse(int direction);
  CurvePoint FollowMinorLoop(Real field) const;
  CurvePoint FollowShiftedBranch(Real field);
  void MoveToField(Real field);

  CoreGeometry geometry_;
  CoreMaterial material_;
  Real shape_;  // Makes the major branches pass through ±Br.
  Real saturatedPermeability_;

  Real field_ = 0;
  CurvePoint point_;
  int direction_ = 0;
  Real branchOffset_ = 0;  // How far the present branch lies inside the major one.
  bool onAnhysteretic_ = false;
  bool onMinorLoop_ = false;
  MinorLoop minor_;
};

}  // namespace orvane::ORVANE_PRECISION
