#include "platform/tab_rows.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <algorithm>
#include <numeric>

namespace orvane {
namespace {

// The tabs of each row, in order, for rows no wider than `width`; a tab wider than that has a row of its own.
std::vector<std::vector<int>> PackRows(const std::vector<int>& widths, int width) {
  std::vector<std::vector<int>> rows;
  int used = 0;
  for (int tab = 0; tab < static_cast<int>(widths.size()); ++tab) {
    if (widths[tab] == 0) continue;  // Hidden.
    if (rows.empty() || (used + widths[tab] > width && !rows.back().empty())) {
      rows.emplace_back();
      used = 0;
    }
    rows.back().push_back(tab);
    used += widths[tab];
  }
  return rows;
}

}  // namespace

RowedTabBar::RowedTabBar() {
  setElideMode(Qt::ElideNone);
  setUsesScrollButtons(false);
}

QRect RowedTabBar::TabPlace(int tab) const {
  const std::vector<QRect> places = Places();
  return places.empty() ? tabRect(tab) : places.at(tab);
}

// As wide as all tabs side by side, where the screen has room for that; else in as many rows as the width that the
// bar is given needs.
QSize RowedTabBar::sizeHint() const {
  const std::vector<int> widths = TabWidths();
  const int wanted = std::min(std::accumulate(widths.begin(), widths.end(), 0), RoomOnScreen());
  const std::size_t rows = PackRows(widths, laidOutWidth_ > 0 ? laidOutWidth_ : wanted).size();
  if (rows <= 1) return QTabBar::sizeHint();
  return {wanted, static_cast<int>(rows) * RowHeight()};
}

// Narrower than that, the tabs take more rows.
QSize RowedTabBar::minimumSizeHint() const {
  const std::vector<int> widths = TabWidths();
  if (widths.empty()) return QTabBar::minimumSizeHint();
  const QSize wanted = sizeHint();
  return {std::min(wanted.width(), *std::max_element(widths.begin(), widths.end())), wanted.height()};
}

void RowedTabBar::resizeEvent(QResizeEvent* event) {
  QTabBar::resizeEvent(event);
  const std::vector<int> widths = TabWidths();
  const bool rowsChange = PackRows(widths, laidOutWidth_).size() != PackRows(widths, width()).size();
  laidOutWidth_ = width();
  if (rowsChange) updateGeometry();
}

void RowedTabBar::paintEvent(QPaintEvent* event) {
  const std::vector<QRect> places = Places();
  if (places.empty()) return QTabBar::paintEvent(event);
  QStylePainter painter(this);
  // The current tab last, since it overlaps its neighbours.
  for (const bool current : {false, true}) {
    for (int tab = 0; tab < count(); ++tab) {
      if (places[tab].isEmpty() || (tab == currentIndex()) != current) continue;
      QStyleOptionTab option;
      initStyleOption(&option, tab);
      option.rect = places[tab];
      option.state &= ~QStyle::State_MouseOver;  // The bar's own hover follows the layout of one row.
      const bool first = tab == 0 || places[tab - 1].top() != places[tab].top();
      const bool last = tab + 1 == count() || places[tab + 1].top() != places[tab].top();
      option.position = first && last ? QStyleOptionTab::OnlyOneTab
                        : first       ? QStyleOptionTab::Beginning
                        : last        ? QStyleOptionTab::End
                                      : QStyleOptionTab::Middle;
      painter.drawControl(QStyle::CE_TabBarTab, option);
    }
  }
}

void RowedTabBar::mousePressEvent(QMouseEvent* event) {
  const std::vector<QRect> places = Places();
  if (places.empty()) return QTabBar::mousePressEvent(event);
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  for (int tab = 0; tab < count(); ++tab) {
    if (places[tab].contains(event->position().toPoint()) && isTabEnabled(tab)) return setCurrentIndex(tab);
  }
}

void RowedTabBar::mouseMoveEvent(QMouseEvent* event) {
  if (Places().empty()) return QTabBar::mouseMoveEvent(event);
  event->accept();
}

void RowedTabBar::mouseReleaseEvent(QMouseEvent* event) {
  if (Places().empty()) return QTabBar::mouseReleaseEvent(event);
  event->accept();
}

std::vector<int> RowedTabBar::TabWidths() const {
  std::vector<int> widths(count());
  for (int tab = 0; tab < count(); ++tab) widths[tab] = isTabVisible(tab) ? tabSizeHint(tab).width() : 0;
  return widths;
}

int RowedTabBar::RowHeight() const {
  int height = 0;
  for (int tab = 0; tab < count(); ++tab) height = std::max(height, tabSizeHint(tab).height());
  return height;
}

// The width that a dialog can give its tabs on its screen: less the window's frame, the dialog's margins and a
// scroll bar.
int RowedTabBar::RoomOnScreen() const {
  const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
  if (!shown) return QWIDGETSIZE_MAX;
  constexpr int kWindowFrame = 16;
  const QStyle* look = style();
  const int around = kWindowFrame + look->pixelMetric(QStyle::PM_LayoutLeftMargin) +
                     look->pixelMetric(QStyle::PM_LayoutRightMargin) +
                     look->pixelMetric(QStyle::PM_ScrollBarExtent) + 4 * look->pixelMetric(QStyle::PM_DefaultFrameWidth);
  return shown->availableGeometry().width() - around;
}

// Where each tab stands when they take more than one row: each row spread over the width of the bar, and the row of
// the current tab at the bottom, next to its page. Nothing when they stand in one row.
std::vector<QRect> RowedTabBar::Places() const {
  const std::vector<int> widths = TabWidths();
  std::vector<std::vector<int>> rows = PackRows(widths, width());
  if (rows.size() <= 1) return {};
  const auto current = std::find_if(rows.begin(), rows.end(), [this](const std::vector<int>& row) {
    return std::find(row.begin(), row.end(), currentIndex()) != row.end();
  });
  if (current != rows.end()) std::rotate(current, current + 1, rows.end());

  std::vector<QRect> places(count());
  const int height = RowHeight();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const std::vector<int>& row = rows[r];
    const int tabs = static_cast<int>(row.size());
    int used = 0;
    for (const int tab : row) used += widths[tab];
    const int spare = std::max(0, width() - used);
    int x = 0;
    for (int i = 0; i < tabs; ++i) {
      const int share = spare / tabs + (i < spare % tabs ? 1 : 0);
      places[row[i]] = QRect(x, static_cast<int>(r) * height, widths[row[i]] + share, height);
      x += places[row[i]].width();
    }
  }
  return places;
}

RowedTabWidget::RowedTabWidget(QWidget* parent) : QTabWidget(parent) {
  setTabBar(new RowedTabBar);
  setUsesScrollButtons(false);
  setElideMode(Qt::ElideNone);
}

}  // namespace orvane
