// Rewrites a real binary raw file by columns, so that one variable can be loaded with one read.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace orvane {

struct FastAccessOptions {
  double memoryShare = 0.4;  // Of the machine's memory, for the records that are read at once.
  // Receives the progress text. False cancels the conversion.
  std::function<bool(const std::string& text)> progress;
};

// Replaces the file by its converted form. Returns "" or a message; after a failure the file is as it was.
std::string ConvertToFastAccess(const std::string& path, const FastAccessOptions& options = {});

// A conversion on a thread of its own, for a dialog to poll. Destroying it cancels the conversion and waits for it.
class FastAccessThread {
 public:
  FastAccessThread(std::string path, double memoryShare);

  // "done" once the conversion has ended.
  std::string ProgressText() const;
  bool Finished() const { return finished_; }
  // Once finished: what ConvertToFastAccess returned.
  const std::string& Message() const { return message_; }
  void Cancel() { thread_.request_stop(); }

 private:
  mutable std::mutex mutex_;
  std::string progressText_;
  std::string message_;
  std::atomic<bool> finished_ = false;
  std::jthread thread_;  // Last, so that it ends before the members that it uses.
};

}  // namespace orvane
