/*
 * Runs one job of the command line to its end without a window and turns the outcome into the exit
 * code. RunConsoleMode shows the notices first, DoJob picks the job, and the helpers wrap calls
 * that report in other ways, so that each job comes back as one Status. A failure with an empty
 * message has already been told to the user: it still fails the process, but nothing more is
 * shown. Whether the netlister gave nothing travels beside the Status in `netlisterFailed`, since
 * the two kinds of failure end with different exit codes.
 */
#include "app/batch/console_modes.h"

#include <cstdlib>

#include "app/batch/batch_run.h"
#include "app/batch/design_environment.h"
#include "app/batch/schematic_jobs.h"
#include "foundation/files.h"
#include "foundation/format.h"
#include "foundation/library_cipher.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/status.h"
#include "update/field_update.h"
#include "waveform/rawdata/fast_access.h"

namespace orvane {
namespace {

// A schematic that gives no netlist, for want of its symbols, ends the netlist job with this code; other failures
// with 1.
constexpr int kNetlistFailureExitCode = -1;

Status Unavailable(std::string_view what) { return Status::Failure(Format("This version of Orvane cannot %s.", what)); }

Status ConvertWaveformFile(const std::string& path, const Settings& settings) {
  if (!FileExists(path)) return Status::Failure(Format("Trouble reading file \"%s\"", path));
  const std::string fullPath = AbsolutePath(path);
  const std::string error = ConvertToFastAccess(fullPath, {.memoryShare = settings.fastAccessRam});
  // The converter reports by text: an empty one means success, anything else is the reason and
  // goes under the path.
  return error.empty() ? Status::Ok()
                       : Status::Failure(Format("Trouble converting file \"%s\"\n\n%s", fullPath, error));
}

Status EncipherLibraryFile(const std::string& path, const Settings& settings) {
  if (!FileExists(path)) return Status::Failure(Format("Trouble reading file \"%s\"", path));
  const std::string fullPath = AbsolutePath(path);
  const Status status = EncryptLibraryFile(fullPath, settings.libraryKey);
  if (!status) return Status::Failure(Format("Trouble converting file \"%s\"\n\n%s", fullPath, status.Message()));
  // The suffix is spelled out in this text, so it has to follow any change in how
  // EncryptLibraryFile names its backup.
  MsgBoxF("\"%s\" is enciphered now. The plain text is kept in \"%s.bak\".", fullPath, fullPath);
  return Status::Ok();
}

Status GenerateRelease(const std::string& keyFile, const Settings& settings) {
  UpdateTransferState progress;
  std::string publicKey;
  const std::string folder = InstallFolder();
  // `publicKey` is read only after success. `progress` is there because the call needs it; nothing
  // here looks at it.
  if (const Status generated = GenerateReleaseDatabase(folder, keyFile, settings, progress, &publicKey); !generated) {
    return generated;
  }
  ReportReleaseGenerated(folder, publicKey);
  return Status::Ok();
}

Status DoJob(const CommandLine& commandLine, const Settings& settings, const IniFile& ini, bool& netlisterFailed) {
  const bool projectMode = commandLine.designEnvironment == DesignEnvironment::kProject;
  // The checker's flavour is looked at before the mode: kBatch with a flavour set writes the
  // checker's netlist and runs no batch. Without a flavour, only kNetlist in project mode comes
  // here; outside project mode it reaches the switch and gets the plain netlist, with no flattened
  // copy.
  if (commandLine.lvsFlavour != LvsFlavour::kNone || (projectMode && commandLine.mode == StartMode::kNetlist)) {
    return WriteProjectNetlistOfSchematic(commandLine, ini, &netlisterFailed);
  }
  switch (commandLine.mode) {
    case StartMode::kBatch:
      return RunBatch(commandLine.file, commandLine.parseOnlyPath, settings, AfterBatch::kProcessEnds);
    case StartMode::kSubcircuit: return WriteSubcircuitFile(commandLine.file);
    case StartMode::kEncipher: return EncipherLibraryFile(commandLine.file, settings);
    case StartMode::kFastAccess: return ConvertWaveformFile(commandLine.file, settings);
    case StartMode::kPcbNetlist: return WritePcbNetlistOfSchematic(commandLine.file, settings);
    case StartMode::kNetlist: return WriteNetlistOfSchematic(commandLine.file, &netlisterFailed);
    case StartMode::kReleaseDatabase: return GenerateRelease(commandLine.signingKeyPath, settings);
    case StartMode::kUninstall: return Unavailable("uninstall itself");
    case StartMode::kWindows: break;
  }
  // kWindows leaves the switch by its break and ends here, so every mode gives a Status.
  return Unavailable("open its windows");
}

}  // namespace

int RunConsoleMode(const CommandLine& commandLine, const Settings& settings, const IniFile& ini) {
  // A notice is passed as an argument and not as the format, so a percent sign in it is shown as
  // it stands.
  for (const std::string& notice : commandLine.notices) MsgBoxF("%s", notice);
  bool netlisterFailed = false;
  const Status status = DoJob(commandLine, settings, ini, netlisterFailed);
  if (status) return EXIT_SUCCESS;
  if (!status.Message().empty()) MsgBoxF("%s", status.Message());
  // The flag counts only once the job has failed. Of the -1, a parent process that waits for this
  // one sees the low eight bits, 255.
  return netlisterFailed ? kNetlistFailureExitCode : EXIT_FAILURE;
}

}  // namespace orvane
