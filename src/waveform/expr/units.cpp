/*
 * Units are handled as exponents of the base units: a product adds them and a power scales them.
 * Watts and joules exist only as text, so UnitFromLetters splits them into volts, amperes and
 * seconds, and UnitDisplayText gathers them again. Exponents may be fractions, which is why the
 * text is made with a tolerance.
 */
#include "waveform/expr/units.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "foundation/format.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr double kExponentTolerance = 1e-6;

int CountOccurrences(std::string_view text, std::string_view word) {
  int count = 0;
  for (size_t at = text.find(word); at != text.npos; at = text.find(word, at + 1)) ++count;
  return count;
}

// The whole power of a derived unit that all the exponents have room for.
double CommonWholePower(std::initializer_list<double> exponents) {
  // Exponents of mixed sign share nothing, nor does a set with one between -1 and 1: {2, 1, 1}
  // gives 1, {-1, -2} gives -1 and {2, 0} gives 0.
  const auto [lowest, highest] = std::minmax(exponents);
  if (lowest >= 1) return std::floor(lowest);
  return highest <= -1 ? std::ceil(highest) : 0;
}

std::string ExponentText(double magnitude) {
  constexpr std::pair<double, const char*> kSuperscripts[] = {{1, ""},     {2, "²"},   {3, "³"},
                                                              {0.25, "¼"}, {0.5, "½"}, {0.75, "¾"}};
  for (const auto& [value, text] : kSuperscripts) {
    if (std::abs(magnitude - value) <= kExponentTolerance) return text;
  }
  return Format("%g", magnitude);
}

}  // namespace

Unit Unit::Of(Base base, double exponent) {
  Unit unit;
  unit.exponents[base] = exponent;
  return unit;
}

Unit operator*(Unit a, const Unit& b) {
  for (int base = 0; base < Unit::kBaseCount; ++base) a.exponents[base] += b.exponents[base];
  return a;
}

Unit UnitPower(Unit unit, double exponent) {
  for (double& own : unit.exponents) {
    // Zeros are skipped because 0 times an infinite exponent would be NaN and bring in a base that
    // the unit does not have.
    if (own != 0) own *= exponent;
  }
  return unit;
}

Unit UnitFromLetters(std::string_view letters) {
  const std::string lower = ToLower(letters);
  // A joule is V·A·s and a watt V·A, so each j also counts as a w: "J" becomes one volt, one
  // ampere and one second.
  const int joules = CountOccurrences(lower, "j");
  const int watts = CountOccurrences(lower, "w") + joules;
  Unit unit;
  unit.exponents[Unit::kVolt] = CountOccurrences(lower, "v") + watts;
  unit.exponents[Unit::kAmpere] = CountOccurrences(lower, "a") + watts;
  unit.exponents[Unit::kOhm] = CountOccurrences(lower, "ohm");
  unit.exponents[Unit::kSecond] = CountOccurrences(lower, "s") + joules;
  unit.exponents[Unit::kDegree] = CountOccurrences(lower, "deg") + CountOccurrences(lower, "°");
  unit.exponents[Unit::kHertz] = CountOccurrences(lower, "hz");
  return unit;
}

Unit UnitOf(Quantity quantity) {
  switch (quantity) {
    case Quantity::kTime: return Unit::Of(Unit::kSecond);
    case Quantity::kVoltage: return Unit::Of(Unit::kVolt);
    case Quantity::kCurrent: return Unit::Of(Unit::kAmpere);
    case Quantity::kFrequency: return Unit::Of(Unit::kHertz);
    case Quantity::kTemperature: return Unit::Of(Unit::kDegree);
    case Quantity::kImpedance: return Unit::Of(Unit::kOhm);
    case Quantity::kConductance: return Unit::Of(Unit::kOhm, -1);
    default: return {};
  }
}

std::string UnitDisplayText(const Unit& unit) {
  auto [volts, amperes, ohms, seconds, degrees, hertz] = unit.exponents;
  // The largest product goes first, as each one taken out leaves less for the next: V²A²s gives
  // one joule, then one watt, and nothing is left over.
  const double joules = CommonWholePower({volts, amperes, seconds});
  const double watts = CommonWholePower({volts - joules, amperes - joules});
  volts -= joules + watts;
  amperes -= joules + watts;
  // Volts over amperes make ohms: exponents 1 and -1 give "ohm", and -1 and 1 give "ohm-1".
  const double voltsPerAmpere = CommonWholePower({volts, -amperes});

  const std::pair<const char*, double> factors[] = {
      {"V", volts - voltsPerAmpere},  {"A", amperes + voltsPerAmpere}, {"W", watts},   {"J", joules},
      {"ohm", ohms + voltsPerAmpere}, {"s", seconds - joules},         {"°", degrees}, {"Hz", hertz},
  };
  std::string numerator;
  std::string denominator;
  for (const auto& [name, exponent] : factors) {
    if (exponent > kExponentTolerance) numerator += name + ExponentText(exponent);
  }
  // This pass needs the complete numerator. If that is empty, the first negative factor takes its
  // place with its sign, as in "s-1", and later ones go behind the slash.
  for (const auto& [name, exponent] : factors) {
    if (!(exponent < -kExponentTolerance)) continue;
    if (numerator.empty()) {
      numerator = Format("%s%g", name, exponent);
    } else {
      denominator += name + ExponentText(-exponent);
    }
  }
  return denominator.empty() ? numerator : numerator + "/" + denominator;
}

}  // namespace orvane
