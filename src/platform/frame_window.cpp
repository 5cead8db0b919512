/*
 * Runs the main window: it holds the document area, tab strip, toolbar and status bar, and turns
 * keys, menu entries and buttons into commands. These go through a route made afresh from the
 * active view, so they follow whichever document is in front. When the area reports a change,
 * FollowActiveDocument updates the title and tabs, and rebuilds the bars if the document's
 * template differs. Menu contents are worked out from the current state through callbacks, not
 * stored.
 */
#include "platform/frame_window.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "foundation/files.h"
#include "foundation/text.h"
#include "platform/find_dialog.h"
#include "platform/printing.h"
#include "platform/qt_bridge.h"
#include "platform/standard_commands.h"
#include "platform/status.h"
#include "platform/tab_strip.h"
#include "platform/view.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr int kToolbarIconSize = 24;
// In pixels. Longer paths lose their beginning, so the file name at the end stays readable.
constexpr int kRecentFileTextWidth = 420;

// "&3 name" for the first nine entries of a list.
std::string NumberedText(size_t index, const std::string& name) {
  // Index 0 with "R&D" gives "&1 R&&D", where the doubled ampersand shows as one and makes no
  // mnemonic; index 9 gives a plain "10 ...".
  return Format(index < 9 ? "&%d %s" : "%d %s", index + 1, ReplaceAll(name, "&", "&&"));
}

// For loops in which documents may close.
std::vector<DocumentRef<>> RefsTo(const std::vector<Document*>& documents) {
  // The copy stays valid while the area's own list shrinks, but each reference must be tested
  // before use.
  return {documents.begin(), documents.end()};
}

bool ShiftOrCtrlHeld() { return CurrentModifiers().shift || CurrentModifiers().ctrl; }

}  // namespace

FrameWindow::FrameWindow(std::vector<DocumentTemplate> templates)
    : area_(new DocumentArea(std::move(templates), [this] { FollowActiveDocument(); })),
      tabs_(new TabStrip(*area_)),
      toolbar_(addToolBar("Toolbar")),
      buttons_(*toolbar_, [this] { return Route(); }) {
  QApplication::setWindowIcon(LoadIcon("orvane"));
  auto* centre = new QWidget;
  auto* layout = new QVBoxLayout(centre);
  layout->setContentsMargins({});
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(area_);
  setCentralWidget(centre);
  setStatusBar(MakeStatusBar());
  toolbar_->setIconSize({kToolbarIconSize, kToolbarIconSize});

  // The commands are registered before the bars that route to them are built. RebuildBars is
  // called directly because FollowActiveDocument rebuilds only on a change of template.
  AddDocumentCommands();
  AddWindowCommands();
  RebuildBars();
  FollowActiveDocument();
  ShowSolverInStatusBar();
  qApp->installEventFilter(this);
  // Button states are worked out just before the event loop goes to sleep, after pending events
  // are handled, so code that changes a rule's outcome need not tell the toolbar.
  connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
          [this] { buttons_.UpdateStates(); });
}

// The documents go while the status bar and the message boxes are still there for them.
FrameWindow::~FrameWindow() {
  // The key filter and the idle handler both reach the active view through area_, so they are cut
  // off before it is deleted; the QObject base would do that only later.
  qApp->removeEventFilter(this);
  QAbstractEventDispatcher::instance()->disconnect(this);
  find_.reset();
  delete area_;
}

View* FrameWindow::ActiveView() const { return area_->ActiveDocument() ? area_->ActiveDocument()->GetView() : nullptr; }

CommandRoute FrameWindow::Route() const { return RouteThrough(ActiveView()); }

// Without a view only the frame's commands are there, and no template's shortcuts apply.
CommandRoute FrameWindow::RouteThrough(View* view) const {
  if (!view) return {{&commands_}};
  return {{&view->Commands(), &commands_}, view->GetDocument().Template().shortcuts};
}

