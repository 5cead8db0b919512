// The engine's expressions: parsed alone, and then compiled, differentiated and evaluated in a behavioural source.
#include <algorithm>

#include "app/batch/batch_run.h"
#include "engine/common/fatal_error.h"
#include "engine/netlist/expression/expr_syntax.h"
#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  static const TempFolder folder;
  std::string text(FuzzText(data, size));
  // One line, so that the input stays an expression rather than becoming cards of its own.
  std::ranges::replace_if(
      text, [](char c) { return c == '\n' || c == '\r'; }, ' ');
  for (const bool caretIsPower : {false, true}) {
    try {
      static_cast<void>(ParseExpression(text, caretIsPower, caretIsPower));
    } catch (const SimulationError&) {  // How the engine reports a malformed expression.
    }
  }

  const std::string deck = folder.PathOf("deck.cir");
  if (!SaveFile(deck, "* expression\nV1 a 0 1\nB1 n 0 V=" + text + "\nR1 n 0 1\n.op\n")) return 0;
  static_cast<void>(RunBatch(deck, "", Settings()));
  return 0;
}
