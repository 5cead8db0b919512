// Tabs that show every label whole: when the screen cannot hold them side by side, they stand in rows, the row of
// the current tab next to its page.
#pragma once

#include <QTabBar>
#include <QTabWidget>
#include <vector>

namespace orvane {

class RowedTabBar : public QTabBar {
 public:
  RowedTabBar();

  // Where the tab is drawn and takes clicks.
  QRect TabPlace(int tab) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::vector<int> TabWidths() const;
  int RowHeight() const;
  int RoomOnScreen() const;
  std::vector<QRect> Places() const;

  int laidOutWidth_ = 0;
};

class RowedTabWidget : public QTabWidget {
 public:
  explicit RowedTabWidget(QWidget* parent = nullptr);
};

}  // namespace orvane
