// The names that a simulation gives the parts and nets of a sheet, which depend on the block instance it stands for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

struct SheetScope {
  const SchematicSheet& sheet;
  std::string instancePath;  // "X1:X2"; empty for the top sheet.

  std::string QualifyName(std::string_view name) const;

  // A port has the name of the net outside. Ground and the global nets keep theirs.
  std::string QualifyNetName(std::string_view net) const;

  // The qualified names of a bus's members, or of the net alone.
  std::vector<std::string> QualifyNetMembers(std::string_view net) const;

  // The ports of the block that an instance on this sheet stands for, or that one member of an array does.
  std::vector<SheetPort> PortsOf(const SchSymbolInst& instance, std::string_view memberName) const;
};

// The members of an array of instances, or the name of any other.
std::vector<std::string> InstanceMemberNames(const SchSymbolInst& instance);

}  // namespace orvane
