// Reading the design environment's binary schematics (.sch) directly, without its converter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "schematic/files/kvd_image.h"
#include "schematic/files/sheet.h"

namespace orvane {

// Reports what goes wrong. `folder` is searched for symbols first.
std::optional<SchematicSheet> LoadKvdBinarySchematic(const std::string& path, std::string_view folder);

// The sheet as drawn, at the image's own scale: a quarter of ours for images of kind 'v'. Neither upgraded nor
// bound. A chain of records that leads back into itself is read up to there, and `looped` says so.
SchematicSheet ConvertKvdImage(const KvdFileImage& image, bool& looped);

}  // namespace orvane
