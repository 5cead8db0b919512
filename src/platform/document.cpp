#include "platform/document.h"

#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/file_types.h"
#include "platform/qt_bridge.h"
#include "platform/view.h"
#include "platform/workspace.h"

namespace orvane {

void Document::SetPath(const std::string& path) {
  path_ = path.empty() ? path : AbsolutePath(path);
  draft_ = false;
  title_.clear();
  ShowTitle();
  OnPathChanged();
}

void Document::SetDraftPath(const std::string& path) {
  SetPath(path);
  draft_ = true;
}

std::string Document::Title() const { return title_.empty() ? FileNameOf(path_) : title_; }

void Document::SetTitle(const std::string& title) {
  title_ = title;
  ShowTitle();
}

void Document::SetModified(bool modified) {
  if (modified == modified_) return;
  modified_ = modified;
  ShowTitle();
}

void Document::ShowTitle() const {
  if (view_) view_->parentWidget()->setWindowTitle(ToQt(modified_ ? Title() + " *" : Title()));
}

std::vector<FileFilter> Document::SaveFilters() const {
  return {{InfoOf(Kind()).filterName, "*" + DefaultExtension(Kind())}, kAllFiles};
}

bool Document::Save() { return path_.empty() || draft_ ? SaveAs() : SaveTo(path_); }

bool Document::SaveAs() {
  const std::string extension = DefaultExtension(Kind());
  auto path = AskSavePath(
      {.path = path_.empty() ? Title() + extension : path_, .filters = SaveFilters(), .defaultExtension = extension});
  if (path) path = PathToSaveAs(*path);
  if (!path || IsOpenElsewhere(*path)) return false;
  SetWorkingDirectoryFromPath(*path);
  return SaveTo(*path);
}

bool Document::IsOpenElsewhere(const std::string& path) const {
  const Document* other = TheWorkspace().FindTemplateDocument(Kind(), path);
  if (!other || other == this) return false;
  MsgBoxF("%s\nThis file is open in another window. Close that window first.", path);
  return true;
}

bool Document::SaveTo(const std::string& path) {
  if (!OnSave(path)) return false;
  SetModified(false);
  if (path != path_ || draft_) {
    SetPath(path);
    TheWorkspace().AddToRecentFiles(path_);
  }
  return true;
}

bool Document::SaveModified() {
  if (!modified_) return true;
  const Answer answer = AskUser(Format("Save changes to %s?", Title()), MessageButtons::kYesNoCancel);
  return answer == Answer::kYes ? Save() : answer == Answer::kNo;
}

}  // namespace orvane
