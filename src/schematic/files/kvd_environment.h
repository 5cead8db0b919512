// What the readers of the design environment's schematics learn of it at start-up.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace orvane {

struct KvdEnvironment {
  // The converter of binary schematics to text; empty when it is not installed. The setting
  // `binarySchematicInternal` has them read without it all the same.
  std::string converter;
  // The design environment's root and temporary folders; the converter gets exactly these as its environment
  // when both are known.
  std::string root;
  std::string temporaryFolder;
  // The application INI that holds the symbol libraries, as the design environment's setup records it.
  std::string appIniFromSetup;
  // Asks the user for that INI when it cannot be found; empty where nobody can be asked.
  std::function<std::optional<std::string>()> askForAppIni;
};

// The process's. It belongs to the main thread.
KvdEnvironment& LiveKvdEnvironment();

}  // namespace orvane
