// The patterns in which devices enter the matrix. A set-up binds each to its equations; loads then add through it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/core/sim_circuit.h"
#include "engine/core/worker.h"

namespace orvane::ORVANE_PRECISION {

// A piece's own sum of what its stamps add to an element that many pieces of a shared load reach (see DevicePasses):
// its stamps of that element add here instead, and the sum is added to the element in the order of the pieces.
struct PieceSum {
  MatrixElement sum;
  std::uintptr_t binding = 0;  // That of the stamps, to their element.
};

// One element.
class ElementStamp {
 public:
  ElementStamp() = default;
  // A copy is counted, since its element is reached from one more place, and it owns nothing. It adds to the element
  // itself, not to a piece's sum.
  ElementStamp(const ElementStamp& other) : bits_(other.Binding() & ~kOwned) { CountCopy(); }
  ElementStamp& operator=(const ElementStamp& other) {
    bits_ = other.Binding() & ~kOwned;
    CountCopy();
    return *this;
  }

  void Bind(SimCircuit& circuit, Equation row, Equation column) {
    MatrixElement* element = circuit.GetMatrixElement(row, column);
    bits_ = reinterpret_cast<std::uintptr_t>(element) | (element == circuit.matrix.Trash() ? kTrash : 0);
    ++circuit.stampCensus.binds;
    if (circuit.stampCensus.listsBinds) circuit.stampCensus.bound.push_back(this);
  }
  bool IsBound() const { return bits_ != 0; }
  // No earlier piece of a shared load reaches the element.
  bool IsOwned() const { return bits_ & kOwned; }
  // As the last load left it.
  Real Value() const { return ElementOf(Binding())->real; }

  void Add(WorkerThreadRecord& worker, Real value) const {
    if (worker.batch == nullptr) [[likely]] {
      AddAtOnce(value);
    } else if (bits_ & (kOwned | kSummed)) {
      // A piece's sum is its own, as an owned element is, and a load adds to it only while the marks hold.
      worker.AddOwned(Element()->real, value);
    } else if (!(bits_ & kTrash)) {
      worker.Add(Element()->real, value);
    }
  }
  // Where the worker batches nothing.
  [[gnu::always_inline]] void AddAtOnce(Real value) const {
    if (!(bits_ & kTrash)) Element()->real += value;
  }
  // Likewise, for a stamp that was bound in no row or column of ground.
  [[gnu::always_inline]] void AddAtOnceOffGround(Real value) const { Element()->real += value; }
  // As Add, where the worker batches and its owned stamps add at once: an element that the piece owns or sums takes
  // the value straight away, inline, and the others wait in the batch as before.
  [[gnu::always_inline]] void AddWhereOwnersAdd(WorkerThreadRecord& worker, Real value) const {
    if (bits_ & (kOwned | kSummed)) [[likely]] {
      Element()->real += value;
    } else if (!(bits_ & kTrash)) {
      worker.AddLater(Element()->real, value);
    }
  }
  // Two additions in their order, as two calls of AddWhereOwnersAdd would make them.
  [[gnu::always_inline]] void AddTwoWhereOwnersAdd(WorkerThreadRecord& worker, Real first, Real second) const {
    if (bits_ & (kOwned | kSummed)) [[likely]] {
      Real& target = Element()->real;
      target = target + first + second;
    } else if (!(bits_ & kTrash)) {
      worker.AddLater(Element()->real, first);
      worker.AddLater(Element()->real, second);
    }
  }
  void AddAc(Complex value) const {
    if (bits_ & kTrash) return;
    MatrixElement* const element = ElementOf(Binding());
    element->real += value.real();
    element->imag() += value.imag();
  }

  // No piece of a shared load before that of this stamp's instance reaches its element.
  void MarkOwned() {
    if (!(bits_ & kTrash)) bits_ |= kOwned;
  }

  // The loads add to a piece's own sum of the element, which the stamp does not own. Only a stamp that lies in the
  // records of the instances of that piece is sent there (see DevicePasses), and only while the marks hold.
  void SendTo(PieceSum& sum) {
    sum.binding = bits_;
    bits_ = reinterpret_cast<std::uintptr_t>(&sum) | kSummed;
  }
  bool IsSentTo(const PieceSum& sum) const { return bits_ == (reinterpret_cast<std::uintptr_t>(&sum) | kSummed); }
  // Back to its element.
  void TakeBack() { bits_ = Binding(); }

  // Elements are aligned, so the lowest bits of their address are free for these.
  static constexpr std::uintptr_t kOwned = 1;
  // A row or a column of ground: the element is never read, so nothing need be added.
  static constexpr std::uintptr_t kTrash = 2;
  // The address is that of a PieceSum.
  static constexpr std::uintptr_t kSummed = 4;
  static constexpr std::uintptr_t kFlags = kOwned | kTrash | kSummed;

 private:
  static MatrixElement* ElementOf(std::uintptr_t bits) { return reinterpret_cast<MatrixElement*>(bits & ~kFlags); }
  MatrixElement* Element() const { return ElementOf(bits_); }
  // To the element, also where the loads add to a piece's sum.
  std::uintptr_t Binding() const {
    return bits_ & kSummed ? reinterpret_cast<const PieceSum*>(bits_ & ~kFlags)->binding : bits_;
  }
  void CountCopy() const {
    if (bits_ != 0) StampCensus::copies.fetch_add(1, std::memory_order_relaxed);
  }

