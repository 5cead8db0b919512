// The token kinds and the operator precedence that every expression language of the program shares.
#pragma once

#include <cstdint>

namespace orvane {

enum TokenKind : std::uint8_t {
  PT_PLACEHOLDER,  // The end of the text, and the bottom of a parser's stack.
  PT_AND,
  PT_OR,
  PT_XOR,
  PT_LT,
  PT_GT,
  PT_LTE,
  PT_GTE,
  PT_EQUAL,
  PT_NOT_EQU,
  PT_PLUS,
  PT_MINUS,
  PT_TIMES,
  PT_DIVIDE,
  PT_POWER,
  PT_NOT,
  PT_UNARY_MINUS,
  PT_UNARY_PLUS,
  PT_OPEN,
  PT_CLOSE,
  PT_OPERAND,
  PT_COMMA,
  PT_COLON,
  PT_QUESTION,
};

constexpr bool IsBinaryOperator(TokenKind kind) { return kind >= PT_AND && kind <= PT_POWER; }
constexpr bool IsPrefixOperator(TokenKind kind) { return kind >= PT_NOT && kind <= PT_UNARY_PLUS; }
// The comparisons and the Boolean operators: their value is 1 or 0.
constexpr bool IsLogicalOperator(TokenKind kind) { return kind >= PT_AND && kind <= PT_NOT_EQU; }
// After such a token, "+" and "-" are binary.
constexpr bool EndsOperand(TokenKind kind) { return kind == PT_OPERAND || kind == PT_CLOSE; }

// How tightly an operator binds: from 1 for "," to 8 for the prefix operators; 0 for what is no operator.
constexpr int BindingLevel(TokenKind kind) {
  if (kind == PT_COMMA) return 1;
  if (kind == PT_QUESTION || kind == PT_COLON) return 2;
  if (kind >= PT_AND && kind <= PT_XOR) return 3;
  if (kind >= PT_LT && kind <= PT_NOT_EQU) return 4;
  if (kind == PT_PLUS || kind == PT_MINUS) return 5;
  if (kind == PT_TIMES || kind == PT_DIVIDE) return 6;
  if (kind == PT_POWER) return 7;
  return IsPrefixOperator(kind) ? 8 : 0;
}

constexpr bool IsRightAssociative(TokenKind kind) {
  return kind == PT_POWER || kind == PT_QUESTION || kind == PT_COLON || IsPrefixOperator(kind);
}

enum class Precedence { kReduce, kShift, kError };

// What an operator-precedence parser does with `incoming` while `top` is the topmost operator or bracket on its stack.
constexpr Precedence OperatorPrecedenceTable(TokenKind top, TokenKind incoming) {
  if (incoming == PT_OPERAND || incoming == PT_OPEN || IsPrefixOperator(incoming)) {
    return top == PT_CLOSE ? Precedence::kError : Precedence::kShift;
  }
  if (top == PT_PLACEHOLDER) return incoming == PT_CLOSE ? Precedence::kError : Precedence::kShift;
  if (top == PT_OPEN) return incoming == PT_PLACEHOLDER ? Precedence::kError : Precedence::kShift;
  if (top == PT_CLOSE) return Precedence::kReduce;
  if (BindingLevel(top) == BindingLevel(incoming)) {
    return IsRightAssociative(top) ? Precedence::kShift : Precedence::kReduce;
  }
  return BindingLevel(top) > BindingLevel(incoming) ? Precedence::kReduce : Precedence::kShift;
}

}  // namespace orvane
