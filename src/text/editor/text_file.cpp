/*
 * Turns the bytes of a file into editor lines plus the encoding they came in, and such lines back
 * into bytes.
 */
#include "text/editor/text_file.h"

#include "foundation/text.h"

namespace orvane {

LoadedText SplitTextFile(std::string bytes) {
  DecodedText decoded = DecodeText(std::move(bytes));
  LoadedText loaded{.encoding = decoded.encoding};
  const std::string_view text = decoded.text;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') continue;
    // The CR has already ended the line, so this LF just moves the start past itself.
    if (c == '\n' && i > 0 && text[i - 1] == '\r') {
      start = i + 1;
      continue;
    }
    loaded.lines.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) loaded.lines.emplace_back(text.substr(start));
  loaded.lines.emplace_back();
  return loaded;
}

std::string JoinTextLines(const std::vector<std::string>& lines, TextEncoding encoding) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = TrimRight(lines[i]);
    // Drops the empty line that SplitTextFile adds, so that loading and saving does not lengthen
    // the text.
    if (i + 1 == lines.size() && line.empty()) break;
    text.append(line).push_back('\n');
  }
  return EncodeText(text, encoding);
}

}  // namespace orvane
