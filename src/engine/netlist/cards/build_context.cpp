/*
 * Looks up device descriptions through a cache that belongs to one builder, and options from the
 * last one backward, so that a later setting wins.
 */
#include "engine/netlist/cards/build_context.h"

namespace orvane {

const DeviceKindDesc& BuildContext::Describe(DeviceKind kind) const {
  // Another builder has its own descriptions, so the pointers kept from the previous one are
  // dropped.
  if (describedBy != builder) {
    descriptions = {};
    describedBy = builder;
  }
  const DeviceKindDesc*& description = descriptions[static_cast<int>(kind)];
  if (!description) description = builder->Describe(kind);
  if (!description) FatalError("%s devices are not available in this version of Orvane", DeviceKindName(kind));
  return *description;
}

std::optional<double> BuildContext::Option(std::string_view name) const {
  for (auto option = netlist.options.rbegin(); option != netlist.options.rend(); ++option) {
    if (option->name == name) return option->value;
  }
  return std::nullopt;
}

}  // namespace orvane