  std::uintptr_t bits_ = 0;
};
static_assert(alignof(MatrixElement) > ElementStamp::kFlags && alignof(PieceSum) > ElementStamp::kFlags);
static_assert(offsetof(PieceSum, sum) == 0);

// A current through the device from `from` to `to`, in proportion to the difference of two unknowns.
class TransconductanceStamp {
 public:
  void Bind(SimCircuit& circuit, Equation from, Equation to, Equation plus, Equation minus) {
    fromPlus_.Bind(circuit, from, plus);
    fromMinus_.Bind(circuit, from, minus);
    toPlus_.Bind(circuit, to, plus);
    toMinus_.Bind(circuit, to, minus);
  }
  bool IsBound() const { return fromPlus_.IsBound(); }

  void Add(WorkerThreadRecord& worker, Real gain) const {
    if (worker.batch == nullptr) [[likely]] {
      fromPlus_.AddAtOnce(gain);
      fromMinus_.AddAtOnce(-gain);
      toPlus_.AddAtOnce(-gain);
      toMinus_.AddAtOnce(gain);
      return;
    }
    fromPlus_.Add(worker, gain);
    fromMinus_.Add(worker, -gain);
    toPlus_.Add(worker, -gain);
    toMinus_.Add(worker, gain);
  }
  void AddAc(Complex gain) const {
    fromPlus_.AddAc(gain);
    fromMinus_.AddAc(-gain);
    toPlus_.AddAc(-gain);
    toMinus_.AddAc(gain);
  }

 protected:
  ElementStamp fromPlus_;
  ElementStamp fromMinus_;
  ElementStamp toPlus_;
  ElementStamp toMinus_;
};

// A conductance between two nodes.
class ConductanceStamp : public TransconductanceStamp {
 public:
  void Bind(SimCircuit& circuit, Equation a, Equation b) {
    a_ = a;
    b_ = b;
    TransconductanceStamp::Bind(circuit, a, b, a, b);
  }

  // The current from a to b is conductance·V(a, b) + current.
  void AddNorton(WorkerThreadRecord& worker, Real conductance, Real current) const {
    Add(worker, conductance);
    worker.AddRhs(a_, -current, fromPlus_.IsOwned());
    worker.AddRhs(b_, current, toMinus_.IsOwned());
  }

  // The current alone, as the last call would add it, for a matrix that holds the conductance already.
  void AddNortonCurrent(WorkerThreadRecord& worker, Real current, bool heldByCharge) const {
    const bool both = !heldByCharge || soleBridgeInto_ < 0;
    if (both || soleBridgeInto_ == 0) worker.AddRhs(a_, -current, fromPlus_.IsOwned());
    if (both || soleBridgeInto_ == 1) worker.AddRhs(b_, current, toMinus_.IsOwned());
  }

  // For a capacitance that alone joins the part of the circuit at one of its terminals (0 for a, 1 for b) to the
  // rest. Where the charge of that part holds it, no current can flow through the element. It then enters the
  // equations of that part only: the nodes beyond see none of the rounding of its large conductance.
  void SetSoleBridgeInto(int terminal) { soleBridgeInto_ = static_cast<signed char>(terminal); }
  void AddNorton(WorkerThreadRecord& worker, Real conductance, Real current, bool heldByCharge) const {
    if (!heldByCharge || soleBridgeInto_ < 0) return AddNorton(worker, conductance, current);
    if (soleBridgeInto_ == 0) {
      fromPlus_.Add(worker, conductance);
      fromMinus_.Add(worker, -conductance);
      worker.AddRhs(a_, -current, fromPlus_.IsOwned());
    } else {
      toPlus_.Add(worker, -conductance);
      toMinus_.Add(worker, conductance);
      worker.AddRhs(b_, current, toMinus_.IsOwned());
    }
  }

  Real Voltage(const SimCircuit& circuit) const { return circuit.Voltage(a_, b_); }
  Complex AcVoltage(const SimCircuit& circuit) const { return circuit.acSolution.Between(a_, b_); }

 private:
  Equation a_ = kGround;
  Equation b_ = kGround;
  signed char soleBridgeInto_ = -1;
};

// Ties a branch to its terminals: its current flows through the device from `positive` to `negative`, and its equation
// begins with V(positive, negative). The device adds the rest of that equation.
class BranchStamp {
 public:
  void Bind(SimCircuit& circuit, Equation positive, Equation negative, Equation branch) {
    positiveBranch_.Bind(circuit, positive, branch);
    negativeBranch_.Bind(circuit, negative, branch);
    branchPositive_.Bind(circuit, branch, positive);
    branchNegative_.Bind(circuit, branch, negative);
  }

  void Add(WorkerThreadRecord& worker) const {
    positiveBranch_.Add(worker, 1);
    negativeBranch_.Add(worker, -1);
    branchPositive_.Add(worker, 1);
    branchNegative_.Add(worker, -1);
  }
  void AddAc() const {
    positiveBranch_.AddAc(1);
    negativeBranch_.AddAc(-1);
    branchPositive_.AddAc(1);
    branchNegative_.AddAc(-1);
  }

 private:
  ElementStamp positiveBranch_;
  ElementStamp negativeBranch_;
  ElementStamp branchPositive_;
  ElementStamp branchNegative_;
};

// A linearised two-terminal branch, which carries conductance·v + current.
struct Norton {
  Real CurrentAt(Real voltage) const { return conductance * voltage + current; }
  Norton& operator+=(const Norton& other) {
    conductance += other.conductance;
    current += other.current;
    return *this;
  }

  Real conductance = 0;
  Real current = 0;
};

// What a charge with the given capacitance at `voltage` amounts to in this step; nothing outside a transient. For a
// flux, an inductance and a current, the members are a resistance and a voltage.
inline Norton ChargeCompanion(const SimCircuit& circuit, Charge& state, Real charge, Real capacitance, Real voltage) {
  const Real conductance = circuit.integrator.ag0 * capacitance;
  return {conductance, circuit.IntegrateCharge(state, charge) - conductance * voltage};
}

}  // namespace orvane::ORVANE_PRECISION
