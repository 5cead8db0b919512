// Evaluates a behavioral expression and its derivatives, in `double` or `long double`, from a flat list of
// instructions. An evaluator belongs to one device instance, and an evaluation allocates nothing.
#pragma once

#include <array>
#include <complex>
#include <vector>

#include "engine/netlist/expression/behavioral_expr.h"
#include "engine/netlist/expression/expr_memory.h"
#include "engine/netlist/expression/shared_temporaries.h"

namespace orvane {

// Whether equal subexpressions are computed once (the option "optimize", on by default).
enum class ExprSharing { kNone, kEqualSubexpressions };

enum class ExprDerivatives {
  kNone,
  kBySolution,  // by voltages, currents and "x"
  kAll,
};

// What an evaluator offers to the circuit-wide shared temporaries: for each operand the pool's number of it, or
// SharedTemporaries::kNone for one that only this element reads.
template <class Real>
struct SharedOffer {
  SharedTemporaries<Real>* pool;
  std::vector<int> operands;
  int user;  // Distinct for each evaluator.
};

template <class Real>
class ExprEvaluator {
 public:
  ExprEvaluator() = default;
  // Unshared, each use of a subexpression computes it anew, as its text reads; an expression that would grow past
  // kMostUnsharedInstructions that way is shared all the same.
  // With an offer, the subexpressions that need no memory and only read operands that the pool knows are offered to it.
  ExprEvaluator(const BehavioralExpr& expr, ExprDerivatives derivatives,
                ExprSharing sharing = ExprSharing::kEqualSubexpressions, const SharedOffer<Real>* offer = nullptr);
  // After the pool's Finish: the instructions of what it keeps are taken from it by EvaluateShared.
  void Attach(const SharedTemporaries<Real>& pool);

  static constexpr size_t kMostUnsharedInstructions = 100000;

  // To be set before an evaluation, in the order of the expression's operands.
  Real& Operand(int index) { return registers_[index]; }
  Real Operand(int index) const { return registers_[index]; }

  // The value, always finite.
  Real Evaluate(const ExprClock<Real>& clock = {});
  // The same, with the shared temporaries as the pool has them: its operands must have the values of these.
  Real EvaluateShared(const ExprClock<Real>& clock);
  // At the point of the last Evaluate or EvaluateShared.
  void EvaluateDerivatives();
  // Finite; 0 for one that was not asked for.
  Real Derivative(int operand) const;

  bool HasMemory() const { return !memories_.empty(); }
  bool SharesSubexpressions() const { return shared_; }
  size_t InstructionCount() const { return instructions_.size(); }
  // Those that EvaluateShared and the derivatives after it run.
  size_t OwnInstructionCount() const {
    if (!pool_) return instructions_.size();
    size_t count = 0;
    for (const std::vector<Stretch>* stretches : {&valueStretches_, &derivativeStretches_}) {
      for (const auto [first, last] : *stretches) count += last - first;
    }
    return count;
  }
  // Moves the functions with memory on to the point of the last Evaluate, which the analysis has accepted.
  void Accept(const ExprClock<Real>& clock);

  // One gain for each operand at the point of the last EvaluateDerivatives, which followed an Evaluate: after an
  // EvaluateShared the shared temporaries are not all in this evaluator. Complex where functions have memory.
  void SmallSignalGains(Real omega, std::span<std::complex<Real>> gains) const;

 private:
  struct Instruction {
    ExprOp op;
    int detail;
    int a, b, c;  // registers
  };

  // Consecutive instructions.
  struct Stretch {
    unsigned first, last;
  };

  void Run(size_t first, size_t last, const ExprClock<Real>& clock);
  void Run(const std::vector<Stretch>& stretches, const ExprClock<Real>& clock);
  // Appends the instruction of a node whose arguments are in these registers, and returns its result's register.
  int Append(const ExprNode& node, std::array<int, 3> arguments, bool constantSecondArgument);
  // Appends the instructions of the node as a tree: only constants, operands and functions with memory are shared.
  int AppendTree(const std::vector<ExprNode>& nodes, int root, int zero, std::vector<int>& sharedRegisters);

  // The operands, the constants, and then the result of each instruction.
  std::vector<Real> registers_;
  std::vector<Instruction> instructions_;  // those of the value, then those of the derivatives
  size_t valueInstructionCount_ = 0;
  int valueRegister_ = 0;
  std::vector<int> derivativeRegisters_;
  std::vector<ExprTable> tables_;
  std::vector<MemoryFunction<Real>> memories_;
  bool shared_ = true;

  // With circuit-wide shared temporaries: what each instruction offered, until Attach; then the instructions that
  // remain, and the temporaries that these or the results read.
  std::vector<int> offered_;
  const SharedTemporaries<Real>* pool_ = nullptr;
  std::vector<Stretch> valueStretches_;
  std::vector<Stretch> derivativeStretches_;
  std::vector<std::pair<int, int>> copies_;  // From the pool's register to this one's
  bool lastShared_ = false;
};

// The value of a Laplace expression at a complex frequency. It may be infinite or no number.
std::complex<double> EvaluateLaplaceTree(const BehavioralExpr& expr, std::complex<double> s);

}  // namespace orvane
