/*
 * Supports the dialogs that list attributes in a grid: describing, sorting and copying their rows.
 * A row is known by the attribute name in column 0, since its number changes when the grid is
 * sorted. When a key is released, the dialog is told the selected row, and for Ctrl+C the cells
 * then pass through GridRows and GridClipboardText to the clipboard.
 */
#include "schematic/editor/dialogs/attribute_grid.h"

#include <QKeyEvent>
#include <QLabel>

#include "foundation/format.h"
#include "foundation/text.h"
#include "platform/clipboard.h"
#include "platform/form.h"
#include "platform/list_edit.h"
#include "platform/qt_bridge.h"
#include "schematic/attributes/attr_help.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"

namespace orvane {

// The help of an attribute can be longer than the dialog is wide.
void AddDescription(Form& form, std::function<std::string()> text) {
  auto* label = static_cast<QLabel*>(form.Readout("", std::move(text)).Widget());
  label->setAccessibleName("Description");
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // Room for two lines from the start, so that a text growing from one line to two does not push
  // down the controls below it.
  label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
}

bool InDesignEnvironment() { return LiveDesignProject().mode != DesignEnvironmentMode::kOff; }

std::string AttributeDescription(std::string_view name) {
  const int id = AttrRegistry().AttrIdFromName(name);
  if (!InDesignEnvironment()) return std::string(AttrHelpText(id));
  const AttrDefinition* definition = AttrRegistry().FindAttrDefinition(id);
  // Covers a name that has no definition as well as a defined attribute without help.
  if (!definition || definition->helpText.empty()) return "(This attribute is not used by Orvane)";
  return std::string(definition->helpText);
}

void SortAttributeGrid(ListEditCtrl& grid, int column) {
  const int selected = grid.GetSelectedItem();
  const std::string name = selected < 0 ? "" : grid.CellText(selected, 0);
  SortListByColumn(grid, column);
  // Sorting moves the rows, so the selected one is found again by its name. Without a selection
  // the name is empty and the loop does not run.
  for (int row = 0; !name.empty() && row < grid.rowCount(); ++row) {
    if (!EqualsNoCase(grid.CellText(row, 0), name)) continue;
    grid.SelectItem(row);
    grid.scrollToItem(grid.item(row, 0));
    return;
  }
}

std::string GridClipboardText(const std::vector<std::vector<std::string>>& rows, bool withDerived) {
  std::string text;
  for (const std::vector<std::string>& cells : rows) {
    // Needs three cells in a row with the derived value, two without it. Cells after these, such
    // as the visibility mark, are left out.
    text +=
        withDerived ? Format("%s\t%s\t%s\r\n", cells[0], cells[1], cells[2]) : Format("%s\t%s\r\n", cells[0], cells[1]);
  }
  return text;
}

std::vector<std::vector<std::string>> GridRows(const ListEditCtrl& grid) {
  std::vector<std::vector<std::string>> rows;
  for (int row = 0; row < grid.rowCount(); ++row) {
    std::vector<std::string>& cells = rows.emplace_back();
    for (int column = 0; column < grid.columnCount(); ++column) cells.push_back(grid.CellText(row, column));
  }
  return rows;
}

void WatchGridKeys(ListEditCtrl& grid, bool withDerived, std::function<void(int row)> onKey) {
  FilterEvents(grid, [&grid, withDerived, onKey = std::move(onKey)](QEvent& event) {
    if (event.type() != QEvent::KeyRelease) return false;
    // By the release, the press has already moved the selection, so the callback gets the new row.
    onKey(grid.GetSelectedItem());
    const auto& key = static_cast<QKeyEvent&>(event);
    if (key.key() != Qt::Key_C || !(key.modifiers() & Qt::ControlModifier)) return false;
    const std::string text = GridClipboardText(GridRows(grid), withDerived);
    if (!text.empty()) SetClipboardText(text);
    return false;
  });
}

}  // namespace orvane
