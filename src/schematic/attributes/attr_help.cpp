/*
 * Supplies help strings for attributes and formats the inventory report. AttrHelpText decides by
 * id: some attributes get a sentence about their place on the netlist line, others are passed by
 * name to the table behind RegistryHelpText, and the rest get empty text. The report is
 * independent of that table and prints the help text stored in each definition.
 */
#include "schematic/attributes/attr_help.h"

#include <utility>

#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// Searched from the top, so the first matching name wins. The texts are literals, so the views
// handed out stay valid for the whole run of the program.
constexpr std::pair<std::string_view, std::string_view> kRegistryHelpTexts[] = {
    {"InstName", "This is the name of the instance, like a reference designator"},
    {"Type", "This is the name of the symbol, which is also the name of the schematic in hierarchical designs"},
    {"Prefix", "This determines the type of a circuit element, e.g., R, C, or L"},
    {"Value", "This is the value of a component, e.g., the 1K of a 1K resistor."},
    {"Impedance", "The impedance of a lossless transmission line"},
    {"Width", "The width of a monolithic MOSFET"},
    {"Length", "The length of a monolithic MOSFET"},
    {"Multi", "The number of parallel devices"},
    {"SpiceModel", "The name of the SPICE model of a semiconductor"},
    {"SpiceLine", "A place to store extra parameters on the SPICE netlist line"},
    {"SpiceLine2", "A second place to store extra parameters on the SPICE netlist line"},
    {"SPICELINE3", "A thrid place to store extra parameters on the SPICE netlist line"},
    {"AreaS", "The source area of a monolithic MOSFET"},
    {"AreaD", "The drain area of a monolithic MOSFET"},
    {"PeriS", "The source perimeter of a monolithic MOSFET"},
    {"PeriD", "The drain perimeter of a monolithic MOSFET"},
    {"NRS", "The number of source resistive squares of a monolithic MOSFET"},
    {"NRD", "The number of drain resistive squares of a monolithic MOSFET"},
    {"XDef_Tub", "The default tub connection of a device modeled as subcircuit"},
    {"Def_Sub", "The default substrate of a monolithic MOSFET"},
    {"ModelFile", "A file that is included whenever this symbol appears in a simulation."},
    {"Description", "You can give the symbol a description here that will be seen in the symbol browser."},
};

// Builds name, flag characters, id, window number and help text in that order. A definition named
// Width with id 5, window 3, no flags and the help text "wide" gives "Width = 5,3 ; wide"; without
// window and help it is just "Width = 5".
std::string DefinitionText(const AttrDefinition& definition) {
  std::string text = definition.name + " = ";
  for (std::size_t bit = 0; bit < kAttrFlagCharacters.size(); ++bit) {
    // The character at index n stands for bit n, so the order of the characters has to follow the
    // order of the flag bits.
    if (definition.flags & (1U << bit)) text += kAttrFlagCharacters[bit];
  }
  text += std::to_string(definition.id);
  if (definition.windowNumber != kNoAttrWindow) text += Format(",%d", definition.windowNumber);
  if (!definition.helpText.empty()) text.append(" ; ").append(definition.helpText);
  return text;
}

}  // namespace

std::string_view RegistryHelpText(std::string_view attrName) {
  for (const auto& [name, helpText] : kRegistryHelpTexts) {
    if (IsSameAttrName(name, attrName)) return helpText;
  }
  return {};
}

std::string_view AttrHelpText(int id) {
  const WellKnownAttrIds& ids = AttrIds();
  // These tests come before the table is consulted, so the dialogs show the netlist position even
  // for an attribute such as Value that has an entry there.
  if (id == ids.spiceModel) return "This is the first attribute to appear on the netlist line.";
  if (id == ids.value) return "This is the second attribute to appear on the netlist line.";
  if (id == ids.value2) return "This is the third attribute to appear on the netlist line.";
  if (id == ids.spiceLine) return "This is the fourth attribute to appear on the netlist line.";
  if (id == ids.spiceLine2) return "This is the fifth attribute to appear on the netlist line.";
  for (const int described : {ids.instName, ids.prefix, ids.type, ids.description, ids.modelFile}) {
    // The id is turned into the registry's name first, because the table is keyed by name. A name
    // without an entry gives empty text.
    if (id == described) return RegistryHelpText(AttrRegistry().AttrNameFromId(id));
  }
  return {};
}

std::string WriteAttributeInventory(const AttributeRegistry& registry) {
  std::string inventory;
  int index = 0;
  for (const AttrDefinition& definition : registry.Definitions()) {
    // The break goes before each line but the first, so the report does not end in one, and a
    // registry without definitions gives empty text.
    if (index > 0) inventory += "\r\n";
    // Numbering starts at 0 and is padded to three places; from 1000 on the lines shift to the
    // right.
    inventory += Format("%3d]   ", index++) + DefinitionText(definition);
  }
  return inventory;
}

}  // namespace orvane
