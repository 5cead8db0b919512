/*
 * Prepares the simulations of a schematic window and hands their results to the open windows of
 * its hierarchy. The controller calls back through RunHost: PrepareNetlist writes the file,
 * PrepareRequest adds what the run needs, and OnWaveformLoaded and OnRunFinished load the
 * operating point. The window of a block passes run commands and queries on to the top sheet's
 * SchematicRuns, found through TopRuns. The path in writtenNetlist_ ties together the writing,
 * showing and deleting of the netlist file.
 */
#include "schematic/editor/schematic_runs.h"

#include <utility>

#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "launch/control/run_questions.h"
#include "platform/standard_commands.h"
#include "platform/text_report.h"
#include "platform/workspace.h"
#include "schematic/editor/asc_view.h"
#include "schematic/editor/directive_commands.h"
#include "schematic/editor/operating_point.h"
#include "schematic/editor/schematic_commands.h"
#include "schematic/files/analysis_directives.h"
#include "schematic/files/instance.h"
#include "schematic/files/instance_results.h"
#include "schematic/files/lvs_netlisting.h"
#include "schematic/files/sheet_files.h"
#include "settings/settings_store.h"
#include "viewer/wave_commands.h"

namespace orvane {
namespace {

constexpr int kLogTabWidth = 16;

void ShowLogFile(const std::string& path) {
  const std::optional<DecodedText> log = ReadTextFile(path);
  if (!log) return MsgBoxF("The SPICE error log is not available.");
  ShowTextReport({.text = log->text, .path = path, .tabWidth = kLogTabWidth, .isErrorLog = true});
}

}  // namespace

// Members are built in the order of their declaration, so the controller gets this host before the
// netlist and result members exist. Its constructor must not call the host back.
SchematicRuns::SchematicRuns(CAscView& view) : view_(view), controller_(view, *this, {.cleansUpEarlierRuns = false}) {
  AddCommands();
}

CAscDoc& SchematicRuns::Doc() const { return view_.Doc(); }

// Null when the document has no top document. Callers look it up anew each time and keep no
// pointer, as windows of the hierarchy can open and close meanwhile.
SchematicRuns* SchematicRuns::TopRuns() const {
  CAscDoc* top = Doc().TopDocument();
  return top ? &top->AscView().Runs() : nullptr;
}

void SchematicRuns::AddCommands() {
  CommandMap& commands = view_.Commands();
  commands.On(sch_cmd::kViewNetlist, [this] { ShowNetlist(); });
  commands.On(sch_cmd::kMarkStart, [this] { controller_.Request(ClearRequest::kMarkStart); }).EnabledIf([this] {
    return seeksSteadyState_ && controller_.IsRunning();
  });
  commands.On(sch_cmd::kMarkEnd, [this] { controller_.Request(ClearRequest::kMarkEnd); }).EnabledIf([this] {
    return controller_.PendingRequest() == ClearRequest::kStartMarked;
  });
  commands.Forward(wave_cmd::kAutorangeY, [this]() -> const CommandMap* {
    return LinkedWaveform() && !controller_.IsRunning() ? &LinkedWaveform()->GetView()->Commands() : nullptr;
  });
}

void SchematicRuns::OnBlockContextChanged() {
  CommandMap& commands = view_.Commands();
  for (const Command* command :
       {&cmd::kPause, &cmd::kHalt, &cmd::kQuitSteps, &cmd::kMarchingStart, &cmd::kMarchingPause, &cmd::kClearWaveforms,
        &cmd::kVisibleTraces, &sch_cmd::kMarkStart, &sch_cmd::kMarkEnd}) {
    // AddCommands tied the two marking commands to this window's own controller; in a block they
    // go to the top sheet's. The lambda looks the top up at each call, so a top window that opens
    // later is found.
    commands.Forward(*command, [this] { return TopRuns() ? &TopRuns()->view_.Commands() : nullptr; });
  }
  // With the top window closed, a run may start if no controller has one going, since Run opens
  // that window first.
  commands.On(cmd::kRun, [this] { Run(); }).EnabledIf([this] {
    return TopRuns() ? TopRuns()->controller_.CanRun() : !RunController::AnyIsRunning();
  });
  // With the top window closed, the log is looked for beside the top sheet: /work/amp.asc gives
  // /work/amp.log. The command below copies this lambda, because its own lambdas outlive the
  // method.
  const auto logPath = [this] {
    return TopRuns() ? TopRuns()->controller_.LogPath() : ReplaceExtension(Doc().Block()->topPath, ".log");
  };
  commands.On(cmd::kViewErrorLog, [=] { ShowLogFile(logPath()); }).EnabledIf([=] { return FileExists(logPath()); });

  if (CRawDoc* waveform = LinkedWaveform()) Doc().TopDocument()->NamePinCurrents(waveform->Data());
  if (OperatingPoint()) Doc().TopDocument()->NamePinCurrents(*OperatingPoint());
}

void SchematicRuns::Run() {
  if (!Doc().Block()) return controller_.Run();
  TheWorkspace().Open(DocumentKind::kSchematic, Doc().Block()->topPath, {.addToRecentFiles = false});
  if (SchematicRuns* top = TopRuns()) top->Run();
}

CRawDoc* SchematicRuns::LinkedWaveform() const {
  return TopRuns() ? dynamic_cast<CRawDoc*>(TopRuns()->controller_.WaveformDocument()) : nullptr;
}

CRawDoc* SchematicRuns::PlottableWaveform() const {
  CRawDoc* waveform = LinkedWaveform();
  return waveform && waveform->PointCount() > 0 && !waveform->IsLoading() ? waveform : nullptr;
}

std::shared_ptr<CRawData> SchematicRuns::OperatingPoint() const {
  return TopRuns() ? TopRuns()->operatingPoint_ : nullptr;
}

CSaveTracesDlg* SchematicRuns::SaveTracesDialog() const {
  return TopRuns() ? TopRuns()->controller_.SaveTracesDialog() : nullptr;
}

std::optional<std::string> SchematicRuns::PrepareNetlist() {
  TheWorkspace().SaveAllBeforeRun();
  if (!SettleOnOneAnalysis(Doc())) return std::nullopt;
  const std::vector<DirectiveLine> analyses = CollectSheetAnalyses(Doc().Sheet());
  // The text may stand anywhere in the first analysis line, in upper or lower case: ".tran 5m
  // Steady" sets the flag. Without an analysis the flag is cleared, so the value of an earlier run
  // doesn't linger.
  seeksSteadyState_ = !analyses.empty() && ContainsNoCase(analyses.front().text, "steady");
  std::optional<std::string> path = WriteNetlistFile();
  if (!path) MsgBoxF("Trouble Generating netlist for SPICE run");
  return path;
}

void SchematicRuns::PrepareRequest(RunRequest& request) {
  // A netlist that runs from elsewhere (the private folder of a sheet that was never saved, or the temporary folder
  // when the sheet's own can't be written) finds the files that the sheet includes where the sheet finds its symbols.
  std::vector<std::string>& folders = request.reader.libraryFolders;
  folders.insert(folders.begin(), Doc().SearchDirectory());
  // WriteNetlistFile has MakeNetlist fill this list, so PrepareNetlist has to come before this
  // method.
  request.madeFrom = netlistMadeFrom_;
  // The blocks of the sheet keep their voltages and currents, so that their windows can probe them as the top sheet's.
  for (const SchSymbolInst& instance : Doc().Sheet().instances) {
    // The results name a call without the letter X of its element: X2:R1 for the element XX2.
    if (IsBlockInstance(instance)) request.settings.blockCalls.push_back(NetlistInstanceName(instance).substr(1));
  }
}

// A new sheet has no path, or the draft path that its first save asks to change.
bool SchematicRuns::NeverSaved() const { return Doc().Path().empty() || Doc().IsDraft(); }

// A sheet that was never saved runs from a folder of its own, that no other user can enter and that goes when the
// window closes. Empty when no such folder can be made.
std::string SchematicRuns::DraftNetlistPath() {
  if (draftFolder_.empty()) {
    const std::optional<std::string> folder = MakePrivateFolder(LiveSettings().tempFileDirectory, "orvane-draft-");
    if (!folder) return {};
    draftFolder_ = *folder;
    controller_.SetPrivateFolder(draftFolder_);
  }
  // A slash in the title would read as a folder, so "lab/amp.asc" becomes lab_amp.net. A title
  // without a stem gives draft.net.
  std::string name = FileStemOf(ReplaceAll(Doc().Title(), "/", "_"));
  return JoinPath(draftFolder_, (name.empty() ? "draft" : name) + ".net");
}

// Beside the schematic, or else in the folder of temporary files.
std::optional<std::string> SchematicRuns::WriteNetlistFile() {
  const std::optional<std::string> netlist = Doc().MakeNetlist(&netlistMadeFrom_);
  if (!netlist) return std::nullopt;
  std::string path = NeverSaved() ? DraftNetlistPath() : ReplaceExtension(Doc().Path(), ".net");
  if (const Status distinct = CheckNetlistOutput(path, netlistMadeFrom_, *netlist); !distinct) {
    MsgBoxF("%s", distinct.Message());
    return std::nullopt;
  }
  if (path.empty() || !SaveTextFile(path, *netlist)) {
    // When an earlier call already fell back to a temporary file, that file is written again
    // instead of adding another for each run. If the last netlist was at the very path that just
    // failed, a new name is made.
    const bool hasTemporary = !writtenNetlist_.empty() && writtenNetlist_ != path;
    path = hasTemporary ? writtenNetlist_ : MakeTempFileName(LiveSettings().tempFileDirectory, "tmp") + ".net";
    if (!SaveTextFile(path, *netlist)) {
      MsgBoxF("Trouble writting intermediate netlist file, \"%s\"", path);
      return std::nullopt;
    }
  }
  // Set only after a save has succeeded, so a failure keeps the name of the earlier file and
  // DeleteNetlistFile can still find it.
  return writtenNetlist_ = path;
}

void SchematicRuns::ShowNetlist() {
  // While a run goes on, the netlist that it reads is shown as it is; otherwise the sheet is netlisted anew.
  const bool running = TopRuns() && TopRuns()->controller_.IsRunning() && !TopRuns()->writtenNetlist_.empty();
  const std::optional<std::string> path = running ? TopRuns()->writtenNetlist_ : WriteNetlistFile();
  if (!path) return;
  const std::optional<DecodedText> netlist = ReadTextFile(*path);
  if (!netlist) return MsgBoxF("Trouble reading netlist file: \"%s\"", *path);
  ShowTextReport({.title = "SPICE Netlist",
                  .text = netlist->text,
                  .path = *path,
                  .isNetlist = true,
                  .folder = Doc().Path().empty() ? "" : StripFileName(Doc().Path())});
}

void SchematicRuns::NetlistForLvs(LvsFlavour flavour) {
  Settings& settings = LiveSettings();
  // The live settings are changed in place, so the old value is kept to be put back below.
  // ApplyNumberStyle follows both changes.
  const bool noGreekMus = std::exchange(settings.noGreekMus, true);
  ApplyNumberStyle(settings);
  const std::string schematic = NeverSaved() ? DraftNetlistPath() : Doc().Path();
  std::string path = LvsNetlistPathOf(schematic, flavour);
  SchematicSheet sheet = Doc().Sheet();
  const Status written = WriteLvsNetlistFile(sheet, flavour, Doc().HierarchyContext(), path);
  // Put back before the status is read, so a failed netlist restores the number style as well.
  settings.noGreekMus = noGreekMus;
  ApplyNumberStyle(settings);
  if (!written) {
    if (!written.Message().empty()) MsgBoxF("%s", written.Message());
    return;
  }
  const std::optional<DecodedText> netlist = ReadTextFile(path);
  if (!netlist) return MsgBoxF("Trouble reading netlist file: \"%s\"", path);
  ShowTextReport({.title = "SPICE Netlist",
                  .text = netlist->text,
                  .path = path,
                  .isNetlist = true,
                  .folder = StripFileName(schematic)});
}

void SchematicRuns::ShowErrorLog() { ShowLogFile(controller_.LogPath()); }

// Null clears the shown values. The member is set before the windows are told, since the windows
// of blocks read it through TopRuns.
void SchematicRuns::ShowOperatingPoint(std::shared_ptr<CRawData> data) {
  operatingPoint_ = std::move(data);
  if (operatingPoint_) Doc().NamePinCurrents(*operatingPoint_);
  for (CAscDoc* document : Doc().OpenHierarchy()) document->AscView().OnSheetChanged();
}

void SchematicRuns::LoadOperatingPointOfRun() {
  const CRawDoc* waveform = LinkedWaveform();
  ShowOperatingPoint(LoadOperatingPoint(controller_.RawPath(), waveform ? &waveform->Data() : nullptr));
}

void SchematicRuns::OnResultsDropped() { ShowOperatingPoint(nullptr); }

void SchematicRuns::OnWaveformLoaded(Document& /*waveform*/) { LoadOperatingPointOfRun(); }

void SchematicRuns::OnRunFinished(const RunResult& result) {
  // Attached first, because loading the operating point ends with OnSheetChanged in the open
  // windows, which then find the power results in place.
  AttachInstanceResultData(Doc().UnrecordedSheet(), result.power);
  LoadOperatingPointOfRun();
}

void SchematicRuns::DeleteNetlistFile() {
  // The name is forgotten before the setting is asked, so a file that is kept is no longer this
  // window's to delete, and a second call does nothing.
  const std::string path = std::exchange(writtenNetlist_, {});
  if (!path.empty() && ShouldDeleteRunFile(LiveSettings().autoDeleteNetFiles, "netlist", path)) RemoveFile(path);
}

void SchematicRuns::OnPathChanged() {
  // A run that goes on may still be reading its netlist, so the file stays until a later call.
  if (!controller_.IsRunning()) DeleteNetlistFile();
  controller_.SetRunFileNames(Doc().Path());
}

void SchematicRuns::OnDocumentClosed() {
  // Fetched before the controller is told of the close, so that it doesn't matter whether the
  // controller still holds it afterwards.
  Document* waveform = controller_.WaveformDocument();
  controller_.OnDocumentClosed();
  if (waveform) TheWorkspace().Close(*waveform);
  DeleteNetlistFile();
}

}  // namespace orvane
