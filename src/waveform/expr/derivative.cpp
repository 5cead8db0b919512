/*
 * Builds the derivative of an expression as new nodes in the same tree. D looks a node up among
 * those already done and otherwise hands it to OfNode, which picks the rule by kind; the rules
 * call D again for their operands, so the chain rule unfolds by recursion. Operands and even the
 * node itself are shared with the derivative by id instead of being copied. A case without a rule
 * ends the whole walk with an exception.
 */
#include "waveform/expr/derivative.h"

#include <numbers>
#include <unordered_map>

namespace orvane {
namespace {

using enum FunctionCode;

class Differentiator {
 public:
  explicit Differentiator(WaveTree& tree) : tree_(tree) {}

  NodeId D(NodeId id) {
    if (const auto known = done_.find(id); known != done_.end()) return known->second;
    const NodeId derivative = OfNode(id);
    // Stored only after the recursion, which adds entries of its own to the map.
    done_[id] = derivative;
    return derivative;
  }

 private:
  NodeId Number(double value) { return tree_.Constant(value); }
  NodeId Plus(NodeId a, NodeId b) { return tree_.Binary(PT_PLUS, a, b); }
  NodeId Minus(NodeId a, NodeId b) { return tree_.Binary(PT_MINUS, a, b); }
  NodeId Times(NodeId a, NodeId b) { return tree_.Binary(PT_TIMES, a, b); }
  NodeId Over(NodeId a, NodeId b) { return tree_.Binary(PT_DIVIDE, a, b); }
  NodeId Power(NodeId a, NodeId b) { return tree_.Binary(PT_POWER, a, b); }
  NodeId Apply(FunctionCode function, NodeId u) { return tree_.Call(function, {u}); }
  NodeId Square(NodeId u) { return Apply(kSquare, u); }
  NodeId Inverse(NodeId u) { return Over(Number(1), u); }
  NodeId If(TokenKind comparison, NodeId a, NodeId b, NodeId then, NodeId otherwise) {
    return tree_.Call(kIf, {tree_.Binary(comparison, a, b), then, otherwise});
  }

  NodeId OfNode(NodeId id) {
    const WaveNode node = tree_[id];  // A copy: the tree grows.
    switch (node.kind) {
      case NodeKind::kConstant: return Number(0);
      // Variable 0 is the abscissa itself, hence the slope 1. Any other variable becomes a slope
      // node that keeps its step, to be read from the data at evaluation.
      case NodeKind::kVariable: return node.variable == 0 ? Number(1) : tree_.Slope(node.variable, node.step);
      case NodeKind::kOperator: return OfOperator(id, node.op, node.operands[0], node.operands[1]);
      case NodeKind::kCall:
        if (node.operands.size() == 1) return OfUnaryCall(id, node.function, node.operands[0]);
        return OfCall(id, node.function, node.operands);
      // Slope nodes stem from an earlier differentiation and end up here, which is how a nested
      // d() is noticed.
      default: throw DoubleDifferentiationError();
    }
  }

  // `self` is the node of the whole operation; the power rule uses it again for a^b.
  NodeId OfOperator(NodeId self, TokenKind op, NodeId a, NodeId b) {
    switch (op) {
      case PT_PLUS:
      case PT_MINUS: return tree_.Binary(op, D(a), D(b));
      case PT_TIMES: return Plus(Times(D(a), b), Times(a, D(b)));
      case PT_DIVIDE:
        // With a constant divisor the quotient rule shrinks to a'/b, which spares the square and
        // the products.
        if (tree_.IsConstant(b)) return Over(D(a), b);
        return Over(Minus(Times(D(a), b), Times(a, D(b))), Square(b));
      case PT_POWER:
        // The rule is b * a^(b-1) * a' + ln(a) * a^b * b', for a varying base and a varying
        // exponent alike. For x^3 at x = 2 the first term is 3 * 4 * 1 = 12, and the second has
        // the factor 0.
        return Plus(Times(Times(b, Power(a, Minus(b, Number(1)))), D(a)), Times(Times(Apply(kLn, a), self), D(b)));
      // The remaining operators count as flat between their jumps.
      default: return Number(0);
    }
  }

  NodeId OfUnaryCall(NodeId self, FunctionCode function, NodeId u) {
    // These are linear for a real abscissa, so the function of the derivative is the derivative of
    // the function.
    if (function == kNegate || function == kRe || function == kIm || function == kConj) return Apply(function, D(u));
    // The sign rule below holds for real values only. A complex magnitude is rewritten as sqrt(u *
    // conj(u)) and that is differentiated instead.
    if (function == kAbs && tree_.IsComplex()) return D(Apply(kSqrt, Times(u, Apply(kConj, u))));
    const NodeId outer = OuterSlope(self, function, u);
    // A zero outer slope returns before D(u) is called, so an argument that has no rule of its own
    // does no harm inside a staircase function.
    return tree_.IsConstant(outer, 0) ? outer : Times(outer, D(u));
  }

