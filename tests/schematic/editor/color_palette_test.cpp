/*
 * Checks the colour editor from its parts up to the whole dialog: how numbers are read, which
 * setting an item stands for, and what Apply, OK and Cancel do to the live settings. The dialog
 * tests queue a script, then call EditColorPalette with the tab to start on, and read LiveSettings
 * or the painted window afterwards.
 */
#include "schematic/editor/dialogs/color_palette_dialog.h"

#include <QComboBox>
#include <QLineEdit>

#include "platform/qt_bridge.h"
#include "schematic/kit/schematic_test.h"

namespace orvane {
namespace {

TEST(ColorPalette, ItemsStandForTheirSettings) {
  EXPECT_EQ(ReadColorComponent("300"), 255);
  EXPECT_EQ(ReadColorComponent("-5"), 0);
  EXPECT_EQ(ReadColorComponent("77"), 77);
  Settings colors;
  // The addresses are compared, as the item must refer to the setting itself and not to a copy.
  // The first trace is at index 2 of the array, since 0 and 1 belong to items 15 and 12.
  EXPECT_EQ(&PaletteItemColor(colors, PaletteTab::kWaveForm, 0), &colors.waveColors[2]);
  EXPECT_EQ(&PaletteItemColor(colors, PaletteTab::kWaveForm, 12), &colors.waveColors[1]);
  EXPECT_EQ(&PaletteItemColor(colors, PaletteTab::kWaveForm, 15), &colors.waveColors[0]);
  EXPECT_EQ(&PaletteItemColor(colors, PaletteTab::kNetlist, 3), &colors.continuationLineColor);
  // The extra space lines up V(1) with the two-digit V(12).
  EXPECT_EQ(PaletteItemNames(PaletteTab::kWaveForm)[0], "Trace  V(1)");
  EXPECT_EQ(PaletteItemNames(PaletteTab::kWaveForm)[11], "Trace V(12)");
  colors.schematicColors[4] = 0x123456;
  ResetPaletteTab(colors, PaletteTab::kSchematic);
  EXPECT_EQ(colors.schematicColors, Settings().schematicColors);
}

class ColorPaletteTest : public SchematicTest {
 protected:
  Color PixelOfWire() const {
    // Pending repaints have to be done before the grab, or the old colour would be read.
    ProcessEvents();
    const QImage image = Window().grab().toImage();
    const PixelPoint at = PixelOf({64, 16});
    const QColor colour = image.pixelColor(at.x, at.y);
    return {static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
            static_cast<uint8_t>(colour.blue())};
  }
};

TEST_F(ColorPaletteTest, ANumberIsKeptInRangeAndApplyRepaints) {
  OpenSheet(kDivider);
  EXPECT_EQ(PixelOfWire(), (Color{0, 0, 255}));
  ExpectDialog("Color Palette Editor", [this](DialogDriver& dialog) {
    EXPECT_EQ(dialog.Text("Selected Item:"), "Wires");
    dialog.SetText("Red:", "300");
    // Leaving the field is what brings the number into range.
    PressKey("Tab");
    EXPECT_EQ(dialog.Text("Red:"), "255");
    dialog.Press("Apply");
    // Apply takes effect while the dialog is open: full red added to the blue wire gives magenta.
    EXPECT_EQ(PixelOfWire(), (Color{255, 0, 255}));
    dialog.SetText("Green:", "-5");
    PressKey("Tab");
    EXPECT_EQ(dialog.Text("Green:"), "0");
    dialog.Cancel();
  });
  EditColorPalette(PaletteTab::kSchematic);
  // Cancel doesn't take back what was applied before it.
  EXPECT_EQ(LiveSettings().schematicColors[0], (Color{255, 0, 255}.Value()));
}

TEST_F(ColorPaletteTest, AClickOnTheSampleChoosesTheItemThere) {
  ExpectDialog("Color Palette Editor", [](DialogDriver& dialog) {
    // Points are pixels within the sample picture, where a click picks the item drawn there.
    const struct {
      PixelPoint point;
      const char* item;
    } clicks[] = {{{176, 48}, "Junctions"},
                  {{80, 48}, "Wires"},
                  {{208, 48}, "Highlight Color"},
                  {{300, 60}, "Unconnected Pin"},
                  {{370, 220}, "Background"}};
    for (const auto& [point, item] : clicks) {
      Click(dialog.Control("Schematic sample"), point);
      EXPECT_EQ(dialog.Text("Selected Item:"), item) << point.x;
    }
    dialog.SelectTab("WaveForm");
    Click(dialog.Control("WaveForm sample"), {40, 8});
    EXPECT_EQ(dialog.Text("Selected Item:"), "Trace  V(1)");
    dialog.Cancel();
  });
  EditColorPalette(PaletteTab::kSchematic);
}

TEST_F(ColorPaletteTest, OnlyTheShownTabIsApplied) {
  // A copy, as the live settings change when the dialog closes.
  const Settings before = LiveSettings();
  ExpectDialog("Color Palette Editor", [](DialogDriver& dialog) {
    dialog.SelectTab("WaveForm");
    dialog.SetText("Blue:", "1");
    PressKey("Tab");
    // Moving to another tab drops nothing visibly, but the blue typed on WaveForm must not reach
    // the settings: OK writes the tab shown at that moment, which is Schematic.
    dialog.SelectTab("Netlist");
    dialog.Press("Defaults");
    dialog.SelectTab("Schematic");
    // The item's index in the list is also its index in schematicColors.
    dialog.Find<QComboBox>().setCurrentIndex(12);
    dialog.SetText("Red:", "10");
    PressKey("Tab");
    dialog.Ok();
  });
  EditColorPalette(PaletteTab::kWaveForm);
  EXPECT_EQ(LiveSettings().waveColors, before.waveColors);
  EXPECT_EQ(Color::FromValue(LiveSettings().schematicColors[12]).red, 10);
}

}  // namespace
}  // namespace orvane
