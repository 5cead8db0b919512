/*
 * Copies a text without its bar marks, and lengthens the latest run by each byte shown until a
 * delimiter ends it: "_CS/WR" gives "CS/WR" with a bar over the first 2 bytes.
 */
#include "foundation/overbar.h"

#include "foundation/text.h"

namespace orvane {
namespace {

bool IsOverbarDelimiter(char c) { return std::string_view(" \\/(){}<>[]=,:;'\t\n\f").find(c) != kNotFound; }

}  // namespace

bool StartsOverbar(std::string_view text, std::size_t position) {
  if (text[position] != '_' || (position > 0 && !IsOverbarDelimiter(text[position - 1]))) return false;
  // Underscores with no word behind them are shown as they stand. In "__A" only the first is a
  // mark.
  const std::size_t first = text.find_first_not_of('_', position);
  return first != kNotFound && !IsOverbarDelimiter(text[first]);
}

OverbarText StripOverbarMarks(std::string_view text) {
  OverbarText result;
  bool underBar = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (StartsOverbar(text, i)) {
      result.overbars.push_back({.start = result.visible.size()});
      underBar = true;
      continue;
    }
    underBar = underBar && !IsOverbarDelimiter(text[i]);
    if (underBar) ++result.overbars.back().length;
    result.visible += text[i];
  }
  return result;
}

}  // namespace orvane
