/*
 * Carries one simulation from request to result: reads the netlist, opens the log, runs one of two
 * simulators and gathers the outcome. The SimRun made in RunSimulation holds the state that the
 * steps share, and the reader's callbacks refer to it. Attempt turns standard exceptions into a
 * message and a cancel into a log line, so the code after it can finish the log in either case.
 */
#include "engine/run_simulation.h"

#include <chrono>
#include <memory>

#include "engine/analyses/simulation.h"
#include "engine/common/fatal_error.h"
#include "engine/run/log_file.h"
#include "engine/run/sim_run.h"
#include "foundation/left_to_exit.h"
#include "foundation/library_cipher.h"
#include "foundation/paths.h"
#include "settings/run_paths.h"

namespace orvane {
namespace {

constexpr int kSoiMosfetNodes = 7;

// Lays the run's settings over those that the caller gave the reader. The callbacks and `inputs`
// refer to `run`, so the settings must not be used once it is gone.
ReaderSettings MakeReaderSettings(const RunRequest& request, SimRun& run) {
  ReaderSettings reader = request.reader;
  reader.accept3k4Notation = request.settings.accept3k4Notation;
  if (request.settings.soiNodes) reader.maxMosfetNodes = kSoiMosfetNodes;
  reader.acceptUnknownSpecialFunctions = request.settings.acceptUnknownSpecialFunctions;
  if (request.settings.useClockToReseedMc)
    reader.randomSeed = std::chrono::system_clock::now().time_since_epoch().count();
  reader.parseOnly = request.parseOnly;
  reader.threads = request.settings.maxThreads;
  reader.acceptMissingModel = [&run](const std::string& model) {
    return run.gui.Listener().ModelMissing(model, {}) == RunAnswer::kGoOn;
  };
  reader.checkCancelled = [&run] { run.Poll(); };
  reader.inputs = &run.inputs;
  if (!reader.decipher) {
    reader.decipher = [key = request.settings.libraryKey](std::string_view contents) {
      return DecipherLibrary(contents, key);
    };
  }
  return reader;
}

void ReadAndSimulate(const RunRequest& request, SimRun& run, LogFile& logFile) {
  run.ShowStatus("Reading the netlist...");
  // On the heap, so that its ownership can pass to LeaveToExit at the end; run.reader merely
  // borrows it.
  auto reader = std::make_unique<NetlistReader>(request.netlistPath, MakeReaderSettings(request, run), run.log);
  run.reader = reader.get();
  // Only now is it known which files the netlist reads, and so whether the log may be made.
  run.inputs.CheckOutput(request.logPath);
  if (!request.parseOnly && !request.logPath.empty()) run.inputs.CheckOutput(SteppedMeasRawPath(request.logPath));
  logFile.Open(request.logPath);
  run.netlistFolder = StripFileName(AbsolutePath(request.netlistPath));
  if (request.parseOnly) return logFile.WriteHeading(reader->Title() + "\n" + normal::ListExpandedNetlist(run));

  logFile.WriteHeading(Format("Circuit: %s\n\n", reader->Title()));
  if (request.settings.solver == Solver::kAlternate) {
    extended::Simulate(run, request.rawPath);
  } else {
    normal::Simulate(run, request.rawPath);
  }
  // Cleared first, as the reader is given away or destroyed right after.
  run.reader = nullptr;
  if (run.processEndsWithRun) LeaveToExit(std::move(reader));
}

const char* MatrixModeName(MatrixCompilerMode mode) {
  if (mode == MatrixCompilerMode::kOff) return "loops";
  return mode == MatrixCompilerMode::kPseudoCode ? "pseudo code" : "object code";
}

void LogFigures(SimRun& run) {
  const RunFigures& figures = run.figures;
  run.log.Printf("\nelapsed = %.3f\nunknowns = %d\nfillins = %d\n", run.ElapsedSeconds(), figures.unknowns,
                 figures.fillins);
  run.log.Printf("points = %d\nrejected = %d\niterations = %d\n", figures.points, figures.rejected, figures.iterations);
  run.log.Printf("threads = %d\nmethod = %s\nsolver = %s\nmatrix = %s\n", figures.threads, MethodName(figures.method),
                 run.settings.solver == Solver::kAlternate ? "Alternate" : "Normal",
                 MatrixModeName(figures.matrixMode));
}

// Returns the message of the error that ended the run, if any.
std::optional<std::string> Attempt(const RunRequest& request, SimRun& run, LogFile& logFile) {
  // bad_alloc derives from std::exception, so its handler must stand before the general one. A
  // cancel reaches the return of no error, so its result can still be ok and its figures are
  // logged.
  try {
    ReadAndSimulate(request, run, logFile);
  } catch (const RunCanceled&) {
    run.log.Write("Canceled per user request\n");
  } catch (const std::bad_alloc&) {
    return "There is not enough memory for this simulation.";
  } catch (const std::exception& error) {
    return WithoutMarkedText(error.what());
  }
  return std::nullopt;
}

}  // namespace

RunResult RunSimulation(const RunRequest& request, EngineGuiFlags& gui) {
  LogFile logFile;
  // A parse-only run drops this text, so its log holds the listing, which goes to logFile
  // directly, as does a fatal error.
  RunLog log([&](std::string_view text) {
    if (!request.parseOnly) logFile.Write(text);
  });
  SimRun run(request.settings, log, gui);
  run.processEndsWithRun = request.processEndsWithRun;
  // Noted before Attempt, so that they are already among the inputs when the output paths are
  // checked.
  for (const std::string& path : request.madeFrom) run.inputs.Note(path);

  std::optional<std::string> error = Attempt(request, run, logFile);
  if (error) {
    // A netlist that could not be read leaves the log to be made here, unless the log is one of the files it read.
    if (!logFile.IsOpen() && !run.inputs.PathRead(request.logPath)) logFile.TryOpen(request.logPath);
    logFile.Write(Format("Fatal Error: %s%s", *error, error->ends_with('\n') ? "" : "\n"));
  } else {
    LogFigures(run);
  }
  // Close stands first in the condition because it must run after an error too. Its failure is
  // reported if nothing failed earlier, so the first cause is kept.
  if (!logFile.Close() && !error)
    error = Format("Trouble writing \"%s\"\n   Full?  Permission problem?", request.logPath);

  // Lowered first, so that the listener finds it so when it hears of the end.
  gui.stepRunQuitAllowed = false;
  gui.Listener().RunFinished();
  return {.ok = !error,
          .errorText = error.value_or(""),
          .logHasNotice = log.HasNotice(),
          .debugOp = run.leftIterationsToView,
          .power = std::move(run.power),
          .inputs = run.inputs.Paths()};
}

}  // namespace orvane
