/*
 * Keeps one tab per open document, sorted by title, and passes clicks on to the document area.
 * Update rebuilds the list and the tabs together, so that a tab's index is also its document's
 * index in documents_. The signal handlers and the context menu rely on that through DocumentAt.
 */
#include "platform/tab_strip.h"

#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>

#include "foundation/text.h"
#include "platform/qt_bridge.h"
#include "settings/settings.h"

namespace orvane {

TabStrip::TabStrip(DocumentArea& area) : area_(area) {
  setExpanding(false);
  setDocumentMode(true);
  setTabsClosable(true);
  // Clicking a tab must not take the keyboard focus from the document.
  setFocusPolicy(Qt::NoFocus);
  connect(this, &QTabBar::currentChanged, [this](int tab) {
    if (Document* document = DocumentAt(tab)) area_.Activate(*document);
  });
  connect(this, &QTabBar::tabBarDoubleClicked, [this](int tab) {
    if (Document* document = DocumentAt(tab)) area_.Maximize(*document);
  });
  connect(this, &QTabBar::tabCloseRequested, [this](int tab) {
    if (Document* document = DocumentAt(tab)) area_.CloseAsking(*document);
  });
}

// Qt reports -1 when no tab is current or none lies under the mouse; that gives null, which the
// callers test for.
Document* TabStrip::DocumentAt(int tab) const {
  return tab >= 0 && tab < std::ssize(documents_) ? documents_[tab].Get() : nullptr;
}

void TabStrip::Update() {
  std::vector<Document*> sorted = area_.Documents();
  // Ignores case, and being stable keeps documents with equal titles in the area's order, so their
  // tabs do not swap between updates.
  std::ranges::stable_sort(sorted, LessNoCase(), &Document::Title);
  documents_.assign(sorted.begin(), sorted.end());

  // Adding, removing and selecting tabs would otherwise emit currentChanged and activate documents
  // in the middle of the update.
  const QSignalBlocker quiet(this);
  while (count() > std::ssize(sorted)) removeTab(count() - 1);
  while (count() < std::ssize(sorted)) addTab({});
  for (int tab = 0; tab < count(); ++tab) {
    const QMdiSubWindow& frame = DocumentArea::FrameOf(*sorted[tab]);
    // A tab reads a single '&' as a mnemonic mark, so "R&D" must be passed as "R&&D" to show
    // whole.
    setTabText(tab, frame.windowTitle().replace("&", "&&"));
    setTabIcon(tab, frame.windowIcon());
    setTabToolTip(tab, ToQt(sorted[tab]->Path()));
    if (sorted[tab] == area_.ActiveDocument()) setCurrentIndex(tab);
  }
  setVisible(LiveSettings().enableWindowTabs && count() >= 2);
}

void TabStrip::contextMenuEvent(QContextMenuEvent* event) {
  Document* document = DocumentAt(tabAt(event->pos()));
  if (!document) return;
  // Activated first, so that the frame's menu opens for the document in front.
  area_.Activate(*document);
  DocumentArea::FrameOf(*document).systemMenu()->popup(event->globalPos());
}

}  // namespace orvane
