// Text is UTF-8 in memory. These convert it from and to the encodings that files come in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvane {

enum class TextEncoding { kWindows1252, kUtf8, kUtf8WithMark, kUtf16Le, kUtf16Be };

struct DecodedText {
  std::string text;
  TextEncoding encoding = TextEncoding::kWindows1252;  // Also for plain ASCII.
};

// Reads bytes as UTF-16 when they plainly are, as UTF-8 when they are valid, else as Windows-1252.
// Line ends stay as they are.
DecodedText DecodeText(std::string bytes);
// Windows-1252 gives way to UTF-8 when the text would not read back the same.
std::string EncodeText(std::string_view text, TextEncoding encoding = TextEncoding::kWindows1252);
// Such text is the same in every encoding but UTF-16.
bool IsAllAscii(std::string_view bytes);
// Well-formed: no stray or missing continuation, no longer form than needed, no surrogate, nothing beyond U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

std::string FromWindows1252(std::string_view bytes);
// For formats that know no other encoding: what doesn't fit becomes "?".
std::string ToWindows1252(std::string_view text);

// Takes one character off the front of a text that is not empty. A stray byte is read as Windows-1252.
char32_t NextCharacter(std::string_view& cursor);
void AppendCharacter(std::string& text, char32_t character);
size_t CharacterCount(std::string_view text);
// At most the first `count` characters.
std::string_view LeftCharacters(std::string_view text, size_t count);

}  // namespace orvane
