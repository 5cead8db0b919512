/*
 * Passes log text to the writer under a lock, and strips marked text by nesting depth.
 */
#include "engine/common/run_log.h"

namespace orvane {

void RunLog::Write(std::string_view text) {
  // Held during the call, so the writer must not write to this log itself.
  const std::lock_guard lock(mutex_);
  if (writer_) writer_(text);
}

std::string WithoutMarkedText(std::string_view text) {
  constexpr std::string_view kOpen = "«";
  constexpr std::string_view kClose = "»";
  std::string shown;
  int depth = 0;
  while (!text.empty()) {
    if (text.starts_with(kOpen)) {
      ++depth;
      text.remove_prefix(kOpen.size());
    } else if (depth > 0 && text.starts_with(kClose)) {
      --depth;
      text.remove_prefix(kClose.size());
    } else {
      if (depth == 0) shown += text.front();
      text.remove_prefix(1);
    }
  }
  return shown;
}

}  // namespace orvane
