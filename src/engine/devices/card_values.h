// The values of a model's card that no device can have. A card whose law would turn a current around, divide by
// nothing or hold a charge that no number can hold is refused with the owner's and the value's name, where the current
// or charge that the value shapes flows; one that merely looks odd is kept, for a fitted card may need it.
#pragma once

#include <initializer_list>
#include <string_view>

#include "engine/core/real.h"

namespace orvane::ORVANE_PRECISION {

// A value of a card with its name. `inUse` is false when the current or charge that it shapes is nothing, or when the
// model reads the value as "not given" or sets it aside itself.
struct CardValue {
  std::string_view name;
  Real value;
  bool inUse = true;
};

// From this magnitude on a capacitance holds no charge that a circuit's arithmetic can carry, nor one that the
// operating-point table can show.
inline constexpr Real kLargestCapacitance = 1e99;

// Emission coefficients, and what else divides the voltage of a law: greater than zero.
void RequirePositive(std::string_view owner, std::initializer_list<CardValue> values);
// Saturation currents, transconductances and mobilities, whose sign is that of the current: zero or more. Zero leaves
// the other currents.
void RequireNotNegative(std::string_view owner, std::initializer_list<CardValue> values);
// Capacitances, in farads or per unit of size: zero or more, and less than kLargestCapacitance.
void RequireCapacitance(std::string_view owner, std::initializer_list<CardValue> values);
// Capacitances that a model lets lie below zero, as a fitted card may use them or the model's own check clamps them:
// of a magnitude less than kLargestCapacitance.
void RequireCapacitanceMagnitude(std::string_view owner, std::initializer_list<CardValue> values);

}  // namespace orvane::ORVANE_PRECISION
