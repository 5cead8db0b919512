// The design environment's schematics, binary and text, with the symbol libraries beside them: read, connected and
// netlisted. The input is both the schematic and the library "lib" that a text schematic may name.
#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/kvd_symbol_library.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const TempFolder folder;
  const std::string_view text = FuzzText(data, size);
  const std::string path = folder.PathOf("fuzz.sch");
  if (!SaveFile(path, text) || !SaveFile(folder.PathOf("lib.slb"), text)) return 0;
  std::optional<SchematicSheet> sheet = ReadSchematic(path);
  if (sheet) {
    RebuildSheetConnectivity(*sheet);
    static_cast<void>(NetlistHierarchy(*sheet, {.folder = folder.Path()}));
  }
  SymbolData symbol;
  std::vector<std::string> problems;
  if (const std::size_t header = text.find("*symbol "); header != std::string_view::npos) {
    const std::string_view rest = text.substr(header + 8);
    try {
      static_cast<void>(ParseKvdLibrarySymbol(text, rest.substr(0, rest.find_first_of(" \r\n")), symbol, problems));
    } catch (const KvdCoordinateOutOfRange& fault) {
      static_cast<void>(DescribeOutOfRange(text, fault));
    } catch (const KvdSymbolChainTooDeep& fault) {
      static_cast<void>(DescribeTooDeep(fault));
    }
    OrderPinsByTemplate(symbol);
  }
  return 0;
}
