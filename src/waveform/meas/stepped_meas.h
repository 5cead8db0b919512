// Reads the measurement tables of a stepped run back from its log, and writes them as a raw file to be plotted against
// the stepped parameter.
#pragma once

#include <complex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/status.h"

namespace orvane {

struct SteppedMeasColumn {
  std::string name;
  bool isComplex = false;
  std::vector<std::complex<double>> values;  // One for each step.
};

struct SteppedMeasTable {
  std::string parameter;  // The first one that is stepped.
  std::vector<double> steps;
  std::vector<SteppedMeasColumn> columns;
};

std::complex<double> FromMagnitudeAndDegrees(double magnitude, double degrees);

// Whether it is worth trying ParseSteppedMeasLog.
bool HasSteppedMeas(std::string_view log);
std::optional<SteppedMeasTable> ParseSteppedMeasLog(std::string_view log, std::string& error);

// Whether two real columns form a complex one: "gainmag" (dB) with "gainphi" (degrees), or "zre" with "zim".
bool SteppedMeasHasPairs(const SteppedMeasTable& table);
bool SteppedMeasIsAllReal(const SteppedMeasTable& table);
bool SteppedMeasIsAllComplex(const SteppedMeasTable& table);

// A real file; a complex column becomes "name.re" and "name.im".
Status WriteSteppedMeasRaw(const std::string& path, const SteppedMeasTable& table);
Status WriteSteppedMeasComplexRaw(const std::string& path, const SteppedMeasTable& table);
// A complex file in which each pair is one variable.
Status WriteSteppedMeasJoinedRaw(const std::string& path, const SteppedMeasTable& table);

// Writes "run.log.raw" for "run.log" in the form that suits the table. A log without one is no failure.
Status WriteSteppedMeasRawOfLog(const std::string& logPath);

}  // namespace orvane
