// plot.defs: the user's parameters and functions for waveform expressions.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "expr/param_definitions.h"

namespace orvane {

class PlotDefsLibrary {
 public:
  explicit PlotDefsLibrary(std::string path) : path_(std::move(path)) {}

  // The library in the settings folder. It belongs to the main thread; the tables that it hands out may go anywhere.
  static PlotDefsLibrary& Live();

  const std::string& Path() const { return path_; }

  // Reads the file on first use, and again whenever `saveOpenDocuments` says that it is being edited.
  std::shared_ptr<const ParamDefinitions> Definitions();
  // What was wrong with the file when it was last read, or "".
  const std::string& ErrorText() const { return errorText_; }
  // The next use reads the file again.
  void Invalidate() { definitions_.reset(); }

  // Writes the comment template when there is no file. Returns "" or a message.
  std::string CreateIfMissing() const;

  // Set by the text editor: saves the open plot.defs documents and says whether there are any.
  std::function<bool()> saveOpenDocuments;

 private:
  std::string path_;
  std::shared_ptr<const ParamDefinitions> definitions_;
  std::string errorText_;
};

}  // namespace orvane
