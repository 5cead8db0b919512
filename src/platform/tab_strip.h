// One tab for each document window, in alphabetical order. Shown while there are at least two.
#pragma once

#include <QTabBar>
#include <vector>

#include "platform/document_area.h"

namespace orvane {

class TabStrip : public QTabBar {
 public:
  explicit TabStrip(DocumentArea& area);

  void Update();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  Document* DocumentAt(int tab) const;

  DocumentArea& area_;
  std::vector<DocumentRef<>> documents_;  // By tab.
};

}  // namespace orvane
