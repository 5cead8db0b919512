// The rules for the names of nets: which are ground, which were generated, and which of two names a net keeps.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

// A set of names in which letter case does not matter.
class NameSet {
 public:
  bool Insert(std::string_view name);  // False when the name was there already.
  bool Contains(std::string_view name) const;

  // The name that `format` makes of the next number after `counter` that gives a name not in the set.
  std::string NextUnused(const char* format, int& counter) const;

 private:
  std::unordered_set<std::string> lowerCaseNames_;
};

bool IsGroundNetName(std::string_view name);

// No name, or the one generated for a pin that nothing is connected to: NC_01.
bool IsNoConnectNetName(std::string_view name);

// The names of the sheet's ports, with the members of those that are buses.
NameSet PortNames(const SchematicSheet& sheet);

// Whether the candidate should replace the current name of a net.
bool PreferNetName(const NameSet& portNames, std::string_view current, std::string_view candidate);

// The name under which a label's net appears in the netlist, once jumpers and other labels have had their say.
std::string_view SurvivingNetName(const SchematicSheet& sheet, std::string_view name);

// The members of a bus, each under its surviving name.
std::vector<std::string> ExpandNetNames(const SchematicSheet& sheet, std::string_view text);

// The text with each net in a V(...) under its surviving name.
std::string RenameVoltageRefs(const SchematicSheet& sheet, std::string_view text);

}  // namespace orvane
