// The entry point of every test program. It keeps the tests away from the user's display, settings and library.

#include <gmock/gmock.h>

#include <cstdlib>

#include "foundation/files.h"

int main(int argc, char** argv) {
  const orvane::TempFolder home;
  // A user's settings folder exists before the program first runs.
  orvane::MakeFolders(home.PathOf("config"));
  setenv("XDG_CONFIG_HOME", home.PathOf("config").c_str(), 1);
  setenv("XDG_DATA_HOME", home.PathOf("data").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", home.Path().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  unsetenv("APPDATA");

  testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
