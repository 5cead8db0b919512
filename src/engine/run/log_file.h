// The file behind a run's log.
#pragma once

#include <string>
#include <string_view>

#include "foundation/files.h"

namespace orvane {

class LogFile {
 public:
  // Nothing is written for an empty path. Ends the run when the file can't be made.
  void Open(const std::string& path);
  // False when the file can't be made.
  bool TryOpen(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }

  // Text is held back until the heading is known, which is only after the netlist has been read.
  void Write(std::string_view text);
  void WriteHeading(std::string_view heading);

  // False when some text was lost.
  [[nodiscard]] bool Close();

 private:
  void Put(std::string_view text);

  FileHandle file_;
  bool hasHeading_ = false;
  std::string heldBack_;
  bool failed_ = false;
};

}  // namespace orvane
