// The files that a run reads, so that it writes none of its results over one of them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/files.h"

namespace orvane {

// Files are told apart by their identity on the disk, so that a link or another spelling of a path is the same file.
// The thread of the run notes the files and checks the outputs.
class RunInputs {
 public:
  // After the file has been read.
  void Note(const std::string& path);
  // The path by which the run read the file that stands at `path`; none when it read no such file.
  std::optional<std::string> PathRead(const std::string& path) const;
  // Ends the run when the file at `outputPath` is one that it reads.
  void CheckOutput(const std::string& outputPath) const;
  // As they were read.
  std::vector<std::string> Paths() const;

 private:
  std::map<FileIdentity, std::string> files_;
};

}  // namespace orvane
