// What the grids of attributes share: their help texts, their sorting and their copies.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class Form;
class ListEditCtrl;

bool InDesignEnvironment();

// The help text that describes the attribute of that name.
std::string AttributeDescription(std::string_view name);
// A readout of the help text, which wraps, with room for two lines.
void AddDescription(Form& form, std::function<std::string()> text);

// Sorts by the column, and keeps the attribute of the selected row selected.
void SortAttributeGrid(ListEditCtrl& grid, int column);

// Name, value and perhaps the derived value of each row, separated by tabs, a line each.
std::string GridClipboardText(const std::vector<std::vector<std::string>>& rows, bool withDerived);
std::vector<std::vector<std::string>> GridRows(const ListEditCtrl& grid);
// Ctrl+C copies the grid, and each key tells `onKey` about the row that is then selected.
void WatchGridKeys(ListEditCtrl& grid, bool withDerived, std::function<void(int row)> onKey);

}  // namespace orvane
