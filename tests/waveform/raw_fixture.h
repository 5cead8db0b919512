// Writes small raw files by hand, so that the reader is tested apart from the engine's writer.
#pragma once

#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <vector>

#include "foundation/format.h"
#include "support/scratch_folder.h"
#include "waveform/rawdata/raw_data.h"

namespace orvane {

// Describes a raw file in memory. Bytes() takes the counts in the header from the vectors, so they
// always agree with the data, and a test that wants a damaged file edits the finished bytes.
struct RawSpec {
  std::string plotName = "Transient Analysis";
  std::string flags = "real forward double";
  std::vector<std::string> variables;     // "V(a) voltage"
  std::vector<std::vector<double>> rows;  // Two numbers for each complex value.
  bool text = false;
  std::string extraLines;

  // Gives the records from first up to but not including end, one whole point after another, in
  // the byte order of the machine.
  std::string Records(size_t first, size_t end) const {
    // Without "double" or "complex" in the flags, values are stored as floats, except the abscissa
    // at k = 0, which stays a double. Three variables then take 8 + 4 + 4 bytes.
    const bool floats = flags.find("double") == flags.npos && flags.find("complex") == flags.npos;
    std::string bytes;
    const auto append = [&](auto value) { bytes.append(reinterpret_cast<const char*>(&value), sizeof value); };
    for (size_t point = first; point < end; ++point) {
      for (size_t k = 0; k < rows[point].size(); ++k) {
        floats&& k > 0 ? append(static_cast<float>(rows[point][k])) : append(rows[point][k]);
      }
    }
    return bytes;
  }

  std::string Bytes() const {
    // extraLines goes straight before "Variables:", so it has to end with a line break of its own.
    std::string bytes =
        Format("Title: test\nPlotname: %s\nFlags: %s\nNo. Variables: %d\nNo. Points: %d\n%sVariables:\n", plotName,
               flags, variables.size(), rows.size(), extraLines);
    for (size_t k = 0; k < variables.size(); ++k) AppendFormat(bytes, "\t%d\t%s\n", k, variables[k]);
    if (!text) return bytes + "Binary:\n" + Records(0, rows.size());
    bytes += "Values:\n";
    for (size_t point = 0; point < rows.size(); ++point) {
      AppendFormat(bytes, "%d\t", point);
      for (const double value : rows[point]) AppendFormat(bytes, "\t%.15e\n", value);
    }
    return bytes;
  }
};

// A transient of V(x) through the given values at the times 0, 1, 2, ...
inline RawSpec Polyline(const std::vector<double>& values) {
  RawSpec spec = {.variables = {"time time", "V(x) voltage"}};
  // The size is read before the row is added, so the times count up from 0.
  for (const double value : values) spec.rows.push_back({static_cast<double>(spec.rows.size()), value});
  return spec;
}

// The response of RC low-passes of these time constants, one step each, from 1 Hz to 100 kHz.
inline RawSpec LowPass(const std::vector<double>& timeConstants) {
  // Only several time constants give steps; the flag has to be there for the repeated sweeps to be
  // told apart.
  RawSpec spec = {.plotName = "AC Analysis",
                  .flags = timeConstants.size() > 1 ? "complex forward log stepped" : "complex forward log",
                  .variables = {"frequency frequency", "V(out) voltage", "I(R1) device_current"}};
  for (const double tau : timeConstants) {
    for (int point = 0; point <= 500; ++point) {
      // There are 100 points per decade, so 500 is 100 kHz.
      const double frequency = std::pow(10, point / 100.0);
      const std::complex<double> out = 1.0 / std::complex<double>(1, 2 * std::numbers::pi * frequency * tau);
      // Each complex value takes two numbers, with 0 as the imaginary part of the frequency. The
      // current is (1 - out) / 1000, that of a 1 kΩ resistor driven by 1 V.
      spec.rows.push_back({frequency, 0, out.real(), out.imag(), (1 - out.real()) / 1e3, -out.imag() / 1e3});
    }
  }
  return spec;
}

class RawTest : public testing::Test {
 protected:
  CRawData& Open(const RawSpec& spec) {
    // The count of opened files numbers the next one, so earlier data keep their file. The
    // reference stays good until the test ends, since the vector moves its pointers but not the
    // objects.
    opened_.push_back(CRawData::Open(folder.Write(Format("%d.raw", opened_.size()), spec.Bytes())));
    // Throwing stops the test here, where ASSERT can't be used because a value is returned.
    if (!opened_.back()) throw std::runtime_error("The raw file was refused.");
    return *opened_.back();
  }

  ScratchFolder folder;

 private:
  // Declared after folder and so destroyed before it: the data are let go while their folder still
  // exists.
  std::vector<std::unique_ptr<CRawData>> opened_;
};

}  // namespace orvane
