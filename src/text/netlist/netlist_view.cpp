/*
 * Connects the netlist window to the simulator and to the tools that work on its text. The view
 * hands itself to a RunController and supplies it with the saved netlist and the log display,
 * while the document passes changes of path and its closing on to that controller. Commands take
 * the statement at the caret through netlist_tools, then ask the user, write a file and open the
 * result in a window. Downloads and expanded listings go to a temporary file that is renamed at
 * the end, so a failure leaves an existing target as it was. Several of the functions are also
 * lent to the text report windows when the template is built.
 */
#include "text/netlist/netlist_view.h"

#include <QProcess>
#include <QStringList>

#include "foundation/files.h"
#include "foundation/library_cipher.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "network/http_fetch.h"
#include "platform/file_types.h"
#include "platform/pointers.h"
#include "platform/qt_bridge.h"
#include "platform/standard_commands.h"
#include "platform/status.h"
#include "platform/text_report.h"
#include "platform/workspace.h"
#include "schematic/files/symbol_cache.h"
#include "schematic/files/symbol_library.h"
#include "settings/run_paths.h"
#include "settings/settings.h"
#include "text/netlist/netlist_tools.h"
#include "waveform/meas/stepped_meas.h"

namespace orvane {
namespace {

constexpr int kLogTabWidth = 16;

// The first entry is also used by the save dialog of the expanded listing, so it has to stay
// first.
const std::vector<FileFilter> kNetlistFilters = {{"Netlists (*.cir;*.net;*.sp)", "*.cir;*.net;*.sp;*.spi"},
                                                 {"ASCII Text files (*.txt)", "*.txt"},
                                                 {".measure script files (*.meas)", "*.meas"},
                                                 kAllFiles};

// The model file of a generated symbol: relative to the library's folders when it lies in one.
std::string ModelFileText(const std::string& netlistPath) {
  // The first folder that matches wins, with "cmp" before "sub". The slash added to the folder
  // keeps "sub" from matching a neighbour such as "subs". For a folder "/lib/sub",
  // "/lib/sub/amp.net" becomes "amp.net".
  for (const char* subfolder : {"cmp", "sub"}) {
    for (const std::string& folder : LibrarySearchFolders(subfolder)) {
      const std::string prefix = folder + "/";
      if (IsPrefixNoCase(prefix, netlistPath)) return netlistPath.substr(prefix.size());
    }
  }
  return netlistPath;
}

// A download goes to a temporary file first, and takes the place of a file of its name only if the user agrees.
std::optional<std::string> DownloadIncludedFile(const std::string& argument, const std::string& folder) {
  const std::string url = LibraryUrl(argument);
  const std::string name = DownloadFileName(url);
  // The name is taken from the address, so one that carries a folder part is refused. The target
  // must lie directly in `folder`.
  if (name.empty() || name != FileNameOf(name)) {
    MsgBoxF("Trouble downloading \"%s\"", url);
    return std::nullopt;
  }
  SetRunStatusText("Downloading " + argument);
  const std::string temporary = MakeTempFileName(folder, "download");
  // The lambda limits the life of the wait pointer to the transfer, so it is gone before a message
  // box can appear.
  const HttpReply reply = [&] {
    const WaitPointer wait;
    return HttpGetFile(url, temporary, LiveSettings(), {}, {.largestSize = kLargestLibraryBytes});
  }();
  SetRunStatusText("");
  // An incomplete reply is not read at all, which leaves `body` empty and sends it down the same
  // path as a failed read.
  const std::optional<std::string> body = reply.complete ? ReadFileBytes(temporary) : std::nullopt;
  // A server can answer with a complete page that merely reports an error. Without this test that
  // page would be stored as the library.
  if (!body || IsHttpErrorPage(*body)) {
    RemoveFile(temporary);
    if (!reply.tooLarge) MsgBoxF("Trouble downloading \"%s\"", url);
    return std::nullopt;
  }
  const std::string target = JoinPath(folder, name);
  // Declining to overwrite is not a failure: the download is dropped and the existing file's path
  // returned, so the caller opens that one.
  if (FileExists(target) && AskUser(Format("File already exits: %s\n\nDo you wish to overwrite?", target),
                                    MessageButtons::kYesNo) != Answer::kYes) {
    RemoveFile(temporary);
    return target;
  }
  // Checked after the question, so a user who keeps the existing file can still reach it while it
  // is open. Replacing it under an open window would leave that window showing the old text.
  if (TheWorkspace().FindOpenDocument(target)) {
    RemoveFile(temporary);
    MsgBoxF("%s\nThis file is open in another window. Close that window first.", target);
    return std::nullopt;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    RemoveFile(temporary);
    MsgBoxF("Could not create file \"%s\"", target);
    return std::nullopt;
  }
  return target;
}

// The netlist's path less ".net", or else with ".cir" added.
std::string IndependentNetlistPath(const std::string& path) {
  if (path.empty()) return path;
  // "amp.net" gives "amp.cir" and "amp.log" gives "amp.log.cir". The length test keeps a bare
  // ".net" from losing its whole name.
  return path.size() > 4 && IsSuffixNoCase(".net", path) ? path.substr(0, path.size() - 4) + ".cir" : path + ".cir";
}

// Saves the text under a name the user picks and opens it as a netlist with a title line. False
// covers a cancelled dialog as well as a failure, and a cancelled dialog brings no message here.
bool EditAsIndependentNetlist(const std::string& text, const std::string& path) {
  const std::optional<std::string> chosen =
      AskSavePath({.path = IndependentNetlistPath(path),
                   .filters = {{"NetList Files (*.cir)", "*.cir"}, {"ASCII Files (*.txt)", "*.txt"}, kAllFiles}});
  if (!chosen) return false;
  // A window on the chosen file has to close before the file is rewritten. If the user refuses to
  // close it, nothing is written.
  if (Document* open = TheWorkspace().FindOpenDocument(*chosen); open && !TheWorkspace().CloseAsking(*open))
    return false;
  SafeFileWriter file(*chosen);
  if (file.Descriptor() < 0) {
    MsgBoxF("Could not create file \"%s\"", *chosen);
    return false;
  }
  file.Write(text);
  if (!file.Commit()) {
    MsgBoxF("Could not write data to file\"%s\"\n\n   disk full?", *chosen);
    return false;
  }
  return OpenAsNetlist(*chosen, true) != nullptr;
}

using SteppedMeasWriter = Status (*)(const std::string& path, const SteppedMeasTable& table);

// Pairs of real columns are joined only when the user wants it; real and complex columns together are written in the
// form that the user chooses.
SteppedMeasWriter ChooseSteppedMeasWriter(const SteppedMeasTable& table) {
  const auto asks = [](const char* question) { return AskUser(question, MessageButtons::kYesNo) == Answer::kYes; };
  // Refusing to join pairs falls through to the tests below. An all-real table is then written as
  // real without another question, while a mixed table leads to the second one.
  if (SteppedMeasHasPairs(table) && asks(" This file has real data with names that\n can be combined to be complex "
                                         "data.\n\n Shall I write these as complex data?")) {
    return WriteSteppedMeasJoinedRaw;
  }
  if (SteppedMeasIsAllReal(table)) return WriteSteppedMeasRaw;
  if (SteppedMeasIsAllComplex(table)) return WriteSteppedMeasComplexRaw;
  return asks(" This file contains both real and complex data.\n\n  Shall I write these as complex data?")
             ? WriteSteppedMeasComplexRaw
             : WriteSteppedMeasRaw;
}

// The log as the window shows it; a log of no file is written to a temporary file.
bool PlotSteppedMeasurements(const std::string& logText, const std::string& logPath) {
  std::string error;
  const std::optional<SteppedMeasTable> table = ParseSteppedMeasLog(logText, error);
  if (!table) {
    MsgBoxF("Troubling parsing data out of file:\n\n   %s", error);
    return false;
  }
  // The raw file's path follows from the log's path, or from a temporary name when the log has
  // none.
  const std::string path = logPath.empty() ? MakeTempFileName({}, "LogDataPlot") + ".raw" : SteppedMeasRawPath(logPath);
  if (const Status written = ChooseSteppedMeasWriter(*table)(path, *table); !written) {
    MsgBoxF("Troubling writing out data file:\n\n   %s", written.Message());
    return false;
  }
  return TheWorkspace().Open(DocumentKind::kWaveform, path) != nullptr;
}

// Fills the slots of one shared object with functions from here, through which report windows can
// call them. NetlistTemplate calls this, and calling it again just assigns the same functions.
void LendTextReportTools() {
  TextReportTools& tools = TheTextReportTools();
  tools.hasSteppedMeasurements = HasSteppedMeas;
  tools.plotSteppedMeasurements = PlotSteppedMeasurements;
  tools.editAsNetlist = EditAsIndependentNetlist;
  tools.expandListing = [](const std::string& path) { return GenerateExpandedListingOf(path); };
  tools.includeArgument = [](const std::string& line) { return IncludeFileArgument(line); };
  tools.openIncludedFile = [](const std::string& argument, const std::string& folder) {
    return OpenIncludedFile(argument, folder);
  };
}

}  // namespace

CNetListDoc* OpenAsNetlist(const std::string& path, bool hasTitleLine) {
  // The title setting is handed to Open as its prepare step and applied once more to the document
  // that comes back, so the result has the caller's choice whether or not prepare ran. The
  // static_cast relies on NetlistTemplate making a CNetListDoc for this kind.
  const OpenOptions options{.reason = OpenReason::kUser, .prepare = [hasTitleLine](Document& document) {
                              static_cast<CNetListDoc&>(document).RecolorText(hasTitleLine);
                            }};
  auto* document = dynamic_cast<CNetListDoc*>(TheWorkspace().Open(DocumentKind::kNetlist, path, options));
  if (document) document->RecolorText(hasTitleLine);
  return document;
}

// The document.

std::vector<FileFilter> CNetListDoc::SaveFilters() const { return kNetlistFilters; }

bool CNetListDoc::Accepts(const std::string& path, const std::string& bytes) {
  // Bytes with an enciphered header are no text to edit, so they are turned away. Any other
  // contents are accepted.
  if (!HasEncipheredHeader(bytes)) return true;
  MsgBoxF("Can't open binary file \"%s\"", path);
  return false;
}

void CNetListDoc::OnPathChanged() {
  // The controller's run file names depend on the netlist's path, so a new path must reach it. The
  // cast gives null when no netlist view is attached, and then there is nothing to tell.
  if (auto* view = dynamic_cast<CNetListView*>(GetView())) view->Controller().SetRunFileNames(Path());
}

void CNetListDoc::OnClose() {
  if (auto* view = dynamic_cast<CNetListView*>(GetView())) view->Controller().OnDocumentClosed();
}

// The view.

CNetListView::CNetListView(CNetListDoc& document)
    : CSpiceEditView(document), controller_(*this, *this, {.ownsWaveformWindow = true, .cleansUpEarlierRuns = false}) {
  // Runs in the constructor body because AddCommands dereferences an existing Halt handler and
  // refers to controller_, so the base class and the controller must be complete first.
  AddCommands();
}

void CNetListView::AddCommands() {
  CommandMap& commands = Commands();
  // A paused run resumes before it can be halted.
  const CommandHandler halt = *commands.Find(cmd::kHalt);
  // `halt` is a copy of the handler registered earlier, taken before this entry replaces it.
  // Looking the handler up when the command runs would find this wrapper again and recurse.
  commands.On(cmd::kHalt, [halt] { halt.Execute(); }).EnabledIf([this] {
    return controller_.IsRunning() && !controller_.IsPaused();
  });
  commands.On(net_cmd::kCreateSymbol, [this] { CreateSymbol(); }).EnabledIf([this] { return CaretIsOnSubckt(); });
  commands.On(net_cmd::kExpandedListing, [this] { GenerateExpandedListing(); });
  commands.On(net_cmd::kOpenInclude, [this] { OpenIncludeFile(); }).EnabledIf([this] {
    return !IncludeArgumentAtCaret().empty();
  });
}

void CNetListView::OnInitialUpdate(const OpenOptions& options) {
  CSpiceEditView::OnInitialUpdate(options);
  // The run file names have to be set before a run can start below.
  controller_.SetRunFileNames(Doc().Path());
  // A netlist named on the command line, or sent by another program, is run as soon as it is shown. A library, a
  // settings file or a file of any other kind that this window shows as text is only shown.
  const bool asked = options.runWhenShown || options.reason == OpenReason::kCommandLine;
  if (asked && DocumentKindOf(Doc().Path()) == DocumentKind::kNetlist) controller_.Run();
}

MenuItems CNetListView::ContextMenu() const {
  return {cmd::kRun,
          cmd::kHalt,
          Submenu("Marching &Waves", {cmd::kMarchingStart, cmd::kMarchingPause}),
          cmd::kClearWaveforms,
          kSeparator,
          cmd::kUndo,
          cmd::kRedo,
          kSeparator,
          cmd::kCut,
          cmd::kCopy,
          cmd::kPaste,
          kSeparator,
          cmd::kFind,
          cmd::kVisibleTraces,
          kSeparator,
          net_cmd::kCreateSymbol,
          net_cmd::kExpandedListing,
          net_cmd::kOpenInclude};
}

// A run reads the netlist from disk, so unsaved edits are written first. A document with a path
// and no edits is used as it stands. When saving fails and there is still no path, as for an
// untitled text, no message is shown. An empty result means there is no netlist to run.
std::optional<std::string> CNetListView::PrepareNetlist() {
  CNetListDoc& document = Doc();
  if ((document.IsModified() || document.Path().empty()) && !document.Save()) {
    if (!document.Path().empty()) MsgBoxF("Trouble writing file back to disk for spice RUN");
    return std::nullopt;
  }
  return document.Path();
}

void CNetListView::ShowErrorLog() {
  const std::string& path = controller_.LogPath();
  // No log path and an unreadable log are treated alike and give the same message.
  const std::optional<DecodedText> log = path.empty() ? std::nullopt : ReadTextFile(path);
  if (!log) return MsgBoxF("The SPICE error log is not available.");
  ShowTextReport({.text = log->text, .path = path, .tabWidth = kLogTabWidth, .isErrorLog = true});
}

bool CNetListView::CaretIsOnSubckt() const {
  const TextEditor& editor = const_cast<CNetListView*>(this)->Editor();
  // A selection that spans lines leaves it unclear which statement is meant, so the command is
  // disabled. A selection within one line is fine.
  if (editor.Caret().line != editor.Anchor().line) return false;
  return IsPrefixNoCase(".subckt", TrimLeft(Lines().GetLine(editor.Caret().line)));
}

std::string CNetListView::IncludeArgumentAtCaret() const {
  const int line = const_cast<CNetListView*>(this)->Editor().Caret().line;
  // The statement is read from the caret's line downwards. On a "+" line the result is empty,
  // because the text does not begin with "." or ",", and that disables the command.
  return IncludeFileArgument(GetStatementAt(Lines(), line));
}

void CNetListView::CreateSymbol() {
  // Comments are cut here because words after a ";" would otherwise be read as ports.
  const std::optional<SubcktHeader> header = ParseSubcktHeader(GetStatementAt(Lines(), Editor().Caret().line, true));
  if (!header) return MsgBoxF("Please place the cursor on a .SUBCKT\nline and then exeucte this commmand.");
  if (header->ports.empty()) return MsgBoxF("This .SUBCKT statement seems to have a syntax error: no ports found");
  const std::string question = Format(
      "Do you wish to automatically create a symbol that will netlist against the subcircuit \"%s\" and her %d ports?",
      header->name, static_cast<int>(header->ports.size()));
  if (AskUser(question, MessageButtons::kYesNoCancel) != Answer::kYes) return;

  const std::string path = WritableLibraryPath("sym/AutoGenerated/" + BlockSymbolFileName(header->name));
  if (!DirectoryExists(StripFileName(path))) {
    return MsgBoxF("Trouble creating directory \"%s\"\n\nUsually this is a permission problem.", StripFileName(path));
  }
  // Both No and Cancel leave the existing symbol alone and end the command.
  if (FileExists(path) && AskUser(Format("File already exits: %s\n\nDo you wish to overwrite?", path),
                                  MessageButtons::kYesNoCancel) != Answer::kYes)
    return;
  if (!SaveTextFile(path, MakeBlockSymbolText(*header, ModelFileText(Doc().Path())))) {
    return MsgBoxF(
        "ERROR: Could not create new file for symbol.\n\nPath: \"%s\"\n\nUsually this is a permission problem", path);
  }
  // Reloaded before the symbol is opened, since an overwritten file may already have been loaded
  // with its old contents.
  Symbols().ReloadAllSymbols();
  TheWorkspace().Open(DocumentKind::kSymbol, path);
}

void CNetListView::GenerateExpandedListing() {
  // The listing is made from the file on disk. SaveModified alone is not enough: if the document
  // still has edits or no path afterwards, the command stops.
  if (!Doc().SaveModified() || Doc().IsModified() || Doc().Path().empty()) return MsgBoxF("Operation Aborted");
  GenerateExpandedListingOf(Doc().Path());
}

void CNetListView::OpenIncludeFile() {
  const std::string argument = IncludeArgumentAtCaret();
  if (!argument.empty()) OpenIncludedFile(argument, StripFileName(Doc().Path()));
}

bool GenerateExpandedListingOf(const std::string& netlistPath) {
  const std::optional<std::string> chosen =
      AskSavePath({.path = ProposedListingPath(netlistPath),
                   .filters = {kNetlistFilters[0], {"ASCII Files (*.txt)", "*.txt"}, kAllFiles}});
  if (!chosen) return false;
  const std::string output(TrimBlanks(*chosen));
  // The rename at the end would replace the source netlist with its own expansion.
  if (IsSameFile(output, netlistPath)) {
    MsgBoxF("The expanded listing would overwrite its own netlist:\n%s", netlistPath);
    return false;
  }
  if (Document* open = TheWorkspace().FindOpenDocument(output); open && !TheWorkspace().CloseAsking(*open))
    return false;

  // The listing is written beside its target, which it replaces only when the run has succeeded.
  const std::string temporary = MakeTempFileName(StripFileName(output), "listing") + ".sp";
  // Creating the file empty shows that the folder can be written to before the program starts. It
  // also gives the size test after the run its meaning: a file that is still empty means no
  // listing was written.
  if (!SaveFile(temporary, "")) {
    MsgBoxF("Could not create file \"%s\"", output);
    return false;
  }
  QProcess batch;
  batch.setProgram(ToQt(JoinPath(InstallFolder(), "zorb3")));
  // The arguments go to the program as a list, so paths with blanks need no quotes.
  batch.setArguments({"-b", ToQt(netlistPath), "-ParseOnly", ToQt(temporary)});
  // Error output joins the normal output, so the one readAll below collects both for the message.
  batch.setProcessChannelMode(QProcess::MergedChannels);
  const bool ran = [&] {
    const WaitPointer wait;
    batch.start();
    // -1 sets no time limit, so this call blocks until the program ends, however long the
    // expansion takes.
    return batch.waitForStarted() && batch.waitForFinished(-1);
  }();
  // The exit code has a meaning after a normal exit only, so the exit status is tested first.
  const bool succeeded =
      ran && batch.exitStatus() == QProcess::NormalExit && batch.exitCode() == 0 && IsNonEmptyFile(temporary);
  // The rename is tried when the run has succeeded, and its own failure shares the clean-up and
  // the message. The program's output is added to the message if there is any.
  if (!succeeded || std::rename(temporary.c_str(), output.c_str()) != 0) {
    RemoveFile(temporary);
    const std::string said(TrimBlanks(FromQt(QString::fromLocal8Bit(batch.readAll()))));
    MsgBoxF("Could not generate the expanded listing \"%s\"%s", output, said.empty() ? "" : "\n\n" + said);
    return false;
  }
  return OpenAsNetlist(output, true) != nullptr;
}

bool OpenIncludedFile(const std::string& argument, const std::string& folder) {
  std::optional<std::string> path;
  if (IsPrefixNoCase("http:", argument)) {
    path = DownloadIncludedFile(argument, folder);
    // DownloadIncludedFile has already told the user what went wrong.
    if (!path) return false;
  } else {
    path = ExtractLibraryDir(argument, folder);
  }
  if (!path || !FileExists(*path)) {
    MsgBoxF("Trouble finding file \"%s\"", argument);
    return false;
  }
  // An included file has no title, so its first line is coloured like the others.
  return OpenAsNetlist(*path, false) != nullptr;
}

// The window's kind.

ShortcutTable& NetlistShortcuts() {
  // A single table, built on the first call and kept for the rest of the program. NetlistTemplate
  // stores its address, so it must not be a temporary.
  static ShortcutTable table{ShortcutScope::kNetlist,
                             {{&text_cmd::kGoToLine, "Goto Line Number", "Ctrl+G"},
                              {&cmd::kRun, "Run Simulation", "Ctrl+R"},
                              {&cmd::kPause, "Pause Simulation"},
                              {&cmd::kHalt, "Halt Simulation", "Ctrl+H"},
                              {&cmd::kUndo, "Undo", "F9"},
                              {&cmd::kRedo, "Redo", "Shift+F9"},
                              {&cmd::kViewErrorLog, "View SPICE Error Log", "Ctrl+L"}}};
  return table;
}

DocumentTemplate NetlistTemplate() {
  LendTextReportTools();
  // clang-format off
  return {.kind = DocumentKind::kNetlist,
          .makeDocument = [] { return std::make_unique<CNetListDoc>(); },
          .makeView = [](Document& document) {
            // The cast holds because makeDocument of this same template creates the document.
            return std::make_unique<CNetListView>(static_cast<CNetListDoc&>(document));
          },
          .menus = {Submenu("&Edit", {cmd::kUndo, cmd::kRedo, kSeparator, cmd::kCut, cmd::kCopy, cmd::kPaste,
                                      text_cmd::kSelectAll, kSeparator, cmd::kFind, text_cmd::kGoToLine}),
                    Submenu("&View", {cmd::kVisibleTraces, cmd::kViewErrorLog, kSeparator, text_cmd::kSetFont,
                                      text_cmd::kTabstopWidth, cmd::kColorPreferences}),
                    Submenu("&Simulate", {cmd::kRun, cmd::kPause, cmd::kHalt, kSeparator,
                                          Submenu("Marching &Waveforms", {cmd::kMarchingStart, cmd::kMarchingPause}),
                                          cmd::kClearWaveforms}),
                    Submenu("&Tools", {net_cmd::kCreateSymbol, net_cmd::kExpandedListing, net_cmd::kOpenInclude})},
          .toolbar = {cmd::kCut, cmd::kCopy, cmd::kPaste, cmd::kUndo, cmd::kRedo, cmd::kFind},
          .shortcuts = &NetlistShortcuts()};
  // clang-format on
}

}  // namespace orvane
