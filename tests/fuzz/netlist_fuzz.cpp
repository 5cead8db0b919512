// Netlists: the deck reader and the parsers of every card, as `zorb3 -b deck.cir -ParseOnly` reaches them.
#include "app/batch/batch_run.h"
#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const TempFolder folder;
  const std::string deck = folder.PathOf("deck.cir");
  if (!SaveFile(deck, FuzzText(data, size))) return 0;
  static_cast<void>(RunBatch(deck, folder.PathOf("flat.txt"), Settings()));
  return 0;
}
