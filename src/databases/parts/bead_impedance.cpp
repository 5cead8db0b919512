/*
 * Works out the impedance of a ferrite bead at a frequency, finds its peak and turns the figures
 * into text. BeadImpedance adds up the admittances of the parallel branches, and the other figures
 * rest on it. BeadMaxImpedance starts from the resonance and, when the winding has resistance,
 * climbs numerically from there. The text functions put `none` where a figure is infinite or
 * absent.
 */
#include "databases/parts/bead_impedance.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/format.h"
#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr int kMostClimbs = 64;
constexpr int kMostStepsOfAClimb = 100;
constexpr double kFinestStep = 1e-14;
constexpr double kLargestPlainImpedance = 1e4;

// Moves uphill from `omega` by factors of 1 + step.
double ClimbToImpedancePeak(const BeadModel& bead, double omega, double step) {
  int stepsLeft = kMostStepsOfAClimb;
  // Upward moves are tried first, then downward ones, both from one budget of steps. The
  // comparison is strict, so level ground ends a climb.
  for (const double factor : {1 + step, 1 / (1 + step)}) {
    for (; stepsLeft > 0 && BeadImpedance(bead, omega * factor) > BeadImpedance(bead, omega); --stepsLeft)
      omega *= factor;
  }
  return omega;
}

}  // namespace

double BeadImpedance(const BeadModel& bead, double omega) {
  const double reactance = omega * bead.inductance;
  double conductance = bead.parallelResistance > 0 ? 1 / bead.parallelResistance : 0;
  double susceptance = omega * bead.parallelCapacitance;
  // The winding is turned into its parallel equivalent. With a resistance of 10 and a reactance of
  // 30 the quality is 3, so it adds 1 / (10 * 10) = 0.01 of conductance and takes 0.03 off the
  // susceptance. Alone that makes 31.6 ohms.
  if (bead.seriesResistance > 0) {
    const double quality = reactance / bead.seriesResistance;
    const double windingConductance = 1 / ((quality * quality + 1) * bead.seriesResistance);
    conductance += windingConductance;
    susceptance -= quality * windingConductance;
  } else if (reactance > 0 || conductance > 0) {
    // With a parallel resistance but no reactance this term is infinite and the impedance 0: the
    // winding is a short. With neither, the winding counts as absent.
    susceptance -= 1 / reactance;
  }
  return 1 / std::sqrt(conductance * conductance + susceptance * susceptance);
}

double BeadImpedanceAt100MHz(const BeadModel& bead) { return BeadImpedance(bead, kTwoPi * 100e6); }

BeadPeak BeadMaxImpedance(const BeadModel& bead) {
  BeadPeak peak;
  if (bead.parallelResistance > 0) peak.impedance = bead.parallelResistance;
  if (bead.parallelCapacitance <= 0 || bead.inductance <= 0) return peak;

  double omega = 1 / std::sqrt(bead.inductance * bead.parallelCapacitance);
  if (bead.seriesResistance > 0) {
    // The winding's loss moves the peak off the resonance, by no more than about the bandwidth.
    const double reactance = omega * bead.inductance;
    double quality = reactance / bead.seriesResistance;
    // The lossier branch sets the width of the peak and so the first step. A reactance of 1000
    // with 100 in series and 2000 in parallel gives min(10, 2) = 2, a step of 0.25 and a first
    // climb by 0.125.
    if (bead.parallelResistance > 0) quality = std::min(quality, bead.parallelResistance / reactance);
    double step = 0.5 / quality;
    for (int climb = 0; climb < kMostClimbs && step > kFinestStep; ++climb) {
      step /= 2;
      omega = ClimbToImpedancePeak(bead, omega, step);
    }
    peak.impedance = BeadImpedance(bead, omega);
  }
  peak.frequency = omega / kTwoPi;
  return peak;
}

std::string ImpedanceAt100MHzText(const BeadModel& bead, std::string_view none) {
  const double impedance = BeadImpedanceAt100MHz(bead);
  return std::isfinite(impedance) ? Format("%.1f", impedance) : std::string(none);
}

std::string MaxImpedanceText(const BeadModel& bead, std::string_view none) {
  const std::optional<double> impedance = BeadMaxImpedance(bead).impedance;
  if (!impedance) return std::string(none);
  if (*impedance < kLargestPlainImpedance) return Format("%.1f", *impedance);
  // 12000 is formatted as "1e+04" and shown as "1e+4".
  return ReplaceAll(Format("%.1g", *impedance), "e+0", "e+");
}

std::string PeakFrequencyText(const BeadModel& bead, std::string_view none) {
  const std::optional<double> frequency = BeadMaxImpedance(bead).frequency;
  return frequency ? Format("%d", RoundToInt(*frequency * 1e-6)) : std::string(none);
}

}  // namespace orvane
