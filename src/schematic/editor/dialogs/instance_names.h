// The rules for the names that the editing dialogs take: of instances, of arrays of them, and of buses.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The dialogs word their refusals a little differently.
enum class NameDialog {
  kAttributeText,        // "Attribute editor": one attribute, which may be the InstName.
  kComponentAttributes,  // "Component Attribute Editor": the InstName among the others.
  kBlock,                // "Navigate/Edit Schematic Block".
};

// Why the name is refused, or nothing. A name with bus syntax is let through here: it is to be confirmed.
std::optional<std::string> InstanceNameObjection(std::string_view name, NameDialog dialog, bool isInstName = true);

// The members of a list of names, or why there are none to offer.
struct NameMembers {
  std::vector<std::string> names;
  std::string objection;  // Set when the list is too long to be made.
};
NameMembers ExpandNameMembers(std::string_view name);

// `heading` followed by the members, as many as fit in about a thousand characters, and the question.
std::string MemberConfirmation(std::string heading, const std::vector<std::string>& members);

enum class Confirmation { kAccepted, kBackToDialog, kCancelDialog };
// Asks whether the name of an array or a bus is meant. `heading` has one %s for the name and one %d for the count.
Confirmation ConfirmMembers(std::string_view name, const char* heading);

}  // namespace orvane
