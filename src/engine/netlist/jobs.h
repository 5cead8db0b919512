// The analyses and sweeps that a netlist asks for, as plain records. Names are in lower case and not yet looked up.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvane {

enum class SweepScale { kLinear, kOctave, kDecade, kList };

struct SweepRange {
  SweepScale scale = SweepScale::kLinear;
  double start = 0;
  double stop = 0;
  // Points per octave or decade. Linear: the increment, signed to lead to `stop`; for frequencies the number of points.
  double step = 0;
  std::vector<double> list;

  double First() const { return scale == SweepScale::kList ? list.front() : start; }
};

// Ends the run when a .step or .dc sweep would never reach its stop value.
void CheckSweepRange(const SweepRange& range);
// The values of a .step or .dc sweep, or of a frequency sweep. They end on the stop value exactly.
std::vector<double> SweepValues(const SweepRange& range);
std::vector<double> SweepFrequencies(const SweepRange& range);

struct SweepTarget {
  enum class Kind { kSource, kTemperature, kParameter, kModelParameter };

  Kind kind = Kind::kSource;
  std::string name;            // of the source, parameter or model; "temp"
  std::string modelParameter;  // only for kModelParameter

  // As the log shows it: "v1", "temp", "rload", "2n2222(vaf)".
  std::string Label() const;
};

struct SweptQuantity {
  SweepTarget target;
  SweepRange range;
};

// V(node), V(node,reference) or I(element).
struct OutputProbe {
  bool isCurrent = false;
  std::string name;
  std::string reference = "0";
  // The two names as the card spells them, for messages; empty for a probe that no card wrote.
  std::string writtenName;
  std::string writtenReference;

  std::string_view WrittenName() const { return writtenName.empty() ? name : writtenName; }
  std::string_view WrittenReference() const { return writtenReference.empty() ? reference : writtenReference; }
};

struct OpJob {};

struct DcJob {
  std::vector<SweptQuantity> sweeps;  // one to three, the first fastest
};

struct AcJob {
  SweepRange frequencies;
};

struct NoiseJob {
  OutputProbe output;
  std::string source;
  SweepRange frequencies;
};

struct TransferFunctionJob {
  OutputProbe output;
  std::string source;
};

struct TransientJob {
  double printStep = 0;  // 0 when not given
  double stop = 0;
  double start = 0;
  double maxStep = 0;  // 0 when not given
  bool uic = false;
  bool startup = false;
  bool steady = false;
  bool stepLoad = false;
  bool noDiscard = false;
};

struct AnalysisJob {
  std::variant<OpJob, DcJob, AcJob, NoiseJob, TransferFunctionJob, TransientJob> settings;
  std::string cardText;
};

// A .net card, which adds network parameters to an AC analysis.
struct NetworkJob {
  std::optional<OutputProbe> output;
  std::string source;
  std::optional<double> rin;
  std::optional<double> rout;
};

struct SaveBiasJob {
  std::string path;  // absolute
  bool internal = false;
  std::optional<double> time;
};

}  // namespace orvane
