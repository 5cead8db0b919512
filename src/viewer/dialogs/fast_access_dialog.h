// "Convert a .raw file to Fast Access Format": starts the conversion, shows its progress and lets the user cancel it.
#pragma once

#include <string>

namespace orvane {

// True when the file is now, or already was, in the Fast Access layout.
bool RunFastAccessDialog(const std::string& path, double memoryShare);

}  // namespace orvane
