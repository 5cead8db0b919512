// Symbols: the text form (.asy), read, finished and written back, and the binary form (.sym), which is refused.
#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"
#include "schematic/files/symbol_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const TempFolder folder;
  const std::string_view text = FuzzText(data, size);
  SymbolData symbol = ParseAsyText(text, folder.PathOf("fuzz.asy"));
  FinishSymbolPins(symbol);
  static_cast<void>(ParseAsyText(FormatAsyText(symbol), folder.PathOf("again.asy")));

  const std::string binary = folder.PathOf("fuzz.sym");
  if (SaveFile(binary, text)) static_cast<void>(ReadSymbolFile(binary));
  return 0;
}
