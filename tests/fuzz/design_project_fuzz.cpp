// A project file of the design environment, and each of its lines as an attribute's expression.
#include "fuzz/driver/fuzz_target.h"
#include "schematic/attributes/attr_registry.h"
#include "schematic/attributes/design_environment.h"
#include "schematic/files/attr_expression_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvane;
  const std::string_view text = FuzzText(data, size);
  DesignProject project{.mode = DesignEnvironmentMode::kProject};
  AttributeRegistry registry;
  project.ParseKvdIniSections(text, &registry, "fuzz.ini");
  registry.FinishAttributeRegistry();
  // The bound is inclusive, so that text without any line still gives one empty line. Without a
  // further line break, end is the size and start passes it: "a\n" gives "a" at 0, an empty line
  // at 2, and ends at 3.
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    for (const bool accept3k4 : {false, true}) static_cast<void>(CheckAttrExpression(line, accept3k4));
    start = end + 1;
  }
  return 0;
}
