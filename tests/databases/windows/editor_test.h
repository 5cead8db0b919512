// The fixture of the tests of component editors and databases, with a library folder of the user's own.
#pragma once

#include <QHeaderView>
#include <cstdlib>

#include "databases/editors/edit_component.h"
#include "databases/lists/stock_view.h"
#include "databases/parts/stock_file.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/kit/sheets.h"
#include "window_kit/note_document.h"
#include "window_kit/window_test.h"

namespace orvane {

// Holds one sheet that Place replaces and the accessors read, so a test calls Place before Part,
// Value or Edit. References taken from the old sheet don't outlive the next Place.
class EditorTest : public WindowTest {
 protected:
  EditorTest() {
    // This must come before Start and before the user's library folder is asked for, so that the
    // folder lies inside the scratch folder and not in the home of whoever runs the tests.
    setenv("XDG_DATA_HOME", folder.Path().c_str(), 1);
    Start({StockTemplate(PartKind::kCapacitor), StockTemplate(PartKind::kInductor),
           StockTemplate(PartKind::kFerriteBead), StockTemplate(PartKind::kResistor),
           NoteTemplate(DocumentKind::kBipolars)});
  }

  // It hides the shipped file of that name.
  std::string WriteUserLibrary(const std::string& name, std::string_view bytes) const {
    // Write wants a path relative to the scratch folder, so the root and the slash behind it are
    // cut off: with the root "/t/x", "/t/x/a" becomes "a". This holds only while the library
    // folder lies below that root.
    return folder.Write(JoinPath(UserLibraryFolder().substr(folder.Path().size() + 1), "cmp/" + name), bytes);
  }

  static std::string Database(PartKind kind, std::string_view lines) {
    return EncodeStockParts(kind, ParsePartLines(kind, lines));
  }

  // A sheet with the one part U1.
  void Place(std::string_view symbol, std::string_view value, std::string_view moreLines = {}) {
    // The further lines follow the part directly, so SYMATTR lines among them belong to it and can
    // override what PartText wrote.
    sheet = SheetOf(Format("Version 4\nSHEET 1 880 680\n%s%s\n", PartText(symbol, 0, 0, "U1", value), moreLines));
    // The path lets an editor name a file in the same folder without its folder; the sheet itself
    // isn't written there.
    sheet.path = folder.PathOf("sheet.asc");
  }

  SchSymbolInst& Part() { return sheet.instances.front(); }
  std::string_view Value() { return Part().attrs.Value(AttrIds().value); }
  std::string_view Value2() { return Part().attrs.Value(AttrIds().value2); }
  std::string_view SpiceLine() { return Part().attrs.Value(AttrIds().spiceLine); }

  ComponentEdit Edit(const std::string& title, std::function<void(DialogDriver&)> work) {
    // The expectation comes first because EditComponent doesn't return until its dialog has
    // closed.
    ExpectDialog(title, std::move(work));
    return EditComponent(Part(), sheet);
  }

  // Presses a button that opens a further dialog.
  void PressFor(DialogDriver& dialog, const std::string& button, const std::string& title,
                std::function<void(DialogDriver&)> work) {
    // Announced before the press, since the new dialog opens and is worked within it.
    ExpectDialog(title, std::move(work));
    dialog.Press(button);
  }

  // Rows are read as the table shows them, so the result reflects sorting and filtering.
  static std::vector<std::string> Column(const RecordTable& table, int column) {
    std::vector<std::string> cells;
    for (int row = 0; row < table.RowCount(); ++row) cells.push_back(table.CellText(row, column));
    return cells;
  }

  // A point just inside the row, in coordinates of the viewport, which is why the clicks go to the
  // viewport and not to the table.
  static PixelPoint PlaceOfRow(const QTableView& table, int row) { return {10, table.rowViewportPosition(row) + 5}; }
  static void ClickRow(QTableView& table, int row, Modifiers keys = {}) {
    Click(*table.viewport(), PlaceOfRow(table, row), keys);
  }
  static void DoubleClickRow(QTableView& table, int row) { DoubleClick(*table.viewport(), PlaceOfRow(table, row)); }
  static void ClickHeading(QTableView& table, int column) {
    // 20 pixels into the heading keeps clear of its edge, where a press would start to resize the
    // column.
    Click(*table.horizontalHeader()->viewport(), {table.columnViewportPosition(column) + 20, 5});
  }

  SchematicSheet sheet;
};

}  // namespace orvane
