/*
 * Turns the names of nets and parts on one sheet into the names they have in the whole circuit. A
 * net is first replaced by the name that survives on its sheet, then looked up among the sheet's
 * ports, then tested for ground and global names, and gets the instance path in front if none of
 * these settles it. PortsOf runs the nets at an instance's pins through the same steps and returns
 * them in the form of the ports that the lookup reads.
 */
#include "schematic/editor/sheet_scope.h"

#include <algorithm>

#include "expr/bus_names.h"
#include "foundation/text.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/instance.h"
#include "schematic/files/net_names.h"

namespace orvane {
namespace {

// Without a match the result is names.size(), an index past the end.
std::size_t IndexOfName(const std::vector<std::string>& names, std::string_view name) {
  return std::ranges::find_if(names, [&](const std::string& other) { return EqualsNoCase(other, name); }) -
         names.begin();
}

// The net outside for a port, or for a member of a port that is a bus. Empty when the port is not that net's.
std::string NetOutside(const SheetPort& port, std::string_view net) {
  if (EqualsNoCase(port.name, net)) return port.net;
  if (!HasBusSyntax(port.name)) return {};
  // If the port's members are a, b, c and its net is "n1,n2,n3", then b has index 1 and gives n2.
  // A name that is no member gets index 3, which is past the list and gives an empty result.
  const std::size_t member = IndexOfName(ExpandNetNames(port.name), net);
  const std::vector<std::string_view> outside = Split(port.net, ',');
  return std::string(member < outside.size() ? outside[member] : "");
}

}  // namespace

std::string SheetScope::QualifyName(std::string_view name) const {
  return instancePath.empty() ? std::string(name) : instancePath + ':' + std::string(name);
}

std::string SheetScope::QualifyNetName(std::string_view net) const {
  net = SurvivingNetName(sheet, net);
  if (net.empty()) return {};
  for (const SheetPort& port : sheet.ports) {
    // An empty result can also mean a matching port with nothing connected outside. The search
    // then goes on, and the net may end up with a name of this sheet's own.
    if (std::string outside = NetOutside(port, net); !outside.empty()) return outside;
  }
  if (IsGroundNetName(net)) return "0";
  return GlobalNetKind(net) == kNotGlobalNet ? QualifyName(net) : std::string(net);
}

std::vector<std::string> SheetScope::QualifyNetMembers(std::string_view net) const {
  if (!HasBusSyntax(net)) return {QualifyNetName(net)};
  std::vector<std::string> members = ExpandNetNames(SurvivingNetName(sheet, net));
  for (std::string& member : members) member = QualifyNetName(member);
  return members;
}

// A port's net lists what the netlister connects to each of its members.
std::vector<SheetPort> SheetScope::PortsOf(const SchSymbolInst& instance, std::string_view memberName) const {
  const std::size_t arrayIndex = IndexOfName(InstanceMemberNames(instance), memberName);
  std::vector<SheetPort> ports;
  ForEachPin(instance, [&](const SymbolPin& pin, std::size_t index, SheetPoint) {
    const std::vector<std::string> conductors = QualifyNetMembers(instance.PinNet(index));
    const std::size_t width = HasBusSyntax(pin.pinName) ? ExpandNetNames(pin.pinName).size() : 1;
    std::vector<std::string> nets;
    for (std::size_t i = 0; i < width && !conductors.empty(); ++i) {
      // For a pin two wide on conductors a, b, c, d, array member 0 gets a, b and member 1 gets c,
      // d. With a, b alone the remainder wraps, so both members share them. The loop's test for
      // empty conductors prevents a remainder by zero.
      nets.push_back(conductors[(arrayIndex * width + i) % conductors.size()]);
    }
    ports.push_back({pin.pinName, Join(nets, ",")});
  });
  return ports;
}

std::vector<std::string> InstanceMemberNames(const SchSymbolInst& instance) {
  const std::string_view name = GetInstName(instance);
  return HasBusSyntax(name) ? ExpandBusSubscripts(name) : std::vector{std::string(name)};
}

}  // namespace orvane
