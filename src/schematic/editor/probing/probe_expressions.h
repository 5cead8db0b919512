// The waveform expressions for what can be pointed at on a sheet. Each is empty when there is none.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "schematic/editor/sheet_scope.h"

namespace orvane {

class CRawData;

// Of two qualified nets: "V(a,b)", "V(a)" or "-V(b)".
std::string VoltageProbeExpression(const std::string& a, const std::string& b);

// The current of a pin, or of the part when the pin has none of its own. `name` is the part's qualified name.
std::string PinCurrentExpression(const SchSymbolInst& instance, const std::string& name,
                                 std::optional<std::size_t> pin);

// The power that a part takes up. The term of a substrate pin is left out unless `isPlottable` accepts it.
std::string InstancePowerExpr(const SheetScope& scope, const SchSymbolInst& instance,
                              const std::function<bool(const std::string&)>& isPlottable);

// The current from a wire's second end to its first: the sum over the pins on one side of it. There is none when both
// sides lead to a label, or either to a jumper.
std::string WireCurrentExpr(const SheetScope& scope, std::size_t wire);

// The DirectionBit in which the current of PinCurrentExpression counts as positive; 0 when there is no saying.
unsigned CurrentArrowDirection(const SchSymbolInst& instance, std::optional<std::size_t> pin);

// Gives the currents into the sheet's subcircuits and blocks the names of their symbols' pins.
void RenameSubcircuitPinCurrents(const SheetScope& scope, CRawData& data);

}  // namespace orvane
