/*
 * Turns the text of an expression into postfix items by operator precedence. Parse alternates
 * between ReadOperand, which stops after one operand, and ReadInfix, which takes the operator or
 * comma that calls for another. Operands go straight to the output, while operators and open
 * brackets wait on stack_ until the precedence table, a closer or the end of the text releases
 * them. The reading methods share rest_, the text still unread, and the items hold slices of the
 * caller's text instead of copies.
 */
#include "engine/netlist/expression/expr_syntax.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>

#include "engine/common/fatal_error.h"
#include "expr/spice_number.h"

namespace orvane {
namespace {

struct Symbol {
  std::string_view text;
  TokenKind token;
};

// Longer spellings come first.
constexpr Symbol kInfixSymbols[] = {
    {"**", PT_POWER},   {"&&", PT_AND}, {"||", PT_OR},   {"<=", PT_LTE},  {">=", PT_GTE},     {"==", PT_EQUAL},
    {"!=", PT_NOT_EQU}, {"+", PT_PLUS}, {"-", PT_MINUS}, {"*", PT_TIMES}, {"/", PT_DIVIDE},   {"&", PT_AND},
    {"|", PT_OR},       {"^", PT_XOR},  {"<", PT_LT},    {">", PT_GT},    {"?", PT_QUESTION}, {":", PT_COLON},
};
constexpr Symbol kPrefixSymbols[] = {{"-", PT_UNARY_MINUS}, {"+", PT_UNARY_PLUS}, {"!", PT_NOT}, {"~", PT_NOT}};

// Takes an unsigned char because std::isalpha is undefined for negative values, and so that the
// bytes of a non-ASCII UTF-8 letter, all 0x80 or above, belong to names. A digit can't start a
// name, so ReadOperand passes it to ReadNumber.
bool IsNameStart(unsigned char c) { return std::isalpha(c) || c == '_' || c == '$' || c >= 0x80; }
bool IsNameChar(unsigned char c) { return IsNameStart(c) || std::isdigit(c) || c == '#' || c == '.' || c == '@'; }

// "i", or "i" and the letter or number of a terminal.
bool IsCurrentProbe(std::string_view name) {
  constexpr std::string_view kTerminals = "abcdegsx12345678";
  return name == "i" || (name.size() == 2 && name[0] == 'i' && kTerminals.find(name[1]) != std::string_view::npos);
}

// Good for one Parse call, which moves the result out.
class Parser {
 public:
  Parser(std::string_view text, bool caretIsPower, bool accept3k4)
      : text_(text), rest_(text), caretIsPower_(caretIsPower), accept3k4_(accept3k4) {}

  ExprSyntax Parse() {
    do {
      ReadOperand();
      while (ReadCloser()) continue;
      // Measured before ReadInfix, which may skip blanks and then find no operator. For "a+b c"
      // the length is 3.
      syntax_.length = text_.size() - rest_.size();
    } while (ReadInfix());
    ReduceBefore(PT_PLACEHOLDER);
    if (stack_.empty()) return std::move(syntax_);
    // Something is still open where the expression stopped. At the end of the text or at a closer
    // that matches nothing, the brackets are to blame; otherwise it is the symbol at rest_.
    if (rest_.empty() || std::string_view(")}'").find(rest_[0]) != std::string_view::npos) {
      FatalError("Unbalanced brackets in expression \"%s\"", Excerpt(text_));
    }
    SyntaxError();
  }

 private:
  struct Pending {
    TokenKind token;
    char closer = 0;            // of a bracket
    std::string_view function;  // whose arguments the bracket holds
    // Starts at 1 because ReadName settles "f()" without pushing it; ReadComma adds the others.
    int argumentCount = 1;
  };

  static std::string Excerpt(std::string_view text) { return std::string(text.substr(0, 60)); }

  [[noreturn]] void SyntaxError() const {
    if (rest_.empty()) FatalError("Incomplete expression \"%s\"", Excerpt(text_));
    FatalError("Syntax error in expression at \"%s\"", Excerpt(rest_));
  }

  // Skips blanks for good, even when the caller then takes nothing, so callers that must leave
  // them unread save rest_ first. '\0' stands for the end of the text.
  char Peek() {
    while (rest_.starts_with(' ')) rest_.remove_prefix(1);
    return rest_.empty() ? '\0' : rest_[0];
  }

  bool Take(std::string_view symbol) {
    Peek();
    if (!rest_.starts_with(symbol)) return false;
    rest_.remove_prefix(symbol.size());
    return true;
  }

  template <class Predicate>
  std::string_view TakeWhile(Predicate belongs) {
    Peek();
    const std::string_view taken(rest_.begin(), std::ranges::find_if_not(rest_, belongs));
    rest_.remove_prefix(taken.size());
    return taken;
  }

  std::optional<TokenKind> TakeSymbol(std::span<const Symbol> symbols) {
    // The first match wins: with "<" ahead of "<=", the "=" would be left over as a stray symbol.
    for (const Symbol& symbol : symbols) {
      if (Take(symbol.text)) return symbol.token;
    }
    return std::nullopt;
  }

  // Reads prefix operators and opening brackets up to and including a number, a name or a probe.
  void ReadOperand() {
    while (true) {
      if (const char opener = Peek(); opener == '(' || opener == '{' || opener == '\'') {
        rest_.remove_prefix(1);
        stack_.push_back({PT_OPEN, opener == '(' ? ')' : opener == '{' ? '}' : '\''});
      } else if (const auto prefix = TakeSymbol(kPrefixSymbols)) {
        // Pushed without reducing, since the operators that wait still lack their right operand,
        // as "**" does in 2**-3.
        stack_.push_back({*prefix});
      } else if (!IsNameStart(opener)) {
        return ReadNumber();
      } else if (ReadName()) {
        return;
      }
    }
  }

