// The figures by which ferrite beads are compared.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// An inductance with its series resistance, across which lie a resistance and a capacitance. 0 leaves one out.
struct BeadModel {
  double inductance = 0;
  double seriesResistance = 0;
  double parallelResistance = 0;
  double parallelCapacitance = 0;
};

struct BeadPeak {
  std::optional<double> impedance;  // Empty: it has no bound.
  std::optional<double> frequency;  // Hz. Empty: the bead has no resonance.
};

// The magnitude, at an angular frequency.
double BeadImpedance(const BeadModel& bead, double omega);
double BeadImpedanceAt100MHz(const BeadModel& bead);
BeadPeak BeadMaxImpedance(const BeadModel& bead);

// The figures as they are shown, with the text `none` for one that doesn't exist. The frequency is in MHz.
std::string ImpedanceAt100MHzText(const BeadModel& bead, std::string_view none);
std::string MaxImpedanceText(const BeadModel& bead, std::string_view none);
std::string PeakFrequencyText(const BeadModel& bead, std::string_view none);

}  // namespace orvane
