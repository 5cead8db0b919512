// The text of an expression, parsed into postfix order. Names are not looked up yet, so one parse serves every call of
// a subcircuit.
#pragma once

#include <string_view>
#include <vector>

#include "expr/tokens.h"

namespace orvane {

struct ExprItem {
  enum class Kind {
    kNumber,
    kName,
    kVoltage,  // of the node `text`
    kCurrent,  // `probe`(`text`)
    kOperator,
    kCall,
  };

  Kind kind;
  std::string_view text;
  std::string_view probe;
  double number = 0;
  TokenKind token = PT_OPERAND;  // PT_COLON stands for the whole of "?:"
  int argumentCount = 0;
};

struct ExprSyntax {
  std::vector<ExprItem> items;
  size_t length = 0;  // of the text that it covers
};

// Parses the longest expression at the start of a lower-case text, which must outlive the result.
ExprSyntax ParseExpression(std::string_view text, bool caretIsPower, bool accept3k4);

}  // namespace orvane
