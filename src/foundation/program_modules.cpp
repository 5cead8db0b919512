#include "foundation/program_modules.h"

#include <dlfcn.h>

#include <string>

#include "foundation/messages.h"
#include "foundation/paths.h"

namespace orvane {

void* FindModuleEntry(std::string_view file, const char* entry, std::string_view what) {
  const std::string path = JoinPath(StripFileName(ExecutablePath()), file);
  // Bound at once, so that a module that does not fit the executable is refused here rather than failing later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  void* found = handle ? dlsym(handle, entry) : nullptr;
  if (!found) {
    const char* error = dlerror();
    MsgBoxF("The %s of Orvane could not be loaded: %s", what, error ? error : path.c_str());
  }
  return found;
}

}  // namespace orvane
