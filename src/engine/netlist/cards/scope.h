// One call of a subcircuit, or the top level: what the names on its cards mean.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/netlist/cards/build_context.h"

namespace orvane {

struct NodeRef {
  int number = kGroundNode;
  int port = kNoPort;  // when the card names a port of its own call
};

// The channel sizes that one bin of a model serves.
struct SizeRange {
  double lmin, lmax, wmin, wmax;
};

class Scope {
 public:
  explicit Scope(BuildContext& context);
  // Registers the call and its ports in the netlist. `nodes` are named as the caller names them.
  Scope(Scope& caller, const Subcircuit& subcircuit, std::string_view name, std::vector<std::string_view> nodes);
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;

  BuildContext& Context() const { return context_; }
  const Subcircuit& Definition() const { return subcircuit_; }
  const Declarations& Declared() const { return declared_; }
  Scope* Caller() const { return caller_; }
  // The call of the subcircuit in whose text this one is defined: models and subcircuits are looked up that way.
  Scope* Enclosing() const { return enclosing_; }
  int Depth() const { return depth_; }

  // Nodes are created by their first use, so a port that nothing touches leaves none floating.
  NodeRef Node(std::string_view name) {
    // Most are named at the top level, where no alias stands for them: each card asks for some.
    if (caller_ || !declared_.nodeAliases.empty()) return NodeOfCall(name);
    return IsGround(name) ? NodeRef{} : NodeRef{context_.builder->Node(name)};
  }
  std::string NodeName(std::string_view name) const;
  // "r5" is "r:x1:5" in the call "x1". The result lasts until the next one.
  std::string_view ElementName(std::string_view name);
  // The same for a mention, which may reach into a call: "x2:r5".
  std::string ElementReference(std::string_view name) const;
  // "x1:name".
  std::string Qualified(std::string_view name) const { return prefix_ + std::string(name); }

  // Takes precedence over the cards' own definitions.
  void SetParameter(std::string_view name, double value);
  // These look here, and then in the callers.
  bool HasParameter(std::string_view name) const;
  std::optional<double> Parameter(std::string_view name);
  const Assignment* Function(std::string_view name) const;
  // Evaluates all but those of libraries, and lists all that have a value by now.
  std::vector<ParameterValue> ResolveParameters();

  // Those that are defined here and depend on this call's parameters.
  std::unordered_map<const DefinitionCard*, BuiltModel> models;
  std::unordered_map<const DefinitionCard*, SizeRange> binRanges;

 private:
  struct ParameterSlot {
    std::optional<double> value;
    bool evaluating = false;
  };

  struct Port {
    std::string_view callerNode;
    bool connected = false;
  };

  static bool IsGround(std::string_view node) { return node == "0" || node == "gnd"; }
  NodeRef NodeOfCall(std::string_view name);
  std::string_view Unaliased(std::string_view node) const;
  bool IsGlobal(std::string_view node) const;
  int PortIndex(std::string_view node) const;
  std::optional<double> OwnParameter(std::string_view name);

  BuildContext& context_;
  const Subcircuit& subcircuit_;
  const Declarations& declared_;
  Scope* caller_ = nullptr;
  Scope* enclosing_ = nullptr;
  int depth_ = 0;
  std::string prefix_;  // "x1:x2:"
  std::vector<Port> ports_;
  int firstPort_ = 0;
  std::vector<ParameterSlot> slots_;
  std::map<std::string, double, std::less<>> undeclaredParameters_;
  std::string nodeName_;
  std::string elementName_;
};

}  // namespace orvane
