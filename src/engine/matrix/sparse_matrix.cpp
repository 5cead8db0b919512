/*
 * Keeps one pattern of elements and hands it to two solvers, one for real and one for complex
 * values, which hold their own pivots and factors. A factorisation first reuses the solver's
 * pivots, and searches for new ones over the shared ordering when there are none or they no longer
 * serve. The ordering is made on first need or on a side thread, and is dropped along with both
 * sets of pivots when the pattern or size grows. Every path that may change the pattern or use the
 * ordering joins that thread first.
 */
#include "engine/matrix/sparse_matrix.h"

#include <algorithm>

#include "engine/matrix/ordering.h"
#include "engine/matrix/solvers.h"

namespace orvane {

template <class T>
BasicSparseMatrix<T>::BasicSparseMatrix(const MatrixOptions& options)
    : options_(options), real_(std::make_unique<RealSolver<T>>()), complex_(std::make_unique<ComplexSolver<T>>()) {}

template <class T>
BasicSparseMatrix<T>::~BasicSparseMatrix() {
  // Destroying a joinable std::thread ends the program, and this one reads the positions held by
  // elements_.
  if (aside_) aside_->thread.join();
}

template <class T>
void BasicSparseMatrix<T>::SetOptions(const MatrixOptions& options) {
  options_ = options;
  RequestReorder();
}

template <class T>
BasicMatrixElement<T>* BasicSparseMatrix<T>::GetElement(int row, int column) {
  if (aside_) TakeOrderingAside();
  // Runs before the test for ground, so GetElement(0, 7) still raises a smaller size to 7 although
  // it returns the trash element.
  Grow(std::max(row, column));
  if (row == 0 || column == 0) return Trash();
  if (!ordering_) return elements_.FindOrAdd({row, column});  // As while the circuit is set up.
  const size_t count = Positions().size();
  Element* element = elements_.FindOrAdd({row, column});
  // A higher count means the element is new; finding an existing one keeps the ordering and
  // pivots.
  if (Positions().size() > count) ForgetOrdering();
  return element;
}

template <class T>
void BasicSparseMatrix<T>::Grow(int size) {
  if (size <= size_) return;
  if (aside_) TakeOrderingAside();
  size_ = size;
  ForgetOrdering();
}

template <class T>
bool BasicSparseMatrix<T>::Factor(T* solveInto, const SolutionLook* look) {
  if (real_->hasPivots && real_->Refactor(options_.mode, solveInto, look)) return true;
  return SearchPivots();
}

template <class T>
bool BasicSparseMatrix<T>::SearchPivots() {
  real_->DropRoutines();
  // No value from Search means success, which resets singular_ to a default position.
  singular_ = real_->Search(Ordering(), elements_, options_).value_or(MatrixPosition{});
  return real_->hasPivots;
}

template <class T>
void BasicSparseMatrix<T>::Solve(T* vector) {
  real_->Solve(vector, options_.mode);
}

template <class T>
std::optional<std::array<int, 2>> BasicSparseMatrix<T>::LookedAt() const {
  return real_->LookedAt();
}

template <class T>
bool BasicSparseMatrix<T>::FactorComplex() {
  if (complex_->hasPivots && complex_->Refactor()) return true;
  singular_ = complex_->Search(Ordering(), elements_, options_).value_or(MatrixPosition{});
  return complex_->hasPivots;
}

template <class T>
void BasicSparseMatrix<T>::SolveComplex(T* real, T* imag) {
  complex_->Solve(real, imag);
}

template <class T>
void BasicSparseMatrix<T>::SolveComplexTransposed(T* real, T* imag) {
  complex_->SolveTransposed(real, imag);
}

template <class T>
void BasicSparseMatrix<T>::ShareBlocks(MatrixThreads threads) {
  real_->ShareBlocks(std::move(threads));
}

// Leaves ordering_ in place, so the next factorisation repeats the pivot search but not the
// ordering.
template <class T>
void BasicSparseMatrix<T>::RequestReorder() {
  real_->hasPivots = false;
  complex_->hasPivots = false;
}

template <class T>
MatrixStatistics BasicSparseMatrix<T>::Statistics() const {
  // The solvers' fill-ins are not added up: 12 real and 30 complex give 30, whereas the pivot
  // searches are summed.
  return {.fillIns = std::max({real_->lu.FillIns(), complex_->lu.FillIns(), 0L}),
          .pivotSearches = real_->pivotSearches + complex_->pivotSearches,
          .modeInUse = real_->Mode(),
          .blockRuns = real_->Pieces(),
          .refactoredByRuns = real_->RefactoredByRuns(),
          .solvedInRounds = real_->SolvedInRounds()};
}

template <class T>
void BasicSparseMatrix<T>::ForgetOrdering() {
  if (!ordering_) return;
  ordering_.reset();
  RequestReorder();
}

template <class T>
void BasicSparseMatrix<T>::OrderAside() {
  if (aside_ || ordering_) return;
  aside_ = std::make_unique<OrderingAside>();
  aside_->positions = Positions().size();
  aside_->size = size_;
  // Nothing changes the positions until the thread is joined: whatever would add one joins it first.
  aside_->thread = std::thread([aside = aside_.get(), &positions = Positions()] {
    // An exception that left the thread function would end the program.
    try {
      aside->ordering = std::make_unique<OrderedPattern>(OrderPattern(aside->size, positions));
    } catch (...) {
      aside->ordering.reset();  // Made again where it is needed, which reports the trouble there.
    }
  });
}

template <class T>
void BasicSparseMatrix<T>::TakeOrderingAside() {
  if (!aside_) return;
  // Moving the pointer out leaves aside_ null, so the thread is joined only once.
  const std::unique_ptr<OrderingAside> aside = std::move(aside_);
  aside->thread.join();
  // A result for another count of positions or another size is discarded, and Ordering() then
  // makes a new one.
  if (aside->ordering && !ordering_ && aside->positions == Positions().size() && aside->size == size_) {
    elements_.ReleaseIndex();
    ordering_ = std::move(aside->ordering);
  }
}

template <class T>
const OrderedPattern& BasicSparseMatrix<T>::Ordering() {
  if (aside_) TakeOrderingAside();
  if (!ordering_) {
    elements_.ReleaseIndex();
    ordering_ = std::make_unique<OrderedPattern>(OrderPattern(size_, Positions()));
  }
  return *ordering_;
}

// The member definitions are in this source file, so other files can link only against the types
// instantiated here.
template class BasicSparseMatrix<double>;
template class BasicSparseMatrix<long double>;

}  // namespace orvane
