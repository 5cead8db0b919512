/*
 * Connects the stock file functions to the workspace's documents: opening fills the parts, saving
 * writes them, and a failure is shown to the user and returned as false.
 */
#include "databases/lists/stock_document.h"

#include "databases/parts/stock_file.h"
#include "foundation/messages.h"
#include "foundation/paths.h"
#include "platform/view.h"

namespace orvane {
namespace {

bool Reported(const Status& status) {
  if (!status) MsgBoxF("%s", status.Message());
  return static_cast<bool>(status);
}

}  // namespace

DocumentKind DocumentKindOf(PartKind kind) {
  constexpr DocumentKind kKinds[] = {DocumentKind::kCapacitors, DocumentKind::kInductors, DocumentKind::kFerriteBeads,
                                     DocumentKind::kResistors};
  // Indexed by the value of the kind, so the entries must follow the order of PartKind.
  return kKinds[static_cast<int>(kind)];
}

bool StockDocument::Save() {
  const std::string inLibrary = JoinPath("cmp", FileNameOf(Path()));
  // The whole path is compared, not just the name, so a user's file that shares its name with a
  // shipped one is still saved in place. A document without a path goes to Document::Save.
  const bool isShipped = !Path().empty() && IsSameFile(Path(), JoinPath(LibraryFolder(), inLibrary));
  return isShipped ? SaveTo(WritableLibraryPath(inLibrary)) : Document::Save();
}

bool StockDocument::OnOpen(const std::string& path) { return Reported(LoadStockFile(kind_, path, parts_)); }

bool StockDocument::OnSave(const std::string& path) {
  if (!Reported(SaveStockFile(kind_, path, parts_))) return false;
  if (GetView()) GetView()->Invalidate();  // Saving may have dropped records.
  return true;
}

}  // namespace orvane
