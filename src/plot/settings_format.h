// What the writer and the reader of plot settings files agree on.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/text.h"

namespace orvane::plot_settings {

// A trace's flags word: its colour, the mark of a fixed colour, and above them its kind.
inline constexpr std::uint32_t kColourMask = 0xffff;
inline constexpr std::uint32_t kFixedColourBit = 0x10000;

// Indexed by ShapeKind.
inline constexpr std::array<const char*, 4> kShapeKeys = {"Line", "Arrow", "Circle", "Rectangle"};

// Stands for the prefix that each label chooses for itself.
inline constexpr char kAutoPrefixMark = '_';

inline bool StartsSection(std::string_view line, std::string_view plotName) {
  return IsPrefixNoCase("[" + std::string(plotName) + "]", line);
}

}  // namespace orvane::plot_settings
