// The state of one ddt, idt or delay in an expression.
#pragma once

#include <complex>
#include <vector>

#include "engine/netlist/expression/behavioral_expr.h"

namespace orvane {

// Where in a run an expression is evaluated. The default is any operating point.
template <class Real>
struct ExprClock {
  Real time = 0;    // of the transient
  int order = 1;    // of the integration
  Real reltol = 0;  // within which a very long history may be thinned
  Real vntol = 0;
};

template <class Real>
struct HistoryPoint {
  Real time;
  Real value;
};

// Whether every point lies within the tolerances of the straight line from the first to the last.
template <class Real>
bool PointsOnChord(std::span<const HistoryPoint<Real>> points, Real reltol, Real vntol);

template <class Real>
class MemoryFunction {
 public:
  // `fixedDelay`: the second argument is a constant.
  MemoryFunction(ExprOp op, bool fixedDelay) : op_(op), fixedDelay_(fixedDelay) {}

  // A trial: the history stays as it is. Missing arguments are 0.
  Real Evaluate(const ExprClock<Real>& clock, Real x, Real second, Real third);
  // Makes the last trial part of the history.
  void Accept(const ExprClock<Real>& clock);

  // Of the last trial: the derivatives by x and by the second argument, and the small-signal response to x.
  Real Gain() const { return gain_; }
  Real SecondGain() const { return secondGain_; }
  std::complex<Real> Response(Real omega) const;

 private:
  Real Steady();
  Real Derivative(const ExprClock<Real>& clock, Real step);
  Real Integral(const ExprClock<Real>& clock, Real step);
  Real Delayed(Real time);
  void TrimPointHistory(Real time);
  void CompactPointList(const ExprClock<Real>& clock);

  ExprOp op_;
  bool fixedDelay_;
  std::vector<HistoryPoint<Real>> history_;  // of x, at accepted times
  size_t compacted_ = 0;
  Real acceptedValue_ = 0;
  Real x_ = 0;
  Real second_ = 0;
  Real third_ = 0;
  Real value_ = 0;
  Real gain_ = 0;
  Real secondGain_ = 0;
};

}  // namespace orvane
