// Makes raw waveform files from formulas.
#pragma once

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "waveform/rawdata/raw_format.h"

namespace orvane {

inline std::vector<double> Ramp(double from, double to, std::size_t count) {
  std::vector<double> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = std::lerp(from, to, static_cast<double>(i) / (count - 1));
  return values;
}

class SampleRaw {
 public:
  using Formula = std::function<std::complex<double>(double x, std::size_t step)>;

  static SampleRaw Transient(std::vector<double> times, std::size_t steps = 1) {
    return {"Transient Analysis", "real forward", "time", std::move(times), steps};
  }

  // From 1 Hz to 100 kHz.
  static SampleRaw Ac(std::size_t steps = 1) {
    std::vector<double> frequencies = Ramp(0, 5, 501);
    for (double& frequency : frequencies) frequency = std::pow(10.0, frequency);
    return {"AC Analysis", "complex forward log", "frequency", std::move(frequencies), steps};
  }

  SampleRaw(const std::string& plotName, const std::string& flags, const std::string& abscissa, std::vector<double> x,
            std::size_t steps = 1)
      : x_(std::move(x)) {
    header.plotName = plotName;
    header.flags = ParseRawFlags(steps > 1 ? flags + " stepped" : flags);
    header.pointCount = x_.size() * steps;
    header.variables = {MakeRawVariable(abscissa, abscissa)};
  }

  // A name that begins with "I" is a current. A real file takes the real parts.
  SampleRaw& Add(const std::string& name, Formula formula) {
    header.variables.push_back(MakeRawVariable(name, name.starts_with('I') ? "current" : "voltage"));
    formulas_.push_back(std::move(formula));
    return *this;
  }
  SampleRaw& Add(const std::string& name, const std::function<std::complex<double>(double x)>& formula) {
    return Add(name, Formula([formula](double x, std::size_t) { return formula(x); }));
  }

  std::string Records(std::size_t first, std::size_t end) const {
    std::string bytes;
    const auto append = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (std::size_t point = first; point < end; ++point) {
      const double x = x_[point % x_.size()];
      header.flags.complex ? append(std::complex(x)) : append(x);
      for (const Formula& formula : formulas_) {
        const std::complex<double> value = formula(header.flags.forward ? std::abs(x) : x, point / x_.size());
        header.flags.complex ? append(value) : append(static_cast<float>(value.real()));
      }
    }
    return bytes;
  }

  // The file as it is while a run has written only so many points.
  std::string Bytes(std::size_t points) const {
    RawHeader written = header;
    written.pointCount = points;
    return FormatRawHeader(written) + Records(0, points);
  }
  std::string Bytes() const { return Bytes(header.pointCount); }

  RawHeader header;

 private:
  std::vector<double> x_;
  std::vector<Formula> formulas_;
};

// Of 1 kilohm and 1 microfarad.
inline constexpr double kRcSeconds = 1e-3;

inline std::complex<double> RcLowPass(double frequency) {
  return 1.0 / std::complex(1.0, 2 * std::numbers::pi * frequency * kRcSeconds);
}

inline SampleRaw RcStepResponse(std::size_t points = 501) {
  return SampleRaw::Transient(Ramp(0, 5e-3, points))
      .Add("V(out)", [](double t) { return 1 - std::exp(-t / kRcSeconds); })
      .Add("I(R1)", [](double t) { return 1e-3 * std::exp(-t / kRcSeconds); });
}

}  // namespace orvane
