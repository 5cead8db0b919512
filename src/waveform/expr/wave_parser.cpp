/*
 * Turns text into nodes of a WaveTree by recursive descent: ParseRightOf weighs operators by
 * precedence, ParseOperand takes prefixes, brackets and operands, and ResolveName decides what a
 * name means. The texts of user functions and parameters are parsed by further WaveParsers, which
 * write to the same tree and share one Compilation with its limits and resolved parameters.
 * ParseRightOf steps onto its operand itself and returns on the token behind it. Bracketed lists
 * and calls end on their closing bracket, which ParseOperand then steps over.
 */
#include "waveform/expr/wave_parser.h"

#include <algorithm>
#include <map>
#include <numbers>

#include "foundation/text.h"
#include "waveform/expr/derivative.h"
#include "waveform/expr/wave_operands.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {
namespace {

using enum FunctionCode;

// Counted across the parsers of functions and parameters as well, so a function that calls itself
// ends at this limit instead of using up the stack.
constexpr int kMaxNesting = 200;
// Functions that call one another twice take a time that doubles with each of them.
constexpr int kMaxUserCalls = 100'000;

constexpr BuiltinFunction kDerivativeFunction = {"d", kDerivative, 1};

constexpr BuiltinFunction kComplexFunctionTable[] = {
    {"abs", kAbs, 1},       {"acos", kAcos, 1},     {"arccos", kAcos, 1}, {"acosh", kAcosh, 1}, {"asin", kAsin, 1},
    {"arcsin", kAsin, 1},   {"asinh", kAsinh, 1},   {"atan", kAtan, 1},   {"arctan", kAtan, 1}, {"atanh", kAtanh, 1},
    {"cos", kCos, 1},       {"cosh", kCosh, 1},     {"exp", kExp, 1},     {"ln", kLn, 1},       {"log", kLn, 1},
    {"log10", kLog10, 1},   {"sin", kSin, 1},       {"sinh", kSinh, 1},   {"sqrt", kSqrt, 1},   {"tan", kTan, 1},
    {"tanh", kTanh, 1},     {"cbrt", kCbrt, 1},     {"db", kDb, 1},       {"invdb", kInvDb, 1}, {"mag", kAbs, 1},
    {"ph", kPhase, 1},      {"re", kRe, 1},         {"im", kIm, 1},       {"conj", kConj, 1},   {"pow", kPow, 2},
    {"square", kSquare, 1}, {"tg", kGroupDelay, 1},
};

// What the parsers of an expression and of the definitions that it uses have in common.
struct Compilation {
  WaveTree& tree;
  CRawData& data;
  const WaveExprOptions& options;
  int nesting = 0;
  int userCalls = 0;
  // Only goes up: a call compares it before and after its arguments to see whether they held a
  // derivative.
  int derivatives = 0;
  std::map<const ParamDefinition*, std::optional<NodeId>> parameters;  // Empty: being resolved, or unresolvable.
};

// The user function whose body is being parsed.
struct UserCall {
  const ParamDefinition* function = nullptr;
  std::vector<NodeId> arguments;
};

// Parses one text. A user function's body gets a parser of its own, with the formals bound to the arguments' nodes.
class WaveParser {
 public:
  // The lexer asks tree_ for the language, so tree_ has to stay declared before lexer_. It views
  // the text without copying it, so the text must outlive the parser.
  WaveParser(std::string_view text, Compilation& compilation, bool frozen, UserCall call = {})
      : compilation_(compilation),
        tree_(compilation.tree),
        operands_(compilation.tree, compilation.data, frozen),
        lexer_(text, tree_.IsComplex() ? WaveLanguage::kComplex : WaveLanguage::kReal,
               compilation.data.Variables()[0].name, compilation.options.accept3k4Notation),
        call_(std::move(call)) {}

