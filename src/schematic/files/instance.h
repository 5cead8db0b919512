// What a placed component is: its name, its kind, and the texts that its attributes give the sheet and the netlist.
#pragma once

#include <string>
#include <string_view>

#include "schematic/attributes/attr_registry.h"
#include "schematic/files/sheet.h"

namespace orvane {

// The SPICE letter of a block, a jumper or a pinless symbol.
inline constexpr char kNoSpiceLetter = 0;

inline std::string_view GetInstName(const SchSymbolInst& instance) { return instance.attrs.Value(AttrIds().instName); }
inline void SetInstanceName(SchSymbolInst& instance, std::string_view name) {
  instance.attrs.SetValue(AttrIds().instName, name);
}

// The instance's own text as it is drawn. The symbol is not consulted.
std::string_view GetInstanceAttrShownText(const SchSymbolInst& instance, int id);

// The instance's text, else its symbol's, with single blanks and with "u" for the micro sign when the user wants that.
std::string GetInstanceAttrNetlistText(const SchSymbolInst& instance, int id);

// The texts of SpiceModel, Value, Value2, SpiceLine and SpiceLine2 that are no comments, each after a blank.
std::string NetlistFields(const SchSymbolInst& instance);

// The same without SpiceModel: the parameters of a block.
std::string NetlistParameterFields(const SchSymbolInst& instance);

// The instance's window, else its symbol's.
const AttrWindow* FindEffectiveAttrWindow(const SchSymbolInst& instance, int id);

// With which the symbol shows the attribute; Left when it does not.
Justification GetSymbolWindowJustification(const SchSymbolInst& instance, int id);

// The whole Prefix text, such as "QN" or "L_Ferrite_Bead".
std::string_view GetInstancePrefixAttr(const SchSymbolInst& instance);

// The SPICE letter in upper case, or kNoSpiceLetter.
char GetInstancePrefix(const SchSymbolInst& instance);

inline std::size_t GetInstanceSymbolPinCount(const SchSymbolInst& instance) {
  return instance.symbol ? instance.symbol->pins.size() : 0;
}

// A jumper symbol or a resistor of value 0. It joins its two nets and has no netlist line.
bool IsJumper(const SchSymbolInst& instance);

// An instance of a hierarchical block: a symbol with pins that stands for the schematic of its name.
bool IsBlockInstance(const SchSymbolInst& instance);

// A title block.
bool IsPinlessMasterInstance(const SchSymbolInst& instance);

// A title block while the user has them hidden.
bool IsHiddenTitleBlock(const SchSymbolInst& instance);

// A subcircuit whose symbol names the subcircuit in Value2 and its library in SpiceModel.
bool IsValue2SubcktInstance(const SchSymbolInst& instance);

// A part of the test fixture, left out when the sheet is written as a subcircuit.
bool IsExteriorInstance(const SchSymbolInst& instance);

// The name of the instance's element in the netlist: XU1 for the subcircuit U1, C§R1 for a capacitor named R1.
std::string NetlistInstanceName(const SchSymbolInst& instance);

// Gives the scale letter of a plain element's Value its proper form: 10M becomes 10m, and 2U2 becomes 2µ2.
void NormalizeValueSuffix(SchSymbolInst& instance);

// Both keep the instance's origin in place.
void RotateInstance(SchSymbolInst& instance);
void MirrorInstance(SchSymbolInst& instance);

}  // namespace orvane
