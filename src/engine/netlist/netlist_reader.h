// The way into the reader: a netlist and its libraries are read once, and built into a circuit once for each step.
// Bad input ends the run through FatalError.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/common/run_inputs.h"
#include "engine/common/run_log.h"
#include "engine/netlist/circuit_builder.h"
#include "engine/netlist/netlist.h"

namespace orvane {

struct ReaderSettings {
  std::vector<std::string> libraryFolders;  // searched after the naming file's folder and the netlist's
  bool accept3k4Notation = true;
  bool parseOnly = false;  // the netlist need not be runnable: it may lack an analysis or ground
  int maxMosfetNodes = 4;
  // An A card may name any type, also one that only the libraries of parts may use; the set-up then refuses the
  // names that are no type at all.
  bool acceptUnknownSpecialFunctions = false;
  uint64_t randomSeed = 0;  // of flat(), gauss() and mc()
  int threads = 1;          // that may share the reading of a large file

  // Fetches a file into a folder and returns its path. `isLibrary` is false for .ferret.
  std::function<std::optional<std::string>(const std::string& url, const std::string& folder, bool isLibrary,
                                           RunLog& log)>
      download;
  // Returns the plain bytes of a file's contents when they are an enciphered library.
  std::function<std::optional<std::string>(std::string_view contents)> decipher;
  // Asks whether to go on with default parameters where a model is not defined.
  std::function<bool(const std::string& model)> acceptMissingModel;
  // Called now and then during long work. It may throw to end the run.
  std::function<void()> checkCancelled;
  // Where every file that is read is noted; may be null.
  RunInputs* inputs = nullptr;
};

// The value of a stepped quantity in one build.
struct SweepSetting {
  SweepTarget target;
  double value = 0;
};

class NetlistReader {
 public:
  NetlistReader(const std::string& path, ReaderSettings settings, RunLog& log);
  ~NetlistReader();

  // The first line of the file.
  const std::string& Title() const;
  // The .step cards and a .temp card with several values, the first fastest.
  const std::vector<SweptQuantity>& Steps() const;

  // Delivers the circuit to an empty builder, with every setting applied: parameters, sources, model parameters and
  // the temperature. Each build draws new random numbers. `listing` receives the expanded netlist.
  Netlist Build(CircuitBuilder& builder, std::span<const SweepSetting> settings = {}, std::string* listing = nullptr);

  // For devices that expand into other elements during set-up: hands an element or .model card with complete names to
  // the builder of the last build. Returns the new instance.
  std::optional<InstanceId> AddGeneratedCard(std::string_view text);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace orvane