  NodeId ParseWhole() {
    const std::vector<NodeId> list = ParseList();
    // The end of the text is PT_PLACEHOLDER; any other kind is left over, such as the b of "a b".
    // A list like "a,b" is read to its end and then refused for its two nodes.
    if (Kind() != PT_PLACEHOLDER) lexer_.FailSyntax();
    if (list.size() != 1) lexer_.FailOnWhole();
    return list[0];
  }

 private:
  TokenKind Kind() const { return lexer_.Token().kind; }

  // The expressions, separated by commas, that follow the current token.
  std::vector<NodeId> ParseList() {
    std::vector<NodeId> list;
    do {
      list.push_back(ParseRightOf(PT_COMMA));
    } while (Kind() == PT_COMMA);
    return list;
  }

  // The list in the brackets that the current token opens; ends on the closing one.
  std::vector<NodeId> ParseBracketed() {
    std::vector<NodeId> list = ParseList();
    if (Kind() != PT_CLOSE) lexer_.FailSyntax();
    return list;
  }

  // The operand that follows the current token, with all the operators that bind tighter than `left`.
  NodeId ParseRightOf(TokenKind left) {
    // The count is not put back when something throws, and need not be, as no catch in this class
    // goes on parsing.
    if (compilation_.nesting >= kMaxNesting) throw WaveInternalError();
    ++compilation_.nesting;
    lexer_.NextWaveToken();
    NodeId node = ParseOperand(left);
    // In "a+b*c" the call for the right side of "+" meets "*", takes it and returns b*c. An
    // operator that binds no tighter than left ends the loop and is left for the caller.
    while (IsBinaryOperator(Kind()) && OperatorPrecedenceTable(left, Kind()) == Precedence::kShift) {
      const TokenKind op = Kind();
      const NodeId right = ParseRightOf(op);
      node = op == PT_PLUS || op == PT_MINUS ? operands_.Combine(op, node, right) : tree_.Binary(op, node, right);
    }
    --compilation_.nesting;
    return node;
  }

  NodeId ParseOperand(TokenKind left) {
    const TokenKind kind = Kind();
    // "!!a" and "-!a" are refused here, "!-a" is not.
    if (kind == PT_NOT && IsPrefixOperator(left)) lexer_.FailGrammar();
    if (IsPrefixOperator(kind)) {
      const FunctionCode function = kind == PT_NOT ? kInv : kind == PT_UNARY_MINUS ? kNegate : kIdentity;
      return tree_.Call(function, {ParseRightOf(kind)});
    }
    if (kind != PT_OPEN && kind != PT_OPERAND) lexer_.FailGrammar();
    const NodeId node = kind == PT_OPEN ? ParseGroup() : ParseNamed();
    // Noted before the lexer moves on. "2(3)" fails below, while in "(a)(b)" the first operand
    // ends in a bracket, so the caller finds no operator and reports a syntax error.
    const bool endsInBracket = Kind() == PT_CLOSE;
    lexer_.NextWaveToken();
    if (Kind() == PT_OPEN && !endsInBracket) lexer_.FailGrammar();
    return node;
  }

  NodeId ParseGroup() {
    const std::vector<NodeId> list = ParseBracketed();
    if (list.size() != 1) lexer_.FailOnWhole();
    return list[0];
  }

  NodeId ParseNamed() {
    const WaveToken token = lexer_.Token();
    // Formals win over other meanings of a name, the abscissa included. The match is
    // case-sensitive, and each use gets the same node, as the argument is not parsed again.
    if (call_.function && (token.operand == OperandKind::kName || token.operand == OperandKind::kAbscissa)) {
      const std::vector<std::string>& formals = call_.function->formals;
      const auto formal = std::ranges::find(formals, token.text);
      if (formal != formals.end()) return call_.arguments[formal - formals.begin()];
    }
    if (token.operand != OperandKind::kName) return operands_.FromToken(token);
    if (const auto node = ResolveName(token.text)) return *node;
    lexer_.FailOnToken("undefined symbol");
  }

