// Points the personal library at a folder of the test while it lives, so that what the code under test writes
// there (translated symbols) reaches no other test; the processes that the test starts inherit it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#include "schematic/files/symbol_library.h"

namespace orvane {

class PrivateUserLibrary {
 public:
  explicit PrivateUserLibrary(const std::string& folder) {
    if (const char* previous = std::getenv("XDG_DATA_HOME")) previous_ = previous;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    ForgetSymbolLibraryFiles();
  }
  ~PrivateUserLibrary() {
    if (previous_) {
      setenv("XDG_DATA_HOME", previous_->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
    ForgetSymbolLibraryFiles();
  }
  PrivateUserLibrary(const PrivateUserLibrary&) = delete;
  PrivateUserLibrary& operator=(const PrivateUserLibrary&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace orvane
