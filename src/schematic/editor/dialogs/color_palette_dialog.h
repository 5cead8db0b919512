// "Color Palette Editor": the colours of waveforms, schematics and netlists, mixed over a sample of each.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace orvane {

enum class PaletteTab { kWaveForm, kSchematic, kNetlist };

// Opens on that tab. OK applies the colours of the tab that shows.
void EditColorPalette(PaletteTab tab);

// The items of a tab in the order of its list, and the colour that each stands for.
std::vector<std::string> PaletteItemNames(PaletteTab tab);
ColorValue& PaletteItemColor(Settings& colors, PaletteTab tab, int item);
// Puts the colours of a tab back to those that the program comes with.
void ResetPaletteTab(Settings& colors, PaletteTab tab);
// Makes the colours of a tab those of the program, and repaints the windows that show them.
void ApplyPaletteTab(const Settings& colors, PaletteTab tab);

// A red, green or blue part as typed: an integer, kept within 0 to 255.
int ReadColorComponent(std::string_view text);

}  // namespace orvane
