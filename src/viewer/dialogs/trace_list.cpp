/*
 * Builds the list widget, the select-all button and the name filter that list dialogs put
 * together. A dialog adds the filter and the list to its form, then calls `FillTraceList` whenever
 * the names or the filter change. The filter only answers whether a name matches; the caller picks
 * the names and refills the list.
 */
#include "viewer/dialogs/trace_list.h"

#include <QApplication>
#include <QListWidget>
#include <limits>

#include "foundation/clock.h"
#include "foundation/text.h"
#include "foundation/wildcard.h"
#include "platform/qt_bridge.h"
#include "viewer/viewer_options.h"

namespace orvane {

QListWidget& AddTraceList(Form& form, bool multipleSelection) {
  auto* list = new QListWidget;
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setSelectionMode(multipleSelection ? QListView::ExtendedSelection : QListView::SingleSelection);
  list->setMinimumSize(420, 220);
  form.Add(list);
  return *list;
}

void FillTraceList(QListWidget& list, const std::vector<std::string>& names,
                   const std::function<bool(std::size_t row)>& isSelected) {
  // Clearing and refilling would otherwise report a changed selection, and a listener would take
  // the half-filled list for the user's choice.
  const QSignalBlocker quiet(list);
  const QFontMetrics metrics = list.fontMetrics();
  QStringList texts;
  int widest = 0;
  for (const std::string& name : names) {
    texts.push_back(ToQt(name));
    widest = std::max(widest, metrics.horizontalAdvance(texts.back()));
  }
  list.clear();
  // The gap of three letters parts the columns. One very long name is held to 90% of the list, so
  // 378 of 420 pixels.
  const int width = std::min(widest + metrics.horizontalAdvance("XYZ"), list.width() * 9 / 10);
  list.setGridSize({width, metrics.height() + 2});
  list.addItems(texts);

  QItemSelection selection;
  // An empty `isSelected` leaves every row unselected.
  for (int row = 0; isSelected && row < list.count(); ++row) {
    if (isSelected(row)) selection.select(list.model()->index(row, 0), list.model()->index(row, 0));
  }
  list.selectionModel()->select(selection, QItemSelectionModel::Select);
}

void AddSelectAllButton(FormDialog& dialog, QAbstractItemView& list, bool isDefault) {
  // Minus infinity keeps the first click from counting as the second of a pair. With an interval
  // of 400 ms, clicks at 10.0 s and 10.3 s accept the dialog.
  const auto lastClick = std::make_shared<double>(-std::numeric_limits<double>::infinity());
  dialog.AddButton("Select All", [&dialog, &list, lastClick] {
    list.selectAll();
    list.setFocus();
    const double now = ElapsedSeconds();
    const bool doubleClick = 1000 * (now - std::exchange(*lastClick, now)) <= QApplication::doubleClickInterval();
    if (doubleClick || CurrentModifiers().ctrl) dialog.Accept();
  }, isDefault);
}

TraceFilter::TraceFilter() : asterisksMatchColons_(LiveViewerOptions().asterisksMatchColons) {}

void TraceFilter::AddTo(Form& form, const std::function<void()>& changed) {
  constexpr const char* kTitle = "Only list traces matching";
  Form& row = form.Group(kTitle).Row();
  row.Text("", &pattern_).OnChange(changed).Widget()->setAccessibleName(kTitle);
  row.Check("Asterisks match colons", &asterisksMatchColons_).OnChange([this, changed] {
    // Stored at once, so the option stays changed even if the dialog is cancelled.
    LiveViewerOptions().asterisksMatchColons = asterisksMatchColons_;
    changed();
  });
}

bool TraceFilter::Matches(std::string_view name) const {
  const std::string pattern(TrimBlanks(pattern_));
  if (pattern.empty()) return true;
  // Without the option the pattern may match anywhere in the name: "out" is tried as "*out*". With
  // it, the pattern goes in as typed.
  return asterisksMatchColons_ ? MatchWildcardNoCase(name, pattern) : MatchWildcardName("*" + pattern + "*", name);
}

}  // namespace orvane
