// The open documents and their windows, as everything below the main window reaches them.
#pragma once

#include <string>
#include <vector>

#include "platform/document.h"

namespace orvane {

class Workspace {
 public:
  virtual ~Workspace() = default;

  // Opens the file in a new window, or activates the window that has it. Null after a failure, which was reported.
  virtual Document* Open(DocumentKind kind, const std::string& path, const OpenOptions& options = {}) = 0;
  virtual Document* New(DocumentKind kind, const OpenOptions& options = {}) = 0;
  // Closes without asking. A document may close itself.
  virtual void Close(Document& document) = 0;

  // In the order in which they were opened.
  virtual std::vector<Document*> Documents() const = 0;
  virtual Document* ActiveDocument() const = 0;
  // Brings the window to the front, restoring it when it is minimised.
  virtual void Activate(Document& document) = 0;
  virtual void Maximize(Document& document) = 0;
  // Tiles the windows in the pattern of the settings, the active one first.
  virtual void Tile() = 0;
  // False while several files are being opened at once.
  virtual bool IsSingleDocumentOpen() const = 0;
  virtual void AddToRecentFiles(const std::string& path) = 0;

  // Opens the file as the kind that its name implies.
  Document* OpenDocumentFile(const std::string& path, const OpenOptions& options = {});
  Document* FindOpenDocument(const std::string& path) const;
  Document* FindTemplateDocument(DocumentKind kind, const std::string& path) const;
  std::vector<Document*> DocumentsOfKind(DocumentKind kind) const;
  template <class T>
  std::vector<T*> DocumentsOfType() const {
    std::vector<T*> found;
    for (Document* document : Documents()) {
      if (auto* typed = dynamic_cast<T*>(document)) found.push_back(typed);
    }
    return found;
  }

  // Offers to save, then closes. False when the user keeps the document open.
  bool CloseAsking(Document& document);
  // Saves, asks or does nothing, as the settings say.
  void SaveAllBeforeRun();

  void InvalidateTemplateViews(DocumentKind kind);
  void InvalidateTextViews();
  // Schematics and symbols. `resetMode` also ends the tool in use in each schematic.
  void RedrawAllDrawingViews(bool resetMode = false);
};

// There is one for as long as the main window exists.
Workspace& TheWorkspace();
bool HasWorkspace();
void SetTheWorkspace(Workspace* workspace);

// The file dialogs start in the folder of this path from now on.
void SetWorkingDirectoryFromPath(const std::string& path);

}  // namespace orvane
