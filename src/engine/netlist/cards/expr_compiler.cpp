/*
 * Runs a parsed expression, whose items come in postfix order, over a stack of terms and emits the
 * result into an ExprBuilder. Names and calls get their meaning from the scope, the use of the
 * expression and, in a function's body, its formal arguments; user functions are compiled in place
 * at each call. Parameter lookups, user functions and random draws raise variableReads in the
 * shared context, by which the model code tells whether a built model may serve other calls too.
 */
#include "engine/netlist/cards/expr_compiler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvane {
namespace {

// Against definitions that would exhaust the stack, or that double in size at each level. A level takes some 700 bytes
// of stack, and several times that in a build that checks its memory.
constexpr int kDeepestDefinition = 1000;
constexpr int kMostSteps = 5'000'000;

using Terms = std::span<const ExprTerm>;

// A number from 0 up to but not including 1, made of the top 53 bits of a 64-bit draw. The draw
// counts as a variable read, so a model with a random value is not shared between scopes.
double Uniform(BuildContext& context) {
  ++context.variableReads;
  return static_cast<double>(context.random() >> 11) * 0x1p-53;
}

// Maps 0 to -1 and 0.75 to 0.5; 1 itself is never reached.
double Flat(BuildContext& context) { return 2 * Uniform(context) - 1; }

double Gauss(BuildContext& context) {
  // The Box-Muller transform for a normal distribution of deviation 1. Uniform can return 0 but
  // not 1, so the logarithm gets a number above 0.
  const double radius = std::sqrt(-2 * std::log(1 - Uniform(context)));
  return radius * std::cos(2 * std::numbers::pi * Uniform(context));
}

ExprTerm Optional(Terms arguments, size_t index) { return index < arguments.size() ? arguments[index] : 0; }

// Above floor + zone, x passes unchanged. Below that it decays exponentially toward the floor, and
// both value and slope match at the knee. With floor 0 and zone 1, x = 2 gives 2, x = 1 gives 1
// and x = 0 gives exp(-1), about 0.37.
ExprTerm DownLimit(ExprBuilder& builder, ExprTerm x, ExprTerm floor, ExprTerm zone) {
  const ExprTerm knee = builder.Add(floor, zone);
  const ExprTerm decay = builder.Function(FunctionCode::kExp, builder.Divide(builder.Subtract(x, knee), zone));
  // A constant zone of 0 leaves no room for the decay and makes a hard limit at the floor.
  const ExprTerm below = zone.Is(0) ? floor : builder.Add(floor, builder.Multiply(zone, decay));
  return builder.If(builder.Logical(PT_GT, x, knee), x, below);
}

template <ExprOp op>
ExprTerm WithMemory(ExprBuilder& builder, BuildContext&, Terms a) {
  // A derivative has one operand. The other operations get three, with 0 for those that the call
  // leaves out.
  if (op == ExprOp::kDdt) return builder.Emit(op, 0, {a[0]});
  return builder.Emit(op, 0, {a[0], Optional(a, 1), Optional(a, 2)});
}

// Takes the integrand, the initial value, the modulus and the offset, and wraps the integral into
// a range that starts at the offset. An integral of 7 with modulus 5 and offset 1 gives 1 + mod(6,
// 5) = 2.
ExprTerm WrappedIntegral(ExprBuilder& builder, BuildContext&, Terms a) {
  const ExprTerm integral = builder.Emit(ExprOp::kIdt, 0, {a[0], Optional(a, 1), 0});
  const ExprTerm offset = Optional(a, 3);
  const ExprTerm arguments[] = {builder.Subtract(integral, offset), Optional(a, 2)};
  return builder.Add(offset, builder.Call(FunctionCode::kMod, arguments));
}

// The functions that only netlists have.
struct EngineFunction {
  std::string_view name;
  size_t leastArguments;
  size_t mostArguments;
  ExprTerm (*build)(ExprBuilder& builder, BuildContext& context, Terms arguments);
};

// The random functions draw while the expression is compiled, so the number is a fixed factor in
// the result and does not change during a simulation.
constexpr EngineFunction kEngineFunctions[] = {
    {"ddt", 1, 1, WithMemory<ExprOp::kDdt>},
    {"idt", 1, 3, WithMemory<ExprOp::kIdt>},
    {"sdt", 1, 3, WithMemory<ExprOp::kIdt>},
    {"delay", 2, 3, WithMemory<ExprOp::kDelay>},
    {"absdelay", 2, 3, WithMemory<ExprOp::kDelay>},
    {"idtmod", 1, 4, WrappedIntegral},
    {"dnlim", 3, 3, [](ExprBuilder& b, BuildContext&, Terms a) { return DownLimit(b, a[0], a[1], a[2]); }},
    {"uplim", 3, 3,
     [](ExprBuilder& b, BuildContext&, Terms a) {
       // The upper limit is the lower one mirrored at zero, which is why x and the limit change
       // sign but the zone does not.
       return b.Negate(DownLimit(b, b.Negate(a[0]), b.Negate(a[1]), a[2]));
     }},
    {"flat", 1, 1, [](ExprBuilder& b, BuildContext& context, Terms a) { return b.Multiply(a[0], Flat(context)); }},
    {"gauss", 1, 1, [](ExprBuilder& b, BuildContext& context, Terms a) { return b.Multiply(a[0], Gauss(context)); }},
    {"mc", 2, 2,
     [](ExprBuilder& b, BuildContext& context, Terms a) {
       // The second argument is a relative tolerance: mc(100, 0.1) lies between 90 and 110.
       return b.Multiply(a[0], b.Add(1, b.Multiply(a[1], Flat(context))));
     }},
};

void CheckArgumentCount(std::string_view function, size_t count, size_t least, size_t most) {
  if (count >= least && count <= most) return;
  if (least == most) FatalError("The function \"%s\" takes %d argument(s), not %d", function, least, count);
  FatalError("The function \"%s\" takes %d to %d arguments, not %d", function, least, most, count);
}

class Compiler {
 public:
  Compiler(ExprUse use, Scope& scope, ExprBuilder& builder)
      : use_(use), scope_(scope), context_(scope.Context()), builder_(builder) {}

