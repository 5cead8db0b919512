/*
 * Converts the bytes of files to UTF-8 and back, character by character. DecodeText tries UTF-16,
 * ASCII and UTF-8 in this order and falls back on Windows-1252, which has a character for every
 * byte; the encoding it reports can be handed to EncodeText when the text is saved.
 * TakeUtf8Sequence is the strict reader behind both the validity test and NextCharacter, which
 * reads a byte that it refuses as Windows-1252 and so always moves on.
 */
#include "foundation/encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "foundation/text.h"

namespace orvane {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kReplacementCharacter = 0xFFFD;
constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kSurrogatesEnd = 0xE000;
constexpr char32_t kSupplementaryPlanes = 0x10000;
constexpr char32_t kLastCharacter = 0x10FFFF;

// The bytes 0x80 to 0x9F, the only ones in which Windows-1252 differs from the first page of Unicode.
constexpr std::u16string_view kWindows1252Extras = u"€\x81‚ƒ„…†‡ˆ‰Š‹Œ\x8DŽ\x8F\x90‘’“”•–—˜™š›œ\x9DžŸ";
// Windows1252Character indexes the table without a check of its own, so there must be one entry
// for each byte from 0x80 to 0x9F.
static_assert(kWindows1252Extras.size() == 32);

// A plain char may be signed: without the cast, the byte 0xE9 would widen to 0xFFFFFFE9.
char32_t Byte(char c) { return static_cast<unsigned char>(c); }
bool IsSurrogate(char32_t unit) { return unit >= kHighSurrogates && unit < kSurrogatesEnd; }

char32_t Windows1252Character(char c) {
  return Byte(c) >= 0x80 && Byte(c) < 0xA0 ? kWindows1252Extras[Byte(c) - 0x80] : Byte(c);
}

// Empty for a character that has no byte. "€" is the first entry of the table and so becomes 0x80.
std::optional<char> Windows1252Byte(char32_t character) {
  if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) return static_cast<char>(character);
  const auto extra = std::ranges::find(kWindows1252Extras, character);
  if (extra == kWindows1252Extras.end()) return std::nullopt;
  return static_cast<char>(0x80 + (extra - kWindows1252Extras.begin()));
}

// Leaves the cursor alone when it doesn't start with a well-formed sequence.
std::optional<char32_t> TakeUtf8Sequence(std::string_view& cursor) {
  const char32_t lead = Byte(cursor.front());
  // Length 0 marks a byte that can't start a sequence: a continuation byte, or one from 0xF8 up.
  const size_t length = lead < 0x80 ? 1 : lead < 0xC0 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 0;
  if (length == 0 || length > cursor.size()) return std::nullopt;

  // The mask keeps the payload of the lead byte, 0x0F for three bytes. E2 82 AC thus gives 0x2,
  // then 0x82, then 0x20AC.
  char32_t character = length == 1 ? lead : lead & (0x7F >> length);
  for (const char c : cursor.substr(1, length - 1)) {
    if ((Byte(c) & 0xC0) != 0x80) return std::nullopt;
    character = character << 6 | (Byte(c) & 0x3F);
  }
  // A smaller value would fit a shorter sequence: C0 80 decodes to 0, below the 0x80 where two
  // bytes begin, and is refused.
  constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, kSupplementaryPlanes};
  if (character < kSmallestOfLength[length] || character > kLastCharacter || IsSurrogate(character))
    return std::nullopt;
  cursor.remove_prefix(length);
  return character;
}

// Without a byte-order mark, UTF-16 shows in the zero halves of its ASCII characters.
std::optional<TextEncoding> DetectUtf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return TextEncoding::kUtf16Le;
  if (bytes.starts_with("\xFE\xFF")) return TextEncoding::kUtf16Be;
  const size_t units = std::min<size_t>(bytes.size() / 2, 256);
  size_t littleEndian = 0;
  size_t bigEndian = 0;
  for (size_t i = 0; i < units; ++i) {
    littleEndian += bytes[2 * i] != 0 && bytes[2 * i + 1] == 0;
    bigEndian += bytes[2 * i] == 0 && bytes[2 * i + 1] != 0;
  }
  // It takes more than half of the units sampled, so an empty text counts as neither.
  if (2 * littleEndian > units) return TextEncoding::kUtf16Le;
  if (2 * bigEndian > units) return TextEncoding::kUtf16Be;
  return std::nullopt;
}

std::string FromUtf16(std::string_view bytes, TextEncoding encoding) {
  const size_t high = encoding == TextEncoding::kUtf16Le ? 1 : 0;
  // An odd byte at the end is dropped.
  const size_t units = bytes.size() / 2;
  const auto unit = [&](size_t i) {
    // Past the end a unit reads as 0, so a high surrogate in last place finds no partner and
    // becomes U+FFFD.
    return i < units ? Byte(bytes[2 * i + high]) << 8 | Byte(bytes[2 * i + 1 - high]) : 0;
  };

  std::string text;
  for (size_t i = unit(0) == kByteOrderMark ? 1 : 0; i < units; ++i) {
    const char32_t first = unit(i);
    if (!IsSurrogate(first)) {
      AppendCharacter(text, first);
    } else if (first < kLowSurrogates && IsSurrogate(unit(i + 1)) && unit(i + 1) >= kLowSurrogates) {
      // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The increment of i
      // skips the second half.
      AppendCharacter(text, kSupplementaryPlanes + ((first - kHighSurrogates) << 10) + (unit(++i) - kLowSurrogates));
    } else {
      AppendCharacter(text, kReplacementCharacter);
    }
  }
  return text;
}

