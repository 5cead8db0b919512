/*
 * Builds the application's main window, wires its document-independent commands, and carries its
 * state from one run to the next. The constructor fills the recent files and shortcuts from the
 * settings before the commands are added. Start then shows the window, opens the first document
 * and queues the update offer. Both the offer and the sync command end in StartWebUpdate, which
 * closes the window, and closeEvent writes back what the constructor read.
 */
#include "app/windows/main_frame.h"

#include <QCloseEvent>
#include <QMimeData>
#include <algorithm>

#include "app/windows/application.h"
#include "app/windows/control_panel/control_panel.h"
#include "app/windows/field_update_dialog.h"
#include "app/windows/file_open.h"
#include "app/windows/help.h"
#include "app/windows/request_server.h"
#include "app/windows/shortcut_settings.h"
#include "app/windows/window_placement.h"
#include "foundation/clock.h"
#include "foundation/files.h"
#include "foundation/paths.h"
#include "foundation/text.h"
#include "launch/control/simulation_thread.h"
#include "platform/file_types.h"
#include "platform/qt_bridge.h"
#include "platform/standard_commands.h"
#include "settings/settings_store.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/editor/dialogs/macromodel_dialog.h"
#include "update/build_time.h"
#include "waveform/expr/plot_defs.h"

namespace orvane {
namespace {

constexpr std::string_view kRecentFilesSection = "Recent File List";
constexpr std::string_view kProductName = "Orvane IV";


// Empty slots and repeated paths are dropped and the first occurrence keeps its place, so file0=a,
// file1 empty, file2=a, file3=b gives a, b.
std::vector<std::string> ReadRecentFiles(const IniFile& ini) {
  std::vector<std::string> paths;
  for (size_t i = 0; i < DocumentArea::kMostRecentFiles; ++i) {
    const std::string path = ini.Get(kRecentFilesSection, Format("file%d", i)).value_or("");
    if (!path.empty() && std::ranges::count(paths, path) == 0) paths.push_back(path);
  }
  return paths;
}

// Every slot is written, the spare ones as empty text. Otherwise entries of a longer list saved
// earlier would come back at the next start.
void SaveRecentFileList(const std::vector<std::string>& paths, IniFile& ini) {
  for (size_t i = 0; i < DocumentArea::kMostRecentFiles; ++i) {
    ini.Set(kRecentFilesSection, Format("file%d", i), i < paths.size() ? paths[i] : "");
  }
}

// URLs that are not local files, such as web links, are skipped, so the result can be empty even
// when the data holds URLs.
std::vector<std::string> LocalFilesOf(const QMimeData& data) {
  std::vector<std::string> paths;
  for (const QUrl& url : data.urls()) {
    if (url.isLocalFile()) paths.push_back(FromQt(url.toLocalFile()));
  }
  return paths;
}

}  // namespace

MainFrame::MainFrame(WindowKinds kinds, IniFile& ini)
    : FrameWindow(std::move(kinds.templates)), ini_(ini), editColors_(std::move(kinds.editColors)) {
  setAcceptDrops(true);
  Area().RecentFiles() = ReadRecentFiles(ini);
  // The tables belong to the document templates and are changed in place through pointers, so the
  // templates must already be in the area, which the base class constructor sees to.
  LoadKeyShortcuts(ShortcutTables(), ini);
  AddApplicationCommands();
  // While plot.defs is open in an editor, expressions use what the editor shows.
  PlotDefsLibrary::Live().saveOpenDocuments = [this] {
    // Modified copies are written to their own path first, so that the file agrees with the
    // editor. A document without a path has nowhere to go and is left alone, but it still counts
    // as open in the result.
    const std::vector<Document*> open = Area().DocumentsOfKind(DocumentKind::kPlotDefs);
    for (Document* document : open) {
      if (document->IsModified() && !document->Path().empty()) document->SaveTo(document->Path());
    }
    return !open.empty();
  };
  SetMakerWebSite(ReadMakerAddresses(ini).webSite);
}

// The callback captures this window, while the library object outlives it; left in place, it would
// be called on a destroyed frame.
MainFrame::~MainFrame() { PlotDefsLibrary::Live().saveOpenDocuments = nullptr; }

// Templates can share one shortcut table, so each table is listed once, and templates without one
// are passed over. Sorting by scope makes the result independent of the order in which the
// templates were registered.
std::vector<ShortcutTable*> MainFrame::ShortcutTables() const {
  std::vector<ShortcutTable*> tables;
  for (const DocumentTemplate& pattern : Area().Templates()) {
    if (pattern.shortcuts && std::ranges::count(tables, pattern.shortcuts) == 0) tables.push_back(pattern.shortcuts);
  }
  std::ranges::sort(tables, {}, &ShortcutTable::scope);
  return tables;
}

void MainFrame::AddApplicationCommands() {
  CommandMap& commands = Commands();
  // A command is connected only where a template for its kind is registered. The handler copies
  // `kind`, because it runs long after this function has returned.
  const auto offersNew = [&](const Command& command, DocumentKind kind) {
    if (Area().FindTemplate(kind))
      commands.On(command, [this, kind] { Area().New(kind, {.reason = OpenReason::kUser}); });
  };
  offersNew(cmd::kNewSymbol, DocumentKind::kSymbol);
  offersNew(cmd::kNewCapacitors, DocumentKind::kCapacitors);
  offersNew(cmd::kNewInductors, DocumentKind::kInductors);
  offersNew(cmd::kNewResistors, DocumentKind::kResistors);
  // Unlike the other New commands this one is always connected, and its condition is evaluated
  // anew on request: it needs a schematic template and no existing simulation thread.
  commands.On(cmd::kNewSchematic, [this] { NewSchematic(); }).EnabledIf([this] {
    return Area().FindTemplate(DocumentKind::kSchematic) && !SimulationThread::AnyExists();
  });
  commands.On(cmd::kOpen, [this] { OnFileOpen(Area()); });
  commands.On(cmd::kControlPanel, [this] {
    RunControlPanel({ShortcutTables(), editColors_, ReadMakerAddresses(ini_)});
  });
  // An empty std::function throws when called, so EditColorsOfActiveWindow must stay reachable
  // only through this check.
  if (editColors_) commands.On(cmd::kColorPreferences, [this] { EditColorsOfActiveWindow(); });
  commands.On(cmd::kHelpTopics, [this] { ShowHelpTopics(*this); });
  commands.On(cmd::kSyncRelease, [this] { SyncRelease(); });
  commands.On(cmd::kAbout, [this] { ShowAboutBox(ReadMakerAddresses(ini_)); });
}

// Chooses the palette tab from the active document's file type. Without an active document it
// takes the waveform tab; types other than waveform, schematic and symbol get the netlist tab.
void MainFrame::EditColorsOfActiveWindow() const {
  const Document* active = Area().ActiveDocument();
  switch (active ? InfoOf(active->Kind()).type : FileType::kWaveform) {
    case FileType::kWaveform: return editColors_(DocumentKind::kWaveform);
    case FileType::kSchematic:
    case FileType::kSymbol: return editColors_(DocumentKind::kSchematic);
    default: return editColors_(DocumentKind::kNetlist);
  }
}

// Counts up until the name is free on disk: if Draft1.asc exists, the first new schematic becomes
// Draft2.asc. The counter is never set back, so two unsaved drafts of one session do not get the
// same name.
void MainFrame::NewSchematic() {
  std::string path;
  do {
    path = AbsolutePath(Format("Draft%d.asc", ++draftNumber_));
  } while (FileExists(path));
  const auto name = [&](Document& document) { document.SetDraftPath(path); };
  Area().New(DocumentKind::kSchematic, {.reason = OpenReason::kUser, .prepare = name});
}

void MainFrame::Start(const CommandLine& commandLine) {
  projectMode_ = commandLine.designEnvironment == DesignEnvironment::kProject;
  // With `icCap` the path stays empty, which makes KeepUpdateTime write nothing for the whole
  // session.
  if (!commandLine.icCap) settingsPath_ = SettingsPathFor(commandLine);
  ShowAtSavedPlace(*this, commandLine.big, commandLine.maximized);
  for (const std::string& notice : commandLine.notices) ShowMessage({notice, MessageKind::kInformation});
  if (commandLine.afterUpdate) {
    LiveSettings().lastWebUpdateTime = SecondsSince1970();
    KeepUpdateTime("LastWebUpdateTime", LiveSettings().lastWebUpdateTime);
    ShowMessage({Format("The %s executable has been successfully updated", kProductName), MessageKind::kInformation});
  }
  if (const std::string& project = LiveDesignProject().projectFile; !project.empty()) Area().AddToRecentFiles(project);
  if (commandLine.file.empty()) {
    Route().Execute(cmd::kNewSchematic);
  } else {
    // A path that cannot be resolved is passed on as typed. It is tried as a project first, and
    // only if that is refused is it opened as a document.
    const std::string path = ResolvePath(commandLine.file).value_or(commandLine.file);
    if (!OpenProjectFile(Area(), path)) {
      Area().OpenDocumentFile(path, {.reason = OpenReason::kCommandLine, .runWhenShown = commandLine.run});
    }
  }
  // Queued, so the question appears from the event loop after Start has returned, and not in the
  // middle of the startup.
  QMetaObject::invokeMethod(this, [this] { OfferWebUpdate(); }, Qt::QueuedConnection);
}

// Once the last update is 45 days old, at most every 15 days, and only where an update server is set.
void MainFrame::OfferWebUpdate() {
  Settings& settings = LiveSettings();
  if (TrimBlanks(settings.updateSiteUrl).empty()) return;
  const std::int64_t built = BuildTime();
  // The build time stands in when no update was recorded or the recorded one is older than the
  // program, so a new installation does not report an absurd number of days.
  const std::int64_t updated = std::max(settings.lastWebUpdateTime, built);
  const std::int64_t now = SecondsSince1970();
  if (!IsUpdateOfferDue(settings.lastWebUpdateTime, settings.lastWebUpdateQuery, built, now)) return;
  // The division drops the started day: 50 days and 20 hours are shown as 50 days.
  const Answer answer = ShowMessage(
      {.text = Format("The last time your installation was updated was %d days ago.\n   Do you want to update now?",
                      (now - updated) / kDaySeconds),
       .kind = MessageKind::kWarning,
       .buttons = MessageButtons::kYesNo,
       .safeAnswer = Answer::kNo,
       .title = "Web Sync"});
  if (answer == Answer::kYes) return StartWebUpdate();
  // Only a refusal is recorded as a query; after Yes, StartWebUpdate keeps its own time.
  settings.lastWebUpdateQuery = now;
  KeepUpdateTime("LastWebUpdateQuery", now);
}

// Writes the settings file only; callers set the value in LiveSettings themselves. A failed write
// is reported, and the caller carries on.
void MainFrame::KeepUpdateTime(std::string_view key, std::int64_t time) const {
  if (settingsPath_.empty()) return;
  if (const Status written = WriteOptionNow(settingsPath_, key, time); !written) MsgBoxF("%s", written.Message());
}

void MainFrame::SyncRelease() {
  // This copy is counted as well, so two or more means that another one is running.
  if (CountRunningCopies() >= 2) {
    MsgBoxF("There can only be one instance of %s\nrunning during the update process.\n\nPlease close the other "
            "instance(s) of\n%s before attempting a field sync.",
            kProductName, kProductName);
    return;
  }
  // The list is checked again after closing, so the update starts only once no document is left. A
  // No, or a close that does not go through, abandons it.
  while (!Area().Documents().empty()) {
    const Answer answer = ShowMessage({.text = Format("The field update utility requires all %s files to be closed.\n"
                                                      "   Shall I close them now?",
                                                      kProductName),
                                       .kind = MessageKind::kQuestion,
                                       .buttons = MessageButtons::kYesNo,
                                       .safeAnswer = Answer::kNo});
    if (answer != Answer::kYes || !CloseEverything()) return;
  }
  StartWebUpdate();
}

void MainFrame::StartWebUpdate() {
  // Taken before the update runs, so the time recorded on success is that of its start, however
  // long it takes.
  const std::int64_t started = SecondsSince1970();
  std::vector<std::string> arguments = ProgramArguments();
  // The restarted program gets the arguments of this one, except this switch, which must not be
  // passed on to the next start.
  std::erase_if(arguments, [](const std::string& word) { return EqualsNoCase(word, "-FlashUpdatedExe"); });
  const InstallRequest request{.installFolder = InstallFolder(),
                               .userLibraryFolder = UserLibraryFolder(),
                               .executableName = FileNameOf(ExecutablePath()),
                               .restartArguments = arguments,
                               .projectMode = projectMode_};
  CloseHelpWindow(*this);
  const WebUpdateResult result = RunWebUpdate(LiveSettings(), request);
  // Empty text means success, and the "nothing to update" text counts as up to date too. Any other
  // text is a failure, which leaves the recorded update time as it was.
  if (!result.text.empty() && !EqualsNoCase(result.text, kNothingToUpdate)) {
    MsgBoxF("The update was not completed.\n\n  %s", result.text);
  } else {
    LiveSettings().lastWebUpdateTime = started;
    KeepUpdateTime("LastWebUpdateTime", started);
    if (!result.text.empty()) {
      MsgBoxF("%s", result.text);
    } else if (!result.restartPending) {
      MsgBoxF("The update was\ncompleted successfully");
    }
  }
  // The helper starts the new executable once this process has ended; else the program starts itself again.
  if (!result.restartPending) RequestRestart();
  close();
}

void MainFrame::closeEvent(QCloseEvent* event) {
  // The base class decides first whether the window may close. If it refuses, the session goes on
  // and nothing is saved.
  FrameWindow::closeEvent(event);
  if (!event->isAccepted()) return;
  LiveSettings().windowSize = PlacementOf(*this);
  SaveRecentFileList(Area().RecentFiles(), ini_);
  SaveKeyShortcuts(ShortcutTables(), ini_);
}

void MainFrame::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalFilesOf(*event->mimeData()).empty()) event->acceptProposedAction();
}

// Later, so that a message box does not hold up the program that the files come from.
void MainFrame::dropEvent(QDropEvent* event) {
  // The paths are copied out now, because the event and its data are gone by the time the queued
  // call runs.
  QMetaObject::invokeMethod(
      this, [this, paths = LocalFilesOf(*event->mimeData())] { OpenFiles(Area(), paths); }, Qt::QueuedConnection);
}

}  // namespace orvane