  // `function` is the one whose body this is, if any.
  ExprTerm Compile(const ExprSyntax& syntax, const Assignment* function = nullptr, Terms actuals = {}) {
    // The depth is kept in the context, so it adds up over nested compilers and not just within
    // this one.
    if (++context_.evaluationDepth > kDeepestDefinition) FatalError("Definitions are nested too deeply");
    std::vector<ExprTerm> stack;
    stack.reserve(syntax.items.size());
    for (const ExprItem& item : syntax.items) {
      // Only items inside function bodies count, as they can multiply: functions that each call
      // the next one twice reach a million copies after 20 levels.
      if (!activeFunctions_.empty() && ++steps_ > kMostSteps) FatalError("The expression is too large");
      // A view of the top of this call's own stack. It must be used up before the stack changes,
      // so the term is computed first and replaces its operands afterwards: for a b c * + the
      // stack goes from a, b, c to a, b*c and then to the sum.
      const Terms arguments = Terms(stack).last(item.argumentCount);
      const ExprTerm term =
          item.kind == ExprItem::Kind::kName ? Name(item.text, function, actuals) : Apply(item, arguments);
      stack.resize(stack.size() - arguments.size());
      stack.push_back(term);
    }
    --context_.evaluationDepth;
    // The syntax must have at least one item, as the result is what remains on the stack.
    return stack.back();
  }

 private:
  // Relies on the order of ExprUse: kBehavioral and the uses after it may read the circuit.
  bool ReadsCircuit() const { return use_ >= ExprUse::kBehavioral; }

  ExprTerm Apply(const ExprItem& item, Terms arguments) {
    switch (item.kind) {
      case ExprItem::Kind::kNumber: return item.number;
      case ExprItem::Kind::kOperator: return Operator(item.token, arguments);
      case ExprItem::Kind::kCall: return Call(item.text, arguments);
      default: break;
    }
    if (!ReadsCircuit()) FatalError("\"%s(%s)\" can't be used here", item.probe, item.text);
    if (item.kind == ExprItem::Kind::kVoltage) return VoltageTerm(item.text, scope_, builder_);
    return CurrentTerm(item.probe, item.text, scope_, builder_);
  }

  ExprTerm Operator(TokenKind token, Terms a) {
    switch (token) {
      case PT_PLUS: return builder_.Add(a[0], a[1]);
      case PT_MINUS: return builder_.Subtract(a[0], a[1]);
      case PT_TIMES: return builder_.Multiply(a[0], a[1]);
      case PT_DIVIDE: return builder_.Divide(a[0], a[1]);
      case PT_POWER: return builder_.Power(a[0], a[1]);
      case PT_NOT: return builder_.Function(FunctionCode::kInv, a[0]);
      case PT_UNARY_MINUS: return builder_.Negate(a[0]);
      case PT_UNARY_PLUS: return a[0];
      case PT_COLON: return builder_.If(a[0], a[1], a[2]);
      // A function's body is parsed before it is known to serve a Laplace expression.
      case PT_XOR: return use_ == ExprUse::kLaplace ? builder_.Power(a[0], a[1]) : builder_.Logical(token, a[0], a[1]);
      default: return builder_.Logical(token, a[0], a[1]);
    }
  }

  ExprTerm Quantity(ExprOperand::Kind kind, std::string_view name) {
    return builder_.Operand({kind, std::string(name)});
  }

