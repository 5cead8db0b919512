/*
 * Estimates the room that schematic texts take from a fixed table of character widths, and places
 * the lines of a text element. Both the measuring and the layout take their line height from
 * SchematicTextHeight, so boxes and line distances follow the font size in the live settings
 * together. Lines without characters take up no height in either.
 */
#include "schematic/files/text_metrics.h"

#include <algorithm>
#include <cstdint>

#include "foundation/numbers.h"
#include "foundation/overbar.h"
#include "schematic/files/value_text.h"
#include "settings/settings.h"

namespace orvane {
namespace {

constexpr double kTextSizeFactors[kLargestTextSize + 1] = {0.625, 1.0, 1.5, 2.0, 2.5, 3.5, 5.0, 7.0};

// The widths of the characters from the blank to "~", in units of kWidthUnit times the height of the text.
constexpr double kWidthUnit = 0.023;
// clang-format off
constexpr std::uint8_t kCharacterWidths[] = {
    12, 13, 17, 23, 23, 37, 29,  9, 14, 14, 16, 25, 12, 14, 12, 12,  //   ! " # $ % & ' ( ) * + , - . /
    23, 23, 23, 23, 23, 23, 23, 23, 23, 23, 13, 13, 25, 25, 25, 24,  // 0 to 9 : ; < = > ?
    42, 28, 29, 30, 30, 28, 26, 33, 30, 12, 22, 29, 24, 35, 30, 33,  // @, A to O
    28, 33, 30, 28, 26, 30, 28, 42, 28, 28, 26, 13, 12, 13, 22, 23,  // P to Z, brackets and backslash, ^ _
    14, 23, 24, 22, 24, 23, 13, 24, 24, 10, 10, 22, 10, 36, 24, 24,  // `, a to o
    24, 24, 15, 22, 13, 24, 22, 31, 22, 22, 21, 15, 11, 15, 25,      // p to z { | } ~
};
// clang-format on
constexpr int kOtherCharacterWidth = 26;
constexpr int kNarrowestLine = 32;
constexpr int kWidestLine = 1'000'000;  // Keeps the boxes of absurd texts within the range of coordinates.

// Takes an unsigned byte so that the bytes of UTF-8 sequences stay above "~". The first byte of a
// sequence carries the whole width and the following ones add 0, so a two-byte letter counts 26
// once.
int CharacterWidth(unsigned char byte) {
  if (byte >= ' ' && byte <= '~') return kCharacterWidths[byte - ' '];
  const bool continuesCharacter = (byte & 0xC0) == 0x80;
  return continuesCharacter ? 0 : kOtherCharacterWidth;
}

}  // namespace

double SchematicTextHeight(int sizeIndex) {
  const double factor = kTextSizeFactors[std::clamp(sizeIndex, 0, kLargestTextSize)];
  // Dividing by the factor of the normal size makes that size come out as exactly the font size of
  // the settings.
  return LiveSettings().schFontSize * factor / kTextSizeFactors[kNormalTextSize];
}

// At a height of 16, "AB" is 28 + 29 = 57 units wide, and 57 * 0.023 * 16 rounds to 21. A single
// "i" has 10 units and is raised to 32, which gives 12.
SheetSize MeasureSchematicText(std::string_view text, int sizeIndex) {
  int widest = kNarrowestLine;
  int lineCount = 0;
  int lineWidth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      lineWidth = 0;
    } else if (!StartsOverbar(text, i)) {
      // A line counts from its first character, so blank lines add nothing; an empty text is still
      // given the height of one line below.
      if (lineWidth == 0) ++lineCount;
      lineWidth = std::min(lineWidth + CharacterWidth(text[i]), kWidestLine);
      widest = std::max(widest, lineWidth);
    }
  }
  const double height = SchematicTextHeight(sizeIndex);
  return {RoundToInt(widest * kWidthUnit * height), RoundToInt(std::max(lineCount, 1) * height)};
}

SheetBox EstimateTextBox(std::string_view line, SheetPoint anchor, Justification justification, int sizeIndex) {
  const SheetSize size = MeasureSchematicText(line, sizeIndex);
  return JustifiedTextBox(anchor, justification, size.width, size.height);
}

std::vector<PlacedTextLine> LayOutTextLines(const SchText& text) {
  std::vector<PlacedTextLine> placed;
  if (!IsShown(text.justification)) return placed;
  const std::vector<std::string_view> lines = TextLines(text.text);
  const bool endsAtAnchor =
      text.justification == Justification::kBottom || text.justification == Justification::kVBottom;
  // Three lines that end at the anchor get the rows -2, -1 and 0, so the last one sits on it.
  int row = endsAtAnchor ? 1 - static_cast<int>(lines.size()) : 0;
  for (const std::string_view line : lines) {
    const int shift = RoundToInt(row++ * SchematicTextHeight(text.fontSize));
    // The lines of vertical text follow one another along x. The placed lines are views into
    // `text`, which must outlive them.
    placed.push_back(
        {line, text.anchor + (IsVertical(text.justification) ? SheetPoint{shift, 0} : SheetPoint{0, shift})});
  }
  return placed;
}

}  // namespace orvane
