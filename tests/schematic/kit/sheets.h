// Small schematics for the tests, written as the lines of their files.
#pragma once

#include <string>
#include <string_view>

#include "foundation/format.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/schematic_file.h"

namespace orvane {

// 10 V across 1k and 3k in series, with the net OUT between them. It has no analysis.
inline const std::string kDividerCircuit = R"(Version 4
SHEET 1 880 680
WIRE 0 16 128 16
WIRE 128 96 128 128
FLAG 0 96 0
FLAG 128 208 0
FLAG 128 128 OUT
SYMBOL voltage 0 0 R0
SYMATTR InstName V1
SYMATTR Value 10
SYMBOL res 112 0 R0
SYMATTR InstName R1
SYMATTR Value 1k
SYMBOL res 112 112 R0
SYMATTR InstName R2
SYMATTR Value 3k
)";

inline std::string DirectiveText(std::string_view text, int y = 256) {
  return Format("TEXT 0 %d Left 2 !%s\n", y, text);
}

inline const std::string kDivider = kDividerCircuit + DirectiveText(".op");

inline std::string PartText(std::string_view symbol, int x, int y, std::string_view name, std::string_view value = {}) {
  return Format("SYMBOL %s %d %d R0\nSYMATTR InstName %s\nSYMATTR Value %s\n", symbol, x, y, name, value);
}

// A resistor in column `x` with a label on each pin.
inline std::string LabelledResistor(int x, std::string_view name, std::string_view top, std::string_view bottom,
                                    std::string_view value = "1k") {
  return PartText("res", x - 16, 0, name, value) + Format("FLAG %d 16 %s\nFLAG %d 96 %s\n", x, top, x, bottom);
}

// A block symbol with a pin of each name, 64 apart from (0,0) downward.
inline std::string BlockSymbolText(std::initializer_list<std::string_view> pinNames) {
  std::string text = "Version 4\nSymbolType BLOCK\nRECTANGLE Normal 0 -16 96 144\nWINDOW 0 48 -16 Bottom 2\n";
  int order = 0;
  for (const std::string_view name : pinNames) {
    text += Format("PIN 0 %d LEFT 8\nPINATTR PinName %s\nPINATTR SpiceOrder %d\n", 64 * order, name, order + 1);
    ++order;
  }
  return text;
}

// A grid of resistors, each between a wire to its neighbour and a ground.
inline std::string ResistorGridText(int count) {
  constexpr int kColumns = 100;
  std::string text = "Version 4\nSHEET 1 880 680\n";
  for (int i = 0; i < count; ++i) {
    const int x = i % kColumns * 160;
    const int y = i / kColumns * 160;
    text += PartText("res", x - 16, y, Format("R%d", i + 1), "4.7k");
    text += Format("WIRE %d %d %d %d\nWIRE %d %d %d %d\nFLAG %d %d 0\n", x, y, x, y + 16, x, y, x + 160, y, x, y + 96);
  }
  return text;
}

inline SchematicSheet SheetOf(std::string_view text, std::string_view folder = {}) {
  SchematicSheet sheet = ParseAscText(text, folder).value();
  RebuildSheetConnectivity(sheet);
  return sheet;
}

}  // namespace orvane