  std::optional<NodeId> ResolveName(std::string_view name) {
    if (const auto node = tree_.IsComplex() ? operands_.FindComplexName(name) : FindRealName(name)) return node;
    // Without a bracket behind it, the name of a function goes on to the steps below and can still
    // be a constant, a result, a variable or a definition.
    if (const BuiltinFunction* function = FindWaveFunction(name); function && lexer_.BracketFollows()) {
      return ParseBuiltinCall(*function);
    }
    if (const auto constant = FindBuiltinConstant(name)) return tree_.Constant(static_cast<double>(*constant));
    if (const auto node = FindResult(name)) return node;
    // On complex data a definition hides a variable of its name; on real data it is the other way round.
    const ParamDefinition* definition = FindDefinition(name);
    if (!definition || !tree_.IsComplex()) {
      if (const auto node = operands_.FindVariable(name)) return node;
    }
    if (!definition) return std::nullopt;
    return definition->isFunction ? ParseUserCall(*definition) : ResolveParameter(*definition);
  }

  std::optional<NodeId> FindRealName(std::string_view name) {
    const std::string& alias = compilation_.options.alias;
    if (name == "$" && !alias.empty()) return operands_.AliasVoltage(alias);
    if (EqualsNoCase(name, "freq") && compilation_.data.Variables()[0].name == "frequency") {
      return operands_.FindVariable("frequency");
    }
    return std::nullopt;
  }

  const BuiltinFunction* FindWaveFunction(std::string_view name) const {
    if (EqualsNoCase(name, kDerivativeFunction.name)) return &kDerivativeFunction;
    return FindBuiltinFunction(name, tree_.IsComplex() ? kComplexFunctionTable : BehavioralFunctionTable());
  }

  std::optional<NodeId> FindResult(std::string_view name) {
    for (const NamedResult& result : compilation_.options.results) {
      if (!EqualsNoCase(result.name, name)) continue;
      // A result without a value stops here and does not let a variable or definition of the same
      // name answer for it.
      if (!result.value) throw WaveExprError("Calling Unevaluated .meas result: \"" + std::string(name) + "\"");
      return tree_.Constant(*result.value);
    }
    return std::nullopt;
  }

  const ParamDefinition* FindDefinition(std::string_view name) const {
    if (!compilation_.options.definitions) return nullptr;
    for (const ParamDefinition& definition : *compilation_.options.definitions) {
      if (EqualsNoCase(definition.name, name)) return &definition;
    }
    return nullptr;
  }

  NodeId ParseBuiltinCall(const BuiltinFunction& function) {
    const int derivativesBefore = compilation_.derivatives;
    lexer_.NextWaveToken();
    const std::vector<NodeId> arguments = ParseBracketed();
    CheckArgumentCount(function, arguments.size());
    if (function.code != kDerivative && function.code != kGroupDelay)
      return CallInAngleMeasure(function.code, arguments);
    // d(a)+d(b) passes, since neither call sees a change while its own arguments are read. In
    // d(d(a)) the inner call raises the counter from 0 to 1, and the outer one finds 1 where it
    // had noted 0.
    if (compilation_.derivatives++ != derivativesBefore) throw DoubleDifferentiationError();
    if (function.code == kDerivative) return Differentiate(tree_, arguments[0]);
    // The group delay is -dφ/dω, and the phase is the imaginary part of the logarithm.
    const NodeId logSlope = Differentiate(tree_, tree_.Call(kLn, arguments));
    // The slope is per hertz and dω is 2π·df, hence -1/(2π). A pure delay T has the logarithm
    // -i2πfT; its slope -i2πT becomes iT, with the imaginary part T.
    return tree_.Call(kIm, {Scaled(logSlope, -0.5 / std::numbers::pi)});
  }

  void CheckArgumentCount(const BuiltinFunction& function, int count) const {
    if (function.argumentCount == kAnyArgumentCount) {
      if (count < 3) lexer_.FailOnWhole();
    } else if (count != function.argumentCount) {
      // Has texts for one to three arguments; a function with a larger fixed count needs another
      // one here.
      constexpr const char* kCounts[] = {"one argument", "two arguments", "three arguments"};
      throw WaveExprError("Syntax Error: function " + std::string(function.name) + "(): requires exactly " +
                          kCounts[function.argumentCount - 1]);
    }
  }

