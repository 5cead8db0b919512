// Where the reader delivers a circuit. The simulation core implements this once for each precision.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "engine/netlist/device_kind.h"

namespace orvane {

// Handles of the builder's own choosing.
using ModelId = int;
using InstanceId = int;

inline constexpr int kGroundNode = 0;

// All names arrive in lower case and complete ("x1:mid", "r:x1:5"), and are valid only during the call.
// A setter may log, or end the run with FatalError.
class CircuitBuilder {
 public:
  virtual ~CircuitBuilder() = default;

  // Null for a kind that this program does not have.
  virtual const DeviceKindDesc* Describe(DeviceKind kind) const = 0;

  // The number of the node, which is created when it is new. Never called for ground.
  virtual int Node(std::string_view name) = 0;

  // Before the cards are read: the top level holds this many elements, which may make room for them.
  virtual void ExpectInstances(size_t) {}

  // Always a new model. Elements whose card names none share one without parameters, named by their letter ("R").
  virtual ModelId AddModel(DeviceKind kind, std::string_view name) = 0;
  // `row` is a position in the kind's table. False refuses the value.
  virtual bool SetModelParam(ModelId model, int row, ParamValue&& value) = 0;

  // `terminals` holds the nodes that the card names, in its order: up to 32, and fewer than the kind has where some
  // are optional. Empty when an element of this name exists already.
  virtual std::optional<InstanceId> AddInstance(ModelId model, std::string_view name,
                                                std::span<const int> terminals) = 0;
  // Sets a parameter of the instance that was added last.
  virtual bool SetInstanceParam(int row, ParamValue&& value) = 0;
  // The name of a top-level element as its card spells it, for messages. It lives as long as the reader.
  virtual void SpellInstance(InstanceId, std::string_view) {}
};

}  // namespace orvane
