// A document is the contents of one window; its template says how to make it and its view.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/file_dialogs.h"
#include "platform/shortcuts.h"

namespace orvane {

class Document;
class View;

enum class DocumentKind {
  kSchematic,
  kNetlist,  // Also any file of no known type.
  kWaveform,
  kCapacitors,
  kDiodes,
  kInductors,
  kMosfets,
  kBipolars,
  kJfets,
  kResistors,
  kSymbol,
  kPlotDefs,
  kFerriteBeads,
};

// kRun: the file holds the results of a run, which may still be writing it.
enum class OpenReason { kProgram, kUser, kCommandLine, kRun };

struct OpenOptions {
  OpenReason reason = OpenReason::kProgram;
  bool runWhenShown = false;  // The document is to be simulated at once.
  bool addToRecentFiles = true;
  std::vector<std::string> traces;         // For a waveform window to show.
  std::function<void(Document&)> prepare;  // Sees the new document before it reads its file.
};

// Each window's folder offers a function that returns its template; app/windows/templates.cpp lists them.
struct DocumentTemplate {
  DocumentKind kind;
  std::function<std::unique_ptr<Document>()> makeDocument;
  std::function<std::unique_ptr<View>(Document&)> makeView;  // Called once the document has its contents.
  // Submenus for the menu bar. Those titled "&File", "&View" and "&Tools" join the main window's own.
  MenuItems menus;
  // Follows the buttons that all windows have: New, Open, Save, Print, Control Panel, Run, Halt, Tile, Cascade.
  MenuItems toolbar;
  ShortcutTable* shortcuts = nullptr;  // Outlives the template. Templates may share a table.
};

class Document {
 public:
  Document() = default;
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;
  virtual ~Document() = default;

  const DocumentTemplate& Template() const { return *template_; }
  DocumentKind Kind() const { return template_->kind; }
  // False from the moment it closes.
  bool IsOpen() const { return open_ != nullptr; }
  // Null until the document has its contents.
  View* GetView() const { return view_; }

  // Absolute; empty for a new document. Already set when OnOpen runs.
  const std::string& Path() const { return path_; }
  void SetPath(const std::string& path);
  // A draft has a path, but no file yet: saving it asks for a name.
  bool IsDraft() const { return draft_; }
  void SetDraftPath(const std::string& path);

  // The file's name, unless SetTitle gave another text.
  std::string Title() const;
  void SetTitle(const std::string& title);

  bool IsModified() const { return modified_; }
  void SetModified(bool modified = true);

  // Each gives false when the user cancels or the file cannot be written.
  virtual bool Save();
  virtual bool SaveAs();
  bool SaveTo(const std::string& path);
  // Whether another document of this kind has the file open; the user is told so.
  bool IsOpenElsewhere(const std::string& path) const;
  // Offers to save a modified document. False keeps it from closing.
  virtual bool SaveModified();

  // The hooks report their own failures and give false.
  virtual bool OnNew() { return true; }
  virtual bool OnOpen(const std::string& path) = 0;
  virtual bool OnSave(const std::string& /*path*/) { return false; }
  virtual bool CanSave() const { return true; }
  // The types that Save As offers.
  virtual std::vector<FileFilter> SaveFilters() const;
  // The file to write for the name that the user gave to Save As. Nothing: the user has been told why not.
  virtual std::optional<std::string> PathToSaveAs(const std::string& chosen) const { return chosen; }
  virtual void OnPathChanged() {}
  // The document is leaving the workspace. It and its view are destroyed later, from the event loop.
  virtual void OnClose() {}

 private:
  friend class DocumentArea;
  template <class T>
  friend class DocumentRef;

  void ShowTitle() const;

  const DocumentTemplate* template_ = nullptr;
  View* view_ = nullptr;
  std::string path_;
  std::string title_;
  bool draft_ = false;
  bool modified_ = false;
  std::shared_ptr<bool> open_ = std::make_shared<bool>(true);  // Dropped on closing.
};

// A pointer to a document that turns null when the document closes.
template <class T = Document>
class DocumentRef {
 public:
  DocumentRef() = default;
  DocumentRef(T* document) : document_(document) {
    if (document) open_ = static_cast<const Document*>(document)->open_;
  }

  T* Get() const { return open_.expired() ? nullptr : document_; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  T* document_ = nullptr;
  std::weak_ptr<bool> open_;
};

}  // namespace orvane
