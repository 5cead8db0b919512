/*
 * Computes the value of an expression while parsing it, by recursive descent and without a syntax
 * tree. Each level of precedence has its method, from Sum for the loosest operators down to
 * Operand, which comes back to Sum for parentheses. They all consume the same remaining text,
 * trimmed on the left after each token. A SyntaxError thrown at any depth ends the parse, and
 * Evaluate turns it into a failed Status.
 */
#include "foundation/calculator.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// Every recursion passes through Signed, which counts it, so a long run of "(" or "-" ends in an
// error before the stack runs out.
constexpr int kMaxNesting = 200;

struct Function {
  std::string_view name;
  double (*evaluate)(double);
};

// "ln" and "log" are both the natural logarithm.
constexpr Function kFunctions[] = {
    {"abs", std::fabs},  {"acos", std::acos},   {"asin", std::asin},   {"atan", std::atan}, {"ceil", std::ceil},
    {"cos", std::cos},   {"cosh", std::cosh},   {"exp", std::exp},     {"ln", std::log},    {"floor", std::floor},
    {"log", std::log},   {"log10", std::log10}, {"round", std::round}, {"sin", std::sin},   {"sinh", std::sinh},
    {"sqrt", std::sqrt}, {"tan", std::tan},     {"tanh", std::tanh},
};

struct SyntaxError {
  std::string message;
};

class Parser {
 public:
  explicit Parser(std::string_view text) : rest_(TrimLeft(text)) {}

  double WholeText() {
    const double value = Sum();
    if (!rest_.empty()) throw SyntaxError{Format("Unexpected \"%s\"", rest_)};
    return value;
  }

 private:
  double Sum() {
    for (double value = Product();;) {
      if (Accept("+")) {
        value += Product();
      } else if (Accept("-")) {
        value -= Product();
      } else {
        return value;
      }
    }
  }

  double Product() {
    for (double value = Signed();;) {
      if (Accept("*")) {
        value *= Signed();
      } else if (Accept("/")) {
        value /= Signed();
      } else {
        return value;
      }
    }
  }

  double Signed() {
    if (++nesting_ > kMaxNesting) throw SyntaxError{"The expression is nested too deeply"};
    // The sign applies to the whole power: "-2^2" is -(2^2) = -4.
    const double value = Accept("-") ? -Signed() : Accept("+") ? Signed() : Power();
    --nesting_;
    return value;
  }

  double Power() {
    const double base = Operand();
    // Taking "**" here keeps Product from seeing its first "*" as a multiplication. The exponent
    // goes through Signed, so "2^-1" is 0.5 and "2^3^2" is 2^9 = 512.
    return Accept("**") || Accept("^") ? std::pow(base, Signed()) : base;
  }

  double Operand() {
    if (rest_.starts_with('(')) return Parenthesized();
    if (const auto [value, length] = ScanScaledNumber(rest_, CurrentNumberStyle().accept3k4Notation); length > 0) {
      Advance(length);
      return value;
    }
    const std::string_view name(rest_.begin(), std::ranges::find_if_not(rest_, IsNameChar));
    if (name.empty()) throw SyntaxError{"A number is missing"};
    Advance(name.size());
    if (EqualsNoCase(name, "pi")) return std::numbers::pi;
    for (const Function& function : kFunctions) {
      if (EqualsNoCase(name, function.name)) return function.evaluate(Parenthesized());
    }
    throw SyntaxError{Format("Unknown name \"%s\"", name)};
  }

  double Parenthesized() {
    Expect("(");
    const double value = Sum();
    Expect(")");
    return value;
  }

  bool Accept(std::string_view token) {
    if (!rest_.starts_with(token)) return false;
    Advance(token.size());
    return true;
  }

  void Expect(std::string_view token) {
    if (!Accept(token)) throw SyntaxError{Format("Missing \"%s\"", token)};
  }

  void Advance(size_t length) { rest_ = TrimLeft(rest_.substr(length)); }

  std::string_view rest_;
  int nesting_ = 0;
};

}  // namespace

Status ExprCalculator::Evaluate(std::string_view text) {
  try {
    // A syntax error leaves the earlier result in place; a value that is not finite, as from
    // "1/0", is stored and then reported.
    result_ = Parser(text).WholeText();
  } catch (SyntaxError& error) {
    return Status::Failure(std::move(error.message));
  }
  return std::isfinite(result_) ? Status::Ok() : Status::Failure("The result is not a finite number");
}

}  // namespace orvane
