/*
 * Writes a run's log so that the heading comes first, though text may arrive before it. Write
 * gathers early text in heldBack_, and WriteHeading puts out the heading and then that text.
 * Failures collect in failed_, which Close returns inverted.
 */
#include "engine/run/log_file.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

#include "engine/common/fatal_error.h"
#include "foundation/files.h"

namespace orvane {

void LogFile::Open(const std::string& path) {
  if (!TryOpen(path)) FatalError("Could not open file \"%s\" for output", path);
}

bool LogFile::TryOpen(const std::string& path) {
  // An empty path counts as success without a file, and Put then drops its text.
  if (path.empty()) return true;
  const int descriptor = CreateEmptyFile(path);
  file_.reset(descriptor < 0 ? nullptr : fdopen(descriptor, "wb"));
  // When fdopen fails, the descriptor still has no owner and would leak.
  if (descriptor >= 0 && !file_) close(descriptor);
  return file_ != nullptr;
}

void LogFile::Write(std::string_view text) {
  if (hasHeading_) {
    Put(text);
  } else {
    heldBack_ += text;
  }
}

void LogFile::WriteHeading(std::string_view heading) {
  hasHeading_ = true;
  Put(heading);
  Put(std::exchange(heldBack_, {}));
}

bool LogFile::Close() {
  // Without this, a run that ends before its heading would lose the text held back.
  if (!hasHeading_) WriteHeading({});
  if (file_) failed_ |= std::fclose(file_.release()) != 0;
  return !failed_;
}

// Flushed at once, because the windows read the steps from the log while the run goes on.
void LogFile::Put(std::string_view text) {
  if (!file_) return;
  const std::string bytes = EncodeText(text);
  failed_ |= std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size() || std::fflush(file_.get()) != 0;
}

}  // namespace orvane
