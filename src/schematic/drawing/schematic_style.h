// The colours and the font of schematics and symbols, as the settings have them.
#pragma once

#include <string_view>

#include "platform/canvas.h"
#include "platform/pointers.h"
#include "schematic/files/text_metrics.h"

namespace orvane {

// The places in Settings::schematicColors.
enum class SchematicColor {
  kWires,
  kJunctions,
  kComponentBody,
  kGraphicFlag,
  kComponentFill,
  kComponentText,
  kFlagText,
  kDirectiveText,
  kCommentText,
  kUnconnectedPin,
  kHighlight,
  kGrid,
  kBackground,
};

Color SchematicColorOf(SchematicColor role);

// The crosshair that shows on the background.
Pointer SchematicCrosshair();

// The font whose lines are that high.
Font CreateZoomedFont(double lineHeight);

// The size of one line as it is drawn, in sheet units.
SheetSize MeasureDrawnText(std::string_view line, int sizeIndex = kNormalTextSize);
SheetBox TextLineBox(std::string_view line, SheetPoint anchor, Justification justification,
                     int sizeIndex = kNormalTextSize);

}  // namespace orvane