  ExprTerm Name(std::string_view name, const Assignment* function, Terms actuals) {
    using enum ExprOperand::Kind;
    // Formal arguments come first and hide parameters and quantities of the same name. They stand
    // for terms already compiled at the call, matched by position.
    if (function) {
      const auto formal = std::ranges::find(*function->formals, name);
      if (formal != function->formals->end()) return actuals[formal - function->formals->begin()];
    }
    // These names hide a parameter of the same name, but only in their own use: elsewhere "s" or
    // "x" is an ordinary parameter.
    if (use_ == ExprUse::kLaplace && name == "s") return Quantity(kS, name);
    if (use_ == ExprUse::kWithX && name == "x") return Quantity(kX, name);
    if (use_ == ExprUse::kWithState && name == "state") return Quantity(kState, name);
    // Counted before the lookup, so a name that proves to be a built-in constant counts as well.
    ++context_.variableReads;
    if (const std::optional<double> value = scope_.Parameter(name)) return *value;
    if (const std::optional<long double> value = FindBuiltinConstant(name)) return static_cast<double>(*value);
    // A behavioral expression keeps the temperature as an operand. Elsewhere the number of this
    // build goes in, and the netlist is marked as depending on it.
    if (name == "temp") return ReadsCircuit() ? Quantity(kTemp, name) : Temperature();
    if (name != "time" && name != "freq") FatalError("Undefined parameter \"%s\"", name);
    if (!ReadsCircuit()) FatalError("\"%s\" can't be used here", name);
    return Quantity(name == "time" ? kTime : kFreq, name);
  }

  ExprTerm Temperature() {
    context_.netlist.parametersReadTemp = true;
    return context_.temperature;
  }

  ExprTerm Call(std::string_view name, Terms arguments) {
    // A function of the netlist hides an engine function or a built-in one of the same name.
    if (const Assignment* function = scope_.Function(name)) return CallUserFunction(*function, arguments);
    const auto own = std::ranges::find(kEngineFunctions, name, &EngineFunction::name);
    if (own != std::end(kEngineFunctions)) {
      CheckArgumentCount(name, arguments.size(), own->leastArguments, own->mostArguments);
      return own->build(builder_, context_, arguments);
    }
    const BuiltinFunction* builtin = FindBuiltinFunction(name);
    if (!builtin) FatalError("Unknown function \"%s\"", name);
    // A function of any argument count still needs one value and at least one full pair: 3 or 5
    // arguments pass, 2 or 4 do not.
    if (builtin->argumentCount != kAnyArgumentCount) {
      CheckArgumentCount(name, arguments.size(), builtin->argumentCount, builtin->argumentCount);
    } else if (arguments.size() < 3 || arguments.size() % 2 == 0) {
      FatalError("The function \"%s\" takes a value and then pairs of numbers", name);
    }
    return builder_.Call(builtin->code, arguments);
  }

  ExprTerm CallUserFunction(const Assignment& function, Terms arguments) {
    CheckArgumentCount(function.name, arguments.size(), function.formals->size(), function.formals->size());
    // The chain of functions being compiled is compared by address, so a loop through several
    // functions is found too.
    if (std::ranges::count(activeFunctions_, &function)) {
      FatalError("The function \"%s\" is defined in terms of itself", function.name);
    }
    ++context_.variableReads;
    activeFunctions_.push_back(&function);
    // The arguments still lie on the caller's stack, which does not change until the body is done.
    const ExprTerm value =
        WithCard(function.source.card, [&] { return Compile(function.syntax, &function, arguments); });
    activeFunctions_.pop_back();
    return value;
  }

  ExprUse use_;
  Scope& scope_;
  BuildContext& context_;
  ExprBuilder& builder_;
  std::vector<const Assignment*> activeFunctions_;
  int steps_ = 0;
};

}  // namespace

ExprTerm CompileExpression(const ExprSyntax& syntax, ExprUse use, Scope& scope, ExprBuilder& builder) {
  return Compiler(use, scope, builder).Compile(syntax);
}

double EvaluateConstant(const ExprSyntax& syntax, Scope& scope) {
  ExprBuilder builder;
  const ExprTerm term = CompileExpression(syntax, ExprUse::kConstant, scope, builder);
  // kConstant already bars probes and "time", but a function with memory, such as ddt, can still
  // give a term that is no constant.
  if (!term.IsConstant()) FatalError("A function of time can't be used here");
  if (!std::isfinite(term.constant)) FatalError("The expression has no finite value");
  return term.constant;
}

ExprTerm VoltageTerm(std::string_view node, Scope& scope, ExprBuilder& builder) {
  const int number = scope.Node(node).number;
  // Ground becomes a plain constant and leaves no operand behind.
  if (number == kGroundNode) return 0;
  return builder.Operand({.kind = ExprOperand::Kind::kVoltage, .name = scope.NodeName(node), .node = number});
}

ExprTerm CurrentTerm(std::string_view probe, std::string_view element, Scope& scope, ExprBuilder& builder) {
  return builder.Operand({ExprOperand::Kind::kCurrent, scope.ElementReference(element), std::string(probe)});
}

}  // namespace orvane