  void ReadNumber() {
    const std::optional<double> number = ParseSpiceNumber(rest_, accept3k4_);
    if (!number) SyntaxError();
    syntax_.items.push_back({.kind = ExprItem::Kind::kNumber, .number = *number});
  }

  // False when the name opens a list of arguments.
  bool ReadName() {
    const std::string_view name = TakeWhile(IsNameChar);
    // Take drops blanks even when no "(" follows, so the place right behind the name is restored.
    const std::string_view afterName = rest_;
    if (!Take("(")) {
      rest_ = afterName;
      syntax_.items.push_back({ExprItem::Kind::kName, name});
    } else if (name == "v" || IsCurrentProbe(name)) {
      ReadProbe(name);
    } else if (Take(")")) {
      syntax_.items.push_back({ExprItem::Kind::kCall, name});
    } else {
      // ReadCloser writes the call once its arguments are out; until then ReadOperand carries on
      // with the first of them.
      stack_.push_back({PT_OPEN, ')', name});
      return false;
    }
    return true;
  }

  // Writes v(a,b), or v(a b), as the voltages of a and b followed by PT_MINUS; a current probe has
  // one target. A target runs up to a blank, a comma or ")", so it may contain characters that are
  // operators elsewhere, such as "+".
  void ReadProbe(std::string_view probe) {
    const auto readTarget = [&] {
      const std::string_view target = TakeWhile([](char c) { return c != ' ' && c != ',' && c != ')'; });
      if (target.empty()) SyntaxError();
      syntax_.items.push_back({probe == "v" ? ExprItem::Kind::kVoltage : ExprItem::Kind::kCurrent, target, probe});
    };
    readTarget();
    if (probe == "v" && (Take(",") || (Peek() != ')' && !rest_.empty()))) {
      readTarget();
      EmitOperator(PT_MINUS);
    }
    if (!Take(")")) FatalError("Unbalanced brackets in expression \"%s\"", Excerpt(text_));
  }

  // Closes at most one bracket, so Parse repeats it for "))". Operators inside the bracket are
  // written out first, as they lie above its entry on the stack. Without a match rest_ is put
  // back, which keeps skipped blanks out of the measured length.
  bool ReadCloser() {
    const std::string_view before = rest_;
    const char next = Peek();
    if (next == ')' || next == '}' || next == '\'') ReduceBefore(PT_PLACEHOLDER);
    if (stack_.empty() || stack_.back().token != PT_OPEN || stack_.back().closer != next) {
      rest_ = before;
      return false;
    }
    rest_.remove_prefix(1);
    if (const Pending& bracket = stack_.back(); !bracket.function.empty()) {
      syntax_.items.push_back(
          {.kind = ExprItem::Kind::kCall, .text = bracket.function, .argumentCount = bracket.argumentCount});
    }
    stack_.pop_back();
    return true;
  }

  bool ReadInfix() {
    if (Peek() == ',') return ReadComma();
    std::optional<TokenKind> token = TakeSymbol(kInfixSymbols);
    if (!token) return false;
    if (token == PT_XOR && caretIsPower_) token = PT_POWER;
    // A ":" reduces down to the nearest "?" but not past a bracket, and takes its place. In
    // a?b?c:d:e the second ":" first writes out the finished inner choice and then meets the outer
    // "?".
    if (token == PT_COLON) {
      while (!stack_.empty() && stack_.back().token != PT_QUESTION && stack_.back().token != PT_OPEN) Reduce();
      if (stack_.empty() || stack_.back().token != PT_QUESTION) SyntaxError();
      stack_.pop_back();
    } else {
      ReduceBefore(*token);
    }
    stack_.push_back({*token});
    return true;
  }

  // A comma counts only directly inside a function's brackets, so max(1,2) becomes 1, 2 and a call
  // with two arguments. Elsewhere it stays unread, which ends a bare "1,2" after the 1 and makes
  // "(1,2)" an error.
  bool ReadComma() {
    ReduceBefore(PT_COMMA);
    if (stack_.empty() || stack_.back().function.empty()) return false;
    ++stack_.back().argumentCount;
    return Take(",");
  }

  void ReduceBefore(TokenKind incoming) {
    while (!stack_.empty() && OperatorPrecedenceTable(stack_.back().token, incoming) == Precedence::kReduce) Reduce();
  }

  void Reduce() {
    // ReadInfix pops a "?" when its ":" arrives, so one that gets here never had any.
    if (stack_.back().token == PT_QUESTION) FatalError("Missing \":\" in expression \"%s\"", Excerpt(text_));
    EmitOperator(stack_.back().token);
    stack_.pop_back();
  }

  void EmitOperator(TokenKind token) {
    const int argumentCount = token == PT_COLON ? 3 : IsPrefixOperator(token) ? 1 : 2;
    syntax_.items.push_back({.kind = ExprItem::Kind::kOperator, .token = token, .argumentCount = argumentCount});
  }

  std::string_view text_;
  std::string_view rest_;
  bool caretIsPower_;
  bool accept3k4_;
  std::vector<Pending> stack_;
  ExprSyntax syntax_;
};

}  // namespace

ExprSyntax ParseExpression(std::string_view text, bool caretIsPower, bool accept3k4) {
  return Parser(text, caretIsPower, accept3k4).Parse();
}

}  // namespace orvane