  NodeId Scaled(NodeId node, double factor) { return tree_.Binary(PT_TIMES, node, tree_.Constant(factor)); }

  // Degrees become a factor in the tree, where the chain rule finds it.
  NodeId CallInAngleMeasure(FunctionCode function, const std::vector<NodeId>& arguments) {
    // Arguments are scaled going in, angles coming out. In degrees, sin(90) becomes sin(π/2), and
    // the π/4 of atan(1) is divided by π/180 to make 45.
    const double radiansPerUnit = compilation_.options.radianMeasure ? 1 : std::numbers::pi / 180;
    switch (function) {
      case kSin:
      case kCos:
      case kTan: return tree_.Call(function, {Scaled(arguments[0], radiansPerUnit)});
      case kAsin:
      case kAcos:
      case kAtan:
      case kAtan2:
      case kPhase: return Scaled(tree_.Call(function, arguments), 1 / radiansPerUnit);
      default: return tree_.Call(function, arguments);
    }
  }

  NodeId ParseUserCall(const ParamDefinition& function) {
    UserCall call = {&function, ParseUserArguments(function)};
    // Checked before the body is parsed, because ParseNamed picks an argument by the position of
    // its formal.
    if (call.arguments.size() != function.formals.size() || ++compilation_.userCalls > kMaxUserCalls) {
      FailExpanding(function);
    }
    try {
      // Frozen is passed on, so a function used in the text of a parameter sees single values too.
      // An error in the body is replaced by one that names this function; with nested calls the
      // outermost name remains.
      return WaveParser(function.text, compilation_, operands_.Frozen(), std::move(call)).ParseWhole();
    } catch (const DoubleDifferentiationError&) {
      throw;
    } catch (const WaveExprError&) {
      FailExpanding(function);
    }
  }

  std::vector<NodeId> ParseUserArguments(const ParamDefinition& function) {
    if (!lexer_.BracketFollows()) FailExpanding(function);
    lexer_.NextWaveToken();
    // ParseBracketed wants at least one expression, so the empty brackets of "f()" are read
    // separately. Both ways end on the closing bracket.
    if (!function.formals.empty()) return ParseBracketed();
    lexer_.NextWaveToken();
    if (Kind() != PT_CLOSE) FailExpanding(function);
    return {};
  }

  [[noreturn]] static void FailExpanding(const ParamDefinition& function) {
    throw WaveExprError("Trouble expanding user-defined function \"" + function.name + "\"");
  }

  NodeId ResolveParameter(const ParamDefinition& parameter) {
    // The empty entry goes in before the text is parsed: a parameter that leads back to itself
    // finds it without a node and fails instead of recursing. The iterator outlasts insertions by
    // nested parameters, as std::map keeps it valid. Later uses share the stored node, which fits
    // them all because the text is frozen and sees no formals.
    const auto [entry, isNew] = compilation_.parameters.try_emplace(&parameter);
    try {
      if (isNew) entry->second = WaveParser(parameter.text, compilation_, /*frozen=*/true).ParseWhole();
    } catch (const WaveExprError&) {
      entry->second.reset();
    }
    if (!entry->second) lexer_.FailOnToken("unresolved user parameter");
    return *entry->second;
  }

  Compilation& compilation_;
  WaveTree& tree_;
  WaveOperands operands_;
  WaveLexer lexer_;
  UserCall call_;
};

}  // namespace

NodeId ParseWaveExpr(std::string_view text, WaveTree& tree, CRawData& data, const WaveExprOptions& options) {
  if (TrimBlanks(text).empty()) throw WaveExprError("Empty waveform expression");
  // Made anew for each expression, so limits and resolved parameters do not carry over to the next
  // one.
  Compilation compilation = {tree, data, options};
  return WaveParser(text, compilation, /*frozen=*/false).ParseWhole();
}

}  // namespace orvane
