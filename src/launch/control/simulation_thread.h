// One run on a thread of its own. Its notifications are handed to the window thread, and it waits for each.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/output/engine_listener.h"
#include "engine/run/run_request.h"

namespace orvane {

using Simulator = std::function<RunResult(const RunRequest&, EngineGuiFlags&)>;

// The window's side of a run.
class RunWindowListener : public EngineListener {
 public:
  // Stands in for ChooseSavedVariables, and returns at once. The engine waits until `done` is called, with a mark for
  // each candidate, or with none to stop the run.
  virtual void BeginChoosingSavedVariables(const std::vector<SaveCandidate>& candidates, const std::string& prompt,
                                           std::function<void(std::optional<std::vector<bool>>)> done) = 0;
};

// All of it is for the window thread, which it never blocks.
class SimulationThread {
 public:
  // `listener` and `finished` are called on the window thread, and no longer once this object is gone.
  SimulationThread(Simulator simulate, RunRequest request, RunWindowListener& listener,
                   std::function<void(const RunResult&)> finished);
  ~SimulationThread();

  // Cancels a run that is still going, and leaves it to end by itself; the next run waits for that. Implied by the
  // destructor.
  void Abandon() const;
  EngineGuiFlags& Flags() const;
  // For files that the run may still be writing, and the folders that hold them.
  void RemoveAtEnd(std::vector<std::string> paths, std::vector<std::string> folders = {}) const;

  // Only one run is allowed at a time.
  static bool AnyExists();
  // Before the program ends: handles events until the runs that were left to themselves have ended.
  static void FinishAll();

 private:
  class Run;
  std::shared_ptr<Run> run_;
};

}  // namespace orvane