std::string ToUtf16(std::string_view text, TextEncoding encoding) {
  const int firstShift = encoding == TextEncoding::kUtf16Le ? 0 : 8;
  std::string bytes;
  const auto appendUnit = [&](char32_t unit) {
    bytes += static_cast<char>(unit >> firstShift);
    bytes += static_cast<char>(unit >> (8 - firstShift));
  };
  // With the mark, DetectUtf16 recognizes the bytes even when the text has few ASCII characters.
  appendUnit(kByteOrderMark);
  while (!text.empty()) {
    const char32_t character = NextCharacter(text);
    if (character < kSupplementaryPlanes) {
      appendUnit(character);
    } else {
      appendUnit(kHighSurrogates + ((character - kSupplementaryPlanes) >> 10));
      // Taking off 0x10000 would not change the low ten bits, so they are used directly.
      appendUnit(kLowSurrogates + (character & 0x3FF));
    }
  }
  return bytes;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    if (!TakeUtf8Sequence(bytes)) return false;
  }
  return true;
}

bool IsAllAscii(std::string_view bytes) {
  // Eight bytes at a time: a netlist or the header of a raw file may hold megabytes.
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  std::uint64_t seen = 0;
  size_t at = 0;
  for (; at + sizeof seen <= bytes.size(); at += sizeof seen) {
    std::uint64_t word;
    // The bytes may start at any address, which memcpy allows and a cast to a pointer to 64-bit
    // words would not.
    std::memcpy(&word, bytes.data() + at, sizeof word);
    seen |= word;
  }
  // The last bytes, seven at most, go into the lowest byte of `seen`, which the mask covers as
  // well.
  for (; at < bytes.size(); ++at) seen |= static_cast<unsigned char>(bytes[at]);
  return (seen & kHighBits) == 0;
}

DecodedText DecodeText(std::string bytes) {
  // This test must come first: zero bytes are valid in ASCII and UTF-8, so UTF-16 with ASCII
  // characters could pass for either.
  if (const auto utf16 = DetectUtf16(bytes)) return {FromUtf16(bytes, *utf16), *utf16};
  if (IsAllAscii(bytes)) return {std::move(bytes), TextEncoding::kWindows1252};
  if (!IsValidUtf8(bytes)) return {FromWindows1252(bytes), TextEncoding::kWindows1252};
  if (bytes.starts_with(kUtf8Mark)) return {bytes.substr(kUtf8Mark.size()), TextEncoding::kUtf8WithMark};
  return {std::move(bytes), TextEncoding::kUtf8};
}

std::string EncodeText(std::string_view text, TextEncoding encoding) {
  if (encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be) return ToUtf16(text, encoding);
  if (encoding == TextEncoding::kUtf8WithMark) return std::string(kUtf8Mark).append(text);
  if (encoding == TextEncoding::kWindows1252 && !IsAllAscii(text)) {
    std::string bytes = ToWindows1252(text);
    // Reading the bytes back finds more than characters lost to "?". The text "Ã©" would become C3
    // A9, which DecodeText takes for the UTF-8 form of "é", so it is saved as UTF-8 instead.
    if (DecodeText(bytes).text == text) return bytes;
  }
  return std::string(text);
}

std::string FromWindows1252(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) AppendCharacter(text, Windows1252Character(c));
  return text;
}

std::string ToWindows1252(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) bytes += Windows1252Byte(NextCharacter(text)).value_or('?');
  return bytes;
}

char32_t NextCharacter(std::string_view& cursor) {
  if (const auto character = TakeUtf8Sequence(cursor)) return *character;
  const char stray = cursor.front();
  cursor.remove_prefix(1);
  return Windows1252Character(stray);
}

void AppendCharacter(std::string& text, char32_t character) {
  constexpr char32_t kLeadBits[] = {0x00, 0xC0, 0xE0, 0xF0};
  // U+20AC has two trailing bytes: the lead is 0xE0 | 0x2 = 0xE2, and the loop adds 0x82 and 0xAC,
  // highest bits first.
  int trailing = character < 0x80 ? 0 : character < 0x800 ? 1 : character < kSupplementaryPlanes ? 2 : 3;
  text += static_cast<char>(kLeadBits[trailing] | character >> (6 * trailing));
  while (trailing-- > 0) text += static_cast<char>(0x80 | (character >> (6 * trailing) & 0x3F));
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (; !text.empty(); ++count) NextCharacter(text);
  return count;
}

std::string_view LeftCharacters(std::string_view text, size_t count) {
  std::string_view rest = text;
  for (; count > 0 && !rest.empty(); --count) NextCharacter(rest);
  // The cut falls where the unread rest begins, so it never splits a sequence that NextCharacter
  // took as one.
  return text.substr(0, text.size() - rest.size());
}

}  // namespace orvane
