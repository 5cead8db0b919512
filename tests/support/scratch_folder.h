// A temporary folder for the files of one test.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "foundation/files.h"
#include "foundation/paths.h"

namespace orvane {

class ScratchFolder : public TempFolder {
 public:
  // Writes the bytes as they are, making subfolders as needed, and returns the file's path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = PathOf(name);
    MakeFolders(StripFileName(path));
    if (const Status saved = SaveFile(path, bytes); !saved) throw std::runtime_error(saved.Message());
    return path;
  }

  std::string Read(std::string_view name) const { return ReadFileBytes(PathOf(name)).value_or("<no such file>"); }
};

}  // namespace orvane
