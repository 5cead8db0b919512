/*
 * Brings rows in several formats to decibels and radians, then interpolates between them. The
 * constructor rejects an empty list and sorts the rows. Evaluate relies on both, since it searches
 * by bisection and reads a first row unchecked.
 */
#include "engine/laplace/frequency_table.h"

#include <algorithm>
#include <numbers>

#include "engine/common/fatal_error.h"

namespace orvane {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A magnitude of 0 must still interpolate.
double Decibels(double magnitude) { return 20 * std::log10(std::max(magnitude, 1e-300)); }

std::complex<double> PolarFromDecibels(double decibels, double phase) {
  return std::polar(std::pow(10, decibels / 20), phase);
}

FrequencyTable::Row MakeRow(double frequency, double a, double b, const FrequencyTableFormat& format) {
  using enum FrequencyTableFormat::Magnitude;
  const double shift = kTwoPi * format.delay * frequency;
  // The parts 1 and 1 give about 3.01 dB and π/4; atan2 yields radians, so format.radians plays no
  // part here.
  if (format.magnitude == kRealAndImaginary) return {frequency, Decibels(std::hypot(a, b)), std::atan2(b, a) + shift};
  return {frequency, format.magnitude == kLinear ? Decibels(a) : a, (format.radians ? b : b * kTwoPi / 360) + shift};
}

}  // namespace

FrequencyTable::FrequencyTable(std::span<const double> triplets, const FrequencyTableFormat& format,
                               std::string_view owner, RunLog& log) {
  if (triplets.empty() || triplets.size() % 3 != 0) FatalError("%s: Bad freq data.", owner);
  for (size_t k = 0; k < triplets.size(); k += 3) {
    rows_.push_back(MakeRow(triplets[k], triplets[k + 1], triplets[k + 2], format));
  }
  if (std::ranges::is_sorted(rows_, {}, &Row::frequency)) return;
  log.Printf("%s: Frequency table not in order of monotonic increasing frequency, sorting...\n", owner);
  // Stable, so rows of equal frequency keep their given order, and with it the direction of a
  // jump.
  std::ranges::stable_sort(rows_, {}, &Row::frequency);
}

std::complex<double> FrequencyTable::Evaluate(double omega) const {
  const double frequency = omega / kTwoPi;
  // The row found is the first not below the frequency, so low lies strictly below high and no
  // division is by zero, even with duplicate rows.
  const auto high = std::ranges::lower_bound(rows_, frequency, {}, &Row::frequency);
  if (high == rows_.begin()) return PolarFromDecibels(high->decibels, high->phase);
  const Row& low = high[-1];
  if (high == rows_.end()) return PolarFromDecibels(low.decibels, low.phase);
  const double linear = (frequency - low.frequency) / (high->frequency - low.frequency);
  // Decibels run straight over log f, which a row at 0 Hz rules out. From 100 to 10000 Hz, 1000 Hz
  // is halfway. Phase stays linear in f, as a delay's is.
  const double logarithmic =
      low.frequency > 0 ? std::log(frequency / low.frequency) / std::log(high->frequency / low.frequency) : linear;
  return PolarFromDecibels(std::lerp(low.decibels, high->decibels, logarithmic),
                           std::lerp(low.phase, high->phase, linear));
}

}  // namespace orvane
