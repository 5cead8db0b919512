#include "engine/netlist/expression/expr_evaluator.h"

#include "engine/common/fatal_error.h"
#include "engine/netlist/expression/expr_builder.h"
#include "engine/netlist/expression/expr_math.h"
#include "expr/complex_functions.h"

namespace orvane {
namespace {

bool IsWanted(ExprOperand::Kind kind, ExprDerivatives derivatives) {
  using enum ExprOperand::Kind;
  if (derivatives == ExprDerivatives::kBySolution) return kind == kVoltage || kind == kCurrent || kind == kX;
  return derivatives == ExprDerivatives::kAll;
}

bool ReadsMemory(ExprOp op) { return op == ExprOp::kMemoryGain || op == ExprOp::kMemorySecondGain; }

using Complex = std::complex<double>;

Complex LaplaceFunction(FunctionCode code, Complex a, Complex b, Complex c) {
  switch (code) {
    case FunctionCode::kPow: return ComplexPow(a, b);
    case FunctionCode::kPwr: return ComplexPow<double>(std::abs(a), b);
    case FunctionCode::kPwrs: return a.real() < 0 ? -ComplexPow(-a, b) : ComplexPow(a, b);
    case FunctionCode::kHypot: return std::sqrt(a * a + b * b);
    case FunctionCode::kMin: return a.real() < b.real() ? a : b;
    case FunctionCode::kMax: return a.real() > b.real() ? a : b;
    default: break;
  }
  if (code < FunctionCode::kMin) return ComplexFunctionValue(code, a);
  return ApplyFiniteFunction(code, a.real(), b.real(), c.real());
}

Complex LaplaceNode(const BehavioralExpr& expr, const ExprNode& node, Complex a, Complex b, Complex c) {
  switch (node.op) {
    case ExprOp::kConstant: return node.constant;
    case ExprOp::kAdd: return a + b;
    case ExprOp::kSubtract: return a - b;
    case ExprOp::kMultiply: return ComplexMultiply(a, b);
    case ExprOp::kDivide: return ComplexDivide(a, b);
    case ExprOp::kNegate: return -a;
    case ExprOp::kIf: return IsTrue(a.real()) ? b : c;
    case ExprOp::kFunction: return LaplaceFunction(static_cast<FunctionCode>(node.detail), a, b, c);
    case ExprOp::kTable: return LookUpExprTable(expr.tables[node.detail], a.real()).value;
    case ExprOp::kLogical: FatalError("Boolean operations are not supported in Laplace expressions");
    default: FatalError("Functions of time are not supported in Laplace expressions");
  }
}

// The instructions of each node as a tree, up to a ceiling, so that a graph whose tree is astronomically large
// cannot overflow the counts.
std::vector<size_t> TreeSizes(const std::vector<ExprNode>& nodes, size_t ceiling) {
  std::vector<size_t> sizes(nodes.size());
  for (size_t index = 0; index < nodes.size(); ++index) {
    const ExprNode& node = nodes[index];
    if (node.op == ExprOp::kConstant || node.op == ExprOp::kOperand) continue;
    size_t size = 1;
    for (const int argument : node.args) size += argument == ExprNode::kNone ? 0 : sizes[argument];
    sizes[index] = std::min(size, ceiling);
  }
  return sizes;
}

// What the pool knows of the operands and constants; it learns of the other nodes as they are appended.
template <class Real>
std::vector<int> OfferTerms(const std::vector<ExprNode>& nodes, const std::vector<bool>& needed,
                            const SharedOffer<Real>& offer) {
  std::vector<int> offerOf(nodes.size(), SharedTemporaries<Real>::kNone);
  for (size_t index = 0; index < nodes.size(); ++index) {
    if (nodes[index].op == ExprOp::kOperand) offerOf[index] = offer.operands[nodes[index].detail];
    if (nodes[index].op == ExprOp::kConstant && needed[index])
      offerOf[index] = offer.pool->OfferConstant(nodes[index].constant);
  }
  return offerOf;
}

}  // namespace

template <class Real>
ExprEvaluator<Real>::ExprEvaluator(const BehavioralExpr& expr, ExprDerivatives derivatives, ExprSharing sharing,
                                   const SharedOffer<Real>* offer)
    : tables_(expr.tables) {
  ExprBuilder builder(expr);
  const int zero = builder.NodeOf(0);
  std::vector<int> results;
  for (int operand = 0; operand < std::ssize(expr.operands); ++operand) {
    const bool wanted = IsWanted(expr.operands[operand].kind, derivatives);
    results.push_back(wanted ? builder.NodeOf(Differentiate(builder, expr.root, operand)) : zero);
  }
  const std::vector<ExprNode>& nodes = builder.Graph().nodes;
  if (sharing == ExprSharing::kNone) {
    const std::vector<size_t> sizes = TreeSizes(nodes, kMostUnsharedInstructions + 1);
    size_t total = sizes[expr.root];
    for (const int result : results) total += sizes[result];
    shared_ = total > kMostUnsharedInstructions;
  }
  std::vector<int> needs = results;
  needs.insert(needs.end(), {expr.root, zero});
  const std::vector<bool> needed = builder.Graph().NodesNeededFor(needs);

  // Constants and operands have registers of their own, and are never computed.
  std::vector<int> registerOf(nodes.size(), -1);
  registers_.resize(expr.operands.size());
  for (size_t index = 0; index < nodes.size(); ++index) {
    if (nodes[index].op == ExprOp::kOperand) registerOf[index] = nodes[index].detail;
    if (nodes[index].op != ExprOp::kConstant || !needed[index]) continue;
    registerOf[index] = static_cast<int>(registers_.size());
    registers_.push_back(nodes[index].constant);
  }

  if (!shared_) {
    valueRegister_ = AppendTree(nodes, expr.root, registerOf[zero], registerOf);
    valueInstructionCount_ = instructions_.size();
    for (const int result : results)
      derivativeRegisters_.push_back(AppendTree(nodes, result, registerOf[zero], registerOf));
    return;
  }
  std::vector<int> offerOf;
  if (offer) offerOf = OfferTerms(nodes, needed, *offer);
  for (size_t index = 0; index < nodes.size(); ++index) {
    const ExprNode& node = nodes[index];
    if (!needed[index] || node.op == ExprOp::kConstant || node.op == ExprOp::kOperand) continue;
    const auto argument = [&](int k) { return node.args[k] == ExprNode::kNone ? zero : node.args[k]; };
    const std::array<int, 3> args = {argument(0), argument(1), argument(2)};
    registerOf[index] = Append(node, {registerOf[args[0]], registerOf[args[1]], registerOf[args[2]]},
                               builder.Term(node.args[1]).IsConstant());
    if (index < expr.nodes.size()) valueInstructionCount_ = instructions_.size();
    if (!offer) continue;
    const bool pure = !orvane::HasMemory(node.op) && !ReadsMemory(node.op) && std::ranges::all_of(args, [&](int arg) {
      return offerOf[arg] != SharedTemporaries<Real>::kNone;
    });
    if (pure) {
      const bool isTable = node.op == ExprOp::kTable || node.op == ExprOp::kTableSlope;
      offerOf[index] =
          offer->pool->OfferNode(node.op, node.detail, {offerOf[args[0]], offerOf[args[1]], offerOf[args[2]]},
                                 isTable ? &tables_[node.detail] : nullptr, offer->user);
    }
    offered_.push_back(offerOf[index]);
  }
  valueRegister_ = registerOf[expr.root];
  for (const int result : results) derivativeRegisters_.push_back(registerOf[result]);
}

template <class Real>
int ExprEvaluator<Real>::Append(const ExprNode& node, std::array<int, 3> arguments, bool constantSecondArgument) {
  Instruction instruction = {node.op, node.detail, arguments[0], arguments[1], arguments[2]};
  if (orvane::HasMemory(node.op)) {
    instruction.detail = static_cast<int>(memories_.size());
    memories_.emplace_back(node.op, constantSecondArgument);
  }
  const int firstResult = static_cast<int>(registers_.size() - instructions_.size());
  if (ReadsMemory(node.op)) instruction.detail = instructions_[instruction.a - firstResult].detail;
  registers_.push_back(0);
  instructions_.push_back(instruction);
  return static_cast<int>(registers_.size()) - 1;
}

// Iterative, since a long sum is as deep as it has terms. A function with memory keeps one state, however often it
// is used, and what reads that state must find it.
template <class Real>
int ExprEvaluator<Real>::AppendTree(const std::vector<ExprNode>& nodes, int root, int zero,
                                    std::vector<int>& sharedRegisters) {
  struct Visit {
    int node;
    bool argumentsDone;
  };
  std::vector<Visit> stack = {{root, false}};
  std::vector<int> computed;
  while (!stack.empty()) {
    const Visit visit = stack.back();
    stack.pop_back();
    if (sharedRegisters[visit.node] >= 0) {
      computed.push_back(sharedRegisters[visit.node]);
      continue;
    }
    const ExprNode& node = nodes[visit.node];
    if (!visit.argumentsDone) {
      stack.push_back({visit.node, true});
      for (int k = 2; k >= 0; --k) {
        if (node.args[k] != ExprNode::kNone) stack.push_back({node.args[k], false});
      }
      continue;
    }
    std::array<int, 3> arguments = {zero, zero, zero};
    for (int k = 2; k >= 0; --k) {
      if (node.args[k] == ExprNode::kNone) continue;
      arguments[k] = computed.back();
      computed.pop_back();
    }
    const bool constantSecond = node.args[1] == ExprNode::kNone || nodes[node.args[1]].op == ExprOp::kConstant;
    const int result = Append(node, arguments, constantSecond);
    if (orvane::HasMemory(node.op)) sharedRegisters[visit.node] = result;
    computed.push_back(result);
  }
  return computed.back();
}

template <class Real>
void ExprEvaluator<Real>::Attach(const SharedTemporaries<Real>& pool) {
  const size_t firstResult = registers_.size() - instructions_.size();
  std::vector<int> poolRegister(instructions_.size(), SharedTemporaries<Real>::kNone);
  for (size_t index = 0; index < offered_.size(); ++index) {
    if (offered_[index] != SharedTemporaries<Real>::kNone) poolRegister[index] = pool.RegisterOf(offered_[index]);
  }
  offered_ = {};
  if (std::ranges::all_of(poolRegister, [](int r) { return r == SharedTemporaries<Real>::kNone; })) return;

  std::vector<bool> read(registers_.size());
  for (size_t index = 0; index < instructions_.size(); ++index) {
    if (poolRegister[index] != SharedTemporaries<Real>::kNone) continue;
    const Instruction& instruction = instructions_[index];
    for (const int argument : {instruction.a, instruction.b, instruction.c}) read[argument] = true;
    std::vector<Stretch>& stretches = index < valueInstructionCount_ ? valueStretches_ : derivativeStretches_;
    const auto at = static_cast<unsigned>(index);
    if (stretches.empty() || stretches.back().last != at) stretches.push_back({at, at});
    ++stretches.back().last;
  }
  read[valueRegister_] = true;
  for (const int result : derivativeRegisters_) read[result] = true;
  for (size_t index = 0; index < instructions_.size(); ++index) {
    const int own = static_cast<int>(firstResult + index);
    if (poolRegister[index] != SharedTemporaries<Real>::kNone && read[own])
      copies_.emplace_back(poolRegister[index], own);
  }
  pool_ = &pool;
}

template <class Real>
void ExprEvaluator<Real>::Run(size_t first, size_t last, const ExprClock<Real>& clock) {
  const Real* const registers = registers_.data();
  Real* const results = registers_.data() + (registers_.size() - instructions_.size());
  for (size_t index = first; index < last; ++index) {
    const auto& [op, detail, a, b, c] = instructions_[index];
    Real& result = results[index];
    switch (op) {
      case ExprOp::kTable: result = LookUpExprTable(tables_[detail], registers[a]).value; break;
      case ExprOp::kTableSlope: result = LookUpExprTable(tables_[detail], registers[a]).slope; break;
      case ExprOp::kDdt:
      case ExprOp::kIdt:
      case ExprOp::kDelay: result = memories_[detail].Evaluate(clock, registers[a], registers[b], registers[c]); break;
      case ExprOp::kMemoryGain: result = memories_[detail].Gain(); break;
      case ExprOp::kMemorySecondGain: result = memories_[detail].SecondGain(); break;
      default: result = ApplyPlainOp(op, detail, registers[a], registers[b], registers[c]);
    }
  }
}

template <class Real>
void ExprEvaluator<Real>::Run(const std::vector<Stretch>& stretches, const ExprClock<Real>& clock) {
  for (const auto [first, last] : stretches) Run(first, last, clock);
}

template <class Real>
Real ExprEvaluator<Real>::Evaluate(const ExprClock<Real>& clock) {
  lastShared_ = false;
  Run(0, valueInstructionCount_, clock);
  return KeepFinite(registers_[valueRegister_]);
}

template <class Real>
Real ExprEvaluator<Real>::EvaluateShared(const ExprClock<Real>& clock) {
  if (!pool_) return Evaluate(clock);
  lastShared_ = true;
  const Real* const shared = pool_->Registers();
  for (const auto& [from, to] : copies_) registers_[to] = shared[from];
  Run(valueStretches_, clock);
  return KeepFinite(registers_[valueRegister_]);
}

template <class Real>
void ExprEvaluator<Real>::EvaluateDerivatives() {
  if (lastShared_) return Run(derivativeStretches_, {});
  Run(valueInstructionCount_, instructions_.size(), {});
}

template <class Real>
Real ExprEvaluator<Real>::Derivative(int operand) const {
  return KeepFinite(registers_[derivativeRegisters_[operand]]);
}

template <class Real>
void ExprEvaluator<Real>::Accept(const ExprClock<Real>& clock) {
  for (MemoryFunction<Real>& memory : memories_) memory.Accept(clock);
}

// A derivative is linear in the gains of the functions with memory, so only these few operations can turn complex.
template <class Real>
void ExprEvaluator<Real>::SmallSignalGains(Real omega, std::span<std::complex<Real>> gains) const {
  if (!HasMemory()) {
    for (size_t operand = 0; operand < gains.size(); ++operand) gains[operand] = Derivative(operand);
    return;
  }
  std::vector<std::complex<Real>> values(registers_.begin(), registers_.end());
  const size_t firstResult = registers_.size() - instructions_.size();
  for (size_t index = valueInstructionCount_; index < instructions_.size(); ++index) {
    const auto& [op, detail, a, b, c] = instructions_[index];
    std::complex<Real>& result = values[firstResult + index];
    switch (op) {
      case ExprOp::kAdd: result = values[a] + values[b]; break;
      case ExprOp::kSubtract: result = values[a] - values[b]; break;
      case ExprOp::kMultiply: result = ComplexMultiply(values[a], values[b]); break;
      case ExprOp::kSlopeDivide: result = registers_[b] == 0 ? 0 : values[a] / registers_[b]; break;
      case ExprOp::kNegate: result = -values[a]; break;
      case ExprOp::kIf: result = values[IsTrue(registers_[a]) ? b : c]; break;
      case ExprOp::kMemoryGain: result = memories_[detail].Response(omega); break;
      default: break;
    }
  }
  for (size_t operand = 0; operand < gains.size(); ++operand) {
    const std::complex<Real> gain = values[derivativeRegisters_[operand]];
    gains[operand] = {KeepFinite(gain.real()), KeepFinite(gain.imag())};
  }
}

template class ExprEvaluator<double>;
template class ExprEvaluator<long double>;

Complex EvaluateLaplaceTree(const BehavioralExpr& expr, Complex s) {
  std::vector<Complex> values;
  values.reserve(expr.nodes.size());
  for (const ExprNode& node : expr.nodes) {
    const auto argument = [&](int k) { return node.args[k] == ExprNode::kNone ? 0 : values[node.args[k]]; };
    values.push_back(node.op == ExprOp::kOperand ? s : LaplaceNode(expr, node, argument(0), argument(1), argument(2)));
  }
  return values[expr.root];
}

}  // namespace orvane
