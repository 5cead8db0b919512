/*
 * Decides whether a text is a well-formed arithmetic expression, using a lexer and a
 * recursive-descent parser that compute no value. The parser holds one token that it has not
 * consumed yet and fetches the next whenever it uses that one up. The lexer remembers its last
 * token, which is how it tells a sign from a subtraction. Errors found at any depth are thrown,
 * and CheckAttrExpression turns them into false.
 */
#include "schematic/files/attr_expression_check.h"

#include <memory>
#include <optional>
#include <vector>

#include "schematic/attributes/design_environment.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// Tokens carry no text or value. Operators with two operands share one token, because precedence
// does not affect whether an expression is well formed.
enum class Token {
  kEnd,
  kBinary,  // Any operator between two operands.
  kNot,
  kUnary,  // A sign.
  kOpen,
  kClose,
  kOperand,
  kFunction,  // A name that "(" follows.
  kComma,
};

// The deepest nesting that is accepted.
constexpr int kMostNesting = 198;

struct Malformed {};

// Bytes from 128 up count as letters, so the bytes of a UTF-8 character can stand in a name. The
// parameter must be unsigned: as negative chars they would fail the last test.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$' || c >= 128;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') ||
         std::string_view("#$.:@\\_").find(static_cast<char>(c)) != std::string_view::npos;
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool IsBlank(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

class Lexer {
 public:
  Lexer(std::string_view text, bool accept3k4) : text_(text), accept3k4_(accept3k4) {}

  Token Next() {
    while (at_ < text_.size() && IsBlank(Byte())) ++at_;
    const Token token = Read();
    // Set after Read(), which still needs the token before this one.
    previous_ = token;
    return token;
  }

 private:
  // Beyond the end this gives 0, which is no blank, digit or name character, so the scanning loops
  // stop there without a test of their own.
  unsigned char Byte(std::size_t offset = 0) const {
    return at_ + offset < text_.size() ? static_cast<unsigned char>(text_[at_ + offset]) : 0;
  }
  bool AtEnd() const { return at_ >= text_.size(); }
  bool AfterOperand() const { return previous_ == Token::kOperand || previous_ == Token::kClose; }

  Token Read() {
    if (AtEnd()) return Token::kEnd;
    const char c = text_[at_++];
    switch (c) {
      case '*':
        if (Byte() == '*') ++at_;
        return Token::kBinary;
      case '=':
        // A single "=" is no operator here; "a==b" passes and "a=b" does not.
        if (Byte() != '=') throw Malformed{};
        ++at_;
        return Token::kBinary;
      case '<':
      case '>':
        if (Byte() == '=') ++at_;
        return Token::kBinary;
      case '!': return Token::kNot;
      case '&':
      case '|':
      case '^':
      case '/': return Token::kBinary;
      case '(':
      case '{': return Token::kOpen;
      case ')':
      case '}': return Token::kClose;
      case ',': return Token::kComma;
      case '+':
      // In "a-b" the minus follows an operand and is binary; in "a*-b" or "(-b" it is a sign. At
      // the start previous_ is kEnd, so a leading minus is a sign as well.
      case '-': return AfterOperand() ? Token::kBinary : Token::kUnary;
      default: break;
    }
    // Steps back to the character taken above, so that the number or name is read from its
    // beginning.
    --at_;
    if (IsDigit(Byte()) || Byte() == '.') return ReadNumber();
    if (IsNameStart(Byte())) return ReadName();
    throw Malformed{};
  }

  Token ReadNumber() {
    int points = 0;
    int digits = 0;
    for (; IsDigit(Byte()) || Byte() == '.'; ++at_) (Byte() == '.' ? points : digits)++;
    // "5." and ".5" are numbers; "." and "1.2.3" are not.
    if (points > 1 || digits == 0) throw Malformed{};
    if (Byte() == 'e' || Byte() == 'E') {
      ++at_;
      if (Byte() == '+' || Byte() == '-') ++at_;
      // An "e" right after the digits is taken as an exponent and needs digits: "1e-3" passes and
      // "1e" fails. Letters may follow as a unit, but then a separator or the end has to come, so
      // "1e3V2" fails.
      if (!IsDigit(Byte())) throw Malformed{};
      while (IsDigit(Byte())) ++at_;
      while (IsNameStart(Byte())) ++at_;
      if (!AtEnd() && std::string_view(" +/-*%=(){},&|^\t\n\f").find(text_[at_]) == std::string_view::npos) {
        throw Malformed{};
      }
    } else if (IsScale(points)) {
      // The micro sign in UTF-8 takes two bytes, the first being 0xC2. Letters and digits after
      // the scale belong to the number, so "1meg" and "4k7" are one operand each.
      at_ += Byte() == 0xC2 ? 2 : 1;
      while (IsNameStart(Byte()) || IsDigit(Byte()) || Byte() == '%') ++at_;
    } else {
      while (IsNameStart(Byte())) ++at_;
    }
    // Letters that are no scale are skipped as a unit, so "10V" is one operand. In "10V2" the 2
    // becomes a second operand with no operator between, which the parser rejects.
    return Token::kOperand;
  }

  // The micro sign is one byte in the design environment's files and two in ours.
  bool IsScale(int points) const {
    const unsigned char c = Byte();
    if (c == 0xB5 || (c == 0xC2 && Byte(1) == 0xB5)) return true;
    if (c != 0 && std::string_view("fpnumkgt%FPNUMKGT").find(static_cast<char>(c)) != std::string_view::npos) {
      return true;
    }
    // With the notation on, "4r7" is one number. With it off, the r is skipped as a unit and the 7
    // is left over as a stray operand. After a decimal point, as in "4.7r", the r is a unit in
    // either case.
    return accept3k4_ && points == 0 && (c == 'r' || c == 'R');
  }

  Token ReadName() {
    while (IsNameChar(Byte())) ++at_;
    // Looks ahead without moving at_, so the "(" is still there for the next token. Blanks may
    // stand between, as in "sin (x)".
    std::size_t next = at_;
    while (next < text_.size() && IsBlank(static_cast<unsigned char>(text_[next]))) ++next;
    return next < text_.size() && text_[next] == '(' ? Token::kFunction : Token::kOperand;
  }

  std::string_view text_;
  bool accept3k4_;
  std::size_t at_ = 0;
  Token previous_ = Token::kEnd;
};

// A comma outside the arguments of a function makes the text no expression; only this much of a tree is needed.
struct Node {
  bool isComma = false;
};

class Parser {
 public:
  // The first token is read here, so even construction can throw and belongs inside the caller's
  // try block.
  Parser(std::string_view text, bool accept3k4) : lexer_(text, accept3k4) { token_ = lexer_.Next(); }

  // Whether the whole text is one expression without a stray comma.
  bool Parse() {
    const Node root = Expression();
    // Without this test a valid beginning would be enough, and "1 2" or "a)" would pass.
    if (token_ != Token::kEnd) throw Malformed{};
    return !root.isComma;
  }

 private:
  void Advance() { token_ = lexer_.Next(); }

  Node Expression() {
    Node node = Operation();
    while (token_ == Token::kComma) {
      Advance();
      Operation();
      // A comma is noted and not refused here, because function arguments come through this method
      // too. The callers decide whether it is allowed.
      node.isComma = true;
    }
    return node;
  }

  Node Operation() {
    Node node = Operand();
    while (token_ == Token::kBinary) {
      Advance();
      // Operators are taken in one loop, without precedence. A parenthesised list such as "(a,b)"
      // cannot be an operand, so "(a,b)+1" is refused.
      if (const Node right = Operand(); node.isComma || right.isComma) throw Malformed{};
    }
    return node;
  }

  Node Operand() {
    switch (token_) {
      case Token::kOperand: Advance(); return {};
      case Token::kUnary: {
        Advance();
        if (Operand().isComma) throw Malformed{};
        return {};
      }
      case Token::kOpen: return Parenthesised();
      case Token::kFunction: {
        Advance();
        // Its arguments are split at the commas.
        Parenthesised();
        return {};
      }
      default: throw Malformed{};
    }
  }

  Node Parenthesised() {
    // Nested parentheses come back here through Expression(), and the limit bounds that recursion:
    // level 198 passes and level 199 throws.
    if (token_ != Token::kOpen || ++depth_ > kMostNesting) throw Malformed{};
    Advance();
    // An expression needs at least one operand, so empty parentheses are refused, also after a
    // function name.
    const Node inside = Expression();
    if (token_ != Token::kClose) throw Malformed{};
    Advance();
    --depth_;
    return inside;
  }

  Lexer lexer_;
  Token token_ = Token::kEnd;
  int depth_ = 0;
};

}  // namespace

bool CheckAttrExpression(std::string_view text, bool accept3k4) {
  if (text.empty()) return false;
  try {
    return Parser(text, accept3k4).Parse();
  } catch (const Malformed&) {
    return false;
  }
}

bool IsNonzeroAttrValue(std::string_view text) {
  if (text.empty() || text.front() == '*' || text.front() == ';' || text == "0") return false;
  // Outside the design environment the rest of the text is not examined: "1+" counts as written
  // there, but not inside it.
  if (LiveDesignProject().mode == DesignEnvironmentMode::kOff) return true;
  return CheckAttrExpression(text, LiveSettings().accept3k4Notation);
}

}  // namespace orvane
