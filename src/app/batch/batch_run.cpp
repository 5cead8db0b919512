/*
 * Turns the path given for a batch run into a finished simulation or a failure with a message.
 * RunBatch resolves the path and tests that it can be read; a schematic is first written out as a
 * netlist, and RunDeck then launches either kind. Each step returns its failed Status at once, so
 * nothing later runs on a missing deck, an unwritten netlist or clashing output paths.
 */
#include "app/batch/batch_run.h"

#include "app/batch/schematic_jobs.h"
#include "engine/output/engine_listener.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "launch/run_launch.h"
#include "schematic/files/symbol_library.h"
#include "waveform/meas/stepped_meas.h"

namespace orvane {
namespace {

// The message also goes to the log, where a script that started the run will look for it.
Status ReportMissingDeck(const std::string& deckPath, const Settings& settings) {
  const std::string message = Format("Could not open input deck for reading: %s", deckPath);
  // Without a deck path there is none to derive the log's path from, so the message is only
  // returned.
  if (deckPath.empty()) return Status::Failure(message);
  const std::string logPath = MakeRunRequest(deckPath, settings).logPath;
  if (SaveTextFile(logPath, message + '\n')) return Status::Failure(message);
  return Status::Failure(
      Format("%s\n\nAnd then I couldn't create a .log file for this message either: %s", message, logPath));
}

Status RunDeck(const std::string& deckPath, std::vector<std::string> madeFrom, const std::string& parseOnlyPath,
               const Settings& settings, AfterBatch after) {
  RunRequest request = MakeRunRequest(deckPath, settings);
  request.madeFrom = std::move(madeFrom);
  // The expanded netlist takes the place of the log. This has to be set before CheckOutputPaths,
  // so that the check sees the path really used.
  if (!parseOnlyPath.empty()) {
    request.parseOnly = true;
    request.logPath = AbsolutePath(parseOnlyPath);
  }
  request.processEndsWithRun = after == AfterBatch::kProcessEnds;
  if (const Status distinct = CheckOutputPaths(request); !distinct) return distinct;
  EngineGuiFlags noWindow;
  const RunResult result = LaunchSimulation(request, noWindow);
  // A run that is not ok but has debugOp set is no failure here and goes on to the stepped
  // measurements.
  if (!result.ok && !result.debugOp) return Status::Failure("Fatal Error: " + result.errorText);
  // After a parse-only run logPath names the expanded netlist, which holds no measurements to
  // convert.
  return request.parseOnly ? Status::Ok() : WriteSteppedMeasRawOfLog(request.logPath);
}

}  // namespace

Status RunBatch(const std::string& deckPath, const std::string& parseOnlyPath, const Settings& settings,
                AfterBatch after) {
  const std::optional<std::string> found = ResolvePath(deckPath);
  // The file is opened only to learn whether it can be read. The report gets the path as it was
  // given, because there may be no resolved one.
  if (!found || !FileExists(*found) || !OpenFileExpanded(*found, "rb")) return ReportMissingDeck(deckPath, settings);
  if (!IsSchematicPath(*found)) return RunDeck(*found, {}, parseOnlyPath, settings, after);
  std::vector<std::string> sheetFiles;
  const Status written = WriteNetlistOfSchematic(*found, nullptr, &sheetFiles);
  if (!written) return written;
  return RunDeck(NetlistPathOfSchematic(*found), std::move(sheetFiles), parseOnlyPath, settings, after);
}

}  // namespace orvane
