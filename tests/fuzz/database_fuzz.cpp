// The component databases: the stock files of each kind of part, their text form, and the model libraries, plain or
// enciphered.
#include "databases/parts/model_library.h"
#include "databases/parts/stock_file.h"
#include "foundation/files.h"
#include "foundation/library_cipher.h"
#include "fuzz/driver/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const TempFolder folder;
  const std::string_view bytes = FuzzText(data, size);
  for (const PartKind kind : kPartKinds) {
    if (const std::optional<StockParts> parts = DecodeStockParts(kind, bytes)) {
      static_cast<void>(DecodeStockParts(kind, EncodeStockParts(kind, *parts)));
    }
    const StockParts lines = ParsePartLines(kind, bytes);
    for (const StockPart& part : lines) static_cast<void>(FormatPartLine(kind, part));
  }
  static_cast<void>(SplitLibrary(bytes));
  static_cast<void>(DecipherLibrary(bytes, ""));
  const std::string path = folder.PathOf("fuzz.lib");
  if (!SaveFile(path, bytes)) return 0;
  for (const ModelKind kind : kModelKinds) static_cast<void>(ReadModelFile(kind, path));
  return 0;
}
