// The policy of the matrix: when to search for pivots, and when to leave the loops for a list or for machine code.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>

#include "engine/matrix/machine_code.h"
#include "engine/matrix/operation_list.h"
#include "engine/matrix/pivot_search.h"

namespace orvane {

// A refactorisation or a solve in its unrolled form, which is made once it has been asked for often enough.
template <class T>
class UnrolledRoutine {
 public:
  // Counts a use, and is true when the time to compile has come. Counting, unlike timing, gives every run the same
  // bits.
  bool BecomesDue(int size) { return ++uses_ == kUsesToPay + kFixedCostInUnknowns / (size + 1); }

  void Compile(OperationList<T> list, MatrixMode wanted) {
    if (list.operations.empty()) return;
    if constexpr (std::is_same_v<T, double>) {
      if (wanted == MatrixMode::kMachineCode) code_ = MachineCode::Generate(list);
    }
    mode_ = code_ ? MatrixMode::kMachineCode : MatrixMode::kOperationList;
    if (!code_) list_ = std::move(list);
  }

  MatrixMode Mode() const { return mode_; }
  void Run() const { code_ ? code_->Run() : list_.Run(); }

 private:
  // Compiling costs about as much as this many runs of the loops, and mapping the pages as much as the loops spend on
  // this many unknowns.
  static constexpr long kUsesToPay = 60;
  static constexpr long kFixedCostInUnknowns = 2000;

  long uses_ = 0;
  MatrixMode mode_ = MatrixMode::kLoops;
  OperationList<T> list_;
  std::unique_ptr<MachineCode> code_;
};

// Factors whose pivots are kept from one factorisation to the next.
template <class Scalar>
struct PivotedFactors {
  using Real = typename ScalarTraits<Scalar>::Real;

  LuFactors<Scalar> lu;
  bool hasPivots = false;
  long pivotSearches = 0;

  std::optional<MatrixPosition> Search(const OrderedPattern& pattern, const ElementPool<Real>& elements,
                                       const MatrixOptions& options) {
    ++pivotSearches;
    const std::optional<MatrixPosition> singular = FactorWithPivotSearch(pattern, elements, options, lu);
    hasPivots = !singular;
    return singular;
  }
};

template <class T>
class RealSolver : public PivotedFactors<T> {
 public:
  using PivotedFactors<T>::lu;

  // False when the pivots no longer serve.
  bool Refactor(MatrixMode wanted) {
    if (refactor_.BecomesDue(lu.Size()) && wanted != MatrixMode::kLoops) {
      refactor_.Compile(ListRefactorization(lu, loopColumns_), wanted);
    }
    if (refactor_.Mode() == MatrixMode::kLoops) return lu.Refactor() <= lu.growthLimit;
    lu.CopyCoupling();
    refactor_.Run();
    return lu.RefactorColumns(loopColumns_) <= lu.growthLimit;
  }

  void Solve(T* vector, MatrixMode wanted) {
    const int size = lu.Size();
    if (solve_.BecomesDue(size) && wanted != MatrixMode::kLoops) solve_.Compile(ListSolve(lu), wanted);
    for (int k = 0; k < size; ++k) lu.vector[k] = vector[lu.rowEquation[k]];
    if (solve_.Mode() == MatrixMode::kLoops) {
      lu.Solve();
    } else {
      solve_.Run();
    }
    for (int k = 0; k < size; ++k) vector[lu.pattern->columnEquation[k]] = lu.vector[k];
    vector[0] = 0;
  }

  // The routines hold the addresses of the factors, so they must go before a new search.
  void DropRoutines() {
    refactor_ = {};
    solve_ = {};
    loopColumns_.clear();
  }

  MatrixMode Mode() const { return std::max(refactor_.Mode(), solve_.Mode()); }

 private:
  UnrolledRoutine<T> refactor_;
  UnrolledRoutine<T> solve_;
  std::vector<int> loopColumns_;
};

// A sweep has too few frequencies to pay for compiling, so complex values always take the loops.
template <class T>
class ComplexSolver : public PivotedFactors<std::complex<T>> {
 public:
  using PivotedFactors<std::complex<T>>::lu;

  bool Refactor() { return lu.Refactor() <= lu.growthLimit; }

  void Solve(T* real, T* imag) {
    Gather(lu.rowEquation, real, imag);
    lu.Solve();
    Scatter(lu.pattern->columnEquation, real, imag);
  }

  void SolveTransposed(T* real, T* imag) {
    Gather(lu.pattern->columnEquation, real, imag);
    lu.SolveTransposed();
    Scatter(lu.rowEquation, real, imag);
  }

 private:
  void Gather(const std::vector<int>& equations, const T* real, const T* imag) {
    for (size_t k = 0; k < equations.size(); ++k) lu.vector[k] = {real[equations[k]], imag[equations[k]]};
  }

  void Scatter(const std::vector<int>& equations, T* real, T* imag) const {
    for (size_t k = 0; k < equations.size(); ++k) {
      real[equations[k]] = lu.vector[k].real();
      imag[equations[k]] = lu.vector[k].imag();
    }
    real[0] = imag[0] = 0;
  }
};

}  // namespace orvane
