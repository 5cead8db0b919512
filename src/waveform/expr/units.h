// The physical unit of a waveform expression.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "waveform/rawdata/raw_format.h"

namespace orvane {

// A product of powers of base units. Watts and joules are kept as their factors.
struct Unit {
  enum Base { kVolt, kAmpere, kOhm, kSecond, kDegree, kHertz, kBaseCount };

  static Unit Of(Base base, double exponent = 1);
  bool IsNone() const { return *this == Unit{}; }
  bool operator==(const Unit&) const = default;

  std::array<double, kBaseCount> exponents = {};
};

Unit operator*(Unit a, const Unit& b);
Unit UnitPower(Unit unit, double exponent);
inline Unit UnitInverse(const Unit& unit) { return UnitPower(unit, -1); }

// The unit of the letters behind a number, such as "V" or "ohm".
Unit UnitFromLetters(std::string_view letters);
Unit UnitOf(Quantity quantity);

// "W", "ohm", "V²/Hz", "s-1", or "".
std::string UnitDisplayText(const Unit& unit);

}  // namespace orvane