  // f'(u), where `self` is f(u).
  NodeId OuterSlope(NodeId self, FunctionCode function, NodeId u) {
    switch (function) {
      case kAcos: return Over(Number(-1), Apply(kSqrt, Minus(Number(1), Square(u))));
      case kAcosh: return Inverse(Apply(kSqrt, Minus(Square(u), Number(1))));
      case kAsin: return Inverse(Apply(kSqrt, Minus(Number(1), Square(u))));
      case kAsinh: return Inverse(Apply(kSqrt, Plus(Square(u), Number(1))));
      case kAtan: return Inverse(Plus(Square(u), Number(1)));
      case kAtanh: return Inverse(Minus(Number(1), Square(u)));
      case kCos: return Apply(kNegate, Apply(kSin, u));
      case kCosh: return Apply(kSinh, u);
      case kExp: return self;
      case kLn: return Inverse(u);
      case kLog10: return Over(Number(std::numbers::log10e), u);
      case kSin: return Apply(kCos, u);
      case kSinh: return Apply(kCosh, u);
      // Uses the root that is already there: for u = 9, `self` is 3 and the slope 1 / (2 * 3).
      case kSqrt: return Inverse(Times(Number(2), self));
      case kTan: return Inverse(Square(Apply(kCos, u)));
      case kTanh: return Inverse(Square(Apply(kCosh, u)));
      case kAbs: return Apply(kSgn, u);
      case kUramp: return Apply(kUnitStep, u);
      case kSquare: return Times(Number(2), u);
      case kPhase:
        throw WaveExprError("Ph() differentiation is not supported.\nUse waveform viewer group delay display feature.");
      case kCbrt:
      case kDb:
      case kInvDb: throw WaveInternalError();
      default: return Number(0);  // The staircases and the random sequences.
    }
  }

  // Expects at least two arguments. They refer to the copy of the node that OfNode holds, so they
  // stay valid while D adds nodes to the tree.
  NodeId OfCall(NodeId self, FunctionCode function, const std::vector<NodeId>& arguments) {
    const NodeId a = arguments[0];
    const NodeId b = arguments[1];
    switch (function) {
      // When a equals b the condition is false, and the slope is that of b.
      case kMin: return If(PT_LT, a, b, D(a), D(b));
      case kMax: return If(PT_GT, a, b, D(a), D(b));
      case kAtan2: return tree_.Call(kAtan2Slope, {a, b, D(a), D(b)});
      case kPwr:
      case kPwrs: {
        // Below zero, pwr is (-a)^b and pwrs is its negative, so both use the ordinary power rule
        // on the mirrored base. For a = -2 and b = 2, pwr has the slope 2 * 2 * (-a') = -4a', and
        // pwrs has 4a'.
        const NodeId mirrored = D(Power(Apply(kNegate, a), b));
        return If(PT_LT, a, Number(0), function == kPwr ? mirrored : Apply(kNegate, mirrored), D(Power(a, b)));
      }
      // For a = 3 and b = 4, `self` is 5 and the slope (3a' + 4b') / 5.
      case kHypot: return Over(Plus(Times(a, D(a)), Times(b, D(b))), self);
      case kMod:
        if (!tree_.IsConstant(b)) throw WaveExprError("Differentiation of mod(x,y) is only supported for constant y.");
        // The result runs parallel to a between its jumps, and the jumps themselves are left out.
        return D(a);
      case kLimit: return tree_.Call(kLimitSlope, {a, b, arguments[2], D(a), D(b), D(arguments[2])});
      // The condition is kept as it is and chooses between the two slopes.
      case kIf: return tree_.Call(kIf, {a, D(b), D(arguments[2])});
      case kTable: return OfTable(arguments);
      default: throw DoubleDifferentiationError();
    }
  }

  // The value moves along its segment, and with the ordinates where these vary. The abscissae count as fixed.
  NodeId OfTable(std::vector<NodeId> arguments) {
    // Must be built before the loop below, which overwrites the ordinates that the segment's slope
    // depends on.
    const NodeId alongSegment = Times(tree_.TableSlope(arguments), D(arguments[0]));
    bool ordinatesVary = false;
    // Argument 0 is the position, and pairs of abscissa and ordinate follow, so the ordinates sit
    // at 2, 4, 6 and so on. A table of their derivatives has the right weights: table(x, 0, a, 10,
    // b) at x = 4 is 0.6a + 0.4b, and adds 0.6a' + 0.4b' to the slope.
    for (std::size_t k = 2; k < arguments.size(); k += 2) {
      arguments[k] = D(arguments[k]);
      ordinatesVary |= !tree_.IsConstant(arguments[k], 0);
    }
    return ordinatesVary ? Plus(alongSegment, tree_.Call(kTable, arguments)) : alongSegment;
  }

  WaveTree& tree_;
  std::unordered_map<NodeId, NodeId> done_;  // Shared nodes are differentiated once.
};

}  // namespace

// The memory of finished nodes lasts for one call.
NodeId Differentiate(WaveTree& tree, NodeId node) { return Differentiator(tree).D(node); }

}  // namespace orvane
