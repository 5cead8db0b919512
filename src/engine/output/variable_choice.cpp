/*
 * Builds the variable table of a plot and, where needed, has the user correct the save list first.
 * ChooseVariables asks up front if the list wants the dialog, and otherwise only when the table
 * comes out empty; the answer goes into the save list, and the table is built from that. The
 * dialog's entries come from ListCandidates, which offers what the default rules would save and
 * marks those that the list already names.
 */
#include "engine/output/variable_choice.h"

#include <algorithm>

#include "engine/common/fatal_error.h"
#include "engine/common/run_log.h"
#include "engine/output/engine_listener.h"
#include "engine/output/save_list.h"
#include "settings/settings.h"
#include "waveform/rawdata/variable_names.h"

namespace orvane {
namespace {

constexpr char kFirstPrompt[] =
    "Selecting only those nodes of interest reduces the disk and memory requirements of the simulation.";
constexpr char kNothingFoundPrompt[] =
    "There were no valid node or device currents found in the \".SAVE\" command.  Please pick the data you wish to "
    "save "
    "from this simulation from the list below.";
constexpr char kArtifactsNote[] =
    "\nNOTE:  Since output waveform compression is enabled and not all nodes(currents) are\n"
    "       saved, it is possible to have compression artifacts in the output data.\n\n";

void AddVoltageNames(const PlotRequest& request, const Settings& settings, std::vector<std::string>& names) {
  for (const SolutionVariable& variable : request.variables) {
    if (variable.hidden || variable.name.ends_with(kBranchSuffix)) continue;
    const std::string name = StripHierarchyMarks(variable.name);
    if (!IsNodeSavedByDefault(name, settings)) continue;
    const bool keepsItsForm =
        !NetworkParameterType(name).empty() || (request.kind == PlotKind::kNoise && name == "gain");
    names.push_back(keepsItsForm ? name : "V(" + name + ")");
  }
}

void AddCurrentNames(const CircuitView& circuit, const Settings& settings, std::vector<std::string>& names) {
  ProbedInstance instance;
  for (int index = 0; index < circuit.InstanceCount(); ++index) {
    circuit.DescribeInstance(index, instance);
    const std::string name = DisplayInstanceName(instance.name);
    if (!instance.unsaved && !instance.probes.empty() && AreCurrentsSavedByDefault(name, settings)) {
      names.push_back(DeviceCurrentName("I", name));
    }
  }
  std::string_view lastCall;
  for (const CallPort& port : circuit.Ports()) {
    // Comparing with the preceding port gives a run of ports of the same call a single Ix entry.
    // lastCall is a view into the port list, which lives as long as the loop.
    if (port.call != lastCall && AreCurrentsSavedByDefault(port.call, settings)) {
      names.push_back("Ix(" + StripHierarchyMarks(port.call) + ")");
    }
    lastCall = port.call;
  }
}

std::vector<SaveCandidate> ListCandidates(const CircuitView& circuit, const PlotRequest& request,
                                          const SaveList& saveList, const Settings& settings) {
  std::vector<std::string> names;
  AddVoltageNames(request, settings, names);
  if (HasDeviceCurrents(request.kind)) AddCurrentNames(circuit, settings, names);
  std::ranges::sort(names, SaveCandidateLess);

  std::vector<SaveCandidate> candidates;
  for (std::string& name : names) {
    // Looked up before the name is moved away. Entries that the save list names come up
    // preselected.
    const bool named = saveList.NamesCandidate(name);
    candidates.push_back({std::move(name), named, named});
  }
  return candidates;
}

}  // namespace

VariableTable ChooseVariables(const CircuitView& circuit, const PlotRequest& request, SaveList& saveList,
                              const Settings& settings, RunLog& log, EngineGuiFlags& gui) {
  const auto askUser = [&](const char* prompt) {
    std::vector<std::string> chosen;
    // Without a window nobody can choose, and the empty answer makes ReplaceSavedWords fall back
    // to the defaults.
    if (!gui.HasWindow()) {
      log.Notice("Invalid .save command.  Just saving everything...\n");
      return chosen;
    }
    std::vector<SaveCandidate> candidates = ListCandidates(circuit, request, saveList, settings);
    if (gui.Listener().ChooseSavedVariables(candidates, prompt) == RunAnswer::kStop) FatalError("Simulation canceled");
    for (SaveCandidate& candidate : candidates) {
      if (candidate.selected) chosen.push_back(std::move(candidate.name));
    }
    // Picking 3 of 10 entries under first-order compression brings the note; picking all 10 or
    // none does not, nor does an AC analysis.
    const bool mayHaveArtifacts = settings.firstOrderCompression && request.kind != PlotKind::kAc && !chosen.empty() &&
                                  chosen.size() < candidates.size();
    gui.Listener().CloseSaveDialog(mayHaveArtifacts);
    if (mayHaveArtifacts) log.Write(kArtifactsNote);
    return chosen;
  };

  bool asked = saveList.AsksForDialog();
  if (asked) saveList.ReplaceSavedWords(askUser(kFirstPrompt));
  // Runs at most twice: a first empty table leads to one question, and a table that is still empty
  // after an answer ends the run. The table is built anew because the save list has changed in
  // between.
  while (true) {
    VariableTable table(circuit, request, saveList, settings.icCapMode, log, &gui);
    if (!table.Variables().empty()) return table;
    if (asked) FatalError("Bad .save request.  Did you veto everything with the '^' character?");
    saveList.ReplaceSavedWords(askUser(kNothingFoundPrompt));
    asked = true;
  }
}

}  // namespace orvane