// The actions on the active document or view use it without a null test of their own and count on
// the EnabledIf rule beside them. New ones need such a rule too.
void FrameWindow::AddDocumentCommands() {
  const auto active = [this] { return area_->ActiveDocument(); };
  const auto canSave = [active] { return active() && active()->CanSave(); };
  const auto canPrint = [this] { return ActiveView() && ActiveView()->CanPrint(); };
  commands_.On(cmd::kSave, [active] { active()->Save(); }).EnabledIf(canSave);
  commands_.On(cmd::kSaveAs, [active] { active()->SaveAs(); }).EnabledIf(canSave);
  commands_.On(cmd::kClose, [this, active] { area_->CloseAsking(*active()); }).EnabledIf(active);
  commands_.On(cmd::kCloseEverything, [this] { CloseEverything(); }).EnabledIf(active);
  commands_.On(cmd::kPrint, [this] { Print(*ActiveView()); }).EnabledIf(canPrint);
  commands_.On(cmd::kPrintPreview, [this] { PrintPreview(*ActiveView()); }).EnabledIf(canPrint);
  commands_.On(cmd::kPrintSetup, PrintSetup);
  // The handlers outlive this function but refer to the setting itself, not to a local copy, so a
  // toggle changes the live settings at once.
  bool& monochrome = LiveSettings().monochromePrinting;
  commands_.On(cmd::kPrintMonochrome, [&] { monochrome = !monochrome; }).CheckedIf([&] { return monochrome; });
  commands_.On(cmd::kExit, [this] { close(); });
  // The dialog is made on first use and then kept. It looks up the active view at each search, so
  // it may stay open while the user changes documents.
  commands_.On(cmd::kFind, [this] {
    if (!find_) {
      find_ = std::make_unique<FindReplaceDlg>([this](const std::string& text) {
        if (ActiveView()) ActiveView()->FindNext(text);
      });
    }
    find_->OpenOrRepeat();
  });
}

void FrameWindow::AddWindowCommands() {
  const auto anyOpen = [this] { return ActiveView() != nullptr; };
  // With Shift or Ctrl held, the next window is activated first, so the tiling starts from a
  // different active window.
  const auto tile = [this] {
    if (ShiftOrCtrlHeld()) area_->activateNextSubWindow();
    area_->Tile();
  };
  commands_.On(cmd::kTileWindows, tile).EnabledIf(anyOpen);
  commands_.On(cmd::kTileHorizontally, [this] { area_->TileWindows(true); }).EnabledIf(anyOpen);
  commands_.On(cmd::kTileVertically, [this] { area_->TileWindows(false); }).EnabledIf(anyOpen);
  commands_.On(cmd::kCascade, [this] { area_->Cascade(ShiftOrCtrlHeld()); }).EnabledIf(anyOpen);
  commands_.On(cmd::kNextWindow, [this] { area_->activateNextSubWindow(); }).EnabledIf(anyOpen);

  bool& tabsEnabled = LiveSettings().enableWindowTabs;
  const auto toggleTabs = [this, &tabsEnabled] {
    tabsEnabled = !tabsEnabled;
    tabs_->Update();
  };
  commands_.On(cmd::kWindowTabs, toggleTabs).CheckedIf([&] { return tabsEnabled; });
  // isHidden tells whether the bar itself was hidden; isVisible would also be false while the
  // frame is not on screen.
  const auto toggles = [this](const Command& command, QWidget* bar) {
    commands_.On(command, [bar] { bar->setVisible(bar->isHidden()); }).CheckedIf([bar] { return !bar->isHidden(); });
  };
  toggles(cmd::kShowToolbar, toolbar_);
  toggles(cmd::kShowStatusBar, statusBar());
}

// A document that stays open does not end the loop: of three, if one is kept, the other two are
// still asked about, and the result is false. It is true when none is left, also when none was
// open.
bool FrameWindow::CloseEverything() {
  for (const DocumentRef<>& document : RefsTo(area_->Documents())) {
    if (document) area_->CloseAsking(*document.Get());
  }
  return area_->Documents().empty();
}

void FrameWindow::FollowActiveDocument() {
  const Document* active = area_->ActiveDocument();
  // What the status bar said belonged to the window that was active; the new one writes its own.
  if (std::exchange(statusOwner_, active) != active) {
    ReleaseStatusHint();
    SetStatusText("");
  }
  // Unsaved changes are marked here too, where a maximised window shows no title of its own.
  title_ = ToQt(active ? Format("%s - %s%s", kProgramTitle, active->Title(), active->IsModified() ? " *" : "")
                       : kProgramTitle);
  // title_ must be set before this call, which sends WindowTitleChange at once: event() would
  // otherwise put the old title back.
  setWindowTitle(title_);
  tabs_->Update();
  // Documents of one template share their bars, so switching between them rebuilds nothing.
  const DocumentTemplate* wanted = active ? &active->Template() : nullptr;
  if (std::exchange(shownTemplate_, wanted) != wanted) RebuildBars();
}

MenuItems FrameWindow::MenuBarItems() const {
  return FrameMenuBar(shownTemplate_ ? shownTemplate_->menus : MenuItems{}, Lists());
}

