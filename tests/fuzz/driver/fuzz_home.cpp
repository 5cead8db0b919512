/*
 * Points the XDG settings and data folders at a temporary folder kept until exit.
 */
#include <cstdlib>

#include "foundation/files.h"
#include "fuzz/driver/fuzz_target.h"

namespace orvane {

void KeepAwayFromUserFiles() {
  static const TempFolder home;
  setenv("XDG_CONFIG_HOME", home.PathOf("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home.PathOf("data").c_str(), 1);
}

}  // namespace orvane
