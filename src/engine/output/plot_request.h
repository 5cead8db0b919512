// What an analysis tells the output stage when it begins a plot.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

enum class PlotKind { kOperatingPoint, kDcSweep, kAc, kTransient, kNoise, kTransferFunction };
enum class PlotDirection { kUnstated, kForward, kReverse };
enum class PlotScale { kUnstated, kLinear, kLog };

// A value of the vector that comes with each point: a node ("out", "x1:mid", "q1#base"), a branch current
// ("v1#branch") or a result of the analysis ("onoise", "S11(v1)", "Transfer_function").
struct SolutionVariable {
  std::string_view name;  // Need last only as long as the call that begins the plot.
  int index = 0;
  bool hidden = false;
};

// The run options that the output reads.
struct OutputOptions {
  int plotwinsize = 300;  // 0: no compression.
  double plotreltol = 0.0025;
  double plotvntol = 1e-5;
  double plotabstol = 1e-9;
  double printstep = 1e308;  // The longest time that one thinned segment may span.
  int numdgt = 6;            // Above 6, values are stored as doubles.
  bool nomarch = false;
  double baudrate = 0;
  double delay = 0;
};

// The present step of a run with .step.
struct PlotStep {
  int index = 0;  // From 0.
  int count = 1;
  std::string label;        // The stepped quantity, for plots of one point a step, which list it as their first column,
  std::string type;         // with this type word
  double value = 0;         // and this value.
  std::string description;  // "r=1000 temp=27". The output logs it as ".step r=1000 temp=27" and shows it.
};

struct PlotRequest {
  PlotKind kind = PlotKind::kOperatingPoint;
  std::vector<SolutionVariable> variables;
  OutputOptions options;
  std::optional<PlotStep> step;
  PlotDirection direction = PlotDirection::kUnstated;
  PlotScale scale = PlotScale::kUnstated;

  // An operating point that has a point for each iteration, with its number as the reference.
  bool listsIterations = false;

  // A DC sweep.
  std::string sweepName;  // "v1"
  std::string sweepType;  // "voltage", "current", "temperature" or "param"
  bool nestedSweep = false;

  // AC and noise.
  bool singleFrequency = false;
  std::string noiseOutput;
  std::string noiseOutputReference;
  bool noiseInputIsCurrent = false;

  // A transient.
  bool smoothRinging = false;  // The method is the modified trapezoid.
};

}  // namespace orvane