void FrameWindow::RebuildBars() {
  for (QAction* header : menuBar()->actions()) {
    menuBar()->removeAction(header);
    header->menu()->deleteLater();  // One of its entries may be what led here.
  }
  const MenuItems menus = MenuBarItems();
  for (size_t index = 0; index < menus.size(); ++index) {
    // Takes the index, not the items, so that each call lists the current windows and recent
    // files. The index stays right because the order of the menus depends only on shownTemplate_,
    // and a change of that rebuilds the bar.
    const auto items = [this, index] {
      const MenuItem menu = MenuBarItems()[index];
      return menu.listItems ? menu.listItems() : menu.items;
    };
    AttachMenuItems(*menuBar()->addMenu(ToQt(menus[index].text)), items, [this] { return Route(); });
  }
  buttons_.SetItems(FrameToolbar(shownTemplate_ ? shownTemplate_->toolbar : MenuItems{}));
}

FrameLists FrameWindow::Lists() const {
  FrameLists lists;
  lists.recentFiles = ListSubmenu("Recent &Files", [this] {
    MenuItems items;
    for (const std::string& path : area_->RecentFiles()) {
      const QString shown = fontMetrics().elidedText(ToQt(path), Qt::ElideLeft, kRecentFileTextWidth);
      // The path is captured by value, as OpenRecentFile may erase the list's own string while it
      // still needs the text. The number comes from the size before the entry is added, so the
      // first is 1.
      items.push_back(MenuAction(NumberedText(items.size(), FromQt(shown)), [this, path] { OpenRecentFile(path); }));
    }
    return items;
  });
  for (Document* document : area_->Documents()) {
    // The document may close while the menu entry still exists, so the entry holds a reference
    // that can be tested, not a bare pointer.
    const auto activate = [this, open = DocumentRef<>(document)] {
      if (open) area_->Activate(*open.Get());
    };
    lists.windows.push_back(MenuAction(NumberedText(lists.windows.size(), document->Title()), activate,
                                       document == area_->ActiveDocument()));
  }
  return lists;
}

void FrameWindow::OpenRecentFile(const std::string& path) const {
  // A missing file leaves the list, but opening it is still tried. `path` must not refer into that
  // list, since erasing would change it.
  if (!FileExists(path)) std::erase(area_->RecentFiles(), path);
  area_->OpenDocumentFile(path, {.reason = OpenReason::kUser});
}

bool FrameWindow::HandleKey(QEvent& event) const {
  const KeyEvent key = FromQt(static_cast<QKeyEvent&>(event));
  const CommandRoute route = Route();
  const Command* command = route.CommandFor(key);
  // Qt sends ShortcutOverride ahead of the key press. Accepting it only claims the key; the
  // command runs when the KeyPress arrives, after the view has had its chance in OnKeyDownFirst. A
  // key that neither takes goes on to the focused widget.
  if (event.type() == QEvent::ShortcutOverride) {
    if (command) event.accept();  // Ours go before Qt's own shortcuts, such as Ctrl+W.
    return command != nullptr;
  }
  if (ActiveView() && ActiveView()->OnKeyDownFirst(key)) return true;
  return command && route.Execute(*command);
}

// Keys become commands before the focused widget sees them, unless that is a text field or the menu bar.
bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
  // The filter sits on the application, so it sees one key press several times, on its way through
  // the window and the widgets. Acting only at the focused widget handles it once, and leaves keys
  // typed in other windows alone.
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
  const QWidget* focused = focusWidget() ? focusWidget() : this;
  if (watched != focused || watched == menuBar() || qobject_cast<QLineEdit*>(watched)) return false;
  return HandleKey(*event);
}

// Setting the title sends the same event again; the comparison then finds both equal, which ends
// the recursion.
bool FrameWindow::event(QEvent* event) {
  // A maximised document window writes a title of its own making.
  if (event->type() == QEvent::WindowTitleChange && windowTitle() != title_) setWindowTitle(title_);
  return QMainWindow::event(event);
}

void FrameWindow::closeEvent(QCloseEvent* event) {
  // Asks about each document before closing the first, so a refusal at the last one leaves them
  // all open.
  for (const DocumentRef<>& document : RefsTo(area_->Documents())) {
    if (document && !document->SaveModified()) return event->ignore();
  }
  while (Document* document = area_->ActiveDocument()) area_->Close(*document);
  find_.reset();
  event->accept();
}

void FrameWindow::contextMenuEvent(QContextMenuEvent* event) {
  RunPopupMenu(FrameContextMenu(Lists()), Route(), event->globalPos(), this);
}

}  // namespace orvane
