// The value, ratings and parasitics of a resistor, capacitor, inductor or bead, as its Value and SpiceLine hold them.
#pragma once

#include <string>
#include <vector>

#include "databases/parts/stock_part.h"
#include "schematic/files/sheet.h"

namespace orvane {

// As typed. Empty when absent.
struct PassiveTexts {
  std::string value;
  std::string voltageRating;
  std::string currentRating;
  std::string seriesResistance;
  std::string seriesInductance;
  std::string parallelResistance;
  std::string parallelCapacitance;
  std::string tolerance;  // Percent.
  std::string power;

  std::string manufacturer;
  std::string partNumber;
  std::string type;

  std::string otherItems;  // Of SpiceLine, such as "ic=1".
};

struct PassiveField {
  const char* label;
  const char* key;  // In SpiceLine; null for the value.
  std::string PassiveTexts::*text;
  float StockPart::*number = nullptr;  // Null: stock parts don't state it.
  std::string (*format)(double) = nullptr;
};

// In the order of the dialog and of SpiceLine.
const std::vector<PassiveField>& PassiveFields(PartKind kind);

PassiveTexts ReadPassiveAttributes(PartKind kind, const SchSymbolInst& instance);
void WritePassiveAttributes(PartKind kind, const PassiveTexts& texts, SchSymbolInst& instance);

// The numbers that the texts ask of a stock part.
StockPart WantedPart(PartKind kind, const PassiveTexts& texts);
void TakeStockPart(PartKind kind, const StockPart& part, PassiveTexts& texts);
// Whether both describe the same stock part, however its numbers are written.
bool HaveSameValues(PartKind kind, const PassiveTexts& a, const PassiveTexts& b);

}  // namespace orvane
