// The definitions that ".param" and ".func" statements make, as texts. Each expression language evaluates them itself.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct ParamDefinition {
  std::string name;
  std::string text;  // The parameter's expression or the function's body; 'x' has become {x}.
  bool isFunction = false;
  std::vector<std::string> formals;
};

using ParamDefinitions = std::vector<ParamDefinition>;

// Appends the definitions of `name=expr name=expr ...`, where an expression may hold blanks and `name(a,b)=expr`
// defines a function. Returns a message when the text is malformed, else "".
std::string ParseParamAssignments(std::string_view text, ParamDefinitions& definitions);

// Appends the definition of `name(a,b) [=] body`. Returns a message when the text is malformed, else "".
std::string ParseFunctionDefinition(std::string_view text, ParamDefinitions& definitions);

// The definitions of whole statements, each with its leading command word. A later definition replaces an earlier one
// of the same name. `error` receives the messages of the malformed statements, one on each line.
ParamDefinitions CollectParamDefinitions(std::span<const std::string> paramCards,
                                         std::span<const std::string> functionCards, std::string& error);

}  // namespace orvane
