/*
 * Walks two texts in step, taking digit runs as whole numbers and other characters singly, and
 * lets a comparison without regard to case settle what remains.
 */
#include "foundation/natural_order.h"

#include "foundation/text.h"

namespace orvane {
namespace {

// The digits at the start of the text, without their leading zeros.
std::string_view TakeNumber(std::string_view& text) {
  while (text.starts_with('0')) text.remove_prefix(1);
  const std::string_view digits = text.substr(0, text.find_first_not_of("0123456789"));
  text.remove_prefix(digits.size());
  return digits;
}

// Without leading zeros the longer run is the larger number, so nothing is converted and no length
// can overflow.
int CompareNumbers(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

int CompareNatural(std::string_view a, std::string_view b) {
  std::string_view restA = a;
  std::string_view restB = b;
  while (!restA.empty() && !restB.empty()) {
    if (IsDigit(restA.front()) && IsDigit(restB.front())) {
      if (const int order = CompareNumbers(TakeNumber(restA), TakeNumber(restB))) return order;
    } else if (ToLower(restA.front()) == ToLower(restB.front())) {
      restA.remove_prefix(1);
      restB.remove_prefix(1);
    } else {
      break;
    }
  }
  const int order = CompareNoCase(restA, restB);
  // "R02" and "R2" tie up to here; the whole texts then decide.
  return order != 0 ? order : CompareNoCase(a, b);
}

}  // namespace orvane
