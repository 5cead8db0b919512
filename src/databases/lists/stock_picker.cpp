/*
 * Loads the stock of one kind, offers it in a PickList and returns the chosen part. If the user
 * leaves to edit the database instead, the dialog is cancelled first and the database window
 * opened afterwards.
 */
#include "databases/lists/stock_picker.h"

#include <ranges>

#include "databases/lists/part_columns.h"
#include "databases/lists/pick_list.h"
#include "databases/lists/standard_database.h"
#include "databases/lists/stock_document.h"
#include "databases/parts/stock_file.h"
#include "databases/parts/stock_search.h"
#include "foundation/messages.h"
#include "foundation/text.h"
#include "platform/workspace.h"

namespace orvane {
namespace {

StockParts LoadStockDatabase(PartKind kind) {
  const std::vector<Document*> documents = TheWorkspace().DocumentsOfKind(DocumentKindOf(kind));
  // Goes through the open databases from the last in the list and skips empty ones. The parts are
  // returned as a copy, so the picker doesn't depend on the document afterwards.
  for (Document* document : std::views::reverse(documents)) {
    const StockParts& parts = static_cast<StockDocument*>(document)->Parts();
    if (!parts.empty()) return parts;
  }
  const PartSchema& schema = SchemaOf(kind);
  StockParts parts;
  ReadStandardDatabase({schema.extension, schema.name, schema.name}, [&](const std::string& path) {
    if (const Status loaded = LoadStockFile(kind, path, parts); !loaded) MsgBoxF("%s", loaded.Message());
    // Whether a file is accepted depends on the parts it yielded. With none, ReadStandardDatabase
    // asks for another file.
    return !parts.empty();
  });
  return parts;
}

PartOrder SelectionOrder(PartKind kind) {
  using enum PartKey;
  // Beads need an order of their own, which includes the three impedance figures that their
  // selection list shows.
  if (kind != PartKind::kFerriteBead) return DefaultPartOrder(kind);
  return PartOrder({kValue, kCurrentRating, kSeriesResistance, kParallelResistance, kParallelCapacitance,
                    kImpedanceAt100MHz, kMaxImpedance, kPeakFrequency, kManufacturer, kPartNumber});
}

}  // namespace

StockChoice PickStockPart(PartKind kind, const StockPart& wanted) {
  const PartSchema& schema = SchemaOf(kind);
  const StockParts stock = LoadStockDatabase(kind);
  if (stock.empty()) {
    MsgBoxF("No %ss found in the database.", ToLower(schema.name));
    return {};
  }

  PickList list(kind == PartKind::kResistor ? "Select Standard Resistor" : Format("Select Stock %s", schema.name),
                SelectionColumns(kind), SelectionOrder(kind));
  if (kind == PartKind::kFerriteBead) {
    // A bead is chosen by its impedance, which its inductance says little about.
    list.SetSortedItems(stock);
  } else {
    // The matches are shown in the order in which FindParts returns them, and the full list in
    // that of the database, until a heading is clicked. The chosen part stays chosen when the user
    // switches to the full list.
    list.SetItems(FindParts(kind, stock, wanted));
    list.Dialog().AddButton(Format("List All %ss in Database", schema.name), [&] { list.SetItems(stock); });
  }
  StockChoice choice;
  list.Dialog().AddButton("Quit and Edit Database", [&] {
    choice.leftToEditDatabase = true;
    // Makes Run() return nothing, so `part` is empty whenever the flag is set. The flag is what
    // tells this from a plain Cancel.
    list.Dialog().Cancel();
  });
  choice.part = list.Run();
  // Uses the path in use, so a file that the user chose in place of the standard one is the one
  // opened.
  if (choice.leftToEditDatabase && TheWorkspace().Open(DocumentKindOf(kind), DatabasePathInUse(schema.extension)))
    TheWorkspace().Tile();
  return choice;
}

}  // namespace orvane
