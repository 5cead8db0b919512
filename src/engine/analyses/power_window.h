// What each part of a switching supply dissipates over a window of time, and the signals at its terminals and at the
// ports of the top-level subcircuit calls.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/sim_circuit.h"
#include "waveform/power_report.h"

namespace orvane::ORVANE_PRECISION {

struct SignalSums {
  void Reset() { *this = {}; }
  void Add(double value, double dt) {
    sum += value * dt;
    magnitude += std::abs(value) * dt;
    square += value * value * dt;
    minimum = std::min(minimum, value);
    maximum = std::max(maximum, value);
  }
  SignalStatistics Over(double time) const {
    return {sum / time, magnitude / time, std::sqrt(square / time), minimum, maximum};
  }

  double sum = 0, magnitude = 0, square = 0;
  double minimum = kInfinity, maximum = -kInfinity;
};

// The energy and the signals of one instance over the power window.
struct InstanceSums {
  const DeviceInstance* instance;
  std::vector<double> lastCurrent, lastVoltage;  // of the dissipation rows
  std::vector<double> lastProbeCurrent, lastProbeVoltage;
  std::vector<SignalSums> currents, voltages;
  double energy = 0;
  double storedAtStart = 0;
};

// One port of a top-level subcircuit call: the current into it, summed over the device terminals wired to it, and its
// voltage.
struct PortSums {
  struct Term {
    const DeviceInstance* instance;
    int row;
    double weight;
  };
  std::vector<Term> terms;
  Equation node = kGround;
  double lastCurrent = 0, lastVoltage = 0;
  SignalSums current, voltage;
};

class PowerWindow {
 public:
  explicit PowerWindow(const SimCircuit& circuit);

  // Begins the window at the present point.
  void Start();
  // After an accepted step of dt.
  void Accumulate(double dt);
  PowerReport Report(RunLog& log) const;

 private:
  static bool IsInside(std::string_view instance, std::string_view call);
  double Read(const ProbeSlot& slot, const DeviceInstance& instance) const;

  // The ports of every top-level call, in the order of its port list. A current that a device sends into a port
  // of an inner call flows through the outer ports that this one is wired to. Ports of a call that share a name
  // share their current.
  void FindPorts();
  void AddTerms(const PortTerminal& terminal, double share, PortSums& port) const;
  double Current(const PortSums& port) const;
  double Voltage(const PortSums& port) const { return static_cast<double>(circuit_.solution[port.node]); }
  PowerTableEntry EntryOf(const InstanceSums& sums, std::vector<DeviceRemark>& remarks) const;

  const SimCircuit& circuit_;
  std::vector<InstanceSums> sums_;
  std::vector<const SubcircuitCall*> topCalls_;
  std::vector<std::vector<PortSums>> ports_;  // of each of topCalls_
  double time_ = 0;
};

}  // namespace orvane::ORVANE_PRECISION
