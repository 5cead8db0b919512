// Parts of the program that lie in modules beside the executable, so that a run that does not need them does not
// load them or the libraries that they link.
#pragma once

#include <string_view>

namespace orvane {

// Loads the module `file` and finds its function `entry`. Null, once the user has been told why, where it cannot be
// loaded; `what` names what the module holds in that message.
void* FindModuleEntry(std::string_view file, const char* entry, std::string_view what);

}  // namespace orvane
