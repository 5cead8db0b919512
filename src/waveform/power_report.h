// What a steady-state run has measured of each top-level part, beside its waveforms.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// Over the power window.
struct SignalStatistics {
  double average = 0;
  double rectifiedAverage = 0;
  double rms = 0;
  double minimum = 0;
  double maximum = 0;
};

// Of one probe of a device, or of one port of a subcircuit call.
struct PortStatistics {
  SignalStatistics current;
  SignalStatistics voltage;
};

struct PowerTableEntry {
  std::string name;         // As in the raw file: "r1", and "u1" for the call XU1.
  double energy = 0;        // J, taken up during the window.
  double averagePower = 0;  // W, dissipated.
  std::vector<PortStatistics> ports;
};

// Such as "Reverse Voltage is 85% of 100V".
struct DeviceRemark {
  std::string instanceName;
  std::string text;
};

struct PowerReport {
  double timeBase = 0;  // s, the length of the window. 0: the run made no report.
  std::vector<PowerTableEntry> entries;
  std::vector<DeviceRemark> remarks;
};

}  // namespace orvane
