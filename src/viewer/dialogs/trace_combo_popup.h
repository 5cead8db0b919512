// A drop-down list laid over a rectangle of the screen, such as the cell of a table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace orvane {

class CTraceComboPopup {
 public:
  // The index of the item that the user picks. `selected` may be -1.
  static std::optional<int> Run(const std::vector<std::string>& items, int selected, const PixelRect& screenRect);
};

}  // namespace orvane
