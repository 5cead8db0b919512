// A new kind of window is added here, and its target to the CMakeLists.txt beside this file.
#include "app/windows/templates.h"

namespace orvane {

WindowKinds AllWindowKinds() {
  WindowKinds kinds;
  return kinds;
}

}  // namespace orvane
