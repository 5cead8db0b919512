/*
 * Takes the name characters right after the scanned number along with it, so that unit letters
 * don't stay behind as a separate name.
 */
#include "expr/spice_number.h"

#include "foundation/numbers.h"
#include "foundation/text.h"

namespace orvane {

std::optional<double> ParseSpiceNumber(std::string_view& cursor, bool accept3k4) {
  auto [value, length] = ScanScaledNumber(cursor, accept3k4);
  if (length == 0) return std::nullopt;
  while (length < cursor.size() && IsNameChar(cursor[length])) ++length;
  cursor.remove_prefix(length);
  return value;
}

}  // namespace orvane
