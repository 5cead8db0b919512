// What a run is given, and what it leaves beside its files.
#pragma once

#include <string>
#include <vector>

#include "engine/netlist/netlist_reader.h"
#include "settings/settings.h"
#include "waveform/power_report.h"

namespace orvane {

struct RunRequest {
  std::string netlistPath;
  std::string rawPath;
  std::string logPath;  // Empty: no log.
  // The files that the netlist was made from, such as the sheets and symbols of a schematic: like the files that the
  // netlist reads, the run writes over none of them.
  std::vector<std::string> madeFrom;
  bool parseOnly = false;  // The log receives the expanded netlist and nothing else, and nothing is simulated.
  // Nothing runs after this run but the end of the process: the reader and the circuit are left to it, not freed.
  bool processEndsWithRun = false;
  Settings settings;
  // The library folders, downloads and deciphering. The run fills in the rest from `settings`.
  ReaderSettings reader;
};

struct RunResult {
  bool ok = false;  // Also after the user has stopped the run.
  std::string errorText;
  bool logHasNotice = false;
  bool debugOp = false;  // The option of that name was set: a failed operating point has left its iterations to view.
  PowerReport power;
  std::vector<std::string> inputs;  // The files that the run read, which are none of its results.
};

}  // namespace orvane
