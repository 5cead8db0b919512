/*
 * Puts the questions and messages of a run to the user and turns the answers into decisions for
 * the engine or for the deletion of files. The three questions about going on share one helper, in
 * which OK continues the run and any other answer stops it. The functions keep no state between
 * calls.
 */
#include "launch/control/run_questions.h"

#include <sys/vfs.h>

#include <algorithm>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/text.h"

namespace orvane {
namespace {

// `usualAnswer` goes to the message as its safeAnswer and has no part in the mapping below.
RunAnswer AskToGoOn(std::string text, Answer usualAnswer) {
  const Answer answer =
      ShowMessage({.text = std::move(text), .buttons = MessageButtons::kOkCancel, .safeAnswer = usualAnswer});
  return answer == Answer::kOk ? RunAnswer::kGoOn : RunAnswer::kStop;
}

bool IsNetworkPath(const std::string& path) {
  // The kernel's numbers for NFS, SMB, CIFS, SMB2, AFS, Ceph and 9P.
  constexpr unsigned kNetworkFileSystems[] = {0x6969, 0x517B, 0xFF534D42, 0xFE534D42, 0x5346414F, 0xC36400, 0x01021997};
  // If statfs fails, for instance because the file does not exist, the path counts as local and
  // the hint is left out. The cast keeps the low 32 bits, so that 0xFF534D42 also matches where
  // f_type is a signed 32-bit number and holds it as a negative one.
  struct statfs info;
  return statfs(path.c_str(), &info) == 0 &&
         std::ranges::count(kNetworkFileSystems, static_cast<unsigned>(info.f_type)) > 0;
}

}  // namespace

RunAnswer AskAboutTimeDomainModel(const std::string& model, const std::string& analysis) {
  // Going on is the usual answer here, unlike in the two questions below. An empty analysis name
  // reads as "a non .tran analysis".
  return AskToGoOn(
      Format("This simulation calls a time domain model, %s\n\nIt probably won't give meaningful results in "
             "a\n%s analysis because switching won't be modeled.",
             ToUpper(model), analysis.empty() ? "non .tran" : analysis),
      Answer::kOk);
}

RunAnswer AskAboutMissingModel(const std::string& model, const std::string& text) {
  // A text from the engine replaces the general sentence, and the model's name is then not added
  // to it.
  const std::string problem = text.empty() ? Format("Can't find definition of model \"%s\"", ToUpper(model)) : text;
  return AskToGoOn(problem + "\n\nSelect OK to continue the simulation with\nthe default model or Cancel to quit now.",
                   Answer::kCancel);
}

RunAnswer ShowTempInNetlistWarning() {
  return AskToGoOn(
      "This circuit uses \"temp\" in it's parameterized netlist.  .dc temp analyses do not re-evaluate these "
      "expressions "
      "at each temperature so the simulation may be in error.  \".dc temp\" is meant to be a fast solver while trading "
      "flexibility in this regard.  Use the \".step temp\" command syntax to reevaluate expressions at each data "
      "point.\n\nSelect OK to continue the simulation without reevaluating the expressionsat each data point or Cancel "
      "to quit now.",
      Answer::kCancel);
}

void ReportReadBackError(const std::string& rawPath) {
  std::string text = "   --- Disk Readback Error ---";
  if (IsNetworkPath(rawPath)) {
    AppendFormat(text,
                 "\n\nWaveform data file, \"%s\", is on a networked drive.\n\n You might consider running this "
                 "simulation on a local disk.",
                 rawPath);
  }
  // The text goes in as an argument because it may contain a path, in which a percent sign must
  // not be read as a format.
  MsgBoxF("%s", text);
}

void ReportLiveDisplayOutOfMemory() {
  MsgBoxF(
      "The simulation has been stopped due to lack of available\nVirtual Address Space.  You will have to reconsider "
      "how "
      "much\ntime data you really need to simulate and/or try running\nthis simulation with marching waveforms "
      "disabled.\n");
}

bool ShouldDeleteRunFile(AskChoice choice, const char* what, const std::string& path) {
  // A fixed setting decides without a look at the disk, so kYes gives true even for a file that
  // does not exist. The user is asked only about a file that is there.
  if (choice != AskChoice::kAsk) return choice == AskChoice::kYes;
  return FileExists(path) &&
         AskUser(Format("Delete %s file\n  \"%s\"?", what, path), MessageButtons::kYesNo) == Answer::kYes;
}

}  // namespace orvane
