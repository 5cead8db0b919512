/*
 * Checks lists of named card values against a bound and stops with a fatal error at the first
 * value in use that breaks it. The public functions differ only in the bound that they hand to one
 * shared loop, which reports the owner, the value's name and the figure found.
 */
#include "engine/devices/card_values.h"

#include "engine/common/fatal_error.h"

namespace orvane::ORVANE_PRECISION {
namespace {

enum class Bound { kPositive, kNotNegative, kCapacitance, kCapacitanceMagnitude };

// The comparisons fail for a value that is not a number, which is refused as well.
void RequireWithin(Bound bound, std::string_view owner, std::initializer_list<CardValue> values) {
  for (const CardValue& value : values) {
    // Skipped before any comparison, so a figure that is not in use may even be negative or not a
    // number.
    if (!value.inUse) continue;
    const double figure = static_cast<double>(value.value);
    if (bound == Bound::kPositive && !(value.value > 0)) {
      FatalError("%s: %s must be greater than zero, not %g", owner, value.name, figure);
    }
    // A plain capacitance takes this test and the upper limit below: -1e-12 stops here, 1e99
    // there.
    if ((bound == Bound::kNotNegative || bound == Bound::kCapacitance) && !(value.value >= 0)) {
      FatalError("%s: %s must be zero or greater, not %g", owner, value.name, figure);
    }
    const bool capacitance = bound == Bound::kCapacitance || bound == Bound::kCapacitanceMagnitude;
    if (capacitance && !(value.value < kLargestCapacitance)) {
      FatalError("%s: %s must be less than %g, not %g", owner, value.name, static_cast<double>(kLargestCapacitance),
                 figure);
    }
    // Lower end of the open range for a signed capacitance: -1e-12 passes both tests, -1e99 itself
    // is refused.
    if (bound == Bound::kCapacitanceMagnitude && !(value.value > -kLargestCapacitance)) {
      FatalError("%s: %s must be greater than %g, not %g", owner, value.name, static_cast<double>(-kLargestCapacitance),
                 figure);
    }
  }
}

}  // namespace

void RequirePositive(std::string_view owner, std::initializer_list<CardValue> values) {
  RequireWithin(Bound::kPositive, owner, values);
}

void RequireNotNegative(std::string_view owner, std::initializer_list<CardValue> values) {
  RequireWithin(Bound::kNotNegative, owner, values);
}

void RequireCapacitance(std::string_view owner, std::initializer_list<CardValue> values) {
  RequireWithin(Bound::kCapacitance, owner, values);
}

void RequireCapacitanceMagnitude(std::string_view owner, std::initializer_list<CardValue> values) {
  RequireWithin(Bound::kCapacitanceMagnitude, owner, values);
}

}  // namespace orvane::ORVANE_PRECISION
