// The main window, as far as it does not depend on which kinds of document there are: the document area with its tabs,
// the menus and toolbar of the active window, the status bar, and the commands that every document has.
#pragma once

#include <QMainWindow>
#include <memory>

#include "platform/document_area.h"
#include "platform/frame_menus.h"
#include "platform/menus.h"
#include "platform/message_boxes.h"

namespace orvane {

class FindReplaceDlg;
class TabStrip;

class FrameWindow : public QMainWindow {
 public:
  explicit FrameWindow(std::vector<DocumentTemplate> templates);
  ~FrameWindow() override;

  DocumentArea& Area() const { return *area_; }
  CommandMap& Commands() { return commands_; }
  // Through the active view.
  CommandRoute Route() const;
  CommandRoute RouteThrough(View* view) const;

  // A document that the user does not let go of stays open. True when none is left.
  bool CloseEverything();

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void AddDocumentCommands();
  void AddWindowCommands();
  void FollowActiveDocument();
  void RebuildBars();
  MenuItems MenuBarItems() const;
  FrameLists Lists() const;
  void OpenRecentFile(const std::string& path) const;
  bool HandleKey(QEvent& event) const;
  View* ActiveView() const;

  MessageBoxes messageBoxes_;
  CommandMap commands_;
  DocumentArea* area_;
  TabStrip* tabs_;
  QToolBar* toolbar_;
  CommandToolbar buttons_;
  const DocumentTemplate* shownTemplate_ = nullptr;
  const Document* statusOwner_ = nullptr;  // Only compared: the window whose texts the status bar shows.
  QString title_;
  std::unique_ptr<FindReplaceDlg> find_;
};

}  // namespace orvane
