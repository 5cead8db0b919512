// Whether an attribute's text is a well-formed arithmetic expression. Nothing is computed, so "0.0" passes.
#pragma once

#include <string_view>

namespace orvane {

// Numbers may carry a scale (10k, 1meg, 10%); with `accept3k4`, 4r7 is one number too.
bool CheckAttrExpression(std::string_view text, bool accept3k4);

// Whether an optional parameter of an element line is written: a text that is not empty, no comment and not exactly
// "0". In the design environment it must also be an expression.
bool IsNonzeroAttrValue(std::string_view text);

}  // namespace orvane
