/*
 * Keeps the pointer to the one workspace and implements those operations that need only the
 * virtual members of Workspace, chiefly Documents(). Searches and redraws filter that list by file
 * or by kind. SetTheWorkspace has to be called before TheWorkspace, which dereferences the pointer
 * without a test; HasWorkspace tells whether that is possible.
 */
#include "platform/workspace.h"

#include "foundation/files.h"
#include "foundation/paths.h"
#include "platform/file_types.h"
#include "platform/view.h"
#include "settings/settings.h"

namespace orvane {
namespace {

Workspace* theWorkspace = nullptr;

// Documents without a path and drafts match no file, so a search never returns them.
bool ShowsFile(const Document& document, const std::string& path) {
  return !document.Path().empty() && !document.IsDraft() && IsSameFile(document.Path(), path);
}

}  // namespace

Workspace& TheWorkspace() { return *theWorkspace; }

bool HasWorkspace() { return theWorkspace != nullptr; }

void SetTheWorkspace(Workspace* workspace) { theWorkspace = workspace; }

void SetWorkingDirectoryFromPath(const std::string& path) {
  const std::string folder = StripFileName(path);
  // A folder that does not exist leaves the setting as it was.
  if (DirectoryExists(folder)) LiveSettings().workingDirectory = AbsolutePath(folder);
}

Document* Workspace::OpenDocumentFile(const std::string& path, const OpenOptions& options) {
  // A name that implies no kind is opened as a netlist.
  return Open(DocumentKindOf(path).value_or(DocumentKind::kNetlist), path, options);
}

Document* Workspace::FindOpenDocument(const std::string& path) const {
  for (Document* document : Documents()) {
    if (ShowsFile(*document, path)) return document;
  }
  return nullptr;
}

// Unlike FindOpenDocument, passes over the same file when it is open as another kind.
Document* Workspace::FindTemplateDocument(DocumentKind kind, const std::string& path) const {
  for (Document* document : DocumentsOfKind(kind)) {
    if (ShowsFile(*document, path)) return document;
  }
  return nullptr;
}

std::vector<Document*> Workspace::DocumentsOfKind(DocumentKind kind) const {
  std::vector<Document*> documents = Documents();
  std::erase_if(documents, [&](const Document* document) { return document->Kind() != kind; });
  return documents;
}

bool Workspace::CloseAsking(Document& document) {
  // The document may close itself during the question. The reference then tests false, which keeps
  // Close from getting a dead object.
  const DocumentRef<> stillOpen(&document);
  if (!document.SaveModified()) return false;
  if (stillOpen) Close(document);
  return true;
}

void Workspace::SaveAllBeforeRun() {
  const AskChoice choice = LiveSettings().autoSaveOnSim;
  for (Document* document : Documents()) {
    if (choice == AskChoice::kAsk) document->SaveModified();
    // A draft has no file yet: only a question could give it one.
    const bool hasFile = !document->Path().empty() && !document->IsDraft();
    // Unmodified documents are not written again. Any choice other than kAsk and kYes saves
    // nothing.
    if (choice == AskChoice::kYes && document->IsModified() && hasFile) document->Save();
  }
}

void Workspace::InvalidateTemplateViews(DocumentKind kind) {
  for (Document* document : DocumentsOfKind(kind)) document->GetView()->Invalidate();
}

void Workspace::InvalidateTextViews() {
  using enum DocumentKind;
  for (const DocumentKind kind : {kNetlist, kDiodes, kMosfets, kBipolars, kJfets, kPlotDefs})
    InvalidateTemplateViews(kind);
}

void Workspace::RedrawAllDrawingViews(bool resetMode) {
  // Tools end first, so the redraw that follows shows the schematics without them.
  if (resetMode) {
    for (Document* document : DocumentsOfKind(DocumentKind::kSchematic)) document->GetView()->ResetMode();
  }
  InvalidateTemplateViews(DocumentKind::kSymbol);
  InvalidateTemplateViews(DocumentKind::kSchematic);
}

}  // namespace orvane
