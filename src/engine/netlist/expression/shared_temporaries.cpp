/*
 * Finds equal terms in the expressions of several users and computes each shared one once per
 * refresh. During set-up the Offer methods number the terms, giving equal ones the same number,
 * and Intern counts who offers them. Finish then turns the shared terms into a list of
 * instructions over registers_ and drops the set-up tables. From then on Refresh loads the
 * operands and runs the list, and users read the results from the registers that RegisterOf names.
 */
#include "engine/netlist/expression/shared_temporaries.h"

#include <bit>

#include "engine/netlist/expression/expr_math.h"

namespace orvane {

// Leaves out the node's constant, as OfferConstant keeps an index of its own.
template <class Real>
size_t SharedTemporaries<Real>::NodeHash::operator()(const ExprNode& node) const {
  constexpr size_t kOddMultiplier = 0x9e3779b97f4a7c15;
  size_t hash = static_cast<size_t>(node.op);
  for (const int part : {node.detail, node.args[0], node.args[1], node.args[2]}) hash = hash * kOddMultiplier + part;
  return hash;
}

template <class Real>
int SharedTemporaries<Real>::Intern(const ExprNode& node, int user) {
  const auto [entry, isNew] = offerIndex_.emplace(node, static_cast<int>(offers_.size()));
  if (isNew) offers_.push_back({node});
  Offer& offer = offers_[entry->second];
  // Repeated offers by one user count once. Users that take turns may be counted again, but the
  // count reaches 2 only when two different ones offered the term, which is all that Finish asks.
  // Operands come with kNone and are never counted.
  if (offer.lastUser != user) {
    offer.lastUser = user;
    ++offer.users;
  }
  return entry->second;
}

template <class Real>
int SharedTemporaries<Real>::OfferOperand(Source source) {
  const auto [entry, isNew] =
      operandIndex_.emplace(std::pair{static_cast<int>(source.kind), source.equation}, operands_.size());
  if (isNew) operands_.push_back({kNone, source});
  return Intern({.op = ExprOp::kOperand, .detail = entry->second}, kNone);
}

template <class Real>
int SharedTemporaries<Real>::OfferConstant(double value) {
  // Comparing bits keeps 0.0 and -0.0 apart and lets a NaN match itself.
  const auto [entry, isNew] = constantIndex_.emplace(std::bit_cast<uint64_t>(value), offers_.size());
  if (isNew) offers_.push_back({{.op = ExprOp::kConstant, .constant = value}});
  return entry->second;
}

template <class Real>
int SharedTemporaries<Real>::OfferNode(ExprOp op, int detail, std::array<int, 3> args, const ExprTable* table,
                                       int user) {
  // Tables are matched by their contents, so elements with equal tables can share a lookup. The
  // index must be in `detail` before Intern compares the node.
  if (table) {
    const auto [entry, isNew] = tableIndex_.emplace(std::pair{table->x, table->y}, tables_.size());
    if (isNew) tables_.push_back(*table);
    detail = entry->second;
  }
  return Intern({.op = op, .detail = detail, .args = args}, user);
}

template <class Real>
void SharedTemporaries<Real>::Finish() {
  std::vector<bool> kept(offers_.size());
  // Backwards, because arguments are earlier offers: by the time a term is visited, every term
  // that could need it has already marked it.
  for (size_t index = offers_.size(); index-- > 0;) {
    const ExprNode& node = offers_[index].node;
    if (node.op == ExprOp::kConstant || node.op == ExprOp::kOperand) continue;
    if (offers_[index].users < 2 && !kept[index]) continue;
    kept[index] = true;
    for (const int argument : node.args) {
      if (argument != kNone) kept[argument] = true;
    }
  }

  keptRegister_.assign(offers_.size(), kNone);
  // Operands and constants get their registers in the first pass, results in the second. Results
  // keep the order of the offers, so each instruction finds its arguments already computed.
  for (const bool results : {false, true}) {
    for (size_t index = 0; index < offers_.size(); ++index) {
      const ExprNode& node = offers_[index].node;
      const bool isResult = node.op != ExprOp::kConstant && node.op != ExprOp::kOperand;
      if (!kept[index] || isResult != results) continue;
      keptRegister_[index] = static_cast<int>(registers_.size());
      registers_.push_back(node.op == ExprOp::kConstant ? Real(node.constant) : Real(0));
      if (node.op == ExprOp::kOperand) operands_[node.detail].first = keptRegister_[index];
      if (!isResult) continue;
      const auto [a, b, c] = node.args;
      instructions_.push_back(
          {node.op, node.detail, keptRegister_[a], keptRegister_[b], keptRegister_[c], keptRegister_[index]});
    }
  }
  // Only after the loop, which still finds operands by their index in `detail`.
  std::erase_if(operands_, [](const auto& operand) { return operand.first == kNone; });
  offers_ = {};
  offerIndex_ = {};
  operandIndex_ = {};
  constantIndex_ = {};
  tableIndex_ = {};
}

template <class Real>
void SharedTemporaries<Real>::Refresh(const std::vector<Real>& solution, Real time, Real temperature) {
  for (const auto& [register_, source] : operands_) {
    switch (source.kind) {
      case Source::Kind::kUnknown: registers_[register_] = solution[source.equation]; break;
      case Source::Kind::kTime: registers_[register_] = time; break;
      case Source::Kind::kTemp: registers_[register_] = temperature; break;
    }
  }
  // Constants were stored by Finish and are not written here, and neither is the size of
  // registers_ changed.
  Real* const registers = registers_.data();
  for (const auto& [op, detail, a, b, c, result] : instructions_) {
    registers[result] = ApplyPureOp(op, detail, tables_, registers[a], registers[b], registers[c]);
  }
}

// The member definitions are in this source file, so other files can link only these two
// instances.
template class SharedTemporaries<double>;
template class SharedTemporaries<long double>;

}  // namespace orvane
