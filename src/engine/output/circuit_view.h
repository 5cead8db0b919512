// The circuit as the output stage sees it, whatever the precision of the solver.
#pragma once

#include <complex>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

// One of the currents that a device can report.
struct CurrentProbe {
  std::string_view prefix;  // "Ic" is listed as Ic(Q1).
  int row = 0;              // What the circuit is asked for; see ProbeRef.
};

// The current into a terminal (counted from 0) is the sum of `sign` times the current of `row` over its terms.
struct TerminalCurrentTerm {
  int terminal = 0;
  int row = 0;
  int sign = 1;
};

struct ProbedInstance {
  std::string_view name;             // Inside the engine: r5, or r:x1:5.
  std::vector<CurrentProbe> probes;  // Those that this instance offers, its main current first.
  std::span<const TerminalCurrentTerm> terminalCurrents;
  int rowNeverFlowing = -1;   // Not saved by default, such as the substrate current of a transistor that has none.
  bool isTransistor = false;  // Keeps only its main current under saveOneCurrentPerDevice.
  bool unsaved = false;       // A helper element: it counts in port currents, but has no variable of its own.
  // Set by the describer alone: the kind whose every probe `probes` lists, which the description of a further
  // instance of that kind keeps.
  const void* probesOfKind = nullptr;
};

// A port of a subcircuit call. Ports are numbered by their place in CircuitView::Ports.
struct CallPort {
  std::string_view call;  // x1:x2
  std::string_view name;
  int outerPort = -1;  // The port of the enclosing call that this one is wired to, if any.
};

// A terminal that is wired straight to a port of its instance's own call.
struct PortConnection {
  int port = 0;
  int instance = 0;
  int terminal = 0;
};

struct ProbeRef {
  int instance = 0;
  int row = 0;
};

class CircuitView {
 public:
  virtual ~CircuitView() = default;

  // The instances are numbered from 0. The names and spans last as long as the circuit.
  virtual int InstanceCount() const = 0;
  // Sets every field of `out`, which is reused from call to call.
  virtual void DescribeInstance(int instance, ProbedInstance& out) const = 0;
  // The ports of one call lie together.
  virtual std::vector<CallPort> Ports() const = 0;
  virtual std::vector<PortConnection> PortConnections() const = 0;

  // The currents at the point that is being output.
  virtual void ReadCurrents(std::span<const ProbeRef> probes, std::span<double> currents) const = 0;
  virtual void ReadAcCurrents(std::span<const ProbeRef> probes, std::span<std::complex<double>> currents) const = 0;

  // Calls job(0) to job(jobs - 1), each once, on up to `SharingThreads()` at once: for work that only reads the
  // circuit through this view.
  virtual int SharingThreads() const { return 1; }
  virtual void Share(int jobs, const std::function<void(int)>& job) const {
    for (int number = 0; number < jobs; ++number) job(number);
  }
};

}  // namespace orvane
