// Evaluates plain arithmetic: numbers with SPICE suffixes, + - * / ** ^, parentheses, pi and the common functions.
#pragma once

#include <string_view>

#include "foundation/status.h"

namespace orvane {

class ExprCalculator {
 public:
  // Succeeds only when the whole text is one expression with a finite value.
  Status Evaluate(std::string_view text);
  double Result() const { return result_; }

 private:
  double result_ = 0;
};

}  // namespace orvane
