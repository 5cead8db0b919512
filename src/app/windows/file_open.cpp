/*
 * Opens the files that the user picks or drops, and offers to create those that don't exist. An
 * existing file goes to the desktop, to the design project or to the document area, depending on
 * its type. The result of OpenFiles() drives the loop in OnFileOpen(), which asks for paths again
 * until all are settled. The type last opened is kept in the live settings and decides which
 * filter the next dialog shows first.
 */
#include "app/windows/file_open.h"

#include <algorithm>

#include "app/batch/design_environment.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/document_area.h"
#include "platform/file_dialogs.h"
#include "platform/file_types.h"
#include "platform/workspace.h"
#include "schematic/files/kvd_environment.h"
#include "settings/settings.h"

namespace orvane {
namespace {

// In the order of FileType, but with the type that was last opened in front.
std::vector<FileFilter> OpenFilters() {
  // The design environment's schematics are offered where its converter is installed.
  const bool converter = !LiveKvdEnvironment().converter.empty();
  std::vector<FileFilter> filters = {
      converter ? FileFilter{"Schematics (*.asc;*.sch)", "*.asc;*.sch"} : FileFilter{"Schematics (*.asc)", "*.asc"},
      {"Netlists (*.cir;*.net;*.sp)", "*.cir;*.net;*.sp;*.spi"},
      {"Waveforms (*.raw;*.fra)", "*.raw;*.fra"},
      {"Discretes (*.bjt;*.cap;*.dio;*.ind;*.jft;*.mos;*.res)", "*.bjt;*.bead;*.cap;*.dio;*.ind;*.jft;*.mos;*.res"},
      {"Symbols (*.asy)", "*.asy;*.sym"},
  };
  // Moves one filter to the front and keeps the order of the others: with 2, schematics, netlists,
  // waveforms becomes waveforms, schematics, netlists. A value outside the list changes nothing.
  const int last = LiveSettings().lastFileTypeOpened;
  if (last >= 0 && last < std::ssize(filters))
    std::rotate(filters.begin(), filters.begin() + last, filters.begin() + last + 1);
  // Added after the rotation, so that it stays last.
  filters.push_back(kAllFiles);
  return filters;
}

void OpenExisting(DocumentArea& area, const std::string& path) {
  // Files that belong to other programs return early and so leave the remembered type alone.
  if (IsShellDocument(path)) {
    if (!OpenWithDesktop(path)) MsgBoxF("Trouble finding the appropriate software for \"%s\"", path);
    return;
  }
  const FileType type = FileTypeIndex(path);
  if (type != FileType::kPlotDefs) LiveSettings().lastFileTypeOpened = static_cast<int>(type);
  area.OpenDocumentFile(path, {.reason = OpenReason::kUser});
}

// False when the user wants to choose again.
bool OfferToCreate(DocumentArea& area, const std::string& path) {
  // Only netlists and ".asc" schematics can be created; for the rest the user is told and asked to
  // choose again.
  const bool netlist = FileTypeIndex(path) == FileType::kNetlist;
  if (!netlist && !HasExtension(path, ".asc")) {
    MsgBoxF("%s\nFile not found.\nPlease verify the correct filename was given.", path);
    return false;
  }
  const Answer answer = AskUser(
      Format("%s\nFile not found.\nDo you want to create a new %s?", path, netlist ? "netlist file" : "schematic"),
      MessageButtons::kYesNoCancel);
  // No means choose again, Cancel means give up, which counts as settled.
  if (answer != Answer::kYes) return answer == Answer::kCancel;
  // The new file gets the least content of its kind: a title line and ".end", or a version and an
  // empty sheet. A failed write is reported and still counts as settled.
  if (SaveTextFile(path, netlist ? Format("* %s\n.end\n", path) : "Version 4\nSHEET 1 880 680\n")) {
    OpenExisting(area, path);
  } else {
    MsgBoxF("%s\nCannot create new file.", path);
  }
  return true;
}

}  // namespace

bool OpenProjectFile(Workspace& workspace, const std::string& path) {
  if (LiveDesignProject().mode == DesignEnvironmentMode::kOff || !HasExtension(path, ".ini")) return false;
  // A project that can't be read also returns true: the file was dealt with, and the caller must
  // not open it as an ordinary document.
  if (const Status read = OpenDesignProjectFile(path); !read) {
    MsgBoxF("%s", read.Message());
    return true;
  }
  workspace.AddToRecentFiles(path);
  workspace.Open(DocumentKind::kNetlist, path, {.reason = OpenReason::kUser});
  return true;
}

bool OpenFiles(DocumentArea& area, const std::vector<std::string>& paths) {
  if (const auto first = std::ranges::find_if(paths, FileExists); first != paths.end())
    SetWorkingDirectoryFromPath(*first);
  // Missing files don't count: three paths of which one exists are not several. The mark is taken
  // back after the loop.
  area.SetOpeningSeveral(std::ranges::count_if(paths, FileExists) >= 2);
  bool settled = true;
  for (const std::string& path : paths) {
    if (FileExists(path)) {
      // In the design environment one settings file chosen alone is a project's.
      if (paths.size() != 1 || !OpenProjectFile(area, path)) OpenExisting(area, path);
    } else if (!OfferToCreate(area, path)) {
      SetWorkingDirectoryFromPath(path);
      // One unsettled path makes the whole call false, but the remaining paths are still handled.
      settled = false;
    }
  }
  area.SetOpeningSeveral(false);
  return settled;
}

void OnFileOpen(DocumentArea& area) {
  // The filters are built anew in each round. An empty list of paths counts as settled and ends
  // the loop.
  while (!OpenFiles(
      area, AskOpenPaths({.title = "Open an existing file", .filters = OpenFilters(), .defaultExtension = ".asc"}))) {
  }
}

}  // namespace orvane
