// make_stock_databases TABLES LIBRARY: writes the four shipped databases from their tables, standard.cap.tsv and so on.
// A table's lines are those that a database window copies and pastes; a line without tabs is a comment.
#include "databases/parts/stock_file.h"
#include "foundation/files.h"
#include "foundation/messages.h"
#include "foundation/paths.h"

namespace orvane {
namespace {

Status MakeDatabase(PartKind kind, const std::string& tableFolder, const std::string& libraryFolder) {
  const std::string name = Format("standard%s", SchemaOf(kind).extension);
  const std::string tablePath = JoinPath(tableFolder, name, ".tsv");
  const std::optional<DecodedText> table = ReadTextFile(tablePath);
  if (!table) return Status::Failure(Format("Can't read %s", tablePath));
  StockParts parts = ParsePartLines(kind, table->text);
  return SaveStockFile(kind, JoinPath(libraryFolder, name), parts);
}

}  // namespace
}  // namespace orvane

int main(int argc, char** argv) {
  using namespace orvane;
  if (argc != 3) {
    MsgBoxF("Usage: make_stock_databases TABLES LIBRARY");
    return 1;
  }
  for (const PartKind kind : kPartKinds) {
    if (const Status made = MakeDatabase(kind, argv[1], argv[2]); !made) {
      MsgBoxF("%s", made.Message());
      return 1;
    }
  }
}
