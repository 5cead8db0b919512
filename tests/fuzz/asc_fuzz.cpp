// Schematics (.asc): read, connected, written back and netlisted, with the shipped symbols.
#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"
#include "schematic/files/connectivity.h"
#include "schematic/files/netlister.h"
#include "schematic/files/schematic_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  // Made on the first call and shared by all later inputs.
  static const TempFolder folder;
  std::optional<SchematicSheet> sheet = ParseAscText(FuzzText(data, size), folder.Path());
  if (!sheet) return 0;
  RebuildSheetConnectivity(*sheet);
  // The results are thrown away, since only a crash, a hang or a sanitizer's report counts;
  // reading the text again puts the writer's output through the parser.
  static_cast<void>(ParseAscText(FormatAscText(*sheet), folder.Path()));
  static_cast<void>(NetlistHierarchy(*sheet, {.folder = folder.Path()}));
  return 0;
}
