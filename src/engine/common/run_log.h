// The text log of one run. Any thread may write to it.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/format.h"

namespace orvane {

class RunLog {
 public:
  using Writer = std::function<void(std::string_view text)>;

  // Without a writer the log is silent.
  explicit RunLog(Writer writer = {}) : writer_(std::move(writer)) {}

  // Lines end in "\n" only when the caller says so.
  void Write(std::string_view text);

  template <class... Args>
  void Printf(const char* format, const Args&... args) {
    Write(Format(format, args...));
  }

  // Like Printf, for something that the user should be shown after the run.
  template <class... Args>
  void Notice(const char* format, const Args&... args) {
    hasNotice_ = true;
    Printf(format, args...);
  }

  bool HasNotice() const { return hasNotice_; }

 private:
  Writer writer_;
  std::mutex mutex_;
  std::atomic<bool> hasNotice_ = false;
};

// Drops every run of protected text, which lies between the marks « and ». The marks nest.
std::string WithoutMarkedText(std::string_view text);

}  // namespace orvane
