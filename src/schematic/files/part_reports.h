// The tables that a sheet shows of its parts: the bill of materials, and the efficiency report of a run's power
// results. Each row is one text whose columns are separated by tabs, and ends with CR LF.
#pragma once

#include <string>
#include <vector>

#include "schematic/files/sheet.h"

namespace orvane {

// A resistor, capacitor, inductor, semiconductor or subcircuit that is bought as a part.
bool IsBomPart(const SchSymbolInst& instance);
// The heading, then a row of reference, maker, part number and description for each part, in natural order once
// there are three. Empty when the sheet has no part.
std::vector<std::string> BuildBillOfMaterials(const SchematicSheet& sheet);

// How many of the instance there are, from its m, mfact or mfactor, or a word such as "x4"; 0 when it says nothing.
double GetInstanceMultiplier(const SchSymbolInst& instance);

// A part with power results whose letter takes part in the report.
bool IsEfficiencyPart(const SchSymbolInst& instance);
// Whether the first current source of the sheet draws from ground.
bool IsOutputSourceGrounded(const SchematicSheet& sheet);
// The efficiency, the input and output power, and a row of RMS current, peak current and dissipation for each part.
// Empty when no part has results.
std::vector<std::string> BuildEfficiencyReport(const SchematicSheet& sheet);

}  // namespace orvane
