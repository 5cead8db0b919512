/*
 * Shows the steps of a run as a sortable table whose selected rows are the chosen steps, and
 * returns the choice or nothing after Cancel. Each row remembers its step number, because sorting
 * separates a row's position from the step it stands for. The purpose decides which check boxes
 * appear and how an empty selection is worded. One option, whether the choice applies to all
 * panes, is kept in the live viewer options for next time.
 */
#include "viewer/dialogs/select_steps_dialog.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/qt_bridge.h"
#include "viewer/dialogs/trace_list.h"
#include "viewer/viewer_options.h"

namespace orvane {
namespace {

// Rows sort by the clicked column, and where that is equal by those to its left.
class StepRow : public QTreeWidgetItem {
 public:
  // The texts are for display, while cells_ keeps the numbers for sorting, since as text "10"
  // would come before "2". The step goes in front so that cells_[column] matches the table's
  // columns.
  StepRow(std::size_t step, const std::vector<double>& values) : step_(step), cells_(values) {
    setText(0, ToQt(Format("%3d", step + 1)));
    for (std::size_t i = 0; i < values.size(); ++i) setText(static_cast<int>(i) + 1, ToQt(Format("%g", values[i])));
    cells_.insert(cells_.begin(), static_cast<double>(step));
  }

  std::size_t Step() const { return step_; }

  // Column 0 holds the step number, different in each row, so ties end there. Sorted by column 2,
  // cells {0, 1, 5} and {1, 0, 5} tie on 5 and column 1 puts the second row first. Needs a row
  // that is in a table, all of whose rows are StepRow, with a value in each column.
  bool operator<(const QTreeWidgetItem& item) const override {
    const auto& other = static_cast<const StepRow&>(item);
    int column = treeWidget()->sortColumn();
    while (column > 0 && cells_[column] == other.cells_[column]) --column;
    return cells_[column] < other.cells_[column];
  }

 private:
  std::size_t step_;
  std::vector<double> cells_;
};

// Each cell drawn with the grid lines along its right and bottom edges, of one colour for the whole list.
class GridDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QRect cell = option.rect;
    // The painter is shared with the cells drawn next, so the pen must not stay changed.
    painter->save();
    painter->setPen(GridColour(*option.widget));
    painter->drawLine(cell.bottomLeft(), cell.bottomRight());
    painter->drawLine(cell.topRight(), cell.bottomRight());
    painter->restore();
  }

  static QColor GridColour(const QWidget& view) {
    QStyleOptionViewItem whole;
    whole.initFrom(&view);
    // A style hint is an int; for this one it holds the bits of an RGB value, hence the cast to
    // QRgb.
    return QColor(static_cast<QRgb>(view.style()->styleHint(QStyle::SH_Table_GridLineColor, &whole, &view)));
  }
};

// The step number takes a quarter of the width, and the stepped parameters share the rest equally.
class StepTable : public QTreeWidget {
 protected:
  void resizeEvent(QResizeEvent* event) override {
    QTreeWidget::resizeEvent(event);
    const int width = viewport()->width();
    const int columns = columnCount();
    // A viewport 400 wide with three columns gives 100, 150 and 150. With the step column alone
    // the loop does not run, so nothing is divided by zero.
    header()->resizeSection(0, width / 4);
    for (int column = 1; column < columns; ++column) header()->resizeSection(column, (width - width / 4) / (columns - 1));
  }
};

QTreeWidget* MakeStepTable(const StepList& steps, const std::vector<bool>& visibility) {
  auto* table = new StepTable;
  QStringList titles = {"Step"};
  for (const std::string& name : steps.names) titles.push_back(ToQt(ToUpper(name)));
  table->setHeaderLabels(titles);
  table->setRootIsDecorated(false);
  table->setUniformRowHeights(true);
  // A view does not take ownership of its delegate, so the table is made its parent and deletes
  // it.
  table->setItemDelegate(new GridDelegate(table));
  table->setSelectionMode(QTreeWidget::ExtendedSelection);
  table->setSelectionBehavior(QTreeWidget::SelectRows);
  table->setAllColumnsShowFocus(true);
  table->setMinimumSize(320, 220);
  // Otherwise the header would widen the last column itself and upset the widths set in
  // resizeEvent.
  table->header()->setStretchLastSection(false);
  table->header()->setSectionsClickable(true);
  QObject::connect(table->header(), &QHeaderView::sectionClicked,
                   [table](int column) { table->sortItems(column, Qt::AscendingOrder); });
  for (std::size_t step = 0; step < steps.steps.size(); ++step) {
    table->addTopLevelItem(new StepRow(step, steps.steps[step]));
  }
  // Everything is selected first and the hidden steps are then taken out. Here row and step number
  // still agree, as no sorting has happened yet.
  table->selectAll();
  for (std::size_t step = 0; step < visibility.size(); ++step) {
    if (!visibility[step]) table->topLevelItem(static_cast<int>(step))->setSelected(false);
  }
  return table;
}

}  // namespace

std::optional<StepChoice> RunSelectStepsDialog(const StepList& steps, std::vector<bool> visibility,
                                               StepPurpose purpose) {
  ViewerOptions& options = LiveViewerOptions();
  const bool offersAllPanes = purpose == StepPurpose::kDisplayInAnyPane;
  // Gives one flag per step: steps that the caller said nothing about start as shown, and surplus
  // flags, which would have no row, are cut off.
  visibility.resize(steps.steps.size(), true);
  // The flags start as all false; only the rows selected at OK set theirs.
  StepChoice choice{.visibility = std::vector<bool>(visibility.size()),
                    .autoRange = options.autoranging,
                    .allPanes = offersAllPanes && options.applyStepsToAllPanes};

  FormDialog dialog("Select Displayed Steps");
  QTreeWidget* table = MakeStepTable(steps, visibility);
  dialog.Add(table).Focus();
  if (purpose != StepPurpose::kExtract) dialog.Check("Auto Range", &choice.autoRange);
  if (offersAllPanes) dialog.Check("Apply to All Panes", &choice.allPanes);
  AddSelectAllButton(dialog, *table, /*isDefault=*/true);  // Enter shows every step.
  dialog.SetResizable();
  QObject::connect(table, &QTreeWidget::doubleClicked, [&] { dialog.Accept(); });
  dialog.OnOk([&] {
    // Returning true only with a selection means that an accepted choice has at least one step.
    if (!table->selectedItems().empty()) return true;
    MsgBoxF(purpose == StepPurpose::kExtract
                ? "You must select at least one step to be extracted."
                : "You must select at least one step to be displayed.\n\nIf you really do not want to plot any data "
                  "from this\ntrace, then you have to delete it from this plot pane.\n");
    return false;
  });
  if (!dialog.Run()) return std::nullopt;

  for (const QTreeWidgetItem* row : table->selectedItems()) {
    // Step() rather than the row's position, which changes when the user sorts by a column.
    choice.visibility[static_cast<const StepRow*>(row)->Step()] = true;
  }
  // Reached only after OK, and only where the box was offered, so Cancel and the other purposes
  // leave the stored option as it was.
  if (offersAllPanes) options.applyStepsToAllPanes = choice.allPanes;
  return choice;
}

}  // namespace orvane
