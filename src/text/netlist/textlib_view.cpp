/*
 * Provides the windows for text libraries and plot definitions, which edit text and offer no run
 * commands. Documents and views of each kind share the same two classes, and plot definitions get
 * extra handling: saving them invalidates the live PlotDefsLibrary, which can also have open ones
 * saved through a callback set here.
 */
#include "text/netlist/textlib_view.h"

#include "platform/standard_commands.h"
#include "platform/workspace.h"
#include "waveform/expr/plot_defs.h"

namespace orvane {
namespace {

// The waveform windows read the definitions again once they have been saved.
bool SaveOpenPlotDefs() {
  const std::vector<Document*> open = TheWorkspace().DocumentsOfKind(DocumentKind::kPlotDefs);
  for (Document* document : open) {
    if (document->IsModified()) document->Save();
  }
  // The answer says whether any definitions are open, not whether one was modified or saved.
  return !open.empty();
}

}  // namespace

bool CTextlibDoc::OnSave(const std::string& path) {
  // Invalidating comes after a successful write, so that the next read finds the new text. A
  // failed save leaves the loaded definitions in force.
  if (!TextDocument::OnSave(path)) return false;
  if (Kind() == DocumentKind::kPlotDefs) PlotDefsLibrary::Live().Invalidate();
  return true;
}

MenuItems CTextlibView::ContextMenu() const {
  return {
      cmd::kFind, MenuItem(cmd::kUndo, "Undo\tCtrl-Z"), MenuItem(cmd::kRedo, "Redo"), kSeparator, cmd::kCut, cmd::kCopy,
      cmd::kPaste};
}

DocumentTemplate TextLibraryTemplate(DocumentKind kind) {
  if (kind == DocumentKind::kPlotDefs) {
    // The workspace is looked for when the callback runs, not when it is set, because
    // SaveOpenPlotDefs needs one.
    PlotDefsLibrary::Live().saveOpenDocuments = [] { return HasWorkspace() && SaveOpenPlotDefs(); };
  }
  return {.kind = kind,
          .makeDocument = [] { return std::make_unique<CTextlibDoc>(); },
          .makeView =
              [](Document& document) { return std::make_unique<CTextlibView>(static_cast<CTextlibDoc&>(document)); },
          .menus = {Submenu("&Edit", {cmd::kUndo, cmd::kRedo, kSeparator, cmd::kCut, cmd::kCopy, cmd::kPaste,
                                      text_cmd::kSelectAll, kSeparator, cmd::kFind, text_cmd::kGoToLine}),
                    Submenu("&View", {text_cmd::kSetFont, text_cmd::kTabstopWidth, cmd::kColorPreferences})},
          .toolbar = {cmd::kCut, cmd::kCopy, cmd::kPaste, cmd::kUndo, cmd::kRedo, cmd::kFind}};
}

}  // namespace orvane
