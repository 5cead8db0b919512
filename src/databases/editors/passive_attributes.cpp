/*
 * Translates between the attributes of a passive component, the texts of its dialog and the
 * numbers of a stock part. The tables behind PassiveFields drive this: a row ties a label and a
 * SpiceLine key to a text and, where stock parts state the figure, to a number and its format.
 * Reading takes the known keys out of SpiceLine and keeps the remainder in otherItems; writing
 * puts them back in table order, with the remainder last. Manufacturer, part number and type
 * travel beside them as quoted items.
 */
#include "databases/editors/passive_attributes.h"

#include <cmath>

#include "databases/editors/instance_edits.h"
#include "databases/editors/keyed_line.h"
#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/files/value_text.h"

namespace orvane {
namespace {

using T = PassiveTexts;
using P = StockPart;

std::string PlainText(double value) { return Format("%g", value); }
// Stock parts hold the tolerance as a fraction and the dialog shows percent, so 0.05 is written as
// "5".
std::string PercentText(double fraction) { return PlainText(100 * fraction); }

// A stored 1e-6 lies just below it, and would be written as 1000n.
double StatedValue(float stored) { return ParseDecimal(PlainText(stored)); }

struct IdentityItem {
  const char* key;
  std::string T::*text;
};

std::vector<IdentityItem> IdentityItems(PartKind kind) {
  std::vector<IdentityItem> items = {{"mfg", &T::manufacturer}, {"pn", &T::partNumber}};
  if (kind == PartKind::kCapacitor) items.push_back({"type", &T::type});
  return items;
}

// A database's text must not end the item, the netlist's line or the schematic's.
std::string Quoted(std::string text) {
  // The IsAscii test is needed because char may be signed: the bytes of a UTF-8 letter would then
  // lie below the blank and be replaced as well.
  std::ranges::replace_if(
      text, [](char c) { return c == '"' || c == ';' || (IsAscii(c) && c < ' '); }, ' ');
  return IsBlank(text) ? std::string() : Format("\"%s\"", TrimBlanks(text));
}

bool SameValueText(std::string_view a, std::string_view b) {
  constexpr double kTolerance = 1e-10;
  const double first = ParseScaledValue(a);
  const double second = ParseScaledValue(b);
  // The tolerance is relative, so "1000n" equals "1u" in spite of rounding. Thanks to "<=", two
  // zeros are equal too.
  return std::abs(first - second) <= kTolerance * std::max(std::abs(first), std::abs(second));
}

}  // namespace

const std::vector<PassiveField>& PassiveFields(PartKind kind) {
  // Rows without a number, here Rpar and Cpar, are typed and stored like the others, but a stock
  // part leaves them alone and HaveSameValues skips them.
  static const std::vector<PassiveField> capacitor = {
      {"Capacitance[F]:", nullptr, &T::value, &P::value, FormatSI},
      {"Voltage Rating[V]:", "V", &T::voltageRating, &P::voltageRating, FormatSIText},
      {"RMS Current Rating[A]:", "Irms", &T::currentRating, &P::currentRating, FormatSIText},
      {"Equiv. Series Resistance[ohm]:", "Rser", &T::seriesResistance, &P::seriesResistance, PlainText},
      {"Equiv. Series Inductance[H]:", "Lser", &T::seriesInductance, &P::seriesInductance, FormatSIText},
      {"Equiv. Parallel Resistance[ohm]:", "Rpar", &T::parallelResistance},
      {"Equiv. Parallel Capacitance[F]:", "Cpar", &T::parallelCapacitance}};
  // Beads use this table too, as the last line of the function shows.
  static const std::vector<PassiveField> inductor = {
      {"Inductance[H]:", nullptr, &T::value, &P::value, FormatSIText},
      {"Peak Current[A]:", "Ipk", &T::currentRating, &P::currentRating, PlainText},
      {"Series Resistance[ohm]:", "Rser", &T::seriesResistance, &P::seriesResistance, PlainText},
      {"Parallel Resistance[ohm]:", "Rpar", &T::parallelResistance, &P::parallelResistance, PlainText},
      {"Parallel Capacitance[F]:", "Cpar", &T::parallelCapacitance, &P::parallelCapacitance, FormatSIText}};
  static const std::vector<PassiveField> resistor = {
      {"Resistance[ohm]:", nullptr, &T::value, &P::value, FormatSIText},
      {"Tolerance[%]:", "tol", &T::tolerance, &P::tolerance, PercentText},
      {"Power Rating[W]:", "pwr", &T::power, &P::power, PlainText}};
  if (kind == PartKind::kCapacitor) return capacitor;
  return kind == PartKind::kResistor ? resistor : inductor;
}

PassiveTexts ReadPassiveAttributes(PartKind kind, const SchSymbolInst& instance) {
  const std::string_view spiceLine = instance.attrs.Value(AttrIds().spiceLine);
  // When SpiceLine as a whole is a comment, there are no items and the full text goes to the
  // comment. Otherwise "Rser=2 ic=1;note" is cut at the ";", and "note" is kept apart so that its
  // words are not taken for keys.
  const std::string_view items = IsNonCommentLine(spiceLine) ? spiceLine.substr(0, spiceLine.find(';')) : "";
  std::string_view comment = spiceLine.substr(items.size());
  if (comment.starts_with(';')) comment.remove_prefix(1);

  KeyedLine line(items);
  PassiveTexts texts;
  for (const PassiveField& field : PassiveFields(kind))
    texts.*field.text = field.key ? line.TakeValue(field.key) : std::string(instance.attrs.Value(AttrIds().value));
  for (const IdentityItem& item : IdentityItems(kind)) texts.*item.text = WithoutQuotes(line.TakeValue(item.key));
  // Must follow the last TakeValue, or known items would stay in here and be written twice.
  texts.otherItems = line.Rest();
  if (!comment.empty()) AppendItem(texts.otherItems, Format(";%s", comment));
  return texts;
}

void WritePassiveAttributes(PartKind kind, const PassiveTexts& texts, SchSymbolInst& instance) {
  std::string line;
  for (const PassiveField& field : PassiveFields(kind)) {
    if (field.key) AppendKeyedItem(line, field.key, texts.*field.text);
  }
  for (const IdentityItem& item : IdentityItems(kind)) AppendKeyedItem(line, item.key, Quoted(texts.*item.text));
  // Comes last because it may end in a ";" comment, which would swallow an item written after it.
  AppendItem(line, texts.otherItems);
  StoreAttribute(instance, AttrIds().value, NormalizeMicroSign(texts.value));
  StoreAttribute(instance, AttrIds().spiceLine, line);
}

StockPart WantedPart(PartKind kind, const PassiveTexts& texts) {
  StockPart wanted;
  for (const PassiveField& field : PassiveFields(kind)) {
    if (field.number) wanted.*field.number = static_cast<float>(ParseScaledValue(texts.*field.text));
  }
  // A plain "5" means percent and becomes 0.05. A text that carries its own "%" is not divided
  // here.
  if (!TrimRight(texts.tolerance).ends_with('%')) wanted.tolerance /= 100;
  return wanted;
}

void TakeStockPart(PartKind kind, const StockPart& part, PassiveTexts& texts) {
  for (const PassiveField& field : PassiveFields(kind)) {
    if (field.number) texts.*field.text = field.format(StatedValue(part.*field.number));
  }
  // Assigned even when the part leaves them empty, so that nothing remains of the part named
  // before.
  texts.manufacturer = part.manufacturer;
  texts.partNumber = part.partNumber;
  texts.type = part.type;
}

bool HaveSameValues(PartKind kind, const PassiveTexts& a, const PassiveTexts& b) {
  // A capacitor's Rpar can therefore be edited without making it another part.
  return std::ranges::all_of(PassiveFields(kind), [&](const PassiveField& field) {
    return !field.number || SameValueText(a.*field.text, b.*field.text);
  });
}

}  // namespace orvane
