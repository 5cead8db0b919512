// Gives the names in a parsed expression their meaning in a scope.
#pragma once

#include "engine/netlist/cards/scope.h"
#include "engine/netlist/expression/expr_builder.h"

namespace orvane {

// Where an expression stands, which decides what it may read beside parameters.
enum class ExprUse {
  kConstant,    // nothing; "temp" is the temperature of this build
  kLaplace,     // "s"
  kBehavioral,  // voltages, currents, "time", "temp" and "freq"
  kWithX,       // those and "x": a charge or a flux
  kWithState,   // those and "state": in a state machine
};

ExprTerm CompileExpression(const ExprSyntax& syntax, ExprUse use, Scope& scope, ExprBuilder& builder);

// Always finite.
double EvaluateConstant(const ExprSyntax& syntax, Scope& scope);

// V(node); 0 for ground.
ExprTerm VoltageTerm(std::string_view node, Scope& scope, ExprBuilder& builder);
ExprTerm CurrentTerm(std::string_view probe, std::string_view element, Scope& scope, ExprBuilder& builder);

}  // namespace orvane
