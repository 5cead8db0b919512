// The dialogs of an independent voltage or current source. Each changes `source` only when it gives true.
#pragma once

#include <string>

#include "databases/editors/source_value.h"

namespace orvane {

struct SourceNames {
  std::string instance;
  std::string folder;  // The schematic's, in which a PWL file needs no path.
};

// The simple dialog; or, for a source that has more than it shows, the advanced one at once.
bool EditSource(SourceValue& source, const SourceNames& names);

// All the points of a PWL function or a table.
bool EditPwlPoints(SourceValue& source);

}  // namespace orvane
