// What the noise operations of the devices work with at one frequency, and what they hand back.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/sim_circuit.h"

namespace orvane::ORVANE_PRECISION {

// Densities are referred to the output, in V²/Hz. A device lists the same sources at every frequency, and in a stepped
// run in every step.
class NoiseRecord {
 public:
  struct Part {
    std::string_view suffix;  // ".rs"
    Real density;
  };

  // `names`, when given, receives the name of each source.
  NoiseRecord(const ComplexVector& adjoint, Real frequency, std::vector<std::string>* names)
      : frequency(frequency), omega(2 * kPi * frequency), adjoint_(adjoint), names_(names) {}

  // The output for a unit current between two nodes, or with b = kGround for a unit voltage in the branch a.
  Complex Transfer(Equation a, Equation b) const { return adjoint_.Between(a, b); }
  Real NoiseGainSquared(Equation a, Equation b) const { return std::norm(Transfer(a, b)); }
  Real ThermalNoiseDensity(Equation a, Equation b, Real conductance, Real kelvin) const {
    return conductance == 0 ? 0 : std::abs(4 * kBoltzmann * kelvin * conductance * NoiseGainSquared(a, b));
  }
  Real ShotNoiseDensity(Equation a, Equation b, Real current) const {
    return std::abs(2 * kElectronCharge * current * NoiseGainSquared(a, b));
  }

  // The one source of an instance, under its name.
  void AddSource(const DeviceInstance& instance, Real density) {
    List(instance, {}, density);
    total_ += density;
  }
  // The several sources of an instance, each under its suffix, and then their sum.
  void AddSources(const DeviceInstance& instance, std::initializer_list<Part> parts) {
    Real sum = 0;
    for (const Part& part : parts) {
      List(instance, part.suffix, part.density);
      sum += part.density;
    }
    AddSource(instance, sum);
  }

  // In V/√Hz, in the order of the names.
  const std::vector<Real>& Amplitudes() const { return amplitudes_; }
  Real TotalDensity() const { return total_; }

  const Real frequency;
  const Real omega;

 private:
  void List(const DeviceInstance& instance, std::string_view suffix, Real density) {
    if (names_) names_->emplace_back(instance.name).append(suffix);
    amplitudes_.push_back(std::sqrt(density));
  }

  const ComplexVector& adjoint_;
  std::vector<std::string>* names_;
  std::vector<Real> amplitudes_;
  Real total_ = 0;
};

}  // namespace orvane::ORVANE_PRECISION
