// Subexpressions that stand in the expressions of several elements, computed once for all of them (the option
// optimize=2). Their operands are read alike by every element: unknowns of the circuit, the time and the temperature.
#pragma once

#include <array>
#include <map>
#include <unordered_map>
#include <vector>

#include "engine/netlist/expression/behavioral_expr.h"

namespace orvane {

template <class Real>
class SharedTemporaries {
 public:
  // What an operand reads.
  struct Source {
    enum class Kind { kUnknown, kTime, kTemp };
    Kind kind = Kind::kUnknown;
    int equation = 0;  // of an unknown
  };

  static constexpr int kNone = -1;

  // Set-up. Every evaluator that offers terms is a user of its own.
  int NewUser() { return userCount_++; }
  // Each returns the number by which a later offer names the term, which is kept when several users offer it.
  int OfferOperand(Source source);
  int OfferConstant(double value);
  // The arguments are numbers of earlier offers, the absent ones that of 0; `table` is that of a table lookup.
  int OfferNode(ExprOp op, int detail, std::array<int, 3> args, const ExprTable* table, int user);
  // Keeps the terms that several users offered, and lets go of the rest.
  void Finish();
  // After Finish: where the value of an offered term is found, or kNone when it is not kept.
  int RegisterOf(int offer) const { return keptRegister_[offer]; }

  bool IsEmpty() const { return instructions_.empty(); }
  size_t Count() const { return instructions_.size(); }
  // Computes every temporary from the solution.
  void Refresh(const std::vector<Real>& solution, Real time, Real temperature);
  const Real* Registers() const { return registers_.data(); }

 private:
  struct Offer {
    ExprNode node;  // Arguments are offers; a constant's is kNone.
    int lastUser = kNone;
    int users = 0;
  };
  struct Instruction {
    ExprOp op;
    int detail;
    int a, b, c, result;  // registers
  };
  struct NodeHash {
    size_t operator()(const ExprNode& node) const;
  };

  int Intern(const ExprNode& node, int user);

  int userCount_ = 0;
  std::vector<Offer> offers_;
  std::unordered_map<ExprNode, int, NodeHash> offerIndex_;
  std::map<std::pair<int, int>, int> operandIndex_;
  std::unordered_map<uint64_t, int> constantIndex_;  // by the bits of the number
  std::map<std::pair<std::vector<double>, std::vector<double>>, int> tableIndex_;
  std::vector<int> keptRegister_;

  std::vector<ExprTable> tables_;
  std::vector<Real> registers_;  // The operands, the constants, and then the temporaries.
  std::vector<std::pair<int, Source>> operands_;
  std::vector<Instruction> instructions_;
};

}  // namespace orvane
