/*
 * Filters the stock by the wanted numbers and ranks what is left. Search checks each part against
 * the number fields of the schema through Meets, then sorts by CompareByCloseness. FindParts calls
 * it with the full request first and with the value alone if that finds nothing.
 */
#include "databases/parts/stock_search.h"

#include <cmath>

#include "foundation/numbers.h"

namespace orvane {
namespace {

// As multiples of the wanted value.
struct ValueRange {
  double least;
  double most;
};

constexpr ValueRange kResistorRange{0.8, 1.2};
constexpr ValueRange kOctaveRange{0.5, 2};
constexpr ValueRange kDecadeRange{0.1, 10};

// The range matters only to kNear fields: for a wanted 100 ohm, kResistorRange sets the bounds at
// 80 and 120 ohm.
bool Meets(const PartNumberField& field, double offered, double wanted, ValueRange range) {
  if (field.requirement == Requirement::kAtLeast) return !IsClearlyBelow(offered, wanted);
  if (field.requirement == Requirement::kAtMost) return !IsClearlyBelow(wanted, offered);
  return !IsClearlyBelow(offered, range.least * wanted) && !IsClearlyBelow(range.most * wanted, offered);
}

// The distance divides by `nominal`, which must not be 0.
int CompareByCloseness(const PartSchema& schema, double nominal, const StockPart& a, const StockPart& b) {
  // Rounded, so that the last bits of the stored values do not decide between 0.9 and 1.1.
  const auto distance = [&](const StockPart& part) {
    return RoundToSignificantDigits(std::abs(part.value / nominal - 1), 5);
  };
  if (const int order = CompareReals(distance(a), distance(b))) return order;
  // Among equally close capacitors, one for 25 V comes before one for 50 V; at equal ratings, 0.1
  // ohm of series resistance comes before 0.01 ohm.
  for (const PartNumberField& field : schema.numbers) {
    const int order = CompareByKey(a, b, field.key);
    if (order && field.requirement != Requirement::kNear)
      return field.requirement == Requirement::kAtLeast ? order : -order;
  }
  return 0;
}

StockParts Search(const PartSchema& schema, const StockParts& stock, const StockPart& wanted, ValueRange range) {
  StockParts found;
  for (const StockPart& part : stock) {
    const auto meets = [&](const PartNumberField& field) {
      return Meets(field, part.*field.member, wanted.*field.member, range);
    };
    if (std::ranges::all_of(schema.numbers, meets)) found.push_back(part);
  }
  // Without a wanted value there is no distance to sort by, and the parts keep the order of the
  // stock.
  if (wanted.value != 0)
    HeapSort(found,
             [&](const StockPart& a, const StockPart& b) { return CompareByCloseness(schema, wanted.value, a, b); });
  return found;
}

}  // namespace

StockParts FindParts(PartKind kind, const StockParts& stock, const StockPart& wanted) {
  const PartSchema& schema = SchemaOf(kind);
  StockParts found = Search(schema, stock, wanted, kind == PartKind::kResistor ? kResistorRange : kOctaveRange);
  // The other wanted numbers are left at 0 here.
  if (found.empty()) found = Search(schema, stock, {.value = wanted.value}, kDecadeRange);
  // The fallback is a copy of the stock in its own order, not sorted by closeness.
  return found.empty() ? stock : found;
}

}  // namespace orvane
