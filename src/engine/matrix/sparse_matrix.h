// The circuit matrix: elements that devices address by pointer, and their LU solution, real or complex.
#pragma once

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/matrix/element_pool.h"
#include "engine/matrix/matrix_types.h"

namespace orvane {

struct OrderedPattern;
template <class T>
class RealSolver;
template <class T>
class ComplexSolver;

// T is double or long double. Equations are numbered 1 to Size(), and 0 is ground. A vector has Size() + 1 entries;
// a solve ignores entry 0 and sets it to zero.
template <class T>
class BasicSparseMatrix {
 public:
  using Element = BasicMatrixElement<T>;

  explicit BasicSparseMatrix(const MatrixOptions& options = {});
  ~BasicSparseMatrix();
  BasicSparseMatrix(const BasicSparseMatrix&) = delete;
  BasicSparseMatrix& operator=(const BasicSparseMatrix&) = delete;

  void SetOptions(const MatrixOptions& options);

  // Finds or creates an element. Row or column 0 gives the trash element, which is never read. A new element may be
  // made at any time, at the price of a new ordering.
  Element* GetElement(int row, int column);
  // Where the elements lie, in the order of their creation.
  const std::vector<MatrixPosition>& Positions() const { return elements_.Positions(); }
  // The element at Positions()[index], without a look-up by position.
  Element* ElementAt(size_t index) const { return elements_.At(index); }
  Element* Trash() { return trash_.get(); }

  // The largest equation number that GetElement or Grow has seen.
  int Size() const { return size_; }
  void Grow(int size);

  // Sets both parts of every element to zero. Like every change of values, this leaves the factors as they are.
  void Clear() { elements_.Clear(); }
  // The real parts alone, where nothing will write imaginary parts before the next restore of the values.
  void ClearRealParts() { elements_.ClearRealParts(); }
  // Remembers the real parts, so that stamps which never change need not be added again at each iteration.
  void SaveValues() { elements_.SaveRealParts(); }
  // Goes back to the saved values; the imaginary parts, and elements made since then, become zero. Imaginary parts are
  // written only after a Clear, and zeroed only where one came since they were last zeroed.
  void RestoreValues() { elements_.RestoreRealParts(); }
  // The same in parts, which threads may share: BeginRestore once, then RestoreValues for each part.
  void BeginRestore() { elements_.BeginRestore(); }
  void RestoreValues(size_t part, size_t parts) { elements_.RestorePart(part, parts); }
  // Or those of ElementAt(first) to ElementAt(end - 1).
  void RestoreValueRange(size_t first, size_t end) { elements_.RestoreRange(first, end); }
  size_t ElementBytes() const { return elements_.Positions().size() * sizeof(BasicMatrixElement<T>); }

  // Factors the real parts, with the pivots of the last call for as long as they stay large enough. The elements keep
  // their values. False when the matrix is singular or not finite: see SingularPosition. `solveInto` may name the
  // vector of the Solve that comes next, unchanged: where threads share the blocks, they may solve it in the same
  // round, and that Solve then has nothing left to do. Then `look`, if given, may be taken at the solution there too:
  // see LookedAt.
  [[nodiscard]] bool Factor(T* solveInto = nullptr, const SolutionLook* look = nullptr);
  // Replaces a right-hand side by the solution. Needs a successful Factor, and may be repeated.
  void Solve(T* vector);

  // The same for the complex values, whose pivots and factors are kept apart from the real ones.
  [[nodiscard]] bool FactorComplex();
  void SolveComplex(T* real, T* imag);
  // Solves the transposed (not conjugated) system: the adjoint network of the noise analysis.
  void SolveComplexTransposed(T* real, T* imag);
  // What the look given to the last Factor found, if the threads took it: for the whole solution, once it is solved.
  std::optional<std::array<int, 2>> LookedAt() const;

  // Lets independent blocks be factored and solved on several threads, when there are enough of them to pay. The bits
  // are those of one thread.
  void ShareBlocks(MatrixThreads threads);

  // Begins the ordering of the pattern as it stands on a thread of its own, for a matrix whose next steps on this
  // thread do not touch its elements for a while. The first factorisation takes it, the same as it would make it
  // there, unless an element has come since; a new element waits for it first.
  void OrderAside();

  // Has the next factorisation choose its pivots afresh. It pays when the values change their nature, as from the
  // operating point to a transient: pivots that were forced off the diagonal cause fill-in.
  void RequestReorder();

  // Where the last factorisation failed. The column is the unknown that the equations leave open.
  MatrixPosition SingularPosition() const { return singular_; }
  MatrixStatistics Statistics() const;

 private:
  // The rest of Factor, when the pivots no longer serve.
  [[gnu::noinline]] bool SearchPivots();
  void ForgetOrdering();
  const OrderedPattern& Ordering();
  // Waits for the ordering begun aside, and keeps it while the pattern is the one it ordered.
  void TakeOrderingAside();

  struct OrderingAside {
    std::thread thread;
    size_t positions = 0;  // Of the pattern that it orders.
    int size = 0;
    std::unique_ptr<OrderedPattern> ordering;  // Null where it failed.
  };

  MatrixOptions options_;
  int size_ = 0;
  std::unique_ptr<Element[]> trash_ = std::make_unique<Element[]>(Element::kImagDistance + 1);  // With its imaginary part.
  ElementPool<T> elements_;
  MatrixPosition singular_;
  std::unique_ptr<OrderedPattern> ordering_;
  std::unique_ptr<OrderingAside> aside_;
  std::unique_ptr<RealSolver<T>> real_;
  std::unique_ptr<ComplexSolver<T>> complex_;
};

}  // namespace orvane
